#!/usr/bin/env bash
# Builds the browser version into build/web (index.html with its .js, .wasm and
# .data: the game, the shipped scene and the font), and the same game for node
# (build/web-cmake/node/swaystack-node.js, headless: scripts/web-verify.sh).
#   scripts/web.sh            install what is missing, build
#   scripts/web.sh --serve    ... then serve build/web on http://127.0.0.1:8080/
# Everything comes from Debian: emscripten, the header-only libraries, and
# Bullet's source (scripts/bullet-source.sh: `apt-get source`, the same tree the
# desktop builds compile). Nothing else is downloaded, at build time or at run time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
serve=0
for a in "$@"; do [ "$a" = "--serve" ] && serve=1; done

packages=(emscripten cmake ninja-build dpkg-dev xz-utils nlohmann-json3-dev libstb-dev libcli11-dev fonts-dejavu-core)
"$here/scripts/install-packages.sh" web "${packages[@]}"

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

# --- Bullet's source, from Debian (compiled with the game, as on the desktop) ---
"$here/scripts/bullet-source.sh" >/dev/null

# --- The header-only libraries, without the rest of the host's /usr/include ---
mkdir -p "$deps/include"
ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"
ln -sfn /usr/include/stb "$deps/include/stb"
ln -sfn /usr/include/CLI "$deps/include/CLI"

# --- The game ------------------------------------------------------------------
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "web: the font $font is missing (package fonts-dejavu-core)" >&2; exit 1; }
emcmake cmake -S "$here/web" -B "$here/build/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$out" -DSWAYSTACK_WERROR="${SWAYSTACK_WERROR:-OFF}" \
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
