#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR). Extra arguments go to ninja.
#
# A new build directory is configured as Release. BUILD_TYPE (Release, RelWithDebInfo,
# Debug) and MERIDA_WERROR (ON or OFF: warnings as errors), when given, are applied to an
# existing build directory too; when not given, an existing one keeps its settings.
# test.sh (and so CI) asks for Release with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cache="$BUILD_DIR/CMakeCache.txt"
settings=()
reconfigure=false
want() {  # want NAME:TYPE VALUE
  settings+=("-D$1=$2")
  grep -qx "$1=$2" "$cache" 2>/dev/null || reconfigure=true
}
[ -n "${BUILD_TYPE:-}" ] && want CMAKE_BUILD_TYPE:STRING "$BUILD_TYPE"
[ -n "${MERIDA_WERROR:-}" ] && want MERIDA_WERROR:BOOL "$MERIDA_WERROR"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${settings[@]}" >/dev/null
elif $reconfigure; then
  cmake -S . -B "$BUILD_DIR" "${settings[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR" -- "$@"
