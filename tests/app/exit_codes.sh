#!/usr/bin/env bash
# The executable's exit codes as a caller sees them: 0 done, 2 bad input,
# 3 no window available, 6 a replay refused, 7 a replay that diverged,
# 8 a data directory another game is using, 9 a purchase beyond the coins. Usage: exit_codes.sh path/to/swaystack source-dir
set -u
game="$1"
src="$2"
fails=0
expect() {
    local want="$1"; shift
    local got
    "$@" >/dev/null 2>&1
    got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: exit $got, wanted $want: $*"
        fails=$((fails + 1))
    fi
}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

expect 0 "$game" --help
expect 2 "$game" --headless --level 4294967297
expect 2 "$game" --frames 10
expect 2 "$game" --no-such-option
expect 0 "$game" --check-scene "$src/scenes/SampleScene.json"
expect 2 "$game" --check-scene "$tmp/missing.json"
echo '{ "objects": [' > "$tmp/broken.json"
expect 2 "$game" --check-scene "$tmp/broken.json"
expect 2 "$game" --headless --scene "$tmp/broken.json"
# No display and no way to get one: the windowed game says so and exits 3.
expect 3 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$game" --data-dir "$tmp/d"
expect 0 "$game" --headless --autopilot --seed 3 --data-dir "$tmp/h"
# A leaderboard address of a scheme the client has no transport for is
# refused with a reason and the run plays on unsent (it used to abort the game).
if [ -e "$(dirname "$game")/swaystack-http.so" ]; then  # a build with the leaderboard client
    "$game" --headless --autopilot --data-dir "$tmp/ftp" --server ftp://example.invalid --player p >"$tmp/ftp.out" 2>&1
    got=$?
    if [ "$got" -ne 0 ] || ! grep -q '"verdict":"unsent"' "$tmp/ftp.out" ||
       ! grep -q 'is not one this game can reach' "$tmp/ftp.out"; then
        echo "FAIL: --server ftp://... exits $got without an unsent verdict naming the address"
        fails=$((fails + 1))
    fi
fi
# The game alone, without the modules built beside it: headless it plays (it
# needs neither); a windowed start names the missing window module and exits 4.
if [ -e "$(dirname "$game")/swaystack-window.so" ]; then
    mkdir -p "$tmp/alone"
    cp "$game" "$tmp/alone/swaystack"
    expect 0 "$tmp/alone/swaystack" --headless --autopilot --seed 3 --data-dir "$tmp/alone-h"
    expect 4 "$tmp/alone/swaystack" --data-dir "$tmp/alone-w"
    if ! "$tmp/alone/swaystack" --data-dir "$tmp/alone-w" 2>&1 | grep -q "cannot load the window"; then
        echo "FAIL: a windowed start without swaystack-window.so does not name the missing module"
        fails=$((fails + 1))
    fi
fi

# Replays: a recorded run verifies, also under another game release; another
# simulation version (or none: the first) is refused, naming both; a changed
# final state is a divergence; a file that cannot be written is refused.
expect 0 "$game" --headless --autopilot --seed 4 --record "$tmp/run.swayreplay"
expect 0 "$game" --headless --replay "$tmp/run.swayreplay"
sed 's/^game-version .*/game-version 0.0.0-other/' "$tmp/run.swayreplay" > "$tmp/other-version.swayreplay"
expect 0 "$game" --headless --replay "$tmp/other-version.swayreplay"
ours=$(sed -n 's/^simulation \([0-9]*\)$/\1/p' "$tmp/run.swayreplay")
if [ -z "$ours" ]; then
    echo "FAIL: a recorded replay has no simulation line"
    fails=$((fails + 1))
else
    sed "s/^simulation .*/simulation $((ours + 1))/" "$tmp/run.swayreplay" > "$tmp/newer-sim.swayreplay"
    sed '/^simulation /d' "$tmp/run.swayreplay" > "$tmp/first-sim.swayreplay"
    for f in newer-sim:$((ours + 1)) first-sim:1; do
        expect 6 "$game" --headless --replay "$tmp/${f%%:*}.swayreplay"
        if ! "$game" --headless --replay "$tmp/${f%%:*}.swayreplay" 2>&1 >/dev/null |
                grep -q "recorded on simulation version ${f##*:} .*this game runs simulation version $ours"; then
            echo "FAIL: refusing ${f%%:*} does not name both simulation versions"
            fails=$((fails + 1))
        fi
    done
fi
sed 's/^\(end [0-9]*\) [0-9a-f]*/\1 0123456789abcdef/' "$tmp/run.swayreplay" > "$tmp/other-end.swayreplay"
expect 7 "$game" --headless --replay "$tmp/other-end.swayreplay"
expect 6 "$game" --headless --replay "$tmp/missing.swayreplay"
expect 6 "$game" --headless --autopilot --record "$tmp/no/such/dir/run.swayreplay"
expect 2 "$game" --headless --replay "$tmp/run.swayreplay" --seed 9

# Endless and blocking input is refused with a message, never read to the end
# (timeout only stops a hang from stalling the suite: a refusal is immediate).
expect 2 timeout 120 "$game" --check-scene /dev/zero
expect 2 timeout 120 "$game" --headless --scene /dev/zero
expect 2 timeout 120 "$game" --check-scene /dev/urandom
expect 6 timeout 120 "$game" --headless --replay /dev/zero
mkfifo "$tmp/pipe"
expect 2 timeout 120 "$game" --check-scene "$tmp/pipe"
expect 6 timeout 120 "$game" --headless --replay "$tmp/pipe"
expect 6 timeout 120 "$game" --headless --autopilot --seed 4 --record /dev/full
# A class-wide value the game cannot take: refused as an unreadable replay,
# naming the file and the line.
for bad in "Global.Nope 0" "Global.GameStop 7" "Global.TargetScore nan"; do
    sed "s/^frames\$/class $bad\nframes/" "$tmp/run.swayreplay" > "$tmp/bad-class.swayreplay"
    expect 6 "$game" --headless --replay "$tmp/bad-class.swayreplay"
    line="$(grep -n "^class $bad\$" "$tmp/bad-class.swayreplay" | cut -d: -f1)"
    if ! "$game" --headless --replay "$tmp/bad-class.swayreplay" 2>&1 >/dev/null |
            grep -q "bad-class.swayreplay:$line: "; then
        echo "FAIL: the refusal of \"class $bad\" does not name the file and line $line"
        fails=$((fails + 1))
    fi
done

# One game per data directory: flock(1) holds the directory's lock while the
# game it starts tries to take it as well.
mkdir -p "$tmp/busy"
expect 8 flock "$tmp/busy/instance.lock" "$game" --headless --autopilot --seed 3 --data-dir "$tmp/busy"
if ! flock "$tmp/busy/instance.lock" "$game" --headless --data-dir "$tmp/busy" 2>&1 >/dev/null |
        grep -q "another game is using the data directory"; then
    echo "FAIL: the second game does not say why on stderr"
    fails=$((fails + 1))
fi
expect 0 "$game" --headless --autopilot --seed 3 --data-dir "$tmp/busy"
# The same with instance.lock a symlink to a file elsewhere: still one game.
mkdir -p "$tmp/linked" "$tmp/elsewhere"
: > "$tmp/elsewhere/lock"
ln -s "$tmp/elsewhere/lock" "$tmp/linked/instance.lock"
expect 8 flock "$tmp/elsewhere/lock" "$game" --headless --autopilot --seed 3 --data-dir "$tmp/linked"

# The daily track and the shop: a bad date is bad input; --buy refuses with 9
# when the coins do not reach, 2 for an unknown item, 8 on a directory in use.
expect 0 "$game" --headless --autopilot --daily 2027-01-04 --data-dir "$tmp/daily"
expect 0 "$game" --headless --autopilot --daily --data-dir "$tmp/daily"
expect 2 "$game" --headless --daily 2027-02-30
expect 2 "$game" --headless --daily 2027-01-04 --level 3
expect 0 "$game" --shop --data-dir "$tmp/shop"
expect 9 "$game" --buy outfit-gold --data-dir "$tmp/shop"
expect 2 "$game" --buy no-such-item --data-dir "$tmp/shop"
expect 0 "$game" --buy outfit-classic --data-dir "$tmp/shop"
mkdir -p "$tmp/shop-busy"
expect 8 flock "$tmp/shop-busy/instance.lock" "$game" --buy outfit-mint --data-dir "$tmp/shop-busy"
expect 2 "$game" --shop --headless

if [ "$fails" -ne 0 ]; then exit 1; fi
echo "exit codes as documented"
