#!/usr/bin/env bash
# The real server on the audio load of bench_k6_audio: N simulated K6 units (default 8) stream a
# tone on every channel, each channel recorded by its level as GSM with DTMF and tone cadence
# detection (ring and caller ID too on every tenth), the server on Qt's offscreen platform. It
# counts the server's wake-ups (voluntary context switches of all its threads), its system calls
# (perf, where it may count them) and its share of a core over the given seconds (default 20),
# beside bench_k6_audio's share for the same 256 channels (its GSM path). With a second build
# folder the same load runs on that build's server too, in the same run (before and after).
# Goal: the server's share at most twice the benchmark's, under 400 wake-ups a second.
#   bench/server_audio.sh BUILD_DIR [OTHER_BUILD_DIR] [UNITS] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
other=${2:-}
[ -n "$other" ] && other=$(cd "$other" && pwd)
units=${3:-8}
seconds=${4:-20}
serve() {
  python3 -B "$root/server/testdata/simulated_run.py" --prog "$1/apps/Orvanta_Prg" \
    --k6sim "$build/K6Sim" --k5sim "$build/K5Sim" --tariff "$build/SampleTariff" \
    --setup "$build/SimulatedSetup" --wakeups "$seconds" --units "$units"
}
bench=$("$build/bench/bench_k6_audio" --benchmark_filter=BM_K6AudioPathGsm --benchmark_format=csv 2>/dev/null |
  python3 -c '
import csv, sys
rows = [r for r in csv.reader(sys.stdin)]
head = next(i for i, r in enumerate(rows) if r and r[0] == "name")
col = rows[head].index("cpu_s_per_audio_s")
print("cpu_percent=%.2f (256 channels)" % (100 * float(rows[head + 1][col])))')
printf '%-36s %s\n' "bench_k6_audio, GSM path" "$bench"
printf '%-36s %s\n' "server, $units units ($build)" "$(serve "$build")"
[ -n "$other" ] && printf '%-36s %s\n' "server, $units units ($other)" "$(serve "$other")"
exit 0
