#!/usr/bin/env bash
# Durability under kill -9. Kills the store probe (swaystack_store_probe, which
# commits one frame of values after another and prints "acked N" once frame N
# is committed) at N random moments, each time on the same store, and then the
# headless game itself at random moments on a store of its own. After every
# kill the store must pass SQLite's integrity check, nothing may have been moved
# aside, and the probe's store must hold at least the last acknowledged frame
# with its values consistent (Twice = 2 x Count: a frame is all or nothing).
# The game's stored level and coin total must never go down from kill to kill.
# The game's kills land while it plays: each waits a random part of how long a
# whole run took on this machine (a run to the end is timed first). That
# first run, and one more at the end, must raise what the store holds: a game
# that saves nothing fails, as does a missing game binary. A kill that comes
# after its game has ended is tried again on a new game aimed earlier, up to
# four tries a kill; a series that still misses fails.
#
#   scripts/kill9.sh [N]        (default 200 probe kills)
#
# Environment:
#   SWAYSTACK_BUILD    build folder under build/ (default release)
#   SWAYSTACK_PROBE    the probe executable (overrides SWAYSTACK_BUILD)
#   SWAYSTACK_BIN      the game executable (overrides SWAYSTACK_BUILD)
#   KILL9_GAME_KILLS   kills of the headless game (default N / 4; 0 skips it)
#   KILL9_SEED         seed of the kill moments (default: the clock)
#
# Prints the counts and exits non-zero on any corrupt store or lost write.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kills="${1:-200}"
if ! [[ "$kills" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/kill9.sh [N]   (N kills, default 200)" >&2
    exit 2
fi
build="${SWAYSTACK_BUILD:-release}"
probe="${SWAYSTACK_PROBE:-$here/build/$build/swaystack_store_probe}"
game="${SWAYSTACK_BIN:-$here/build/$build/swaystack}"
game_kills="${KILL9_GAME_KILLS:-$((kills / 4))}"
RANDOM="${KILL9_SEED:-$$}"
exes=("$probe")
[ "$game_kills" -gt 0 ] && exes+=("$game")
for exe in "${exes[@]}"; do
    if [ ! -x "$exe" ]; then echo "kill9.sh: no executable $exe (build it first)" >&2; exit 2; fi
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# check.py DIR MODE [ACKED]: prints "ok" or what is wrong.
cat > "$tmp/check.py" <<'PY'
import glob, os, sqlite3, sys
d, mode = sys.argv[1], sys.argv[2]
path = os.path.join(d, "settings.db")
aside = glob.glob(path + ".corrupt-*")
if aside:
    print("moved aside: " + ", ".join(aside)); sys.exit(0)
if not os.path.exists(path):
    print("ok 1 0" if mode == "game" else "no store"); sys.exit(0)
db = sqlite3.connect(path)
check = db.execute("PRAGMA integrity_check").fetchone()[0]
if check != "ok":
    print("corrupt: " + check); sys.exit(0)
rows = dict(db.execute("SELECT key, value FROM settings").fetchall()) if db.execute(
    "SELECT count(*) FROM sqlite_master WHERE name = 'settings'").fetchone()[0] else {}
if mode == "probe":
    acked = int(sys.argv[3])
    count, twice = rows.get("Count", 0), rows.get("Twice", 0)
    if count < acked:
        print("lost: acknowledged %d, stored %d" % (acked, count))
    elif twice != 2 * count:
        print("torn frame: Count %d, Twice %d" % (count, twice))
    else:
        print("ok %d" % count)
else:
    print("ok %d %d" % (rows.get("CurrentLevel", 1), rows.get("CoinsSaved", 0)))
PY

# A random pause of 0.02-0.40 s (the probe).
pause() { sleep "$(printf '0.%02d' $((2 + RANDOM % 39)))"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# A random moment inside a run that takes $1 ms: 2-95 % of it, in seconds.
pause_game() { local ms=$(( $1 * (2 + RANDOM % 94) / 100 )); sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"; }
# Kills pid; true if it was still running (the kill hit it mid-run). A run
# that had already ended leaves its exit code in ended_rc.
kill_now() {
    if kill -9 "$1" 2>/dev/null; then wait "$1" 2>/dev/null; return 0; fi
    wait "$1" 2>/dev/null
    ended_rc=$?
    return 1
}

corrupt=0 lost=0 done_kills=0 acked_total=0
store="$tmp/probe"
mkdir -p "$store"
for ((k = 1; k <= kills; k++)); do
    "$probe" "$store" > "$tmp/acks" 2>> "$tmp/probe.err" &
    pid=$!
    pause
    kill_now "$pid" && done_kills=$((done_kills + 1))
    acked="$(tail -n 1 "$tmp/acks" | sed -n 's/^acked \([0-9]*\)$/\1/p')"
    acked="${acked:-0}"
    result="$(python3 "$tmp/check.py" "$store" probe "$acked")"
    case "$result" in
        ok*) acked_total=$((acked_total + $(wc -l < "$tmp/acks"))) ;;
        lost*) lost=$((lost + 1)); echo "kill $k: $result" ;;
        *) corrupt=$((corrupt + 1)); echo "kill $k: $result" ;;
    esac
done
final="$(python3 "$tmp/check.py" "$store" probe 0)"
echo "probe: $kills runs, $done_kills killed mid-run, $acked_total frames acknowledged, store at ${final#ok }, $corrupt corrupt, $lost lost"

game_corrupt=0 game_lower=0 game_done=0 game_failed=0 game_unsaved=0 game_missed=0
if [ "$game_kills" -gt 0 ]; then
    gdir="$tmp/game"
    mkdir -p "$gdir"
    # One run to its end: how long a run takes here, and proof that it saves.
    # Prints the stored "level coins" after it.
    full_run() {
        local start rc
        start="$(now_ms)"
        "$game" --headless --autopilot --seed "$1" --data-dir "$gdir" >/dev/null 2>&1
        rc=$?
        run_ms=$(( $(now_ms) - start ))
        if [ "$rc" -ne 0 ]; then
            echo "game run to the end (seed $1): exit code $rc" >&2
            game_failed=$((game_failed + 1))
        fi
    }
    saved_progress() {  # before-level before-coins after-result
        local level coins
        read -r _ level coins <<< "$3"
        if [ "$level" -le "$1" ] && [ "$coins" -le "$2" ]; then
            echo "game: a run to the end saved nothing (level $1 -> $level, coins $2 -> $coins)"
            game_unsaved=$((game_unsaved + 1))
        fi
    }
    full_run 1
    run_ms=$(( run_ms > 20 ? run_ms : 20 ))
    est_ms="$run_ms"
    result="$(python3 "$tmp/check.py" "$gdir" game)"
    saved_progress 1 0 "$result"
    read -r _ prev_level prev_coins <<< "$result"
    first_level="$prev_level" first_coins="$prev_coins"
    # A kill that finds its game already ended does not count: the next game is
    # aimed earlier and tried again, up to four tries a kill, so a machine that
    # runs faster or slower than the timed run still gets its kills mid-run.
    tries=0
    for ((k = 1; game_done < game_kills && tries < 4 * game_kills; k++)); do
        tries=$((tries + 1))
        "$game" --headless --autopilot --seed "$((1 + RANDOM % 1000))" --data-dir "$gdir" >/dev/null 2>&1 &
        pid=$!
        pause_game "$est_ms"
        if kill_now "$pid"; then
            game_done=$((game_done + 1))
        else
            game_missed=$((game_missed + 1))
            # This level is quicker than the estimate: aim earlier from now on.
            est_ms=$(( est_ms * 3 / 4 > 20 ? est_ms * 3 / 4 : 20 ))
            if [ "$ended_rc" -ne 0 ]; then
                game_failed=$((game_failed + 1))
                echo "game run $k: ended by itself with exit code $ended_rc"
            fi
        fi
        result="$(python3 "$tmp/check.py" "$gdir" game)"
        case "$result" in
            ok*)
                read -r _ level coins <<< "$result"
                if [ "$level" -lt "$prev_level" ] || [ "$coins" -lt "$prev_coins" ]; then
                    game_lower=$((game_lower + 1))
                    echo "game kill $k: level $prev_level -> $level, coins $prev_coins -> $coins"
                fi
                prev_level="$level" prev_coins="$coins"
                ;;
            *) game_corrupt=$((game_corrupt + 1)); echo "game kill $k: $result" ;;
        esac
    done
    # After all the kills the store still takes a whole run's progress.
    full_run 2
    result="$(python3 "$tmp/check.py" "$gdir" game)"
    case "$result" in
        ok*) saved_progress "$prev_level" "$prev_coins" "$result"; read -r _ prev_level prev_coins <<< "$result" ;;
        *) game_corrupt=$((game_corrupt + 1)); echo "game after the kills: $result" ;;
    esac
    # Every kill must land while a game plays, or the series tests nothing.
    if [ "$game_done" -lt "$game_kills" ]; then
        echo "game: only $game_done of $game_kills kills landed while a game was running, in $tries tries"
        game_missed=$((game_missed + game_kills))
    else
        game_missed=0
    fi
    echo "game: $tries runs, $game_done killed mid-run (a run takes about ${run_ms} ms here), store from level $first_level with $first_coins coins to level $prev_level with $prev_coins coins, $game_corrupt corrupt, $game_lower went down, $game_failed failed to run, $game_unsaved runs to the end saved nothing"
fi

if [ $((corrupt + lost + game_corrupt + game_lower + game_failed + game_unsaved + game_missed)) -ne 0 ]; then
    echo "kill9.sh: FAILED"
    exit 1
fi
echo "kill9.sh: no corrupt store, no lost acknowledged write"
