#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end against merida-sim, GUI offscreen).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 "$@"
