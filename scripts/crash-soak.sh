#!/usr/bin/env bash
# The crash soak: the server program killed at many seeded moments with 16 busy channels, then
# stopped and killed on a disk kept full (as root; skipped otherwise), then a client crawling
# through an upload for five minutes beside 16 busy channels (longer than the tables would take to
# fill if registration waited for it); every call checked at the end of each
# (apps/ServerCrash_test.cpp, tests/support/CrashKit.h).
#   bash scripts/crash-soak.sh [KILLS [CHANNELS [SEED [CRAWL_SECONDS]]]]
set -euo pipefail
usage() {
  cat <<'EOF'
Usage: scripts/crash-soak.sh [KILLS [CHANNELS [SEED [CRAWL_SECONDS]]]]
Builds the crash tests and the server, then kills the server at KILLS (42) seeded moments while
CHANNELS (16) channels are busy, with the seed SEED (4511), stops and kills it on a disk kept full
(as root), and lets a client crawl through an upload for CRAWL_SECONDS (300) beside the busy
channels; every call is checked at the end of each.
EOF
}
for a in "$@"; do
  case "$a" in -h|-help|--help|-\?) usage; exit 0 ;; esac
done
[ $# -le 4 ] || { echo "crash-soak.sh: too many arguments" >&2; usage >&2; exit 2; }
for a in "$@"; do
  case "$a" in
    ''|*[!0-9]*) echo "crash-soak.sh: not a whole number: $a" >&2; usage >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake -S . -B build/normal -G Ninja >/dev/null
cmake --build build/normal -j "$(nproc)" --target orv_crash_tests Orvanta_Prg
status=0
ORV_CRASH_KILLS=${1:-42} ORV_CRASH_CHANNELS=${2:-16} ORV_CRASH_SEED=${3:-4511} \
  build/normal/apps/orv_crash_tests --gtest_filter=CallsSurvive.SeededKills:CallsSurvive.DiskKeptFull ||
  status=$?
ORV_CRASH_CRAWL_SECONDS=${4:-300} \
  build/normal/apps/orv_crash_tests --gtest_filter=CallsSurvive.ClientCrawlingThroughAnUpload ||
  status=$?
exit "$status"
