// Cost of the response curves behind a chart redraw.
// Budgets on the 2-core reference machine: one slot over the 4096-point grid at most
// 12 us median; a whole output channel rebuild (9 PEQ bands, LR-48 high-pass, BW-48
// low-pass, total) at most 0.3 ms. The plain evaluation (cos, sin, log10 per point) is
// measured beside them for scale.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "curves/CurveAssembly.h"
#include "curves/Plot.h"
#include "curves/Response.h"
#include "model/UnitModel.h"

using namespace merida;
using namespace merida::curves;

namespace {

constexpr int kRepetitions = 9;

// A band whose parameters change every iteration, as during a drag.
void SlotMagnitude(benchmark::State& state) {
    Plot plot;
    double gain = 6.0;
    for (auto _ : state) {
        plot.SetFilter(0, gain, 1000.0, 1.4, FilterCode::Peak);
        gain = gain > 11.0 ? 1.0 : gain + 0.1;
        benchmark::DoNotOptimize(plot.Values(0).data());
    }
}
BENCHMARK(SlotMagnitude)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void SlotPhase(benchmark::State& state) {
    Plot plot;
    plot.SetPhaseMode(true);
    double gain = 6.0;
    for (auto _ : state) {
        plot.SetFilter(0, gain, 1000.0, 1.4, FilterCode::LowShelf);
        gain = gain > 11.0 ? 1.0 : gain + 0.1;
        benchmark::DoNotOptimize(plot.Values(0).data());
    }
}
BENCHMARK(SlotPhase)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// For scale: the same slot with the standard library at every point (the grid's
// frequencies precomputed).
void SlotPlainEvaluation(benchmark::State& state) {
    const Biquad c = *DesignBiquad({FilterCode::Peak, 1000.0, 6.0, 1.4, 0, 0});
    const FrequencyGrid& grid = Grid();
    std::array<double, kGridSize> out{};
    for (auto _ : state) {
        for (int i = 0; i < kGridSize; ++i) {
            const double w = grid.omega[static_cast<std::size_t>(i)];
            const double ar = 1 + c.a1 * std::cos(-w) + c.a2 * std::cos(-2 * w);
            const double ai = c.a1 * std::sin(-w) + c.a2 * std::sin(-2 * w);
            const double br = c.b0 + c.b1 * std::cos(-w) + c.b2 * std::cos(-2 * w);
            const double bi = c.b1 * std::sin(-w) + c.b2 * std::sin(-2 * w);
            out[static_cast<std::size_t>(i)] = -20 * std::log10(std::sqrt(ar * ar + ai * ai) / std::sqrt(br * br + bi * bi));
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SlotPlainEvaluation)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// An output channel with every band in use, LR 48 high-pass and BW 48 low-pass.
UnitModel BusyOutput(int ch) {
    UnitModel model;
    const PeqBand bands[] = {{150, 40, 30, 0},  {95, 71, 10, 1},  {170, 101, 50, 0},
                             {80, 140, 20, 0},  {135, 170, 35, 0}, {100, 200, 60, 0},
                             {160, 230, 15, 2}, {110, 260, 40, 0}, {125, 285, 10, 8}};
    for (int b = 0; b < 9; ++b) model.SetPeqBand(ch, b, bands[b], false);
    model.SetHighPass(ch, 60, 20);  // LR 48
    model.SetLowPass(ch, 260, 18);  // BW 48
    return model;
}

void OutputChannelRebuild(benchmark::State& state) {
    const bool phase = state.range(0) != 0;
    constexpr int kOut1 = 4;
    const UnitModel model = BusyOutput(kOut1);
    Plot plot;
    plot.SetPhaseMode(phase);
    for (auto _ : state) {
        RefreshChannelCurves(plot, kOut1, model);
        benchmark::DoNotOptimize(plot.Values(TotalSlot).data());
    }
}
BENCHMARK(OutputChannelRebuild)
    ->ArgName("phase")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// The 31 graphic EQ bands all away from 0 dB, and their total.
void GraphicEqRebuild(benchmark::State& state) {
    UnitModel model;
    for (int b = 0; b < 31; ++b) model.SetGeqBand(0, b, 60 + 4 * b);
    Plot plot;
    for (auto _ : state) {
        RefreshGeqCurves(plot, kFirstGeqPlot, model);
        benchmark::DoNotOptimize(plot.Values(TotalSlot).data());
    }
}
BENCHMARK(GraphicEqRebuild)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The total alone with eleven slots in use.
void SumTotal(benchmark::State& state) {
    Plot plot;
    for (int s = 0; s < 11; ++s) plot.SetFilter(s == 9 ? HighPassSlot : s == 10 ? LowPassSlot : s, 3, 100.0 * (s + 1), 2, FilterCode::Peak);
    for (auto _ : state) {
        plot.SumTotal(4);
        benchmark::DoNotOptimize(plot.Values(TotalSlot).data());
    }
}
BENCHMARK(SumTotal)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace
