#!/usr/bin/env bash
# Builds everything and runs the whole test suite, then the reliability harness's short
# run; widget tests need no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
RELIABILITY_BUILD=0 bash scripts/reliability.sh
