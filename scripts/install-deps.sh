#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# Idempotent and quick when everything is there: dpkg is asked first, apt only when needed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# Root installs directly, a plain user through sudo; without sudo the user is told what to run.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "Missing Debian packages: ${missing[*]}"
      echo "Installing them needs root, and sudo is not available. Install them as root with:"
      # Pasted as it is, it asks nothing: no debconf question (tshark's package asks one) stops it.
      echo "  su -c 'export DEBIAN_FRONTEND=noninteractive;" \
        "echo wireshark-common wireshark-common/install-setuid boolean false | debconf-set-selections;" \
        "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'"
      echo "then run this command again."
    } >&2
    exit 1
  fi
  sudo_cmd=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# tshark's package asks whether plain users may capture; answered here so the install never stops.
echo 'wireshark-common wireshark-common/install-setuid boolean false' | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
