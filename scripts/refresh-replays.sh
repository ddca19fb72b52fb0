#!/usr/bin/env bash
# Records the replay fixtures in tests/replays/ again with the current build:
# after a change of the simulation (which raises the simulation version in
# app/Replay.cpp), the old ones are refused and the fixture test fails until this
# has run. Each fixture is a short headless run, named by what it plays.
#   scripts/refresh-replays.sh            with build/ci/swaystack (built when missing)
#   SWAYSTACK_BIN=path scripts/refresh-replays.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${SWAYSTACK_BIN:-$here/build/ci/swaystack}"
if [ -z "${SWAYSTACK_BIN:-}" ] && [ ! -x "$game" ]; then
  cmake --preset ci >/dev/null
  cmake --build "$here/build/ci" --target swaystack -j4
fi
[ -x "$game" ] || { echo "refresh-replays: no game at $game" >&2; exit 1; }
dir="$here/tests/replays"
mkdir -p "$dir"
# name, then the run's options (the fixtures the cross-check and the fixture test play).
fixtures=(
  "level1-seed1-autopilot|--autopilot --seed 1 --level 1"
  "level30-seed2-autopilot|--autopilot --seed 2 --level 30"
  "level1-seed2-random-game-over|--autopilot random --seed 2 --level 1"
)
rm -f "$dir"/*.swayreplay
for f in "${fixtures[@]}"; do
  name="${f%%|*}"
  read -r -a args <<<"${f#*|}"
  summary=$("$game" --headless "${args[@]}" --record "$dir/$name.swayreplay" 2>/dev/null || true)
  [ -s "$dir/$name.swayreplay" ] || { echo "refresh-replays: recording $name failed" >&2; exit 1; }
  echo "refresh-replays: $name: $summary"
done
