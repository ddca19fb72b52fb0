#!/usr/bin/env bash
# Counts the instructions (valgrind's callgrind: the same count on a loaded or an
# idle machine) of the three runs the simulation's cost is judged by, whole
# process, and prints each beside its budget:
#   verifying a level-1 replay (seed 1)      <= 300 M
#   verifying a level-30 replay (seed 1)     <= 1,000 M
#   a level-1 autopilot run (seed 1)         <= 450 M
# The replays are recorded first by the same binary.
#   scripts/instructions.sh [path/to/swaystack]   (default: build/release/swaystack)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:-$here/build/release/swaystack}"
[ -x "$game" ] || { echo "instructions: no game binary at $game" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "instructions: valgrind is missing (apt-get install valgrind)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

count() {  # count NAME ARGS...: prints the instructions of one run
  local name="$1"; shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.cg" "$game" "$@" >"$work/$name.out" 2>"$work/$name.err" ||
    { echo "instructions: the $name run failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
  grep -o 'refs: *[0-9,]*' "$work/$name.err" | tr -dc '0-9'
}

for level in 1 30; do
  "$game" --headless --autopilot good --level "$level" --seed 1 --data-dir "$work/rec$level" \
    --record "$work/L$level.replay" >/dev/null 2>&1
done
v1=$(count verify1 --headless --replay "$work/L1.replay")
v30=$(count verify30 --headless --replay "$work/L30.replay")
a1=$(count autopilot1 --headless --autopilot good --level 1 --seed 1 --data-dir "$work/auto1")

status=0
line() {  # line LABEL COUNT BUDGET
  local verdict="ok"
  [ "$2" -le "$3" ] || { verdict="OVER"; status=1; }
  printf '%-34s %6d M   budget %5d M   %s\n' "$1" $(($2 / 1000000)) $(($3 / 1000000)) "$verdict"
}
line "verify a level-1 replay" "$v1" 300000000
line "verify a level-30 replay" "$v30" 1000000000
line "level-1 autopilot run" "$a1" 450000000
exit $status
