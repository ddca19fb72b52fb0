#!/usr/bin/env bash
# Same play: two builds of the game play the same headless runs and must end
# in the same state. For changes that should make the game faster and nothing
# else: every run's summary (result, boxes, height, score, coins, simulated
# time and the final state hash) must be equal, only the wall time may differ.
#
#   scripts/same-play.sh OLD_GAME NEW_GAME [JOBS]
#
# The runs: levels 1, 10 and 30 with seeds 1-5 for the autopilot and for the
# erratic player, and the autopilot on a spread of other levels (2-100) with
# seeds 1-3. Prints each run that differs with both summaries; exits 1 when
# any run differs or a run failed, 0 when every one matched.
#
# Environment:
#   SAME_PLAY_RUNS   "LEVEL SEED PILOT" lines to play instead of the built-in set
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: scripts/same-play.sh OLD_GAME NEW_GAME [JOBS]" >&2
    exit 2
fi
old="$1" new="$2" jobs="${3:-4}"
for g in "$old" "$new"; do
    if [ ! -x "$g" ]; then
        echo "same-play: no game at $g" >&2
        exit 2
    fi
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "same-play: JOBS must be a whole number of 1 or more, got \"$jobs\"" >&2
    exit 2
fi

runs() {
    if [ -n "${SAME_PLAY_RUNS:-}" ]; then
        printf '%s\n' "$SAME_PLAY_RUNS"
        return
    fi
    for level in 1 10 30; do
        for seed in 1 2 3 4 5; do
            echo "$level $seed good"
            echo "$level $seed random"
        done
    done
    for level in 2 3 5 7 15 20 25 40 45 50 60 75 100; do
        for seed in 1 2 3; do echo "$level $seed good"; done
    done
}

work="$(mktemp -d "${TMPDIR:-/tmp}/swaystack-same-play-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# One run with one game: its summary without the wall time, or why there is none.
play() {
    local game="$1" level="$2" seed="$3" pilot="$4" out
    if ! out="$("$game" --headless --level "$level" --seed "$seed" --autopilot "$pilot" 2>/dev/null)"; then
        echo "failed (exit $?)"
        return
    fi
    printf '%s\n' "$out" | tail -n 1 | sed -E 's/"wallSeconds":[^,}]*,?//'
}
export -f play

# "level seed pilot" -> one line "level seed pilot<TAB>old<TAB>new".
compare() {
    local level="$1" seed="$2" pilot="$3"
    printf '%s %s %s\t%s\t%s\n' "$level" "$seed" "$pilot" "$(play "$OLD" "$level" "$seed" "$pilot")" \
        "$(play "$NEW" "$level" "$seed" "$pilot")"
}
export -f compare
export OLD="$old" NEW="$new"

runs | xargs -P "$jobs" -L 1 bash -c 'compare "$@"' _ >"$work/results"

total=0 differ=0
while IFS=$'\t' read -r run a b; do
    total=$((total + 1))
    if [ "$a" != "$b" ] || [[ "$a" == failed* ]]; then
        differ=$((differ + 1))
        echo "level/seed/pilot $run differs:"
        echo "  old: $a"
        echo "  new: $b"
    fi
done < <(sort -n -k1,1 -k2,2 "$work/results")
echo "same-play: $total runs, $differ differ" >&2
[ "$differ" -eq 0 ]
