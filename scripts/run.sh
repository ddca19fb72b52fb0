#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game with
# the given arguments, e.g. scripts/run.sh --headless --autopilot
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Build output goes to stderr so that the game's own stdout (the headless
# summary) can be piped.
"$here/scripts/setup.sh" release >&2
game="$here/build/release/swaystack"

# A screenshot needs a display; without one, lend it a virtual X server.
wants_display=0
for a in "$@"; do [ "$a" = "--screenshot" ] && wants_display=1; done
if [ "$wants_display" -eq 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   command -v xvfb-run >/dev/null; then
  exec xvfb-run -a "$game" "$@"
fi
exec "$game" "$@"
