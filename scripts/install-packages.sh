#!/usr/bin/env bash
# Installs the Debian packages named that are not installed yet; the one place
# the set-up scripts (setup.sh, web.sh, web-test.sh) install from.
#   scripts/install-packages.sh WHO PACKAGE...
# WHO starts each line it prints ("setup", "web", ...). Only installing needs
# root: run as root it installs, with sudo it asks sudo; with neither it names
# the missing packages and the command that installs them, and exits 1.
set -euo pipefail
who="$1"
shift
missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "$who: every package is installed"
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then sudo=""
elif command -v sudo >/dev/null; then sudo="sudo"
else
  echo "$who: these Debian packages are missing: ${missing[*]}" >&2
  echo "$who: install them as root (apt-get install --no-install-recommends ${missing[*]}) or install sudo, then run this again" >&2
  exit 1
fi
echo "$who: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
