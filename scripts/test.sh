#!/usr/bin/env bash
# Installs what is missing, builds with GCC (preset ci) and with clang 14
# (preset clang), warnings as errors in both, and runs every test on each (one
# process per test; with GCC each test binary once more whole in one process in a
# shuffled order: test_<folder>.WholeShuffled, and there alone the costly tests
# that play the game in a window, label `window`, unless ctest arguments narrow
# the run); then
# a short run of the scene fuzzer (preset fuzz) unless ctest arguments narrow the
# run; then builds the browser version (warnings as errors) and plays it in headless
# Chromium (scripts/web-test.sh, which installs emscripten, chromium and node
# when missing), and plays it once for the leaderboard (scripts/web-test.sh
# --board: a private cluster, the ci build's server and a verifier, two runs of
# the page, one sent while the server is down). SWAYSTACK_TEST_WEB=0 leaves the browser out. Last, the replay
# cross-check (scripts/replay-cross-check.sh): runs recorded by the ci, clang
# and -O3 -march=native (preset native, the game only) builds and by the browser
# build under node verify in every other, and so does the page's exported replay.
# Extra arguments go to ctest, e.g. scripts/test.sh -R Noise
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="${SWAYSTACK_TEST_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
for preset in ci clang; do
  "$here/scripts/setup.sh" "$preset"
  echo "test.sh: running the $preset tests"
  # Each test binary is also run whole and shuffled in one process (the
  # *.WholeShuffled tests); once, with GCC, is enough to catch state that one
  # test leaves to the next, and it keeps the run short on a small machine.
  # The tests that play the game in a window on the software renderer (label
  # `window`) are the costly ones: with GCC they run in their binary's whole
  # run, one process per test with clang.
  skip=()
  if [ "$preset" != ci ]; then skip=(-E '\.WholeShuffled$')
  elif [ $# -eq 0 ]; then skip=(-LE '^window$'); fi
  ctest --preset "$preset" --output-on-failure -j"$jobs" "${skip[@]}" "$@"
done
# The scene fuzzer for 30 seconds over its seeds (scripts/fuzz.sh runs it longer).
if [ $# -eq 0 ]; then
  "$here/scripts/setup.sh" fuzz
  echo "test.sh: running the fuzz smoke run"
  ctest --preset fuzz --output-on-failure
fi
if [ "${SWAYSTACK_TEST_WEB:-1}" != 0 ]; then
  echo "test.sh: building the browser version and playing it in headless Chromium"
  SWAYSTACK_WERROR=ON "$here/scripts/web-test.sh"
  echo "test.sh: the browser version playing for the leaderboard"
  "$here/scripts/web-test.sh" --no-build --board "$here/build/ci"
fi
if [ $# -eq 0 ]; then
  echo "test.sh: the replay cross-check between builds"
  cross_web=1
  [ "${SWAYSTACK_TEST_WEB:-1}" != 0 ] || cross_web=0
  SWAYSTACK_CROSS_WEB=$cross_web "$here/scripts/replay-cross-check.sh" ci clang native
fi
