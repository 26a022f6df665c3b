#!/usr/bin/env bash
# Builds the unit, end-to-end and window tests with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (ASAN_BUILD_DIR), together with the programs
# they start (merida-cli, merida-sim, merida-editor, sanitized too), and runs them.
#
# The first report of either sanitizer stops the process that made it. Every report, from a
# test binary or from a program a test started, is also written to build-asan/sanitizer-logs/
# and any file there fails the run: a simulator that dies of a report while a test expects a
# lost link still counts.
#
# Leak detection stays on. scripts/lsan.supp may list only memory that a third-party library
# (Qt's platform plug-ins, fontconfig, glib) keeps to the end by design; each entry names the
# library function that owns it, never one of ours. With the offscreen platform none is needed.
# No test needs a longer CTest time-out under the sanitizers (the tests take about 2 minutes).
#
# Not run here: the tests labelled package (they build and unpack the Release .deb; the
# Release step runs them). Extra arguments go to ctest.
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

# The build runs the test binaries too (to list their tests), so the options hold from here.
logs=$(cd "$build" && pwd)/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:abort_on_error=0:log_path=$logs/report"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/report"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

report() {
  local status=$1 f
  for f in "$logs"/*; do
    [ -e "$f" ] || continue
    echo "== sanitizer report: ${f##*/}" >&2
    cat "$f" >&2
    status=1
  done
  return "$status"
}

status=0
cmake --build "$build" --target merida_unit_tests merida_e2e_tests merida_gui_tests || status=$?
if [ "$status" -eq 0 ]; then
  ctest --test-dir "$build" -L '^(unit|e2e|gui)$' --output-on-failure -j2 "$@" || status=$?
fi
report "$status"
