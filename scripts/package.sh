#!/usr/bin/env bash
# Builds the Debian package: a Release build in build/ (BUILD_DIR), then cpack into
# build/package/. Prints the package's path. Install it with
#   sudo apt install ./build/package/merida-editor_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE=Release ./scripts/build.sh
build=${BUILD_DIR:-build}
rm -f "$build"/package/*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >"$build/package.log" 2>&1 ||
    { cat "$build/package.log" >&2; exit 1; }
ls "$build"/package/*.deb
