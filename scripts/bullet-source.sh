#!/usr/bin/env bash
# Unpacks Debian's source of Bullet into build/bullet-source (once) and prints
# the folder that holds its src/. Every build of the game, desktop and browser,
# compiles the three libraries it uses from this one source with the game's own
# float settings (cmake/Bullet.cmake), so a run's state does not depend on how a
# packaged library was compiled or on the platform's libm.
# The source comes through `apt-get source`, from deb-src entries made in a
# scratch apt folder from the system's own archives; the system's apt setup is
# left as it is. Needs dpkg-dev (dpkg-source) and xz-utils.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$here/build/bullet-source"

find_source() {
  find "$dest" -mindepth 1 -maxdepth 1 -type d -name 'bullet-*' 2>/dev/null | sort | head -n 1
}

src="$(find_source || true)"
if [ -z "$src" ] || [ ! -f "$src/src/btBulletDynamicsCommon.h" ]; then
  echo "bullet-source: getting Bullet's source with apt-get source" >&2
  apt_dir="$(mktemp -d)"
  trap 'rm -rf "$apt_dir"' EXIT
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # The same archives the system installs from, as source entries.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | sed -E 's/^([[:space:]]*)deb[[:space:]]/\1deb-src /' \
      >"$apt_dir/sources.list" || true
  fi
  touch "$apt_dir/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)")
  apt-get "${apt_opts[@]}" update -qq >&2
  tmp="$dest.partial"
  rm -rf "$tmp"
  mkdir -p "$tmp"
  (cd "$tmp" && apt-get "${apt_opts[@]}" source -qq bullet >&2)
  # Only the unpacked tree is kept; it replaces an older one whole.
  rm -rf "$dest"
  mkdir -p "$dest"
  unpacked="$(find "$tmp" -mindepth 1 -maxdepth 1 -type d -name 'bullet-*' | head -n 1)"
  [ -n "$unpacked" ] || { echo "bullet-source: apt-get source bullet gave no source folder" >&2; exit 1; }
  mv "$unpacked" "$dest/"
  rm -rf "$tmp"
  src="$(find_source)"
fi
[ -f "$src/src/btBulletDynamicsCommon.h" ] || { echo "bullet-source: no Bullet source in $src" >&2; exit 1; }

# Bullet's float functions (btSin, btAcos, btPow, ...) call the C library's
# sinf, acosf, powf: routed to the game's own (common/SimMath.h), which give
# the same bits on every platform. Applied once; the marker line says it is.
scalar="$src/src/LinearMath/btScalar.h"
if ! grep -q 'swaystack: float functions' "$scalar"; then
  sed -i -E \
    -e 's/return cosf\(x\);/return simmath::Cos(x);/' \
    -e 's/return sinf\(x\);/return simmath::Sin(x);/' \
    -e 's/return tanf\(x\);/return simmath::Tan(x);/' \
    -e 's/return acosf\(x\);/return simmath::Acos(x);/' \
    -e 's/return asinf\(x\);/return simmath::Asin(x);/' \
    -e 's/return atanf\(x\);/return simmath::Atan(x);/' \
    -e 's/return atan2f\(x, y\);/return simmath::Atan2(x, y);/' \
    -e 's/return expf\(x\);/return simmath::Exp(x);/' \
    -e 's/return logf\(x\);/return simmath::Log(x);/' \
    -e 's/return powf\(x, y\);/return simmath::Pow(x, y);/' \
    -e '/SIMD_FORCE_INLINE btScalar btFabs\(btScalar x\) \{ return fabsf\(x\); \}/i\
	// swaystack: float functions from common/SimMath.cpp, the same bits on every platform\
	namespace simmath { float Sin(float); float Cos(float); float Tan(float); float Asin(float); float Acos(float); float Atan(float); float Atan2(float, float); float Exp(float); float Log(float); float Pow(float, float); }' \
    "$scalar"
  n=$(grep -c 'return simmath::' "$scalar")
  if [ "$n" -ne 10 ] || ! grep -q 'swaystack: float functions' "$scalar"; then
    echo "bullet-source: routing Bullet's float functions changed $n of 10 in $scalar; this Bullet's btScalar.h is not the one expected" >&2
    exit 1
  fi
fi
echo "$src"
