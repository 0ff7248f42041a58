#!/usr/bin/env bash
# The crash soak: the server program killed at many seeded moments with 16 busy channels, then a
# client crawling through an upload for five minutes beside 16 busy channels (longer than the
# tables would take to fill if registration waited for it); every call checked at the end of
# each (apps/ServerCrash_test.cpp, tests/support/CrashKit.h).
#   bash scripts/crash-soak.sh [KILLS [CHANNELS [SEED [CRAWL_SECONDS]]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake -S . -B build/normal -G Ninja >/dev/null
cmake --build build/normal -j "$(nproc)" --target orv_crash_tests Orvanta_Prg
status=0
ORV_CRASH_KILLS=${1:-42} ORV_CRASH_CHANNELS=${2:-16} ORV_CRASH_SEED=${3:-4511} \
  build/normal/apps/orv_crash_tests --gtest_filter=CallsSurvive.SeededKills || status=$?
ORV_CRASH_CRAWL_SECONDS=${4:-300} \
  build/normal/apps/orv_crash_tests --gtest_filter=CallsSurvive.ClientCrawlingThroughAnUpload ||
  status=$?
exit "$status"
