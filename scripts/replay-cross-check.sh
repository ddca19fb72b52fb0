#!/usr/bin/env bash
# One run, one state on every build: short runs recorded by one build verify
# (exit 0) in every other. The desktop builds are the game binaries of the
# presets named (default: ci clang native), brought up to date first (the game
# only); with SWAYSTACK_CROSS_WEB=1 the browser build's simulation under node
# too (scripts/web-verify.sh; scripts/web.sh brings it up to date).
# Also played everywhere: the fixtures in tests/replays/ and, when the browser
# test left one, the replay the page exported (build/web-test/exported.swayreplay).
#   scripts/replay-cross-check.sh [PRESET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(ci clang native)
jobs="${SWAYSTACK_TEST_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}"

players=()   # "name|command..." (the command takes the game's headless options)
for p in "${presets[@]}"; do
  bin="$here/build/$p/swaystack"
  cmake --preset "$p" >/dev/null
  cmake --build "$here/build/$p" --target swaystack -j"$jobs" >/dev/null
  players+=("$p|$bin")
done
web_verifier="$here/build/web-cmake/node/swaystack-node.js"
if [ "${SWAYSTACK_CROSS_WEB:-0}" = 1 ]; then
  SWAYSTACK_WERROR="${SWAYSTACK_WERROR:-ON}" "$here/scripts/web.sh" >/dev/null
  players+=("wasm|$here/scripts/web-verify.sh --no-build --node")
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
runs=("l1s1|--autopilot --seed 1 --level 1" "l30s2|--autopilot --seed 2 --level 30"
      "l10s4|--autopilot --seed 4 --level 10" "random|--autopilot random --seed 2 --level 1")
fails=0
checked=0
verify() {  # verify NAME FILE: plays FILE in every player
  local name="$1" file="$2" p cmd out rc
  for p in "${players[@]}"; do
    read -r -a cmd <<<"${p#*|}"
    rc=0
    out=$("${cmd[@]}" --headless --replay "$file" 2>&1 >/dev/null) || rc=$?
    checked=$((checked + 1))
    if [ "$rc" -ne 0 ]; then
      echo "FAIL: $name in ${p%%|*}: exit $rc: $(echo "$out" | grep -v '%' | tail -n 1)"
      fails=$((fails + 1))
    fi
  done
}
# Each player records the runs; every player verifies every recording.
for p in "${players[@]}"; do
  read -r -a cmd <<<"${p#*|}"
  for r in "${runs[@]}"; do
    read -r -a args <<<"${r#*|}"
    file="$tmp/${p%%|*}-${r%%|*}.swayreplay"
    "${cmd[@]}" --headless "${args[@]}" --record "$file" >/dev/null 2>&1 || true
    if [ ! -s "$file" ]; then
      echo "FAIL: ${p%%|*} could not record ${r%%|*}"
      fails=$((fails + 1))
      continue
    fi
    verify "${r%%|*} recorded by ${p%%|*}" "$file"
  done
done
for f in "$here"/tests/replays/*.swayreplay; do
  [ -e "$f" ] && verify "fixture $(basename "$f")" "$f"
done
exported="$here/build/web-test/exported.swayreplay"
if [ -s "$exported" ]; then verify "the page's exported replay" "$exported"; fi

names=()
for p in "${players[@]}"; do names+=("${p%%|*}"); done
if [ "$fails" -gt 0 ]; then
  echo "cross-check: $fails of $checked plays failed (${names[*]})"
  exit 1
fi
echo "cross-check: $checked plays verified across ${names[*]}"
