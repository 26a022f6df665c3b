/*
 * Builds and drives one channel page's high-pass and low-pass controls, each held as a Filter of
 * widgets that Build creates and wires. A slider change goes through FrequencyChanged, which
 * updates the box, schedules one curve redraw on a zero-interval single-shot timer and writes the
 * model through Send. A typed frequency only moves the slider, so it takes the same path. A slope
 * or bypass change redraws at once and sends. Show writes the controls from the model with signals
 * blocked. Drag is the chart's entry: it sets the slider silently and does the rest itself.
 * pendingHighPass_ tells the timer which filter to draw.
 */
#include "ui/pages/EqCrossovers.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "controls/ResponsePlot.h"
#include "controls/Tag.h"
#include "curves/CurveAssembly.h"
#include "curves/PeqText.h"
#include "curves/Tables.h"
#include "model/UnitModel.h"
#include "ui/Accessibility.h"
#include "ui/Channels.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/EqParts.h"

namespace merida {

namespace {

// Left edge of the crossover column in the lower panel; every widget Build places is offset from
// it.
constexpr int kLeft = 862;
// Text colour of a filter's frequency box while a chart drag moves that filter; EndDrag restores
// the parent's colour.
const QColor kDraggedText{0, 176, 0};

}  // namespace

// Parented to the editor so it is destroyed with it; the channel and the name suffix come from the
// editor.
EqCrossovers::EqCrossovers(EditorContext& context, EqEditor& editor, QWidget* lower)
    : QObject(&editor), context_(context), editor_(editor), ch_(editor.channel()), suffix_(ChannelSuffix(ch_)) {
    redraw_.setSingleShot(true);
    redraw_.setInterval(0);  // the next pass of the event loop: one redraw per burst
    // The timer draws only the filter recorded in pendingHighPass_, which is the one last changed
    // before it fired.
    connect(&redraw_, &QTimer::timeout, this, [this] { DrawCurve(Of(pendingHighPass_)); });
    // The flags must be set before Build, which picks the widget names and later every model call
    // from them.
    highPass_.highPass = true;
    lowPass_.highPass = false;
    // High-pass controls start at y 6, low-pass at y 96, each block using rows at top, top + 28
    // and top + 56.
    Build(highPass_, lower, 6);
    Build(lowPass_, lower, 96);
}

void EqCrossovers::Build(Filter& x, QWidget* lower, int top) {
    // The high-pass filter cuts the lows: its controls are the "LowCut" ones.
    const QString stem = x.highPass ? QStringLiteral("LowCut") : QStringLiteral("HighCut");
    // Names are prefix + stem + part + channel suffix, for example "lb" + "LowCut" + "Freq" +
    // suffix for the high-pass caption.
    x.caption = eq::MakeCaption(QStringLiteral("lb") + stem + QStringLiteral("Freq") + suffix_, ch_, lower);
    x.caption->setGeometry(kLeft, top, 64, 22);
    x.text = eq::MakeText(QStringLiteral("cvd") + stem + QStringLiteral("Freq") + suffix_, ch_, lower);
    x.text->setGeometry(kLeft + 66, top, 72, 22);
    x.bypass = eq::MakeButton(QStringLiteral("rzb") + stem + QStringLiteral("Bypass") + suffix_, ch_, true, lower);
    x.bypass->setGeometry(kLeft + 142, top, 58, 22);
    theme::SetDownColour(x.bypass, theme::kMuteDown);
    x.slider = eq::MakeSlider(QStringLiteral("is") + stem + QStringLiteral("Freq") + suffix_, ch_, kMaxFreqIndex,
                              eq::kFreqPage, lower);
    x.slider->setGeometry(kLeft, top + 28, 200, 22);
    x.slopeCaption = eq::MakeCaption(QStringLiteral("lb") + stem + QStringLiteral("Slop") + suffix_, ch_, lower);
    x.slopeCaption->setGeometry(kLeft, top + 56, 64, 24);
    x.slope = new QComboBox(lower);
    x.slope->setObjectName(QStringLiteral("rzc") + stem + QStringLiteral("Slop") + suffix_);
    SetTag(x.slope, ch_);
    // The list starts at slope 1 because slope 0 means bypassed, so list index i stands for slope
    // i + 1 (see SlopeOf and Show).
    for (int s = 1; s < curves::kSlopeCount; ++s) {
        const std::string_view name = curves::SlopeNames[static_cast<std::size_t>(s)];
        x.slope->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    x.slope->setGeometry(kLeft + 66, top + 56, 100, 24);
    x.slope->installEventFilter(this);
    // The lambdas keep a pointer to the member Filter; it stays valid for this object's life
    // because both filters are members.
    Filter* px = &x;
    connect(x.slider, &QSlider::valueChanged, this, [this, px](int position) { FrequencyChanged(*px, position); });
    // A frequency may be typed, as in the band editor ("2k", "120Hz"); out of range it is
    // brought to the nearest limit, and the box then shows what the slider holds.
    x.text->setReadOnly(false);
    connect(x.text, &QLineEdit::editingFinished, this, [this, px] { Typed(*px); });
    connect(x.slope, &QComboBox::currentIndexChanged, this, [this, px](int) { SlopeChanged(*px); });
    connect(x.bypass, &QPushButton::clicked, this, [this, px] { SlopeChanged(*px); });
    // The box starts with the slider's initial position, formatted the way FrequencyChanged
    // formats it.
    x.text->setText(eq::FromStd(FormatFrequency(x.slider->value())));
}

bool EqCrossovers::eventFilter(QObject* watched, QEvent* event) {
    // Only the two slope lists are filtered; the wheel is consumed so scrolling over a list never
    // edits a slope.
    if (event->type() == QEvent::Wheel && (watched == highPass_.slope || watched == lowPass_.slope)) {
        event->accept();
        return true;  // the wheel never changes a slope
    }
    return QObject::eventFilter(watched, event);
}

void EqCrossovers::Retranslate() {
    for (Filter* x : {&highPass_, &lowPass_}) {
        const QString name = context_.Text(std::string_view(x->highPass ? "SID_HPF" : "SID_LPF"));
        x->caption->setText(name);
        x->slopeCaption->setText(context_.Text(std::string_view("SID_HLP_SLOP")));
        x->bypass->setText(context_.Text(std::string_view("SID_HLP_BYPASS")));
        SetAccessibleName(x->slider, context_, Role::Crossover, suffix_, name);
        SetAccessibleName(x->text, context_, Role::CrossoverValue, suffix_, name);
        SetAccessibleName(x->slope, context_, Role::CrossoverSlope, suffix_, name);
        SetAccessibleName(x->bypass, context_, Role::CrossoverBypass, suffix_, name);
    }
}

void EqCrossovers::Show(const XoverParams& xover) {
    for (Filter* x : {&highPass_, &lowPass_}) {
        // Blocking the slider and slope list keeps FrequencyChanged and SlopeChanged from running,
        // so showing the model never writes it back.
        const QSignalBlocker quietSlider(x->slider);
        const QSignalBlocker quietSlope(x->slope);
        // A stored index outside kFreqIndexRange is clamped before it reaches the slider and the
        // box.
        const int frequency = kFreqIndexRange.Clamp(x->highPass ? xover.highPassFrequency : xover.lowPassFrequency);
        const int slope = x->highPass ? xover.highPassType : xover.lowPassType;
        x->slider->setValue(frequency);
        x->text->setText(eq::FromStd(FormatFrequency(frequency)));
        // A slope outside the list (from a file or unit) shows as bypassed.
        const bool bypassed = slope <= 0 || slope >= curves::kSlopeCount;
        // When bypassed, the slope list keeps whatever index it had, so unbypassing restores that
        // slope.
        if (!bypassed) x->slope->setCurrentIndex(slope - 1);
        x->bypass->setChecked(bypassed);
    }
}

// For example, bypass up and list index 2 gives slope 3; bypass down gives 0 whatever the list
// shows.
int EqCrossovers::SlopeOf(const Filter& x) const { return x.bypass->isChecked() ? 0 : x.slope->currentIndex() + 1; }

void EqCrossovers::Send(const Filter& x, int position, int slope) {
    UnitModel& model = context_.model();
    if (x.highPass) {
        model.SetHighPass(ch_, position, slope);
    } else {
        model.SetLowPass(ch_, position, slope);
    }
    // The group is told only when the model is actually sending, so suppressed refreshes do not
    // spread to linked channels.
    if (!model.IsSendingSuppressed()) editor_.NotifyGroup();
}

void EqCrossovers::FrequencyChanged(Filter& x, int position) {
    // While sending is suppressed, a slider change updates neither the box, the curve nor the
    // model.
    if (context_.model().IsSendingSuppressed()) return;
    x.text->setText(eq::FromStd(FormatFrequency(position)));
    pendingHighPass_ = x.highPass;
    redraw_.start();
    Send(x, position, SlopeOf(x));
}

void EqCrossovers::Drag(bool highPass, int index) {
    Filter& x = Of(highPass);
    {
        // The slider is moved silently, so FrequencyChanged does not run; the steps it would take
        // follow here, without its suppression check.
        const QSignalBlocker quiet(x.slider);
        x.slider->setValue(index);
    }
    x.text->setText(eq::FromStd(FormatFrequency(index)));
    pendingHighPass_ = highPass;
    redraw_.start();
    Send(x, index, SlopeOf(x));
    SetTextColour(x, true);
}

void EqCrossovers::EndDrag() {
    SetTextColour(highPass_, false);
    SetTextColour(lowPass_, false);
}

void EqCrossovers::Typed(Filter& x) {
    if (const std::optional<int> position = curves::ReadTypedFrequency(x.text->text().toStdString())) {
        // The typed value is a band frequency position; subtracting kBandFreqPositionMin gives the
        // crossover index, which is then clamped to the nearest limit.
        const int index = kFreqIndexRange.Clamp(*position - curves::kBandFreqPositionMin);
        if (index != x.slider->value()) x.slider->setValue(index);  // its change writes the model
    }
    // Rewritten in every case: a parsed value shows in its normal form, and unreadable text is
    // replaced by the slider's current frequency.
    x.text->setText(eq::FromStd(FormatFrequency(x.slider->value())));
}

void EqCrossovers::SlopeChanged(Filter& x) {
    // Slope and bypass changes draw at once instead of waiting for the timer, and draw even while
    // sending is suppressed.
    DrawCurve(x);
    if (!context_.model().IsSendingSuppressed()) Send(x, x.slider->value(), SlopeOf(x));
}

void EqCrossovers::DrawCurve(const Filter& x) {
    // A pending timer redraw of this same filter is cancelled, since this draw already covers it;
    // a pending redraw of the other filter is kept.
    if (pendingHighPass_ == x.highPass) redraw_.stop();
    curves::Plot& plot = editor_.plot();
    const int slot = x.highPass ? curves::HighPassSlot : curves::LowPassSlot;
    // A bypassed filter is built with slope 0, as the unit stores it.
    plot.BuildCrossoverCurve(x.highPass, SlopeOf(x), FreqIndexToHz(x.slider->value()));
    // Crossovers have no gain or Q, so the read-out gets zeros for both.
    plot.ShowBandParameters(x.highPass ? curves::kParamHighPass : curves::kParamLowPass, slot, 0.0F, 0.0F, true);
    plot.SumTotal(ch_);
    editor_.chart()->UpdateCurvePage();
}

void EqCrossovers::SetTextColour(const Filter& x, bool dragged) {
    QPalette p = x.text->palette();
    // Not dragged: the colour is taken from the parent widget's palette, undoing the dragging
    // colour.
    p.setColor(QPalette::Text, dragged ? kDraggedText : x.text->parentWidget()->palette().color(QPalette::Text));
    x.text->setPalette(p);
}

}  // namespace merida
