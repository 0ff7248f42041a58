#!/usr/bin/env bash
# Instructions per sample of our DTMF detectors and caller-ID decoder beside spandsp's, counted
# by callgrind, on the plain (non-AVX2) path and on the AVX2 path.
#   bench/dsp_instructions.sh BUILD_DIR
set -euo pipefail
bin="${1:?build folder}/bench/bench_dsp_instructions"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
count() {  # ROUTINE PLAIN
  local out
  out=$(ORV_DSP_PLAIN=$2 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" \
        --toggle-collect='*RunRoutine*' "$bin" "$1" 2>/dev/null)
  local samples=${out#samples=}
  samples=${samples%% *}
  local ir
  ir=$(sed -n 's/^summary: //p' "$tmp/cg")
  awk -v ir="$ir" -v n="$samples" -v r="$1" -v p="$2" \
    'BEGIN { printf "%-18s %-6s %7.1f instructions/sample\n", r, (p == "1" ? "plain" : "avx2"), ir / n }'
}
for r in dtmf-guarded dtmf-float dtmf-fixed callerid; do
  count "$r" 1
  count "$r" 0
done
count dtmf-spandsp 0
count callerid-spandsp 0
