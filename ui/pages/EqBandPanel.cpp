/*
 * Builds and drives one channel's band panel on the lower page: a numbered button per band, then
 * three rows of caption, slider and text box for frequency, Q and gain, and a key-help caption
 * shown only while a band is selected. Show loads the sliders from the model's band with their
 * signals blocked, so loading never counts as an edit. A slider move rewrites the text boxes at
 * once and stores the whole band as pending; a zero-interval single-shot timer then hands the last
 * pending band to EqEditor::EditBand. Keys typed in the frequency box step the sliders through
 * eq::PanelKeyStep.
 */
#include "ui/pages/EqBandPanel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <utility>

#include "controls/CurveColour.h"
#include "curves/PeqText.h"
#include "curves/Tables.h"
#include "model/UnitModel.h"
#include "ui/Accessibility.h"
#include "ui/Channels.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"
#include "ui/pages/EqEditor.h"

namespace merida {

namespace {

// The x at which the title, the first button and every row's caption start; the other widgets sit
// at fixed offsets from it.
constexpr int kLeft = 604;
// Page steps of the Q and gain sliders; the frequency slider takes eq::kFreqPage.
constexpr int kQPage = 5;
constexpr int kGainPage = 3;

}  // namespace

// The editor is the QObject parent, so the panel goes with it; ch_ and suffix_ are read first
// because every widget's object name ends in suffix_.
EqBandPanel::EqBandPanel(EditorContext& context, EqEditor& editor, QWidget* lower)
    : QObject(&editor), context_(context), editor_(editor), ch_(editor.channel()), suffix_(ChannelSuffix(ch_)) {
    // Restarting a running single-shot timer from Changed leaves one timeout pending, so
    // ApplyPending runs once per burst.
    apply_.setSingleShot(true);
    apply_.setInterval(0);  // the next pass of the event loop
    connect(&apply_, &QTimer::timeout, this, &EqBandPanel::ApplyPending);

    title_ = eq::MakeCaption(QStringLiteral("lbEqParam") + suffix_, ch_, lower);
    title_->setGeometry(kLeft, 6, 250, 18);
    for (int b = 0; b < editor.bandCount(); ++b) {
        auto* button = eq::MakeButton(QStringLiteral("rzbEq%1").arg(b + 1) + suffix_, b, true, lower);
        button->setProperty("GroupIndex", ch_ + 1);
        button->setText(QString::number(b + 1));
        // Buttons are 26 px wide on a 27 px pitch: the third band's button starts at kLeft + 54.
        button->setGeometry(kLeft + b * 27, 28, 26, 24);
        QPalette p = button->palette();
        // The handle's colour, lightened where it would not read on the button.
        p.setColor(QPalette::ButtonText, theme::ReadableOn(ToQColor(curves::HandleColour(b)), theme::kButton));
        button->setPalette(p);
        theme::SetDownColour(button, theme::kAccent);
        // A click only asks the editor to select the band; the editor owns the selection.
        connect(button, &QPushButton::clicked, this, [this, b] { editor_.SelectBand(b, true); });
        buttons_.push_back(button);
    }
    // The row order here must match rows_ and eq::PanelSlider, since the loop index is cast to
    // PanelSlider; max and page are the slider's range top and page step.
    struct Spec {
        const char* stem;
        int max;
        int page;
    };
    const std::array<Spec, 3> specs{Spec{"EqFreq", kMaxFreqIndex, eq::kFreqPage}, Spec{"EqBw", kMaxQIndex, kQPage},
                                    Spec{"EqGain", kMaxEqGain, kGainPage}};
    // Rows sit 32 px apart: frequency at 62, Q at 94, gain at 126, leaving the key help at 156.
    int y = 62;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QString stem = QLatin1String(specs[i].stem) + suffix_;
        Row& r = rows_[i];
        r.caption = eq::MakeCaption(QStringLiteral("lb") + stem, ch_, lower);
        r.caption->setGeometry(kLeft, y, 46, 22);
        r.slider = eq::MakeSlider(QStringLiteral("is") + stem, ch_, specs[i].max, specs[i].page, lower);
        r.slider->setGeometry(kLeft + 48, y, 120, 22);
        r.text = eq::MakeText(QStringLiteral("cvd") + stem, ch_, lower);
        r.text->setGeometry(kLeft + 172, y, 78, 22);
        const auto which = static_cast<eq::PanelSlider>(i);
        // The row index tells Changed which field of the band the slider edits.
        connect(r.slider, &QSlider::valueChanged, this, [this, which](int v) { Changed(which, v); });
        y += 32;
    }
    freqText_ = RowOf(eq::PanelSlider::Frequency).text;
    // Key presses in the frequency box pass through eventFilter first.
    freqText_->installEventFilter(this);
    keyHelp_ = eq::MakeCaption(QStringLiteral("lbFftParam") + suffix_, ch_, lower);
    keyHelp_->setWordWrap(true);
    keyHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keyHelp_->setGeometry(kLeft, 156, 250, 64);
    keyHelp_->hide();
}

QPushButton* EqBandPanel::button(int band) const {
    // Any band outside the buttons gives nullptr, so IsPressed(-1) is false.
    return band >= 0 && band < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(band)] : nullptr;
}

QSlider* EqBandPanel::slider(eq::PanelSlider which) const { return RowOf(which).slider; }

void EqBandPanel::PressButton(int band) {
    // A band that matches no index, such as -1, leaves every button released.
    for (std::size_t b = 0; b < buttons_.size(); ++b) buttons_[b]->setChecked(static_cast<int>(b) == band);
}

bool EqBandPanel::IsPressed(int band) const {
    const QPushButton* b = button(band);
    return b != nullptr && b->isChecked();
}

void EqBandPanel::FocusFrequency() { freqText_->setFocus(); }

bool EqBandPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == freqText_ && event->type() == QEvent::KeyPress) {
        // Only keys that PanelKeyStep maps are handled; every other key reaches the text box as
        // usual.
        const std::optional<eq::PanelKey> step = eq::PanelKeyStep(static_cast<QKeyEvent*>(event)->key());
        if (!step) return false;
        QSlider* s = slider(step->slider);
        // Setting the value emits valueChanged, so a key step becomes a pending edit just like a
        // drag; a mapped key is consumed even when the slider is disabled.
        if (s->isEnabled()) s->setValue(s->value() + step->step);  // the slider stops at its ends
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void EqBandPanel::Retranslate() {
    const QString title = context_.Text(std::string_view("SID_EQ_PARAM"));
    const std::array<QString, 3> names{context_.Text(std::string_view("SID_EQ_FREQ")),
                                       context_.Text(std::string_view("SID_EQ_BW")),
                                       context_.Text(std::string_view("SID_EQ_GAIN"))};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].caption->setText(names[i]);
        SetAccessibleName(rows_[i].slider, context_, Role::EqPanel, suffix_, names[i]);
        SetAccessibleName(rows_[i].text, context_, Role::EqPanelValue, suffix_, names[i]);
    }
    // One line per key group (frequency, Q, gain), as the groups are spaced in the text.
    keyHelp_->setText(context_.Text(std::string_view("SID_PARAM_KEY"))
                          .split(QRegularExpression(QStringLiteral("\\s{3,}")), Qt::SkipEmptyParts)
                          .join(QLatin1Char('\n')));
    for (std::size_t b = 0; b < buttons_.size(); ++b)
        SetAccessibleName(buttons_[b], context_, Role::PeqBandSelect, suffix_, QString::number(b + 1));
    // The title carries the selected band counted from 1, as Show writes it: band 0 reads as the
    // title followed by 1.
    const int shown = editor_.SelectedBand();
    title_->setText(shown >= 0 ? title + QStringLiteral(" ") + QString::number(shown + 1) : title);
}

void EqBandPanel::Show(int band) {
    // Any band outside the editor's range, -1 included, disables every slider and text box.
    const bool enabled = band >= 0 && band < editor_.bandCount();
    for (const Row& r : rows_) {
        const QSignalBlocker quiet(r.slider);
        r.slider->setEnabled(enabled);
        r.text->setEnabled(enabled);
    }
    if (enabled) {
        const PeqBand value = context_.model().GetPeqBand(ch_, band);
        // Model values are clamped into each slider's range before they are shown.
        const std::array<int, 3> positions{kFreqIndexRange.Clamp(value.frequency), kQIndexRange.Clamp(value.q),
                                           kEqGainRange.Clamp(value.gain)};
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // Blocked so loading the band does not run Changed and write it straight back.
            const QSignalBlocker quiet(rows_[i].slider);
            rows_[i].slider->setValue(positions[i]);
        }
        // The boxes are formatted from the slider positions, so they show the clamped values.
        ShowValues();
    } else {
        for (const Row& r : rows_) r.text->setText(QStringLiteral("\u2014"));
    }
    keyHelp_->setVisible(enabled);
    const QString title = context_.Text(std::string_view("SID_EQ_PARAM"));
    title_->setText(enabled ? title + QStringLiteral(" ") + QString::number(band + 1) : title);
}

void EqBandPanel::ShowValues() {
    // The texts come from the slider positions rather than the model, so they show an edit before
    // ApplyPending has stored it.
    RowOf(eq::PanelSlider::Frequency).text->setText(eq::FromStd(FormatFrequency(slider(eq::PanelSlider::Frequency)->value())));
    RowOf(eq::PanelSlider::Q).text->setText(eq::FromStd(FormatQ(slider(eq::PanelSlider::Q)->value())));
    RowOf(eq::PanelSlider::Gain).text->setText(eq::FromStd(FormatEqGain(slider(eq::PanelSlider::Gain)->value())));
}

void EqBandPanel::Changed(eq::PanelSlider which, int position) {
    const int b = editor_.SelectedBand();
    // Nothing is recorded while no band is selected or the model suppresses sending.
    if (b < 0 || context_.model().IsSendingSuppressed()) return;
    // Within one burst, edits of different sliders add up: a frequency move then a gain move both
    // start from the pending band, not the model's older one.
    PeqBand value = pending_ && pendingBand_ == b ? *pending_ : context_.model().GetPeqBand(ch_, b);
    switch (which) {
    case eq::PanelSlider::Frequency: value.frequency = static_cast<std::uint16_t>(position); break;
    case eq::PanelSlider::Q:
        // Shelves and passes keep a Q of at most 3.0; the slider stops there.
        if (!eq::IsPeakLike(value.type) && position > eq::kShelfMaxQIndex) {
            QSlider* q = slider(eq::PanelSlider::Q);
            // The slider is pulled back with its signals blocked so Changed does not run again for
            // the corrected position.
            const QSignalBlocker quiet(q);
            q->setValue(eq::kShelfMaxQIndex);
            position = eq::kShelfMaxQIndex;
        }
        value.q = static_cast<std::uint8_t>(position);
        break;
    case eq::PanelSlider::Gain: value.gain = static_cast<std::uint16_t>(position); break;
    }
    // The boxes follow at once; the model and the curves once per burst.
    ShowValues();
    pending_ = value;
    pendingBand_ = b;
    apply_.start();
}

void EqBandPanel::ApplyPending() {
    // Taking the pending band clears it, so the next burst starts from the model again.
    const std::optional<PeqBand> value = std::exchange(pending_, std::nullopt);
    const int b = pendingBand_;
    // The band is checked again because the edit runs one event-loop pass after it was recorded.
    if (!value || b < 0 || b >= editor_.bandCount()) return;
    // The bypass flag is passed through as the model holds it, so a slider edit never changes it.
    editor_.EditBand(b, *value, context_.model().IsPeqBandBypassed(ch_, b), EqEditor::Redraw::Now);
}

}  // namespace merida
