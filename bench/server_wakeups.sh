#!/usr/bin/env bash
# How often the running server wakes up and how much of a core it takes: idle (no device,
# recording stopped) and with one simulated K6 unit on a pseudo-terminal that plays no call.
# Counted from /proc over the given seconds (default 20), the server on Qt's offscreen platform.
#   bench/server_wakeups.sh BUILD_DIR [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-20}
run() {
  python3 -B "$root/server/testdata/simulated_run.py" --prog "$build/apps/Orvanta_Prg" \
    --k6sim "$build/K6Sim" --k5sim "$build/K5Sim" --tariff "$build/SampleTariff" \
    --setup "$build/SimulatedSetup" \
    --wakeups "$seconds" "$@"
}
printf '%-28s %s\n' "idle server" "$(run --idle)"
printf '%-28s %s\n' "one simulated unit, no call" "$(run)"
