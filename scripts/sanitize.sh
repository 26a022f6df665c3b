#!/usr/bin/env bash
# Builds the unit tests with clang under AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (ASAN_BUILD_DIR) and runs them. The first report of either stops the test
# that made it, so any report fails the run. Extra arguments go to ctest.
#
# Only the tests labelled unit run: the window tests are slow under ASan and Qt's
# platform plug-ins keep memory to the end by design.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=${ASAN_BUILD_DIR:-build-asan}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DMERIDA_WERROR=ON \
        -DMERIDA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target merida_unit_tests

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" -L unit --output-on-failure -j2 "$@"
