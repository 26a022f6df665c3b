// Cost of drawing a channel chart: 1070 x 255, twelve 4096-point curves at pen width 2
// (nine PEQ bands, the high-pass and low-pass results, the total), eleven handles and the
// selected band's fill and read-out, rendered into the off-screen frame that a paint
// copies to the screen. Budgets on the 2-core reference machine: a full repaint at most
// 3 ms median, a handle move (one slot and the total recomputed, both curves replaced,
// the frame repainted) at most 2 ms median. A plain QPainter width-2 polyline of one
// curve is measured beside them for scale.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "controls/ResponsePlot.h"
#include "curves/Plot.h"
#include "curves/Tables.h"

using namespace merida;
using namespace merida::curves;

namespace {

constexpr int kRepetitions = 9;
constexpr int kChannel = 6;

struct ChannelChart {
    ResponsePlot chart;
    Plot plot{&chart};
    ChannelChart() {
        chart.ApplyEditorProperties();
        chart.resize(1070, 255);
        for (int i = 0; i < 9; ++i) {
            plot.SetFilter(i, i % 2 ? -6.0 : 5.0, 40.0 * std::pow(1.9, i), 1.0 + 0.4 * i, FilterCode::Peak);
            plot.PlaceHandle(i, i % 2 ? -6.0F : 5.0F, kHandlePeqBand);
            plot.DrawSlot(i, HandleColour(i));
        }
        plot.BuildCrossoverCurve(true, 20, 30.0);
        plot.BuildCrossoverCurve(false, 18, 18000.0);
        plot.DrawSlot(HighPassSlot, HandleColour(HighPassSlot));
        plot.DrawSlot(LowPassSlot, HandleColour(LowPassSlot));
        plot.SumTotal(kChannel);
        plot.ShowBandParameters(0, 2, 5.0F, 1.8F, true);
        chart.UpdateCurvePage();
    }
    // Hands every curve to the chart again, as after a channel refresh.
    void ReplaceAllCurves() {
        for (int i = 0; i < 9; ++i) plot.DrawSlot(i, HandleColour(i));
        plot.DrawSlot(HighPassSlot, HandleColour(HighPassSlot));
        plot.DrawSlot(LowPassSlot, HandleColour(LowPassSlot));
        plot.SumTotal(kChannel);
    }
};

// Every curve new (no curve cache), static layer cached: what a refresh of the channel
// costs on screen.
void FullRepaint(benchmark::State& state) {
    ChannelChart c;
    const double ratio = static_cast<double>(state.range(0));
    c.chart.Render(ratio);
    for (auto _ : state) {
        c.ReplaceAllCurves();
        benchmark::DoNotOptimize(c.chart.Render(ratio).constBits());
    }
}
BENCHMARK(FullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Also the static layer (background, grid, labels) drawn again, as after a resize.
void FullRepaintCold(benchmark::State& state) {
    ChannelChart c;
    for (auto _ : state) {
        c.chart.Redraw();
        c.ReplaceAllCurves();
        benchmark::DoNotOptimize(c.chart.Render(1.0).constBits());
    }
}
BENCHMARK(FullRepaintCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// A drag step of band 3: its slot and the total recomputed and replaced, handle, read-out
// and fill moved, the frame repainted.
void HandleMove(benchmark::State& state) {
    ChannelChart c;
    c.chart.Render(1.0);
    constexpr int kBand = 2;
    double freq = 500.0;
    for (auto _ : state) {
        freq = freq > 4000.0 ? 500.0 : freq * 1.0234;
        c.plot.SetFilter(kBand, 5.0, freq, 1.8, FilterCode::Peak);
        c.plot.PlaceHandle(kBand, 5.0F, kHandlePeqBand);
        c.plot.DrawSlot(kBand, HandleColour(kBand));
        c.plot.ShowBandParameters(0, kBand, 5.0F, 1.8F, true);
        c.plot.SumTotal(kChannel);
        c.chart.UpdateCurvePage();
        benchmark::DoNotOptimize(c.chart.Render(1.0).constBits());
    }
}
BENCHMARK(HandleMove)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// For scale: one 4096-point curve as a plain QPainter polyline at pen width 2.
void PlainPolylineWidth2(benchmark::State& state) {
    ChannelChart c;
    const auto values = c.plot.Values(TotalSlot);
    const auto& m = c.chart.Mapping();
    QPolygonF line;
    for (std::size_t i = 0; i < values.size(); ++i)
        line << QPointF(std::trunc(m.ScreenX(static_cast<double>(i))), std::trunc(m.ScreenY(values[i])));
    QImage image(c.chart.GetPlotWidth(), c.chart.GetPlotHeight(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter p(&image);
        p.setPen(QPen(Qt::yellow, 2));
        p.drawPolyline(line);
    }
}
BENCHMARK(PlainPolylineWidth2)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

// Text layout needs a GUI application; the benchmarks run offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
