#!/usr/bin/env bash
# Plays a replay in the browser build's simulation under node (no browser, no
# WebGL) and verifies it, as `swaystack --headless --replay FILE` does on the
# desktop: the same JSON summary on stdout and the same exit codes (0 verified,
# 6 refused, 7 diverged). A replay exported from the page ("Save last run") or
# recorded by any desktop build verifies here, and one recorded here
# (scripts/web-verify.sh --record) verifies on the desktop.
#   scripts/web-verify.sh FILE                  build when missing, then verify FILE
#   scripts/web-verify.sh --no-build FILE       use build/web-cmake as it is
#   scripts/web-verify.sh --node ARGS...        any headless command line of the game, e.g.
#       --node --headless --autopilot --seed 2 --level 30 --record run.swayreplay
# The scene is the shipped one (scenes/SampleScene.json) unless ARGS name another.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=1
if [ "${1:-}" = "--no-build" ]; then build=0; shift; fi
usage="usage: scripts/web-verify.sh [--no-build] FILE | [--no-build] --node ARGS..."
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
if [ "$1" = "--node" ]; then
  shift
  args=("$@")
else
  [ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
  [ -f "$1" ] || { echo "web-verify: no replay file $1" >&2; exit 6; }
  args=(--headless --replay "$1")
fi
scene=1
for a in "${args[@]}"; do [ "$a" = "--scene" ] && scene=0; done
# The browser build's scene path does not exist on this file system.
[ "$scene" -eq 1 ] && args+=(--scene "$here/scenes/SampleScene.json")

verifier="$here/build/web-cmake/node/swaystack-node.js"
if [ "$build" -eq 1 ] && [ ! -f "$verifier" ]; then "$here/scripts/web.sh" >&2; fi
[ -f "$verifier" ] || { echo "web-verify: $verifier is missing (scripts/web.sh builds it)" >&2; exit 1; }
command -v node >/dev/null || { echo "web-verify: node is missing (Debian package nodejs)" >&2; exit 1; }
exec node "$verifier" "${args[@]}"
