#!/usr/bin/env bash
# Installs what is missing, builds the ci preset (warnings are errors) and runs
# every test. Extra arguments go to ctest, e.g. scripts/test.sh -R Noise
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" ci
cd "$here"
ctest --preset ci --output-on-failure -j2 "$@"
