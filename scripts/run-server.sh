#!/usr/bin/env bash
# Installs what is missing, builds the server and starts it on its default settings, with the
# data folder beside the program (or the one K6_Inf.K5P names). Without a display it runs on
# Qt's offscreen platform. With --simulated it runs on simulated devices instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake -S . -B build/normal -G Ninja >/dev/null
if [ "${1:-}" = "--simulated" ]; then
  # A scratch data folder wired to a simulated K6 unit that plays calls and a simulated K5
  # recorder that logs them (see the README).
  shift
  cmake --build build/normal -j "$(nproc)" --target Orvanta_Prg K6Sim K5Sim
  exec python3 "$root/server/testdata/simulated_run.py" --prog "$root/build/normal/apps/Orvanta_Prg" \
    --k6sim "$root/build/normal/K6Sim" --k5sim "$root/build/normal/K5Sim" "$@"
fi
cmake --build build/normal -j "$(nproc)" --target Orvanta_Prg
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
exec "$root/build/normal/apps/Orvanta_Prg" "$@"
