#!/usr/bin/env bash
# Builds every benchmark in Release and runs each one. Arguments go to every benchmark
# program (for example --benchmark_filter=Slot). BUILD_DIR (default build-bench) and JOBS
# (default: all cores) choose where and how wide to build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMERIDA_BUILD_TESTS=OFF -DMERIDA_BUILD_BENCH=ON >/dev/null
mapfile -t targets < <(sed -n 's/^[[:space:]]*merida_bench(\([A-Za-z0-9_]*\).*/\1/p' bench/*/CMakeLists.txt | sort -u)
# A benchmark whose layer is not built (no Qt, say) has no target; skip it.
available=()
for t in "${targets[@]}"; do
  if cmake --build "$build" --target help | grep -q "^$t:"; then available+=("$t"); fi
done
cmake --build "$build" --target "${available[@]}" -j "${JOBS:-$(nproc)}"
for t in "${available[@]}"; do
  exe=$(find "$build/bench" -type f -name "$t" -perm -u+x | head -n 1)
  echo "== $t"
  "$exe" "$@"
done
