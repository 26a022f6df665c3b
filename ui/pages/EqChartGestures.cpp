/*
 * Turns mouse gestures on a channel's response chart into band and crossover edits. Handle
 * positions are gathered into a target array, bands at their gain level and the high- and low-pass
 * slots at level 0, and hit-tested in plot-page pixels that ToPlot derives from the chart's
 * coordinates. A left press picks a handle and records the grab point; until release, moves drag
 * that band's frequency and gain or a crossover's frequency, and otherwise only update the hover
 * text and cursor. A double click returns a band's gain to kEqGainZero, and the wheel steps the
 * selected band's Q while the pointer is on its handle.
 */
#include "ui/pages/EqChartGestures.h"

#include <algorithm>

#include "controls/ResponsePlot.h"
#include "curves/CurveAssembly.h"
#include "curves/PeqText.h"
#include "curves/Tables.h"
#include "model/UnitModel.h"
#include "ui/EditorContext.h"
#include "ui/pages/EqBandPanel.h"
#include "ui/pages/EqCrossovers.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/EqParts.h"

namespace merida {

// The editor is the QObject parent; each chart mouse signal is forwarded with only the arguments
// its handler uses.
EqChartGestures::EqChartGestures(EditorContext& context, EqEditor& editor, EqCrossovers& crossovers,
                                 ResponsePlot& chart)
    : QObject(&editor), context_(context), editor_(editor), crossovers_(crossovers), chart_(chart), ch_(editor.channel()) {
    connect(&chart_, &ResponsePlot::MouseDown, this,
            [this](ResponsePlot*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { Pressed(b, x, y); });
    connect(&chart_, &ResponsePlot::MouseMove, this,
            [this](ResponsePlot*, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { Moved(x, y); });
    connect(&chart_, &ResponsePlot::MouseUp, this,
            [this](ResponsePlot*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { Released(); });
    connect(&chart_, &ResponsePlot::MouseDoubleClick, this,
            [this](ResponsePlot*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) { DoubleClicked(b, x, y); });
    connect(&chart_, &ResponsePlot::MouseWheel, this,
            [this](ResponsePlot*, int delta, Qt::KeyboardModifiers, int x, int y) { Wheel(delta, x, y); });
}

std::array<chart::HandleTarget, chart::kFirstPressTested + 1> EqChartGestures::HandleTargets() const {
    // Bands fill slots from 0, the two crossovers their fixed slots; any slot left over keeps its
    // value-initialised default.
    std::array<chart::HandleTarget, chart::kFirstPressTested + 1> targets{};
    for (int b = 0; b < editor_.bandCount(); ++b) {
        // A handle's height follows the band's gain in dB as stored in the model.
        const auto gain = static_cast<float>(GainStepsToDb(context_.model().GetPeqBand(ch_, b).gain));
        targets[static_cast<std::size_t>(b)] = {true, chart_.GetBlockPos(b).x(), editor_.plot().HandleLevel(b, gain)};
    }
    for (int h : {curves::HighPassSlot, curves::LowPassSlot}) {
        targets[static_cast<std::size_t>(h)] = {true, chart_.GetBlockPos(h).x(), 0.0};
    }
    return targets;
}

int EqChartGestures::HandleAt(QPoint p) const {
    const chart::Range range{chart_.YMin(), chart_.YMax()};
    // A negative result means the press hit no handle.
    return chart::PressedHandle(HandleTargets(), editor_.bandCount(), p.x(), p.y(), chart_.GetPlotHeight(), range);
}

// Control pixels to plot-page pixels: the chart reports where its plot page starts (the
// mouse and the handles are both in logical pixels, whatever the device pixel ratio).
QPoint EqChartGestures::ToPlot(int x, int y) const {
    const QRect r = chart_.PlotRect();
    return {x - r.left(), y - r.top()};
}

void EqChartGestures::Pressed(Qt::MouseButton button, int x, int y) {
    // Each press first clears the previous drag, so a right press or a miss leaves later moves
    // doing hover only.
    selectedHandle_ = -1;
    lastMove_ = {-1, -1};
    if (button != Qt::LeftButton) return;
    const QPoint p = ToPlot(x, y);
    const int h = HandleAt(p);
    if (h < 0) return;
    selectedHandle_ = h;
    if (h < editor_.bandCount()) {
        // The gain follows the pointer's vertical movement from here: a grab alone changes nothing.
        grabPy_ = p.y();
        // The grab gain is kept relative to kEqGainZero, the reference the drag measures tenths
        // from.
        grabTenths_ = context_.model().GetPeqBand(ch_, h).gain - kEqGainZero;
        // A crossover press selects no band.
        editor_.SelectBand(h, true);
    }
}

void EqChartGestures::Moved(int x, int y) {
    // Repeated reports of the same position are skipped; the press resets lastMove_ to (-1, -1),
    // so the first move after it always counts.
    if (QPoint(x, y) == lastMove_) return;
    lastMove_ = {x, y};
    const QPoint p = ToPlot(x, y);
    ShowHover(p);
    if (selectedHandle_ < 0) {
        const auto targets = HandleTargets();
        const chart::Range range{chart_.YMin(), chart_.YMax()};
        Qt::CursorShape shape = Qt::ArrowCursor;
        // Any hit on a pressable handle turns the cursor into a cross.
        for (int h = chart::kFirstPressTested; h >= 0; --h) {
            if (chart::HandleHit(targets[static_cast<std::size_t>(h)], p.x(), p.y(), chart_.GetPlotHeight(), range, false)) {
                shape = Qt::CrossCursor;
                break;
            }
        }
        chart_.setCursor(shape);
        return;
    }
    if (selectedHandle_ < editor_.bandCount()) {
        DragBand(selectedHandle_, p);
    } else if (selectedHandle_ == curves::HighPassSlot || selectedHandle_ == curves::LowPassSlot) {
        DragCrossover(selectedHandle_ == curves::HighPassSlot, p);
    }
}

void EqChartGestures::ShowHover(QPoint p) {
    const QRect r = chart_.PlotRect();
    // Outside the plot page the hover text is cleared.
    if (p.x() < 0 || p.y() < 0 || p.x() >= r.width() || p.y() >= r.height()) {
        chart_.SetHoverText(QString());
        return;
    }
    const chart::PlotMapping& m = chart_.Mapping();
    double hz = chart::XToFrequency(m.PlotX(p.x()), eq::kFullScale, eq::kTopHz);
    // Within the unit's range, the frequency a band dropped here would take.
    const int index = HzToFreqIndex(hz);
    // An index outside the unit's range leaves the raw frequency shown.
    if (kFreqIndexRange.Contains(index)) hz = FreqIndexToHz(index);
    const double level = m.PlotY(p.y());
    // In phase mode the level reads as degrees at ten per unit: a level of 4.5 shows as +45°.
    const QString value = editor_.plot().PhaseMode() ? QString::asprintf("%+.0f\u00B0", level * 10.0)
                                                     : QString::asprintf("%+.1fdB", level);
    chart_.SetHoverText(eq::FromStd(FormatFrequencyHz(hz)) + QStringLiteral("  ") + value);
}

void EqChartGestures::DragBand(int band, QPoint p) {
    const chart::DragPoint d = chart::DragAt(chart_.Mapping(), p.x(), p.y(), eq::kFullScale, eq::kTopHz);
    const chart::Range range{chart_.YMin(), chart_.YMax()};
    PeqBand value = context_.model().GetPeqBand(ch_, band);
    // The frequency follows the pointer absolutely, clamped to the unit's range, while the gain
    // moves by the vertical distance from the grab point.
    value.frequency = static_cast<std::uint16_t>(kFreqIndexRange.Clamp(HzToFreqIndex(d.frequency)));
    value.gain = static_cast<std::uint16_t>(
        kEqGainZero + eq::DragGainTenths(p.y(), grabPy_, grabTenths_, chart_.GetPlotHeight(), range));
    // Redraw::Later keeps a drag from redrawing at every move.
    editor_.EditBand(band, value, context_.model().IsPeqBandBypassed(ch_, band), EqEditor::Redraw::Later);
    // Focus goes to the frequency box so the panel's keys then step the dragged band.
    editor_.panel().FocusFrequency();
}

void EqChartGestures::DragCrossover(bool highPass, QPoint p) {
    // Only the frequency of the drag point is used, so y is passed as 0.
    const chart::DragPoint d = chart::DragAt(chart_.Mapping(), p.x(), 0, eq::kFullScale, eq::kTopHz);
    crossovers_.Drag(highPass, kFreqIndexRange.Clamp(HzToFreqIndex(d.frequency)));
    // A band stays current but loses its marking while a crossover moves.
    editor_.UnmarkBand();
}

void EqChartGestures::Released() {
    // EndDrag runs on every release, whether or not a crossover was dragged.
    crossovers_.EndDrag();
    selectedHandle_ = -1;
}

void EqChartGestures::DoubleClicked(Qt::MouseButton button, int x, int y) {
    // Whatever the first click of the pair began ends here.
    selectedHandle_ = -1;
    lastMove_ = {-1, -1};
    if (button != Qt::LeftButton) return;
    const int h = HandleAt(ToPlot(x, y));
    // Only band handles respond; a double click on a crossover does nothing.
    if (h < 0 || h >= editor_.bandCount()) return;
    editor_.SelectBand(h, true);
    PeqBand value = context_.model().GetPeqBand(ch_, h);
    value.gain = static_cast<std::uint16_t>(kEqGainZero);
    editor_.EditBand(h, value, context_.model().IsPeqBandBypassed(ch_, h), EqEditor::Redraw::Now);
}

// Each wheel event moves Q one step whatever the size of delta, and only while the pointer is on
// the selected band's handle.
void EqChartGestures::Wheel(int delta, int x, int y) {
    const int b = editor_.SelectedBand();
    if (delta == 0 || b < 0) return;
    const QPoint p = ToPlot(x, y);
    const chart::Range range{chart_.YMin(), chart_.YMax()};
    if (!chart::HandleHit(HandleTargets()[static_cast<std::size_t>(b)], p.x(), p.y(), chart_.GetPlotHeight(), range, false))
        return;
    PeqBand value = context_.model().GetPeqBand(ch_, b);
    int next = kQIndexRange.Clamp(value.q + (delta > 0 ? 1 : -1));
    if (!eq::IsPeakLike(value.type)) next = std::min(next, eq::kShelfMaxQIndex);
    // No edit is made when the step is blocked, such as a shelf already at kShelfMaxQIndex
    // scrolled up.
    if (next == value.q) return;
    value.q = static_cast<std::uint8_t>(next);
    editor_.EditBand(b, value, context_.model().IsPeqBandBypassed(ch_, b), EqEditor::Redraw::Now);
}

}  // namespace merida
