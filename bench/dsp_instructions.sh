#!/usr/bin/env bash
# Instructions per sample of our GSM 06.10 encoder beside libgsm's and spandsp's, and of our DTMF
# detectors and caller-ID decoder beside spandsp's, counted by callgrind, on the plain (non-AVX2)
# path and on the AVX2 path; the ratio to spandsp's routine follows each of ours. The keypad
# signal's pauses are digital silence, which the detectors skip while their filters are at rest;
# the "-noise" rows run the same keypad with low-level line noise throughout, so nothing is
# skipped; the "-speech" rows run speech-like audio at a talker's level, with no digit in it.
# "gsm-mode2" is the recording path (A-law in, the level normalised). With "gsm-signals" after the
# folder, the plain GSM routines run instead over each signal the encoder's tests hold to libgsm.
#   bench/dsp_instructions.sh BUILD_DIR [gsm-signals]
set -euo pipefail
bin="${1:?build folder}/bench/bench_dsp_instructions"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
declare -A spandsp=([gsm]=gsm-spandsp [gsm-mode2]=gsm-spandsp [dtmf-guarded]=dtmf-spandsp [dtmf-float]=dtmf-spandsp
                    [dtmf-fixed]=dtmf-spandsp [dtmf-guarded-noise]=dtmf-spandsp-noise
                    [dtmf-float-noise]=dtmf-spandsp-noise [dtmf-fixed-noise]=dtmf-spandsp-noise
                    [dtmf-guarded-speech]=dtmf-spandsp-speech [dtmf-float-speech]=dtmf-spandsp-speech
                    [dtmf-fixed-speech]=dtmf-spandsp-speech [callerid]=callerid-spandsp)
declare -A perSample
count() {  # ROUTINE PLAIN [SIGNAL]
  local out
  out=$(ORV_DSP_PLAIN=$2 valgrind --tool=callgrind --callgrind-out-file="$tmp/cg" \
        --toggle-collect='*RunRoutine*' "$bin" "$1" 1 ${3:-} 2>/dev/null)
  local samples=${out#samples=}
  samples=${samples%% *}
  local ir
  ir=$(sed -n 's/^summary: //p' "$tmp/cg")
  perSample[$1-$2]=$(awk -v ir="$ir" -v n="$samples" 'BEGIN { printf "%.1f", ir / n }')
}
if [[ ${2:-} == gsm-signals ]]; then
  i=0
  while IFS= read -r name; do
    count gsm-spandsp 0 "$i"
    count gsm 1 "$i"
    count gsm-mode2 1 "$i"
    awk -v name="$name" -v s="${perSample[gsm-spandsp-0]}" -v g="${perSample[gsm-1]}" \
        -v m="${perSample[gsm-mode2-1]}" \
      'BEGIN { printf "%-28s spandsp %6.1f  gsm plain %6.1f (%.3f x)  gsm-mode2 plain %6.1f (%.3f x)\n", name, s, g, g / s, m, m / s }'
    i=$((i + 1))
  done < <("$bin" --gsm-signals)
  exit 0
fi
for r in gsm-spandsp gsm-libgsm dtmf-spandsp dtmf-spandsp-noise dtmf-spandsp-speech callerid-spandsp; do
  count "$r" 0
  printf '%-19s %-6s %7.1f instructions/sample\n' "$r" reference "${perSample[$r-0]}"
done
for r in gsm gsm-mode2 dtmf-guarded dtmf-float dtmf-fixed dtmf-guarded-noise dtmf-float-noise dtmf-fixed-noise \
         dtmf-guarded-speech dtmf-float-speech dtmf-fixed-speech callerid; do
  for p in 1 0; do
    count "$r" "$p"
    ref=${perSample[${spandsp[$r]}-0]}
    awk -v r="$r" -v p="$p" -v n="${perSample[$r-$p]}" -v ref="$ref" -v s="${spandsp[$r]}" \
      'BEGIN { printf "%-19s %-6s %7.1f instructions/sample  %.2f x %s\n", r, (p == "1" ? "plain" : "avx2"), n, n / ref, s }'
  done
done
