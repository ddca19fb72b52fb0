#!/usr/bin/env bash
# Builds the browser version (scripts/web.sh) and plays it in Debian's headless
# Chromium: menu, tap to start, drag, the run advancing, pause on a hidden page,
# the stored level surviving a reload. Screenshots of the menu and of a run are
# left in build/web-test/ (menu.png, steer.png after the drag, run.png of an
# autopilot run).
#   scripts/web-test.sh [--no-build]
#   scripts/web-test.sh [--no-build] --phone-shots [WIDTHxHEIGHT@RATIO] [FRAMES]
#       instead of the test: phone-menu-*.png and phone-run-*.png in build/web-test
#       (default 390x844@3 and 300 frames), to compare with the desktop's pictures
#   scripts/web-test.sh [--no-build] --board NATIVE_BUILD_DIR
#       instead of the test: the page playing for the leaderboard
#       (web/test/board_test.mjs), against a private PostgreSQL cluster and the
#       swaystack-server and swaystack-verifier built in NATIVE_BUILD_DIR (a picture
#       of the result screen with the run's rank: build/web-test/board-rank.png)
# The test's one npm package (puppeteer-core, which drives the installed
# Chromium and never downloads a browser of its own) is installed from the
# lock file into build/web-test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=1
shots=0
shot_args=()
board=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --phone-shots) shots=1 ;;
    --board)
      board="${2:?web-test: --board needs the folder holding swaystack-server and swaystack-verifier}"
      shift ;;
    *) shot_args+=("$1") ;;
  esac
  shift
done
if [ "$shots" -eq 0 ] && [ ${#shot_args[@]} -gt 0 ]; then
  echo "web-test: unknown option ${shot_args[0]} (scripts/web-test.sh [--no-build] [--phone-shots [WIDTHxHEIGHT@RATIO] [FRAMES] | --board NATIVE_BUILD_DIR])" >&2
  exit 2
fi
if [ "$build" -eq 1 ]; then "$here/scripts/web.sh"; fi

packages=()
# node and npm may come from elsewhere than Debian; chromium may too (SWAYSTACK_CHROMIUM).
if [ -z "${SWAYSTACK_CHROMIUM:-}" ] && ! command -v chromium >/dev/null; then packages+=(chromium); fi
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
"$here/scripts/install-packages.sh" web-test "${packages[@]}"

work="$here/build/web-test"
mkdir -p "$work"
# The script runs from next to its node_modules, where node looks for packages.
cp "$here/web/test/package.json" "$here/web/test/package-lock.json" "$here"/web/test/*.mjs "$work/"
# Installed again only when the lock file changed.
if ! cmp -s "$work/package-lock.json" "$work/node_modules/.swaystack-lock.json"; then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$work/package-lock.json" "$work/node_modules/.swaystack-lock.json"
fi
if [ -n "$board" ]; then exec node "$work/board_test.mjs" "$here/build/web" "$(cd "$board" && pwd)" "$here" "$work"; fi
if [ "$shots" -eq 1 ]; then exec node "$work/phone_shots.mjs" "$here/build/web" "$work" "${shot_args[@]}"; fi
exec node "$work/browser_test.mjs" "$here/build/web" "$work"
