#!/usr/bin/env bash
# Builds the browser version into build/web (index.html with its .js, .wasm and
# .data: the game, the shipped scene and the font).
#   scripts/web.sh            install what is missing, build
#   scripts/web.sh --serve    ... then serve build/web on http://127.0.0.1:8080/
# Everything comes from Debian: emscripten, the header-only libraries, and
# Bullet's source (through `apt-get source`, from a deb-src entry in a scratch
# apt folder; the system's apt setup is left as it is). Nothing else is
# downloaded, at build time or at run time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
serve=0
for a in "$@"; do [ "$a" = "--serve" ] && serve=1; done

packages=(emscripten cmake ninja-build dpkg-dev xz-utils nlohmann-json3-dev libstb-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  # Only this step needs root; everything after it runs as any user.
  if [ "$(id -u)" -eq 0 ]; then sudo=""
  elif command -v sudo >/dev/null; then sudo="sudo"
  else
    echo "web: these Debian packages are missing: ${missing[*]}" >&2
    echo "web: install them as root (apt-get install --no-install-recommends ${missing[*]}) or install sudo, then run this again" >&2
    exit 1
  fi
  echo "web: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Up to four compile jobs: the machine may be shared.
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
deps="$here/build/web-deps"
out="$here/build/web"
mkdir -p "$deps" "$out"

# emscripten's tools run on node and look for Debian's node modules there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The system libraries are compiled into emscripten's cache on first use; a
# user who cannot write the shared cache gets a copy of it of their own.
if [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="$deps/emcache"
  [ -d "$EM_CACHE" ] || cp -r /usr/share/emscripten/cache "$EM_CACHE"
fi

# --- Bullet's source, from Debian --------------------------------------------
bullet_src=$(find "$deps/bullet" -maxdepth 1 -type d -name 'bullet-*' 2>/dev/null | head -n 1 || true)
if [ -z "$bullet_src" ] || [ ! -f "$bullet_src/src/btBulletDynamicsCommon.h" ]; then
  echo "web: getting Bullet's source with apt-get source"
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
  apt-get "${apt_opts[@]}" update -qq
  rm -rf "$deps/bullet"
  mkdir -p "$deps/bullet"
  (cd "$deps/bullet" && apt-get "${apt_opts[@]}" source -qq bullet)
  bullet_src=$(find "$deps/bullet" -maxdepth 1 -type d -name 'bullet-*' | head -n 1)
fi
[ -n "$bullet_src" ] || { echo "web: apt-get source bullet gave no source folder" >&2; exit 1; }

# --- Bullet for the browser (its three libraries the game uses) -------------
bullet_build="$deps/bullet-build"
bullet_libs="$bullet_build/src/BulletDynamics/libBulletDynamics.a;$bullet_build/src/BulletCollision/libBulletCollision.a;$bullet_build/src/LinearMath/libLinearMath.a"
if [ ! -f "$bullet_build/build.ninja" ]; then
  emcmake cmake -S "$bullet_src" -B "$bullet_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-ffp-contract=off -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_EXTRAS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=OFF >"$deps/bullet-configure.log" 2>&1 ||
    { cat "$deps/bullet-configure.log" >&2; exit 1; }
fi
cmake --build "$bullet_build" --target BulletDynamics BulletCollision LinearMath -j "$jobs"

# --- The header-only libraries, without the rest of the host's /usr/include ---
mkdir -p "$deps/include"
ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"
ln -sfn /usr/include/stb "$deps/include/stb"

# --- The game ------------------------------------------------------------------
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "web: the font $font is missing (package fonts-dejavu-core)" >&2; exit 1; }
emcmake cmake -S "$here/web" -B "$here/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out" -DSWAYSTACK_WERROR="${SWAYSTACK_WERROR:-OFF}" \
  -DSWAYSTACK_BULLET_INCLUDE="$bullet_src/src" -DSWAYSTACK_BULLET_LIBS="$bullet_libs" \
  -DSWAYSTACK_HEADER_DIR="$deps/include" -DSWAYSTACK_FONT="$font" >/dev/null
cmake --build "$here/build/web-cmake" -j "$jobs"
ls -l "$out"/index.html "$out"/index.js "$out"/index.wasm "$out"/index.data | awk '{print "web: " $5 "\t" $9}'

if [ "$serve" -eq 1 ]; then
  echo "web: open http://127.0.0.1:8080/ (Ctrl+C stops the server)"
  # Served cross-origin isolated (COOP and COEP), where the sound plays through an audio worklet.
  cd "$out" && exec python3 -c '
import http.server
class Isolated(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()
http.server.ThreadingHTTPServer(("127.0.0.1", 8080), Isolated).serve_forever()
'
fi
