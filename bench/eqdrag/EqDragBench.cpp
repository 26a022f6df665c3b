// What a user feels while dragging a PEQ handle: the time from one mouse move on an output
// page's chart of the real window to the chart repainted with the band's new curve. Each
// move runs the whole path: the hit handle's new frequency and gain, the band editor, the
// model and its command, the deferred curve work (the band's slot, the total, the handle,
// the read-out and fill) and the paint of the chart. Budget on the 2-core reference
// machine: 4 ms median per move. With argument 1 a published measurement is loaded onto the
// chart, so each move also redraws its predicted result (the measurement plus the total).
#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "controls/ResponsePlot.h"
#include "ui/DialogRunner.h"
#include "ui/window/MainWindow.h"
#include "ui/EditorContext.h"
#include "ui/Measurements.h"
#include "ui/Theme.h"
#include "ui/pages/ChannelPage.h"
#include "ui/pages/EqEditor.h"

using namespace merida;

namespace {

constexpr int kRepetitions = 9;
constexpr int kOutput = 6;  // Out3

void BandDragMove(benchmark::State& state) {
    ScriptedDialogRunner runner;
    MainWindow window(runner, MainWindow::Options{});
    window.show();
    window.rzbMenuInAClick(kOutput);
    if (state.range(0) != 0) {
        MeasurementFile file = ReadMeasurementFile(QStringLiteral(MERIDA_SOURCE_DIR "/tests/measure/data/kef-r3-in-room.txt"));
        if (!file.measurement) {
            state.SkipWithError("the measurement could not be read");
            return;
        }
        window.context().measurements().Load(kOutput, std::move(*file.measurement), QStringLiteral("kef-r3-in-room.txt"));
    }
    QApplication::processEvents();
    EqEditor& eq = window.pageAs<ChannelPage>(kOutput)->eq();
    ResponsePlot* chart = eq.chart();
    const QRect plot = chart->PlotRect();
    const QPoint start = plot.topLeft() + chart->GetBlockPos(4);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), chart->mapToGlobal(QPointF(start)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    if (eq.selectedHandle() != 4) {
        state.SkipWithError("the press did not catch the handle");
        return;
    }
    // Back and forth across the middle of the plot, never the same point twice in a row.
    int step = 0;
    int behind = 0;
    for (auto _ : state) {
        const int dx = (step % 40) - 20;
        const int dy = ((step * 7) % 30) - 15;
        ++step;
        const QPointF at(start.x() + dx * 4 + 0.5, start.y() + dy * 2 + 0.5);
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        QCoreApplication::processEvents();  // the deferred curve work
        chart->repaint();
        // The handle must stand where the pointer is, or the curve work did not run.
        if (std::abs(plot.left() + chart->GetBlockPos(4).x() - static_cast<int>(at.x())) > 3) ++behind;
    }
    state.counters["handle_behind"] = behind;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start), chart->mapToGlobal(QPointF(start)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &release);
}
BENCHMARK(BandDragMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The window's refresh from the model, as at start-up and after every load: the twelve
// channel pages rebuild their band editors, crossovers and curves (for scale against the
// start-up budget).
void RefreshAllControls(benchmark::State& state) {
    ScriptedDialogRunner runner;
    MainWindow window(runner, MainWindow::Options{});
    window.BuildAllPages();  // pages are built when first shown; this refreshes them all
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.RefreshAllControls();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(RefreshAllControls)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The first switch to a channel page, which builds it (its chart, band editor, panel and
// crossovers), lays it out, writes it from the model and paints it. Budget: 50 ms median.
void FirstSwitchToAChannelPage(benchmark::State& state) {
    ScriptedDialogRunner runner;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(runner, MainWindow::Options{});
        window->show();
        QApplication::processEvents();
        state.ResumeTiming();
        window->rzbMenuInAClick(kOutput);
        window->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstSwitchToAChannelPage)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::Apply(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
