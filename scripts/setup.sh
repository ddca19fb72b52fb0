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
  libsdl2-dev libepoxy-dev libstb-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev
  libimgui-dev libfreetype-dev
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth libgl1-mesa-dri libegl1 libgles2
  postgresql libpq-dev libcpp-httplib-dev curl python3  # the leaderboard service and its verifiers (server/)
  imagemagick  # import: the tests' picture of what the X server shows of the game window
  xdotool  # the panel test clicks and types into the real window as a person would
  python3-matplotlib  # tools/balance.py: the plot of the difficulty curve
  dpkg-dev xz-utils  # apt-get source: Bullet is compiled with the game from Debian's source
)

"$here/scripts/install-packages.sh" setup "${packages[@]}"

# Bullet's source, unpacked once for every preset (cmake/Bullet.cmake compiles it).
"$here/scripts/bullet-source.sh" >/dev/null

if [ "$build" -eq 1 ]; then
  cd "$here"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
fi
