#!/usr/bin/env bash
# scripts/kill9.sh fails when there is nothing to test: a game binary that is
# not there, or a game that runs but never saves anything.
#   tests/app/kill9_checks.sh PROBE
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
probe="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fails=0

SWAYSTACK_PROBE="$probe" SWAYSTACK_BIN="$tmp/no-such-game" KILL9_GAME_KILLS=2 \
    "$here/scripts/kill9.sh" 2 > "$tmp/out" 2>&1
rc=$?
if [ "$rc" -ne 2 ] || ! grep -q "no executable $tmp/no-such-game" "$tmp/out"; then
    echo "FAIL: a missing game binary gave exit code $rc:"; cat "$tmp/out"; fails=$((fails + 1))
fi

# Plays for a moment and exits 0 without writing a store.
cat > "$tmp/idle-game" <<'SH'
#!/bin/sh
sleep 0.2
SH
chmod +x "$tmp/idle-game"
SWAYSTACK_PROBE="$probe" SWAYSTACK_BIN="$tmp/idle-game" KILL9_GAME_KILLS=2 \
    "$here/scripts/kill9.sh" 2 > "$tmp/out" 2>&1
rc=$?
if [ "$rc" -ne 1 ] || ! grep -q "a run to the end saved nothing" "$tmp/out"; then
    echo "FAIL: a game that saves nothing gave exit code $rc:"; cat "$tmp/out"; fails=$((fails + 1))
fi

if [ "$fails" -ne 0 ]; then exit 1; fi
echo "kill9.sh refuses a missing game and one that saves nothing"
