#!/usr/bin/env bash
# Runs the scene-file fuzzer (fuzz/SceneFuzzer.cpp) for a bounded time and
# fails on the first input that crashes it, trips a sanitizer, or is refused
# without a message naming the file.
#
#   scripts/fuzz.sh [--seconds N] [--jobs N] [--work DIR] [--binary FILE]
#
# --seconds  how long to fuzz (default 1800: the half-hour soak; ctest's smoke run uses 30)
# --jobs     fuzzing processes (default 1; more run libFuzzer's fork mode)
# --work     where the corpus, the seeds and any failing input go (default build/fuzz/run)
# --binary   the fuzzer to run; by default the `fuzz` preset is built first
#
# Seeds: every shipped scene (scenes/*.json), the example in docs/scene-format.md
# and the inputs in fuzz/regressions/ (earlier finds). The corpus grows in
# WORK/corpus and is reused by the next run. A failing input is written to
# WORK/found/; once fixed, copy it into fuzz/regressions/ so the tests replay it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=1800
jobs=1
work="$here/build/fuzz/run"
binary=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ -z "$binary" ]; then
  cd "$here"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "${SWAYSTACK_BUILD_JOBS:-4}"
  binary="$here/build/fuzz/swaystack_scene_fuzzer"
fi

mkdir -p "$work/corpus" "$work/seeds" "$work/found"
cp "$here"/scenes/*.json "$work/seeds/"
# The format document's example: the first ```json block of the file.
awk '/^```json$/ && !done {on=1; next} /^```$/ && on {on=0; done=1} on' \
  "$here/docs/scene-format.md" > "$work/seeds/format-example.json"
dirs=("$work/corpus" "$work/seeds")
[ -d "$here/fuzz/regressions" ] && dirs+=("$here/fuzz/regressions")

args=(-dict="$here/fuzz/scene.dict" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048
      -artifact_prefix="$work/found/" -print_final_stats=1)
[ "$jobs" -gt 1 ] && args+=(-fork="$jobs")

echo "fuzz.sh: $binary for ${seconds}s with $jobs process(es); corpus in $work/corpus"
set +e
"$binary" "${args[@]}" "${dirs[@]}" 2>&1 | tee "$work/last-run.log" | grep -E --line-buffered \
  "INITED|DONE|pulse|ERROR|SUMMARY|stat::|Test unit written|scene fuzzer:|runtime error|^#[0-9]+: "
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the fuzzer failed (exit $status); the input is in $work/found/, the log in $work/last-run.log" >&2
  exit 1
fi
echo "fuzz.sh: clean"
