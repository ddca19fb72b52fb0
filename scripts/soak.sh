#!/usr/bin/env bash
# Soak runs: N headless levels at random levels (1-60) and seeds, half with the
# autopilot and half with the erratic player (--autopilot random), JOBS at a
# time. Every run is recorded and then replayed; a run that crashes, hangs,
# reports a non-finite value, prints no summary, or whose replay does not play
# back to the same final state is a fault, and its replay and log are kept.
#
#   scripts/soak.sh N [JOBS]
#
# Environment:
#   SWAYSTACK_BUILD   build folder under build/ to take the game from (default release;
#                     e.g. SWAYSTACK_BUILD=asan for the AddressSanitizer build)
#   SWAYSTACK_BIN     the game executable itself (overrides SWAYSTACK_BUILD)
#   SOAK_OUT          where faulting runs are kept (default soak-faults/ in the current folder)
#   SOAK_SEED         seed of the level and seed draws, so a soak can be repeated (default: the clock)
#   SOAK_TIMEOUT      wall seconds before a run counts as hung (default 300)
#   SOAK_LEVELS       "LO HI": the levels to draw from (default "1 60")
#
# Prints a table per band of ten levels (runs, wins, game overs, unfinished,
# faults) and exits non-zero when any run faulted.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/soak.sh N [JOBS]   (N runs, JOBS at a time; default JOBS 4)" >&2
    exit 2
fi
runs="$1"
jobs="${2:-4}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "soak: JOBS must be a whole number of 1 or more, got \"$jobs\"" >&2
    exit 2
fi
game="${SWAYSTACK_BIN:-$here/build/${SWAYSTACK_BUILD:-release}/swaystack}"
if [ ! -x "$game" ]; then
    echo "soak: no game at $game (build it with scripts/setup.sh ${SWAYSTACK_BUILD:-release}, or set SWAYSTACK_BIN)" >&2
    exit 2
fi
out="${SOAK_OUT:-$PWD/soak-faults}"
timeout_s="${SOAK_TIMEOUT:-300}"
read -r lo hi <<< "${SOAK_LEVELS:-1 60}"
soak_seed="${SOAK_SEED:-$(date +%s)}"

work="$(mktemp -d "${TMPDIR:-/tmp}/swaystack-soak-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# ASan/UBSan: a report is a fault, and the run stops at the first one.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:exitcode=86}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=87}"

# The plan: one line per run, "index level seed pilot", drawn from SOAK_SEED.
awk -v n="$runs" -v lo="$lo" -v hi="$hi" -v s="$soak_seed" 'BEGIN {
    srand(s);
    for (i = 1; i <= n; i++) {
        level = lo + int(rand() * (hi - lo + 1));
        seed = 1 + int(rand() * 2147483646);
        pilot = (i % 2) ? "good" : "random";
        print i, level, seed, pilot;
    }
}' > "$work/plan"

# One run: plays and records, then replays; prints
# "index level seed pilot result fault" (fault "-" when clean).
one() {
    local i="$1" level="$2" seed="$3" pilot="$4"
    local rep="$work/run-$i.swayreplay" log="$work/run-$i.log" sum="$work/run-$i.json"
    local fault="-" result="none" rc
    timeout -k 10 "$timeout_s" "$game" --headless --level "$level" --seed "$seed" --autopilot "$pilot" \
        --record "$rep" > "$sum" 2> "$log"
    rc=$?
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
        fault="hang"
    elif [ "$rc" -ne 0 ]; then
        fault="exit-$rc"
    elif ! grep -q '"stateHash"' "$sum"; then
        fault="no-summary"
    elif ! grep -q '"finite":true' "$sum" || grep -q ':null' "$sum"; then
        fault="non-finite"
    elif grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
        fault="sanitizer"
    fi
    result="$(sed -n 's/.*"result":"\([^"]*\)".*/\1/p' "$sum" | tr ' ' '-')"
    [ -n "$result" ] || result="none"
    if [ "$fault" = "-" ]; then
        timeout -k 10 "$timeout_s" "$game" --headless --replay "$rep" > "$sum.replay" 2>> "$log"
        rc=$?
        if [ "$rc" -eq 7 ]; then fault="hash-mismatch"
        elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then fault="replay-hang"
        elif [ "$rc" -ne 0 ]; then fault="replay-exit-$rc"
        fi
    fi
    if [ "$fault" != "-" ]; then
        mkdir -p "$out"
        local stem="$out/level$level-seed$seed-$pilot"
        cp "$rep" "$stem.swayreplay" 2> /dev/null
        cp "$log" "$stem.log"
        cp "$sum" "$stem.json" 2> /dev/null
    fi
    rm -f "$rep" "$log" "$sum" "$sum.replay"
    echo "$i $level $seed $pilot $result $fault"
}
export -f one
export game work out timeout_s

echo "soak: $runs runs, $jobs at a time, levels $lo-$hi, soak seed $soak_seed, game $game" >&2
xargs -P "$jobs" -L 1 bash -c 'one "$@"' _ < "$work/plan" > "$work/results"

awk 'BEGIN { maxk = 0 }
{
    k = int(($2 - 1) / 10); if (k > maxk) maxk = k; seen[k] = 1;
    runs[k]++; total["runs"]++;
    if ($5 == "finish") { wins[k]++; total["wins"]++ }
    else if ($5 == "game-over") { overs[k]++; total["overs"]++ }
    else { open_[k]++; total["open"]++ }
    if ($4 == "good" && $5 == "finish") { pwins[k]++ }
    if ($4 == "good") { pruns[k]++ }
    if ($6 != "-") { faults[k]++; total["faults"]++; bad[++nb] = sprintf("  level %d seed %d --autopilot %s: %s", $2, $3, $4, $6) }
}
END {
    printf "%-7s %6s %6s %10s %10s %6s %16s\n", "levels", "runs", "wins", "game overs", "unfinished", "faults", "autopilot wins";
    for (k = 0; k <= maxk; k++) {
        if (!(k in seen)) continue;
        printf "%-7s %6d %6d %10d %10d %6d %9d of %-4d\n", sprintf("%d-%d", k * 10 + 1, k * 10 + 10),
               runs[k], wins[k], overs[k], open_[k], faults[k], pwins[k], pruns[k];
    }
    printf "%-7s %6d %6d %10d %10d %6d\n", "all", total["runs"], total["wins"], total["overs"], total["open"], total["faults"];
    for (j = 1; j <= nb; j++) print bad[j];
}' "$work/results"

faults="$(awk '$6 != "-"' "$work/results" | wc -l)"
done_runs="$(wc -l < "$work/results")"
if [ "$done_runs" -ne "$runs" ]; then
    echo "soak: only $done_runs of $runs runs reported" >&2
    exit 1
fi
if [ "$faults" -ne 0 ]; then
    echo "soak: $faults faulting run(s); their replays and logs are in $out" >&2
    exit 1
fi
echo "soak: clean" >&2
