/*
 * Builds the Gain page: an overview chart for the inputs and one for the outputs, each bound to
 * its plot in the shared curve store; a row of checkable toggles per side that serve as the
 * legend; and one level strip per channel below. RefreshOverview copies every channel's magnitude
 * total into its side's plot and redraws only the checked channels whose overview is marked dirty.
 * A toggle draws or removes its channel's curve at once. Edits made elsewhere reach the page
 * through channelsChanged, which starts a zero-interval single-shot timer while the page is
 * visible, so several notices in one event-loop pass cost one refresh.
 */
#include "ui/pages/GainPage.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

#include "controls/ResponsePlot.h"
#include "controls/Tag.h"
#include "curves/Tables.h"

#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/pages/LevelStrip.h"

namespace merida {

namespace {

constexpr int kToggleWidth = 46;  // "Out8" in bold
constexpr int kTogglesLeft = 110;  // right of the chart's heading

// "A" ... "D", "1" ... "8": the channel as its overview toggle's name has it.
QString ToggleKey(int ch) { return ChannelSuffix(ch).right(1); }

// A pressed toggle is filled with its channel's curve colour: the toggles are the chart's
// legend. The caption takes black or white, whichever reads on that colour.
void StyleToggle(QPushButton* button, curves::Rgb rgb) {
    const QColor fill(rgb.r, rgb.g, rgb.b);
    // A weighted sum of red, green and blue. Pure red (255,0,0) gives about 76, so its caption is
    // white; yellow (255,255,0) gives about 226, so its caption is black.
    const double luminance = 0.299 * rgb.r + 0.587 * rgb.g + 0.114 * rgb.b;
    const QString text = luminance > 140.0 ? QStringLiteral("black") : QStringLiteral("white");
    // Only the checked state is styled, and its border is the fill made half again as light.
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: %1; color: %2; "
                                         "border: 1px solid %3; border-radius: 3px; font-weight: bold; }")
                              .arg(fill.name(), text, fill.lighter(150).name()));
}

// Inputs draw into one overview plot and outputs into the other.
int OverviewPlot(int ch) { return IsInput(ch) ? ResponseCurves::kOverviewIn : ResponseCurves::kOverviewOut; }

}  // namespace

GainPage::GainPage(EditorContext& context, QWidget* area) : Page(context, page::kGain, area) {
    chartHeadingIn_ = MakeHeading("lbFftGainIn", upper(), QRect(14, 4, 200, 20));
    chartHeadingOut_ = MakeHeading("lbFftGainOut", upper(), QRect(552, 4, 200, 20));
    chartIn_ = MakeChartArea(QStringLiteral("pnChartGainIn"), upper());
    chartIn_->setGeometry(10, kChartTop, 530, 255);
    chartOut_ = MakeChartArea(QStringLiteral("pnChartGainOut"), upper());
    chartOut_->setGeometry(550, kChartTop, 530, 255);
    // Both sides go through the same steps. The plot number doubles as the chart's tag, and
    // SetChart lets the curve store draw into this widget.
    for (const bool outputs : {false, true}) {
        auto* chart = new ResponsePlot(outputs ? chartOut_ : chartIn_);
        chart->setObjectName(outputs ? QStringLiteral("fftDrawGainOut") : QStringLiteral("fftDrawGainIn"));
        chart->ApplyEditorProperties();
        const int plot = outputs ? ResponseCurves::kOverviewOut : ResponseCurves::kOverviewIn;
        SetTag(chart, plot);
        (outputs ? chartOut_ : chartIn_)->layout()->addWidget(chart);
        context.curves().plot(plot).SetChart(chart);
        (outputs ? overviewOut_ : overviewIn_) = chart;
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        auto* toggle = new QPushButton(ChannelSuffix(ch), upper());
        toggle->setObjectName(QStringLiteral("vrbShow") + ToggleKey(ch) + QStringLiteral("Gain"));
        toggle->setCheckable(true);
        // Every channel starts shown.
        toggle->setChecked(true);
        StyleToggle(toggle, curves::TotalColour(ch));
        SetTag(toggle, ch);
        toggles_[static_cast<std::size_t>(ch)] = toggle;
        connect(toggle, &QPushButton::clicked, this, [this, ch](bool down) { ToggleClicked(ch, down); });
    }
    overviewTimer_ = new QTimer(this);
    overviewTimer_->setSingleShot(true);
    overviewTimer_->setInterval(0);
    connect(overviewTimer_, &QTimer::timeout, this, &GainPage::RefreshOverview);
    // Curves changed elsewhere (another window's page, a file, an undo) while this page is
    // shown: redraw once the channel pages have rebuilt them.
    connect(&context_, &EditorContext::channelsChanged, this, [this] {
        // A hidden page skips the work; Shown refreshes the overview when the page comes to the
        // front.
        if (upper()->isVisible()) overviewTimer_->start();
    });
    inputHeading_ = MakeHeading("lbGainInput", lower(), QRect(12, 6, 200, 20));
    outputHeading_ = MakeHeading("lbGainOutput", lower(), QRect(372, 6, 200, 20));
    // Inputs on the left, outputs on the right, one strip per channel.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Inputs start at x 12 and outputs at x 372. Each strip sits kLevelStripWidth to the right
        // of the one before it on its side, and SideIndex gives its place within the side.
        const int x = IsInput(ch) ? 12 + ch * kLevelStripWidth : 372 + SideIndex(ch) * kLevelStripWidth;
        strips_[static_cast<std::size_t>(ch)] = std::make_unique<LevelStrip>(context, ch, QStringLiteral("Backup"), lower(), x, 28);
    }
}

GainPage::~GainPage() = default;

void GainPage::Refresh() {
    for (const auto& strip : strips_) strip->Refresh();
    RefreshOverview();
}

void GainPage::Shown(int /*p*/, int /*channel*/) { RefreshOverview(); }

void GainPage::RefreshOverview() {
    ResponseCurves& curves = context_.curves();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Values are copied for every channel, checked or not, so a toggle switched on later draws
        // current data.
        curves.plot(OverviewPlot(ch)).SetValues(ch, curves.MagnitudeTotal(ch));
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // The dirty flag is taken only for checked channels, because && stops at the first false.
        // An unchecked channel therefore keeps its mark until it is shown.
        if (toggles_[static_cast<std::size_t>(ch)]->isChecked() && curves.TakeOverviewDirty(ch)) {
            curves.plot(OverviewPlot(ch)).DrawSlot(ch, curves::TotalColour(ch));
        }
    }
    overviewIn_->UpdateCurvePage();
    overviewOut_->UpdateCurvePage();
}

void GainPage::ToggleClicked(int ch, bool down) {
    ResponseCurves& curves = context_.curves();
    // The flag is cleared either way: the curve drawn or removed here is already current, so the
    // next RefreshOverview does not draw it again.
    curves.TakeOverviewDirty(ch);
    curves::Plot& plot = curves.plot(OverviewPlot(ch));
    if (down) {
        plot.DrawSlot(ch, curves::TotalColour(ch));
    } else {
        plot.RemoveSlotCurve(ch);
    }
    // Only the chart of the channel's own side repaints.
    overview(IsOutput(ch))->UpdateCurvePage();
}

void GainPage::ShowMeters(const MeterFrame& meters) {
    for (const auto& strip : strips_) strip->ShowMeters(meters);
}

void GainPage::Retranslate() {
    const QString in = context_.Text(std::string_view("SID_IN"));
    const QString out = context_.Text(std::string_view("SID_OUT"));
    // The same word heads both the chart and the strip row of a side.
    for (QLabel* label : {chartHeadingIn_, inputHeading_}) label->setText(in);
    for (QLabel* label : {chartHeadingOut_, outputHeading_}) label->setText(out);
    SetAccessibleName(chartIn_, context_, Role::Chart, in);
    SetAccessibleName(chartOut_, context_, Role::Chart, out);
    SetAccessibleName(overviewIn_, context_, Role::Chart, in);
    SetAccessibleName(overviewOut_, context_, Role::Chart, out);
    for (const auto& strip : strips_) strip->Retranslate();
    ShowNames();
}

void GainPage::ShowNames() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QWidget* toggle = toggles_[static_cast<std::size_t>(ch)];
        toggle->setToolTip(context_.ChannelTitle(ch));
        SetAccessibleName(toggle, context_, Role::OverviewToggle, context_.ChannelTitle(ch));
    }
    for (const auto& strip : strips_) strip->ShowNames();
}

void GainPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    // Each chart widens by half the extra form width. With dw 200, the input chart is 630 wide and
    // the output chart starts at x 650.
    chartIn_->setGeometry(10, kChartTop, g.dw / 2 + 530, g.chartHeight);
    chartOut_->setGeometry(g.dw / 2 + 550, kChartTop, g.dw / 2 + 530, g.chartHeight);
    chartHeadingOut_->move(g.dw / 2 + 552, chartHeadingOut_->y());
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const int left = IsInput(ch) ? 14 : g.dw / 2 + 552;
        // Toggles start 110 to the right of their side's heading and sit 50 apart (46 wide plus a
        // gap of 4). A side's third channel, SideIndex 2, starts at left + 210.
        toggles_[static_cast<std::size_t>(ch)]->setGeometry(left + kTogglesLeft + SideIndex(ch) * (kToggleWidth + 4), 2,
                                                           kToggleWidth, 22);
    }
}

}  // namespace merida
