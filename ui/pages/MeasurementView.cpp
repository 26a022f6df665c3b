/*
 * Keeps a channel chart's measured and predicted curves in step with the measurement store and the
 * channel plot's total. The constructor builds four heading-row widgets and wires several sources:
 * the toggle and clear buttons write to Measurements, its changed signal refreshes the widgets and
 * both curves, and the EQ bypass button and the plot's total observer refresh the prediction
 * alone. Draw owns both curves and ends by calling DrawPrediction, while DrawPrediction hands back
 * to Draw whenever the drawn state must change. drawn_ and predicted_ record what is on the chart,
 * and AddToHover reads them to extend the pointer read-out.
 */
#include "ui/pages/MeasurementView.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "controls/CurveColour.h"
#include "controls/ResponsePlot.h"
#include "controls/BandEditor.h"
#include "controls/Tag.h"
#include "curves/Plot.h"
#include "model/UnitModel.h"
#include "ui/Channels.h"
#include "ui/EditorContext.h"
#include "ui/Measurements.h"
#include "ui/Theme.h"
#include "ui/pages/EqEditor.h"

namespace merida {

MeasurementView::MeasurementView(EditorContext& context, int ch, QWidget* heading, EqEditor& eq, QObject* owner)
    : QObject(owner), context_(context), ch_(ch), chart_(eq.chart()) {
    const QString suffix = ChannelSuffix(ch);
    toggle_ = new QPushButton(heading);
    toggle_->setObjectName(QStringLiteral("vrbMeasurement") + suffix);
    toggle_->setCheckable(true);
    SetTag(toggle_, ch);
    theme::SetDownColour(toggle_, theme::kAccent);
    // The heading row left to right: toggle at 756 (104 wide, ends 860), measured legend at 866,
    // predicted legend at 960, clear at 1066, all 21 px high.
    toggle_->setGeometry(756, 3, 104, 21);
    measuredLegend_ = new QLabel(heading);
    measuredLegend_->setObjectName(QStringLiteral("lbMeasured") + suffix);
    measuredLegend_->setGeometry(866, 3, 92, 21);
    theme::SetTextColour(measuredLegend_, ToQColor(kMeasuredColour));
    predictedLegend_ = new QLabel(heading);
    predictedLegend_->setObjectName(QStringLiteral("lbPredicted") + suffix);
    predictedLegend_->setGeometry(960, 3, 100, 21);
    theme::SetTextColour(predictedLegend_, ToQColor(kPredictedColour));
    clear_ = new QPushButton(QStringLiteral("\u2715"), heading);
    clear_->setObjectName(QStringLiteral("vrbMeasurementClear") + suffix);
    SetTag(clear_, ch);
    clear_->setGeometry(1066, 3, 26, 21);

    // The buttons only tell the store; the widgets and curves are refreshed by the changed handler
    // below, which filters on this channel.
    connect(toggle_, &QPushButton::clicked, this, [this](bool on) { context_.measurements().SetShown(ch_, on); });
    connect(clear_, &QPushButton::clicked, this, [this] { context_.measurements().Clear(ch_); });
    // changed carries a channel index, so a view ignores every other channel's measurement; the
    // curve page is updated after both the widgets and the curves are redrawn.
    connect(&context_.measurements(), &Measurements::changed, this, [this](int changed) {
        if (changed != ch_) return;
        ShowWidgets();
        Draw();
        chart_->UpdateCurvePage();
    });
    // The EQ bypass changes what the unit applies without a new total (its handler runs
    // before this one: it was connected first).
    if (QWidget* lower = eq.bands()->parentWidget()) {
        // Found by object name with the channel suffix; if no such button exists, a bypass change
        // does not refresh the prediction here.
        if (auto* bypass = lower->findChild<QPushButton*>(QStringLiteral("vrbEqBypass") + suffix)) {
            connect(bypass, &QPushButton::clicked, this, [this] {
                DrawPrediction();
                chart_->UpdateCurvePage();
            });
        }
    }
    // The observer captures this, so the destructor replaces it with an empty function before the
    // view goes away.
    context_.curves().plot(ch_).SetTotalObserver([this] { DrawPrediction(); });
    // The hover read-out (frequency and level under the pointer, written by the page's
    // editor, connected first) gains the measured and predicted levels there.
    connect(chart_, &ResponsePlot::MouseMove, this,
            [this](ResponsePlot*, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int) { AddToHover(x); });
    // Picks up a measurement already loaded for this channel before the view was made.
    ShowWidgets();
    Draw();
}

MeasurementView::~MeasurementView() { context_.curves().plot(ch_).SetTotalObserver({}); }

// Accessible names lead with the channel suffix so screen readers tell the channels apart;
// ShowWidgets rebuilds the toggle's tooltip, which also comes from the texts.
void MeasurementView::Retranslate() {
    const Texts& texts = context_.texts();
    const QString suffix = ChannelSuffix(ch_);
    toggle_->setText(MeasureText(texts, MeasureSay::Toggle));
    measuredLegend_->setText(QStringLiteral("\u2501 ") + MeasureText(texts, MeasureSay::Measured));
    predictedLegend_->setText(QStringLiteral("\u2501 ") + MeasureText(texts, MeasureSay::Predicted));
    toggle_->setAccessibleName(suffix + QLatin1Char(' ') + MeasureText(texts, MeasureSay::Toggle));
    clear_->setAccessibleName(suffix + QLatin1Char(' ') + MeasureText(texts, MeasureSay::Clear));
    clear_->setToolTip(MeasureText(texts, MeasureSay::Clear));
    ShowWidgets();
}

void MeasurementView::AddToHover(int x) {
    const Measurements::Entry* e = context_.measurements().Of(ch_);
    // An empty hover text means the editor wrote no read-out for this position, so nothing is
    // appended.
    if (!drawn_ || e == nullptr || chart_->HoverText().isEmpty()) return;
    const double grid = chart_->Mapping().PlotX(x - chart_->PlotRect().left());
    // The pixel column is made relative to the plot rectangle, mapped to a grid position and
    // rounded; subtracting firstGrid gives the index into the measurement, e.g. grid 120.4 rounds
    // to 120 and with firstGrid 100 gives k = 20.
    const long k = std::lround(grid) - e->firstGrid;
    // Both arrays are checked, so a column outside the measurement's span, or a prediction not yet
    // computed, adds nothing.
    if (k < 0 || k >= static_cast<long>(e->levels.size()) || k >= static_cast<long>(predicted_.size())) return;
    const auto i = static_cast<std::size_t>(k);
    const Texts& texts = context_.texts();
    // The values read out are the unclamped ones, so the text can show a level the curve draws
    // along the chart edge.
    chart_->SetHoverText(chart_->HoverText() + QStringLiteral("   %1 %2  %3 %4")
                                                   .arg(MeasureText(texts, MeasureSay::Measured))
                                                   .arg(QString::asprintf("%+.1fdB", e->levels[i]))
                                                   .arg(MeasureText(texts, MeasureSay::Predicted))
                                                   .arg(QString::asprintf("%+.1fdB", predicted_[i])));
}

void MeasurementView::ShowWidgets() {
    const Measurements::Entry* e = context_.measurements().Of(ch_);
    // With no measurement all four heading widgets are hidden together.
    for (QWidget* w : std::initializer_list<QWidget*>{toggle_, measuredLegend_, predictedLegend_, clear_})
        w->setVisible(e != nullptr);
    if (e == nullptr) return;
    toggle_->setChecked(e->shown);
    measuredLegend_->setEnabled(e->shown);
    predictedLegend_->setEnabled(e->shown);
    // The tooltip carries the measurement's name and its offset with an explicit sign and one
    // decimal, e.g. 2 dB reads "+2.0".
    toggle_->setToolTip(MeasureText(context_.texts(), MeasureSay::ToggleTip, e->name,
                                    QString::asprintf("%+.1f", e->offsetDb)));
}

void MeasurementView::Draw() {
    const Measurements::Entry* e = context_.measurements().Of(ch_);
    // Both curves need a shown measurement with at least one point, and the plot must not be in
    // phase mode.
    const bool show = e != nullptr && e->shown && !e->xs.empty() && !context_.curves().plot(ch_).PhaseMode();
    if (!show) {
        // Curves are removed only if this view drew them; predicted_ is cleared so predicted()
        // reads empty while nothing is drawn.
        if (drawn_) {
            chart_->RemovePlot(kMeasuredCurve);
            chart_->RemovePlot(kPredictedCurve);
        }
        drawn_ = false;
        predicted_.clear();
        return;
    }
    // A new curve goes under the ones already drawn: the measurement lies under the total.
    chart_->RemovePlot(kMeasuredCurve);
    chart_->RemovePlot(kPredictedCurve);
    drawnValues_.resize(e->levels.size());
    // Each level is held to the chart's range before drawing, e.g. with YMin -30 a level of -42 is
    // drawn at -30.
    for (std::size_t k = 0; k < e->levels.size(); ++k) drawnValues_[k] = std::clamp(e->levels[k], chart_->YMin(), chart_->YMax());
    chart_->FFTDraw(e->xs, drawnValues_, kMeasuredCurve, ToQColor(kMeasuredColour), ResponsePlot::kStyleLine);
    // drawn_ must be set before DrawPrediction, which returns early while it is false.
    drawn_ = true;
    DrawPrediction();
}

void MeasurementView::DrawPrediction() {
    const curves::Plot& plot = context_.curves().plot(ch_);
    const Measurements::Entry* e = context_.measurements().Of(ch_);
    if (!drawn_ || e == nullptr || plot.PhaseMode()) {
        // A switch to or from the phase view rebuilds the total: draw or remove both.
        const bool want = e != nullptr && e->shown && !plot.PhaseMode();
        if (want != drawn_) Draw();
        return;
    }
    // What the unit applies: the total leaves out the PEQ while the EQ is bypassed.
    const auto total = plot.Values(curves::TotalSlot);
    const std::size_t n = e->levels.size();
    predicted_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        // The total is indexed by grid position and the measurement starts at firstGrid, e.g.
        // firstGrid 10 pairs measurement point 0 with total[10].
        const std::size_t i = static_cast<std::size_t>(e->firstGrid) + k;
        // Past the end of the total the response counts as 0 dB, so the prediction there equals
        // the measurement.
        const double response = i >= total.size() ? 0.0 : total[i];
        // predicted_ keeps the unclamped sum for the hover read-out; only drawnValues_ is clamped.
        predicted_[k] = e->levels[k] + response;
    }
    drawnValues_.resize(n);
    for (std::size_t k = 0; k < n; ++k) drawnValues_[k] = std::clamp(predicted_[k], chart_->YMin(), chart_->YMax());
    // Only the predicted curve is redrawn; the measured curve stays as Draw left it.
    chart_->FFTDraw(e->xs, drawnValues_, kPredictedCurve, ToQColor(kPredictedColour), ResponsePlot::kStyleLine);
}

}  // namespace merida
