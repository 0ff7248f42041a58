#!/usr/bin/env bash
# Installs what is missing, builds the server and starts it on its default settings. Its data
# folder (settings, registers, recordings) lives beside the build tree, in run/data/, so that
# removing or rebuilding build/ loses nothing: the folder-info file K6_Inf.K5P beside the program
# names it (one that is already there is kept). Without a display it runs on Qt's offscreen
# platform. With --simulated it runs on simulated devices instead, in a scratch folder under
# run/simulated/ (or the one --folder names). --help says more.
set -euo pipefail
usage() {
  cat <<'EOF'
Usage: scripts/run-server.sh [-- SERVER-OPTIONS...]
       scripts/run-server.sh --simulated [--folder DIR] [--check N [--timeout S]]
Installs the Debian packages that are missing, builds the server and starts it: on its default
settings, its data folder run/data/ (options after "--" go to Orvanta_Prg: Qt's own), or with
--simulated on a simulated K6 unit and K5 recorder in a fresh folder under run/simulated/, or in
DIR. A DIR that holds settings keeps them: only the simulated devices' ports are updated.
--check N stops once N calls of each kind are registered (at most S seconds, 60 by default) and
checks them; the exit status says whether all held.
EOF
}
# The command line is read before anything is installed or built.
for a in "$@"; do
  [ "$a" = "--" ] && break
  case "$a" in -h|-help|--help|-\?) usage; exit 0 ;; esac
done
refuse() { echo "run-server.sh: $1" >&2; usage >&2; exit 2; }
simulated=0
sim_args=()
server_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --simulated) simulated=1 ;;
    --folder|--check|--timeout)
      [ $# -ge 2 ] || refuse "option $1 needs a value"
      sim_args+=("$1" "$2")
      shift ;;
    --) shift; server_args=("$@"); break ;;
    *) refuse "unknown option $1" ;;
  esac
  shift
done
[ $simulated = 1 ] || [ ${#sim_args[@]} -eq 0 ] || refuse "${sim_args[0]} belongs to --simulated"
[ $simulated = 0 ] || [ ${#server_args[@]} -eq 0 ] || refuse "the simulated run takes no server options"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake -S . -B build/normal -G Ninja >/dev/null
if [ $simulated = 1 ]; then
  # A data folder wired to a simulated K6 unit that plays calls and a simulated K5 recorder that
  # logs them, priced by a small sample tariff (see the README).
  cmake --build build/normal -j "$(nproc)" --target Orvanta_Prg K6Sim K5Sim SampleTariff SimulatedSetup
  exec python3 -B "$root/server/testdata/simulated_run.py" --prog "$root/build/normal/apps/Orvanta_Prg" \
    --k6sim "$root/build/normal/K6Sim" --k5sim "$root/build/normal/K5Sim" \
    --tariff "$root/build/normal/SampleTariff" --setup "$root/build/normal/SimulatedSetup" \
    --scratch-parent "$root/run/simulated" "${sim_args[@]}"
fi
cmake --build build/normal -j "$(nproc)" --target Orvanta_Prg
apps="$root/build/normal/apps"
if [ ! -e "$apps/K6_Inf.K5P" ]; then
  mkdir -p "$root/run/data"
  # The 515-byte folder-info record: size 515, a zero byte, then the program folder and the data
  # folder as short strings of 255 Windows-1250 characters.
  python3 -B - "$apps/" "$root/run/data/" "$apps/K6_Inf.K5P" <<'PY'
import struct
import sys
program, data, out = sys.argv[1:4]
def short_string(text):
    try:
        raw = text.encode('cp1250')
    except UnicodeEncodeError:
        sys.exit('run-server.sh: the folder name has characters Windows-1250 lacks: ' + text)
    if len(raw) > 255:
        sys.exit('run-server.sh: the folder name is longer than 255 characters: ' + text)
    return bytes([len(raw)]) + raw + bytes(255 - len(raw))
with open(out, 'wb') as f:
    f.write(struct.pack('<HB', 515, 0) + short_string(program) + short_string(data))
PY
fi
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
exec "$apps/Orvanta_Prg" "${server_args[@]}"
