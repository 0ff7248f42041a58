#!/usr/bin/env bash
# The crash soak: the server program killed at many seeded moments with 16 busy channels, then
# stopped and killed on a disk kept full (as root; skipped otherwise), every call checked at the
# end (apps/ServerCrash_test.cpp, tests/support/CrashKit.h).
#   bash scripts/crash-soak.sh [KILLS [CHANNELS [SEED]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake -S . -B build/normal -G Ninja >/dev/null
cmake --build build/normal -j "$(nproc)" --target orv_crash_tests Orvanta_Prg
ORV_CRASH_KILLS=${1:-42} ORV_CRASH_CHANNELS=${2:-16} ORV_CRASH_SEED=${3:-4511} \
  exec build/normal/apps/orv_crash_tests --gtest_filter=CallsSurvive.SeededKills:CallsSurvive.DiskKeptFull
