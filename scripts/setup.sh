#!/usr/bin/env bash
# Installs the Debian packages Swaystack needs (only the missing ones), then
# configures and builds the given CMake preset (default: release).
#   scripts/setup.sh [preset] [--no-build]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-release}"
build=1
for a in "$@"; do [ "$a" = "--no-build" ] && build=0; done

packages=(
  g++ cmake ninja-build pkg-config
  libbullet-dev libsdl2-dev libepoxy-dev libstb-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev
  libimgui-dev libfreetype-dev
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth libgl1-mesa-dri libegl1 libgles2
  imagemagick  # import: the tests' picture of what the X server shows of the game window
  python3-matplotlib  # tools/balance.py: the plot of the difficulty curve
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  # Only this step needs root; the build and the tests run as any user.
  if [ "$(id -u)" -eq 0 ]; then sudo=""
  elif command -v sudo >/dev/null; then sudo="sudo"
  else
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: install them as root (apt-get install --no-install-recommends ${missing[*]}) or install sudo, then run this again" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: every package is installed"
fi

if [ "$build" -eq 1 ]; then
  cd "$here"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
fi
