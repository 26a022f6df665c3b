// Image differences: what closing an undo step costs (no change, one parameter) and the
// worst case of every parameter differing.

#include <benchmark/benchmark.h>

#include "curves/ImageDiff.h"
#include "model/UnitModel.h"

namespace merida {
namespace {

void BM_DiffEqualImages(benchmark::State& state) {
    const Image a = DefaultImage();
    const Image b = DefaultImage();
    for (auto _ : state) benchmark::DoNotOptimize(DiffImages(a, b));
}
BENCHMARK(BM_DiffEqualImages);

void BM_DiffOneParameter(benchmark::State& state) {
    UnitModel after;
    after.SetGain(6, 300);
    const Image a = DefaultImage();
    for (auto _ : state) benchmark::DoNotOptimize(DiffImages(a, after.image()));
}
BENCHMARK(BM_DiffOneParameter);

void BM_DiffEveryByte(benchmark::State& state) {
    Image b = DefaultImage();
    for (auto& byte : b) byte = static_cast<std::uint8_t>(byte ^ 0x5A);
    const Image a = DefaultImage();
    for (auto _ : state) benchmark::DoNotOptimize(DiffImages(a, b));
}
BENCHMARK(BM_DiffEveryByte);

}  // namespace
}  // namespace merida
