#!/usr/bin/env bash
# Builds everything and runs the main program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/build.sh
exec "${BUILD_DIR:-build}/bin/merida-cli" --help
