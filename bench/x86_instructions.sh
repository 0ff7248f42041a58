#!/usr/bin/env bash
# Instructions of one second of full load on the x86 variant's USB modules (eight modules, 256
# channels of audio with signalling), counted by callgrind, without and with the frame handlers.
#   bench/x86_instructions.sh BUILD_DIR
set -euo pipefail
bin="${1:?build folder}/bench/bench_x86"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for mode in no with; do
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" --toggle-collect='*RunOneSecondForCount*' \
    "$bin" --one-second=$mode >/dev/null 2>&1
  ir=$(sed -n 's/^summary: //p' "$tmp/cg")
  awk -v ir="$ir" -v m="$mode" 'BEGIN { printf "%-5s handlers: %12d instructions per second of audio\n", m, ir }'
done
