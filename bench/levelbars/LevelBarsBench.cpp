// Cost of showing one meter frame: the window sets 240 level bars (20 per channel, the
// channel strips, the backup strips and the dynamics panels) three times a second.
// Budgets on the 2-core reference machine: at most 0.2 ms when no bar changes, at most
// 1 ms when every bar changes. The paint that follows is measured beside them for scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "controls/LevelBar.h"

using namespace merida;

namespace {

constexpr int kRepetitions = 9;
constexpr int kChannels = 12;
constexpr int kBarsPerChannel = 20;

QApplication& App() {
    static int argc = 1;
    static char name[] = "levelbars_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a QApplication torn down by the static destructors, after main has
    // returned, crashes.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// 240 bars on a shown window, inputs as 1/2/6 segments up to 9, outputs 1/3/4 up to 8.
struct Wall {
    Wall() {
        window.resize(1125, 727);
        for (int i = 0; i < kChannels * kBarsPerChannel; ++i) {
            auto* bar = new LevelBar(&window);
            const bool input = i % kChannels < 4;
            bar->SetZones(1, input ? 2 : 3, input ? 6 : 4);
            bar->SetMax(input ? 9 : 8);
            bar->move(4 + (i % 75) * 15, 4 + (i / 75) * 140);
            bars.push_back(bar);
        }
        window.show();
        QApplication::processEvents();
    }
    void Show(const std::array<int, kChannels>& frame) {
        for (std::size_t i = 0; i < bars.size(); ++i) bars[i]->SetPosition(frame[i % kChannels]);
    }
    QApplication& app = App();  // before any widget
    QWidget window;
    std::vector<LevelBar*> bars;
};

const std::array<int, kChannels> kQuiet{};
const std::array<int, kChannels> kLoud{9, 9, 9, 9, 8, 8, 8, 8, 8, 8, 8, 8};
const std::array<int, kChannels> kMusic{5, 6, 4, 7, 5, 6, 3, 8, 4, 5, 6, 7};

void LevelBarsUnchanged(benchmark::State& state) {
    Wall wall;
    wall.Show(kMusic);
    QApplication::processEvents();
    for (auto _ : state) wall.Show(kMusic);
}
BENCHMARK(LevelBarsUnchanged)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Every bar goes from silence to full scale or back: every segment changes colour.
void LevelBarsAllChange(benchmark::State& state) {
    Wall wall;
    bool loud = false;
    for (auto _ : state) {
        loud = !loud;
        wall.Show(loud ? kLoud : kQuiet);
        state.PauseTiming();
        QApplication::processEvents();  // the paints of the previous frame, not measured here
        state.ResumeTiming();
    }
}
BENCHMARK(LevelBarsAllChange)->Iterations(400)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// For scale: the same with the paint of the changed segments into the offscreen window.
void LevelBarsAllChangeAndPaint(benchmark::State& state) {
    Wall wall;
    bool loud = false;
    for (auto _ : state) {
        loud = !loud;
        wall.Show(loud ? kLoud : kQuiet);
        QApplication::processEvents();
    }
}
BENCHMARK(LevelBarsAllChangeAndPaint)->Iterations(400)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace
