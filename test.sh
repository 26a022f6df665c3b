#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end against merida-sim, GUI offscreen).
# The tests run on a Release build with warnings as errors (BUILD_TYPE picks another type).
set -euo pipefail
cd "$(dirname "$0")"
BUILD_TYPE=${BUILD_TYPE:-Release} MERIDA_WERROR=ON ./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 "$@"
