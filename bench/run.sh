#!/usr/bin/env bash
# Builds every benchmark in Release and runs each one. Arguments go to every benchmark
# program (for example --benchmark_filter=Slot). BUILD_DIR (default build-bench) and JOBS
# (default: all cores) choose where and how wide to build; BENCHMARKS (for example
# "curves_bench") runs only the programs named. Without BENCHMARKS it ends with the editor's
# start-up against the least Qt window (bench/startup.py: whole processes, offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERIDA_BUILD_TESTS=OFF -DMERIDA_BUILD_BENCH=ON >/dev/null
if [ -n "${BENCHMARKS:-}" ]; then
  read -r -a targets <<<"$BENCHMARKS"
else
  mapfile -t targets < <(sed -n 's/^[[:space:]]*merida_bench(\([A-Za-z0-9_]*\).*/\1/p' bench/*/CMakeLists.txt | sort -u)
fi
# A benchmark whose layer is not built (no Qt, say) has no target; skip it.
known=$(cmake --build "$build" --target help)
available=()
for t in "${targets[@]}"; do
  if grep -q "^$t:" <<<"$known"; then available+=("$t"); fi
done
[ ${#available[@]} -gt 0 ] || { echo "no benchmark to build" >&2; exit 2; }
cmake --build "$build" --target "${available[@]}" -j "${JOBS:-$(nproc)}"
for t in "${available[@]}"; do
  exe=$(find "$build/bench" -type f -name "$t" -perm -u+x | head -n 1)
  echo "== $t"
  "$exe" "$@"
done
if [ -z "${BENCHMARKS:-}" ] && grep -q "^least_window:" <<<"$known"; then
  cmake --build "$build" --target merida-editor least_window -j "${JOBS:-$(nproc)}"
  echo "== startup"
  python3 bench/startup.py "$build"
fi
