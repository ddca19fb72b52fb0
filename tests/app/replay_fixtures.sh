#!/usr/bin/env bash
# Every recorded replay in tests/replays/ verifies (exit 0) on this build.
# A fixture that is refused (6) was made on another simulation version or on
# other scene content; one that diverges (7) means the simulation changed
# without its version being raised. After a change made on purpose: raise the
# version (app/Replay.cpp) and run scripts/refresh-replays.sh.
#   replay_fixtures.sh GAME SOURCE_DIR
set -u
game="$1"
dir="$2/tests/replays"
fails=0
n=0
for f in "$dir"/*.swayreplay; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  out=$("$game" --headless --replay "$f" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "FAIL: $(basename "$f") exits $rc: $(echo "$out" | grep -v '%' | tail -n 2)"
    fails=$((fails + 1))
  fi
done
if [ "$n" -eq 0 ]; then
  echo "FAIL: no replay fixtures in $dir (scripts/refresh-replays.sh records them)"
  exit 1
fi
if [ "$fails" -gt 0 ]; then
  echo "$fails of $n fixtures do not verify; after a change of the simulation made on purpose, raise its version and run scripts/refresh-replays.sh"
  exit 1
fi
echo "all $n replay fixtures verify"
