#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# Idempotent and quick when everything is there: dpkg is asked first, apt only when needed.
set -euo pipefail
case "${1-}" in
  "") ;;
  -h|-help|--help|-\?)
    echo "Usage: scripts/install-deps.sh"
    echo "Installs the Debian packages of scripts/packages.txt that are missing (as root, or through sudo)."
    exit 0 ;;
  *) echo "install-deps.sh: unknown option $1" >&2; echo "Usage: scripts/install-deps.sh" >&2; exit 2 ;;
esac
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
# A fresh machine lacks most of them and takes minutes here: say what comes and let apt show its
# progress, so the wait is not taken for a hang.
echo "install-deps.sh: installing ${#missing[@]} missing Debian package(s) with apt-get" \
  "(on a fresh machine about 5 minutes):"
echo "${missing[*]}" | fold -s -w 96 | sed 's/^/  /'
export DEBIAN_FRONTEND=noninteractive
echo "install-deps.sh: updating the package lists (apt-get update)"
"${sudo_cmd[@]}" apt-get update
# tshark's package asks whether plain users may capture; answered here so the install never stops.
echo 'wireshark-common wireshark-common/install-setuid boolean false' | "${sudo_cmd[@]}" debconf-set-selections
echo "install-deps.sh: downloading and installing (apt-get install)"
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends -o Dpkg::Progress-Fancy=1 "${missing[@]}"
echo "install-deps.sh: the packages are installed"
