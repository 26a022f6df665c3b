/*
 * Builds the graphic-EQ page. Each input gets a chart panel above and a panel below holding band
 * sliders, value and centre labels, bypass and reset, and one exclusive selector per input decides
 * which panels are visible. A slider move writes its value label, sets that band's peak filter in
 * the input's plot and writes the model; unless sending is suppressed, it also notifies the
 * input's other linked channels. The chart's sum and read-out wait for a zero-interval single-shot
 * timer, so a drag costs one redraw per event-loop pass. Change notices from other pages gather
 * input bits in a mask, which a second such timer drains by rewriting the sliders from the model
 * with their signals blocked and sending suppressed. Linked inputs share their group head's
 * panels, which Select shows under the selected input's name and colour.
 */
#include "ui/pages/GeqPage.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <optional>
#include <utility>

#include "controls/ResponsePlot.h"
#include "controls/Tag.h"
#include "curves/CurveAssembly.h"
#include "model/UnitModel.h"
#include "model/Scales.h"
#include "ui/Accessibility.h"
#include "ui/DialogRunner.h"
#include "ui/EditorContext.h"
#include "ui/EditHistory.h"
#include "ui/EditorDialogs.h"
#include "ui/dialogs/EqResetDialog.h"
#include "ui/Theme.h"
#include "ui/pages/LevelStrip.h"

namespace merida {

namespace {

// The GEQ columns of the lower page: one per band, the buttons right of them.
constexpr int kFirstColumn = 12;
constexpr int kColumnWidth = 31;
constexpr int kValueTop = 30;
constexpr int kSliderTop = 48;
constexpr int kSliderHeight = 188;
constexpr int kCentreTop = 240;
constexpr int kButtonsLeft = kFirstColumn + curves::kGeqBandCount * kColumnWidth + 10;
constexpr int kButtonWidth = 80;
constexpr int kGeqPageStep = 6;
// The reset dialog's numbers above 11 name an input's graphic EQ.
constexpr int kGeqResetTarget = 12;

// "+1.5", "-12.0": the band's gain without its unit.
QString GeqValueText(int position) {
    // Position kEqGainZero + 15 gives 1.5 dB and the text "+1.5". Zero itself gives "+0.0", and
    // negative values carry their own sign through %4.1f.
    const double db = (position - kEqGainZero) * 0.1;
    return position >= kEqGainZero ? QString::asprintf("+%3.1f", db) : QString::asprintf("%4.1f", db);
}

// "31.5", "1K", "12.5K": a band centre as the column under its slider shows it.
QString CentreText(int band) {
    const double hz = curves::GeqCentres[static_cast<std::size_t>(band)];
    const std::string_view label = curves::GeqCentreLabels[static_cast<std::size_t>(band)];
    // Centres below 1 kHz show their stored label. Higher ones are divided by 1000 and shown to
    // three significant digits, so 12500 Hz becomes "12.5K" and 1000 Hz becomes "1K".
    if (hz < 1000.0) return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
    return QString::number(hz / 1000.0, 'g', 3) + QLatin1Char('K');
}

QString InputName(int in) { return ChannelSuffix(in); }

int GeqPlot(int in) { return ResponseCurves::kFirstGeq + in; }

}  // namespace

GeqPage::GeqPage(EditorContext& context, QWidget* area)
    : Page(context, page::kGeq, area),
      selectGroup_(new QButtonGroup(this)),
      tmGeqCurve_(new QTimer(this)),
      refreshTimer_(new QTimer(this)) {
    // Every panel must exist before the selectors are made and before Select(0) reads the panels.
    for (int in = 0; in < kInputCount; ++in) BuildInput(in);
    selectGroup_->setExclusive(true);
    for (int in = 0; in < kInputCount; ++in) {
        auto* button = new QPushButton(InputName(in), upper());
        button->setObjectName(QStringLiteral("rzbGeqSel") + InputName(in));
        button->setCheckable(true);
        button->setGeometry(150 + in * 62, 2, 56, 22);
        theme::SetDownColour(button, theme::kAccent);
        SetTag(button, in);
        selectGroup_->addButton(button, in);
        selectors_[static_cast<std::size_t>(in)] = button;
        connect(button, &QPushButton::clicked, this, [this, in] { Select(in); });
    }
    tmGeqCurve_->setSingleShot(true);
    tmGeqCurve_->setInterval(0);
    connect(tmGeqCurve_, &QTimer::timeout, this, &GeqPage::CurveTimer);
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(0);
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        // The mask is taken and cleared first, so a notice that arrives during the refresh queues
        // a new pass instead of being lost.
        const unsigned inputs = std::exchange(refreshInputs_, 0u);
        // Sending stays suppressed for the whole pass, so nothing written from the model here is
        // sent back.
        SuppressSending quiet(context_.model());
        for (int in = 0; in < kInputCount; ++in) {
            if ((inputs & (1u << in)) != 0) RefreshInput(in);
        }
    });
    // A linked input's sliders follow an edit made on another page of its group.
    connect(&context_, &EditorContext::channelsChanged, this, [this](unsigned channels) { RefreshLater(channels & 0xFu); });
    // Input 0 is selected at the start, which also hides every other input's panels.
    Select(0);
}

void GeqPage::BuildInput(int in) {
    InputPanel& p = Panel(in);
    const QString suffix = InputName(in);

    p.upper = new QWidget(upper());
    p.upper->setObjectName(QStringLiteral("rzgFftGeq") + suffix);
    SetTag(p.upper, in);
    p.chartCaption = MakeLabel(QStringLiteral("lbFftChGeq") + suffix, suffix, p.upper);
    p.chartCaption->setFont(HeadingFont(2));
    p.chartCaption->setGeometry(14, 3, 120, 22);
    theme::SetTextColour(p.chartCaption, theme::kSelectedCaption);
    p.chartFrame = MakeChartArea(QStringLiteral("pnChartGeq") + suffix, p.upper);
    p.chartFrame->setGeometry(10, kChartTop, 1090, 255);
    p.chart = new ResponsePlot(p.chartFrame);
    p.chart->setObjectName(QStringLiteral("fftDrawGeq") + suffix);
    p.chart->ApplyEditorProperties();
    SetTag(p.chart, GeqPlot(in));
    p.chartFrame->layout()->addWidget(p.chart);
    // From here on the plot draws into this chart; GeqPlot numbers the inputs' plots upward from
    // kFirstGeq.
    context_.curves().plot(GeqPlot(in)).SetChart(p.chart);

    p.lower = new QWidget(lower());
    p.lower->setObjectName(QStringLiteral("rzgGeq") + suffix);
    p.lower->setGeometry(0, 0, 1072, 284);
    SetTag(p.lower, in);
    p.caption = MakeLabel(QStringLiteral("lbGeqin") + suffix, suffix, p.lower);
    p.caption->setFont(HeadingFont(2));
    p.caption->setGeometry(12, 4, 120, 22);
    theme::SetTextColour(p.caption, theme::kSelectedCaption);
    QFont small = p.lower->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    for (int b = 0; b < curves::kGeqBandCount; ++b) {
        const QString number = QString::asprintf("%02d", b + 1);
        const int x = kFirstColumn + b * kColumnWidth;
        // Widget names number the bands from 01, while the tags number them from 0.
        QLabel* value = MakeLabel(QStringLiteral("lbGeqGainCh") + number + suffix, GeqValueText(kEqGainZero), p.lower);
        value->setFont(small);
        value->setAlignment(Qt::AlignCenter);
        value->setGeometry(x - 2, kValueTop, kColumnWidth + 4, 16);
        QSlider* slider = new QSlider(Qt::Vertical, p.lower);
        slider->setObjectName(QStringLiteral("isGeqCh") + number + suffix);
        slider->setRange(kEqGainRange.min, kEqGainRange.max);
        slider->setPageStep(kGeqPageStep);
        slider->setValue(kEqGainZero);
        slider->setGeometry(x + 5, kSliderTop, 20, kSliderHeight);
        SetTag(slider, b);
        QLabel* centre = MakeLabel(QStringLiteral("lbGeqFreqCh") + number + suffix, CentreText(b), p.lower);
        centre->setFont(small);
        centre->setAlignment(Qt::AlignCenter);
        centre->setGeometry(x - 3, kCentreTop, kColumnWidth + 6, 16);
        theme::SetTextColour(centre, theme::kDimText);
        p.values[static_cast<std::size_t>(b)] = value;
        p.sliders[static_cast<std::size_t>(b)] = slider;
        p.centres[static_cast<std::size_t>(b)] = centre;
        // Each slider reports its input and band. RefreshInput blocks this signal while it writes
        // values from the model.
        connect(slider, &QSlider::valueChanged, this, [this, in, b](int position) { SliderChanged(in, b, position); });
    }
    p.bypass = new QPushButton(p.lower);
    p.bypass->setObjectName(QStringLiteral("vrbEqBypassGeq") + suffix);
    p.bypass->setCheckable(true);
    p.bypass->setGeometry(kButtonsLeft, kSliderTop + 20, kButtonWidth, 26);
    theme::SetDownColour(p.bypass, theme::kMuteDown);
    SetTag(p.bypass, in);
    connect(p.bypass, &QPushButton::clicked, this, [this, in] { BypassClicked(in); });
    p.reset = new QPushButton(p.lower);
    p.reset->setObjectName(QStringLiteral("vrbEqResetGeq") + suffix);
    p.reset->setGeometry(kButtonsLeft, kSliderTop + 56, kButtonWidth, 26);
    SetTag(p.reset, in);
    connect(p.reset, &QPushButton::clicked, this, [this, in] {
        EqResetDialog& dialog = context_.dialogs().Of<EqResetDialog>(DialogId::PeqReset);
        // UniqueConnection makes sure repeated clicks connect resetGeq to the shared dialog only
        // once.
        connect(&dialog, &EqResetDialog::resetGeq, this, &GeqPage::ResetGeq, Qt::UniqueConnection);
        // For example, input 1 becomes target 13.
        dialog.SetTarget(kGeqResetTarget + in);
        context_.runner().Exec(dialog);
    });
}

void GeqPage::Select(int in) {
    if (!IsInput(in)) return;
    // A linked input shows its group head's panels when the head is an input; otherwise it shows
    // its own.
    const int head = context_.model().PageHead(in);
    const int shown = IsInput(head) ? head : in;
    input_ = in;
    shown_ = shown;
    selectors_[static_cast<std::size_t>(in)]->setChecked(true);
    // The shown panels' total in the colour of the input asked for.
    curves::Plot& plot = context_.curves().plot(GeqPlot(shown));
    // The total slot is removed and drawn again so that its colour follows the input asked for,
    // not the panel's owner.
    plot.RemoveSlotCurve(curves::TotalSlot);
    plot.DrawSlot(curves::TotalSlot, curves::TotalColour(in));
    // This only happens while the plot has a bypassed section; ShowBypass sets that section to
    // every band.
    if (plot.BypassedSection() > 0) {
        // The bypassed bands' sum again behind the total, dimmed in the same colour.
        plot.RemoveSlotCurve(curves::BypassedTotalSlot);
        plot.DrawSlot(curves::BypassedTotalSlot, curves::Dimmed(curves::TotalColour(in)));
    }
    const InputPanel& p = Panel(shown);
    p.chartCaption->setText(InputName(in));
    p.caption->setText(InputName(in));
    for (int other = 0; other < kInputCount; ++other) {
        const InputPanel& o = Panel(other);
        // Exactly one input's panels stay visible: the shown one.
        o.upper->setVisible(other == shown);
        o.lower->setVisible(other == shown);
    }
    p.upper->raise();
    p.lower->raise();
    // Raising the panels would cover the selectors, so the selectors are raised after them.
    for (QPushButton* s : selectors_) s->raise();
    // The read-out of the band edited last goes.
    if (geqPlot_ >= 0) {
        curves::Plot& edited = context_.curves().plot(geqPlot_);
        // Zero gain and zero Q with the flag off clear the read-out.
        edited.ShowBandParameters(1, geqBand_, 0.0F, 0.0F, false);
        if (curves::ResponseChart* chart = edited.Chart()) chart->UpdateCurvePage();
    }
    if (p.chart != nullptr) p.chart->UpdateCurvePage();
}

void GeqPage::SliderChanged(int in, int band, int position) {
    InputPanel& p = Panel(in);
    // The label follows the slider at once; only the chart waits for the timer.
    p.values[Band(band)]->setText(GeqValueText(position));
    const double gain = GainStepsToDb(position);
    context_.curves().plot(GeqPlot(in))
        .SetFilter(band, gain, curves::GeqCentres[Band(band)], curves::kGeqQ, curves::FilterCode::Peak);
    // The last edit is stored for CurveTimer, so during a burst only the final band's read-out
    // appears.
    geqPlot_ = GeqPlot(in);
    geqBand_ = band;
    geqGain_ = gain;
    geqQ_ = static_cast<float>(curves::kGeqQ);
    tmGeqCurve_->start();
    UnitModel& model = context_.model();
    model.SetGeqBand(in, band, position);
    // While sending is suppressed (during a refresh from the model), no notice goes out, so linked
    // pages do not pass edits back and forth. The input itself is masked out of the group.
    if (!model.IsSendingSuppressed()) {
        context_.NotifyChannelsChanged(model.GroupChannels(in) & ~(1u << in));
    }
}

void GeqPage::CurveTimer() {
    tmGeqCurve_->stop();
    // If nothing has been edited yet, there is no plot to redraw.
    if (geqPlot_ < 0) return;
    curves::Plot& plot = context_.curves().plot(geqPlot_);
    // The read-out is marked visible only for a nonzero gain, so moving a band back to 0 dB hides
    // it.
    plot.ShowBandParameters(1, geqBand_, static_cast<float>(geqGain_), geqQ_, geqGain_ != 0.0);
    plot.SumTotal(geqPlot_);
    if (curves::ResponseChart* chart = plot.Chart()) chart->UpdateCurvePage();
}

void GeqPage::BypassClicked(int in) {
    UnitModel& model = context_.model();
    model.SetGeqBypassed(in, !model.IsGeqBypassed(in));
    // The group mask is read after the toggle. Every input channel in the mask gets its button,
    // overlay and sum redrawn.
    const unsigned group = model.GroupChannels(in);
    for (int member = 0; member < kInputCount; ++member) {
        if ((group & (1u << member)) != 0) ShowBypass(member);
    }
}

void GeqPage::ShowBypass(int in) {
    InputPanel& p = Panel(in);
    const bool bypassed = context_.model().IsGeqBypassed(in);
    p.bypass->setChecked(bypassed);
    ShowBypassOverlay(*p.chart, bypassed);
    // The unit's response is flat now; the bands' sum stays, dimmed, behind it.
    curves::Plot& plot = context_.curves().plot(GeqPlot(in));
    // kGeqBandCount marks every band as bypassed and 0 marks none; the sum is then rebuilt.
    plot.SetBypassedSection(bypassed ? curves::kGeqBandCount : 0);
    plot.SumTotal(GeqPlot(in));
    p.chart->UpdateCurvePage();
}

void GeqPage::ResetGeq(int in) {
    if (!IsInput(in)) return;
    UnitModel& model = context_.model();
    {
        // The step exists only inside this block. All the band resets fall within it, and it ends
        // before the views are rewritten. With no history, no step is opened.
        std::optional<EditHistory::Step> step;  // one undo step
        if (context_.history() != nullptr) step.emplace(*context_.history());
        for (int b = 0; b < curves::kGeqBandCount; ++b) model.ResetGeqBand(in, b);
    }
    // Rewriting this input's own panel from the model must send nothing; the linked inputs rebuild
    // from the notice instead.
    SuppressSending quiet(model);
    RefreshInput(in);
    context_.NotifyChannelsChanged(model.GroupChannels(in) & ~(1u << in));
}

void GeqPage::RefreshInput(int in) {
    const UnitModel& model = context_.model();
    InputPanel& p = Panel(in);
    for (int b = 0; b < curves::kGeqBandCount; ++b) {
        // Model values outside kEqGainRange are clamped before they reach the slider and the
        // label.
        const int position = kEqGainRange.Clamp(model.GetGeqBand(in, b));
        QSlider* slider = p.sliders[Band(b)];
        // The signal is blocked so that setValue does not reach SliderChanged, which would write
        // the model and notify the group again. For that reason the value label is set by hand.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
        p.values[Band(b)]->setText(GeqValueText(position));
    }
    curves::RefreshGeqCurves(context_.curves().plot(GeqPlot(in)), GeqPlot(in), model);
    ShowBypass(in);
}

void GeqPage::RefreshLater(unsigned inputs) {
    // An empty mask starts no timer.
    if (inputs == 0) return;
    // Bits accumulate until the timer fires. Inputs 0 and 2 in one notice and input 1 in the next
    // lead to one refresh of inputs 0, 1 and 2.
    refreshInputs_ |= inputs;
    refreshTimer_->start();
}

void GeqPage::Refresh() {
    for (int in = 0; in < kInputCount; ++in) RefreshInput(in);
    // Link words may have changed which input's panels a selector shows.
    Select(input_);
}

void GeqPage::Retranslate() {
    const QString bypass = context_.Text(std::string_view("SID_BYPASS_EQ"));
    const QString reset = context_.Text(std::string_view("SID_RESET_EQ"));
    for (int in = 0; in < kInputCount; ++in) {
        InputPanel& p = Panel(in);
        const QString name = InputName(in);
        p.bypass->setText(bypass);
        p.reset->setText(reset);
        SetAccessibleName(p.bypass, context_, Role::GeqBypass, name);
        SetAccessibleName(p.reset, context_, Role::GeqReset, name);
        SetAccessibleName(p.chart, context_, Role::Chart, QStringLiteral("GEQ ") + name);
        SetAccessibleName(selectors_[static_cast<std::size_t>(in)], context_, Role::GeqSelect, name);
        for (int b = 0; b < curves::kGeqBandCount; ++b) {
            // The centre label's text names the band, so accessible names read the same as the
            // column, for example "1K".
            const QString centre = p.centres[Band(b)]->text();
            SetAccessibleName(p.sliders[Band(b)], context_, Role::GeqBand, name, centre);
            SetAccessibleName(p.values[Band(b)], context_, Role::GeqBandValue, name, centre);
        }
    }
}

void GeqPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    for (int in = 0; in < kInputCount; ++in) {
        InputPanel& p = Panel(in);
        p.upper->setGeometry(0, 0, upper()->width(), upper()->height());
        // The chart frame spans the form width less 35 and takes the form's chart height.
        p.chartFrame->setGeometry(10, kChartTop, g.W - 35, g.chartHeight);
        // The overlay stands at a third of the chart's width: place it for the new size.
        p.chartFrame->layout()->activate();
        // This runs for every input, visible or not, so a hidden panel is already placed correctly
        // when it is selected.
        ShowBypass(in);
    }
}

void GeqPage::Shown(int /*p*/, int channel) {
    // From the block diagram: that input; otherwise the one selected before, whose panels
    // may have changed with the link groups.
    Select(IsInput(channel) ? channel : input_);
}

}  // namespace merida
