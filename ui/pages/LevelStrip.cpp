/*
 * Builds one channel's strip of controls inside a parent widget and keeps them in step with the
 * unit model. User edits go through GainChanged, MuteClicked and PhaseClicked, which write the
 * model and then ask the context to announce the channel's link group. That announcement comes
 * back through the channelsChanged connection, which rewrites the strip from the model under a
 * SuppressSending guard. The guard stops the rewrite from sending again, because each edit handler
 * returns at once while sending is suppressed. Slider positions are model gains less kLevelZero,
 * so position 0 stands for a model value of kLevelZero.
 */
#include "ui/pages/LevelStrip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "controls/LevelBar.h"
#include "controls/Tag.h"
#include "model/UnitModel.h"
#include "model/StripEntry.h"
#include "session/Levels.h"
#include "session/SessionView.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"
#include "ui/pages/Page.h"

namespace merida {

namespace {

// Page Up and Page Down move the gain slider six positions at a time.
constexpr int kGainPageStep = 6;
constexpr int kBarHeight = 150;

QString LevelText(int position) { return QString::fromStdString(FormatLevel(position)); }

}  // namespace

LevelStrip::LevelStrip(EditorContext& context, int ch, const QString& infix, QWidget* parent, int x, int y)
    : context_(context), ch_(ch) {
    // Object names join the infix and the channel suffix, so the Gain page twin's names differ
    // from the channel page's only by "Backup".
    const QString suffix = infix + ChannelSuffix(ch);
    const bool input = IsInput(ch);
    const QString side = input ? QStringLiteral("In") : QStringLiteral("Out");
    const QString number = ChannelLetterOrNumber(ch);

    caption_ = new QLabel(ChannelSuffix(ch), parent);
    // The channel page captions its strip "Gain"; the Gain page names the channel.
    caption_->setObjectName(infix.isEmpty() ? QStringLiteral("lbGain") + suffix : QStringLiteral("lbGainBackupName") + ChannelSuffix(ch));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setGeometry(x, y, kLevelStripWidth, 18);
    theme::SetTextColour(caption_, theme::kSelectedCaption);

    gain_ = new QSlider(Qt::Vertical, parent);
    gain_->setObjectName(QStringLiteral("isGain") + suffix);
    gain_->setRange(kGainPositionRange.min, kGainPositionRange.max);
    gain_->setPageStep(kGainPageStep);
    gain_->setSingleStep(1);
    gain_->setGeometry(x + 14, y + 20, 24, kBarHeight);
    SetTag(gain_, ch);

    level_ = new LevelBar(parent);
    level_->setObjectName(QStringLiteral("pbLevel") + infix + side + number);
    if (input) {
        level_->SetZones(1, 2, 6);
        level_->SetMax(kInputMeterMax);
    } else {
        level_->SetZones(1, 3, 4);
        level_->SetMax(kOutputMeterMax);
    }
    level_->setGeometry(x + 44, y + 20, 14, kBarHeight);
    SetTag(level_, ch);

    // Only outputs get the lamp; on inputs lamp_ stays null, and ShowNames and ShowMeters test for
    // that.
    if (!input) {
        lamp_ = new LevelBar(parent);
        lamp_->setObjectName(QStringLiteral("pbLimit") + infix + side + number);
        lamp_->SetZones(0, 1, 0);
        lamp_->SetMax(1);
        lamp_->SetSecondColor(LevelBar::kLampDark);
        lamp_->SetSecondLitColor(LevelBar::kLampLit);
        lamp_->setGeometry(x + 62, y + 20, 12, 12);
        SetTag(lamp_, ch);
    }

    // The text shows position 0's level until the first Refresh writes the model's gain.
    gainText_ = new QLineEdit(LevelText(0), parent);
    gainText_->setObjectName(QStringLiteral("cvdGain") + suffix);
    gainText_->setAlignment(Qt::AlignCenter);
    gainText_->setGeometry(x + 2, y + 174, kLevelStripWidth - 4, 22);
    SetTag(gainText_, ch);

    mute_ = new QPushButton(parent);
    mute_->setObjectName(QStringLiteral("rzbMute") + suffix);
    mute_->setCheckable(true);
    mute_->setGeometry(x + 2, y + 200, kLevelStripWidth - 4, 22);
    theme::SetDownColour(mute_, theme::kMuteDown);
    SetTag(mute_, ch);

    phase_ = new QPushButton(parent);
    phase_->setObjectName(QStringLiteral("rzbPhase") + suffix);
    phase_->setCheckable(true);
    phase_->setGeometry(x + 2, y + 226, kLevelStripWidth - 4, 22);
    theme::SetDownColour(phase_, theme::kAccent);
    SetTag(phase_, ch);

    QObject::connect(gain_, &QSlider::valueChanged, gain_, [this](int p) { GainChanged(p); });
    // A typed gain ("-3,5", "+4 dB", "-70") sets the slider, limited to its range; the text
    // is written again from the slider, so what is shown is what was set.
    QObject::connect(gainText_, &QLineEdit::editingFinished, gainText_, [this] { GainTyped(); });
    QObject::connect(mute_, &QPushButton::clicked, mute_, [this](bool down) { MuteClicked(down); });
    QObject::connect(phase_, &QPushButton::clicked, phase_, [this](bool down) { PhaseClicked(down); });
    // Only notifications whose bit mask includes this channel touch the strip; the guard keeps the
    // slider's valueChanged during Refresh from sending the gain back to the unit.
    QObject::connect(&context_, &EditorContext::channelsChanged, gain_, [this](unsigned channels) {
        if ((channels & (1u << ch_)) == 0) return;
        SuppressSending guard(context_.model());
        Refresh();
    });
}

void LevelStrip::GainChanged(int position) {
    UnitModel& model = context_.model();
    // Sending is suppressed while Refresh moves the slider, and Refresh then writes the text
    // itself, so nothing here runs in that case.
    if (model.IsSendingSuppressed()) return;
    gainText_->setText(LevelText(position));
    // Adding kLevelZero turns the slider position back into model units, the inverse of the
    // subtraction in Refresh.
    model.SetGain(ch_, position + kLevelZero);
    // Notifying the whole link group lets every page rewrite the strips of linked channels as
    // well.
    context_.NotifyChannelsChanged(context_.model().GroupChannels(ch_));
}

void LevelStrip::GainTyped() {
    // An unparsable entry leaves the slider alone; the next line then replaces the typed text with
    // the slider's current level.
    if (const std::optional<int> position = ParseGainEntry(gainText_->text().toStdString())) gain_->setValue(*position);
    gainText_->setText(LevelText(gain_->value()));
    // end(false) puts the cursor after the text without selecting it.
    gainText_->end(false);
}

void LevelStrip::MuteClicked(bool down) {
    UnitModel& model = context_.model();
    if (model.IsSendingSuppressed()) return;
    model.SetMute(ch_, down);
    context_.NotifyChannelsChanged(context_.model().GroupChannels(ch_));
}

void LevelStrip::PhaseClicked(bool down) {
    UnitModel& model = context_.model();
    if (model.IsSendingSuppressed()) return;
    // The caption follows the button's new checked state before the polarity is sent.
    ShowPhaseCaption();
    model.SetPolarity(ch_, down);
    context_.NotifyChannelsChanged(context_.model().GroupChannels(ch_));
}

void LevelStrip::Refresh() {
    const UnitModel& model = context_.model();
    // Subtracting in long long keeps a large model value from overflowing before Clamp fits it
    // into the slider range; a model gain equal to kLevelZero gives position 0.
    const int position = kGainPositionRange.Clamp(static_cast<long long>(model.GetGain(ch_)) - kLevelZero);
    // setValue fires GainChanged, which returns because the caller holds the guard, so the text is
    // set on the next line instead.
    gain_->setValue(position);
    gainText_->setText(LevelText(position));
    mute_->setChecked(model.IsMuted(ch_));
    phase_->setChecked(model.GetPolarity(ch_));
    ShowPhaseCaption();
}

void LevelStrip::ShowPhaseCaption() {
    phase_->setText(context_.Text(phase_->isChecked() ? std::string_view("SID_PHASE_ON") : std::string_view("SID_PHASE_OFF")));
}

void LevelStrip::Retranslate() {
    mute_->setText(context_.Text(std::string_view("SID_MUTE")));
    // The Gain page twin keeps the channel-name caption that ShowNames gives it; only the channel
    // page's caption gets the translated "Gain".
    if (!caption_->objectName().startsWith(QLatin1String("lbGain" "Backup"))) caption_->setText(context_.Text(std::string_view("SID_GAIN")));
    ShowPhaseCaption();
    // ShowNames runs last, so the accessible names use the current translation and the channel
    // titles.
    ShowNames();
}

void LevelStrip::ShowNames() {
    // The Gain page's strip is captioned with the channel's name; every control is named
    // after the channel as the user named it.
    const QString suffix = context_.ChannelTitle(ch_);
    if (caption_->objectName().startsWith(QLatin1String("lbGain" "Backup"))) Page::SetFittedText(caption_, context_.ChannelNameText(ch_), suffix);
    SetAccessibleName(caption_, context_, Role::Heading, suffix);
    SetAccessibleName(gain_, context_, Role::Gain, suffix);
    SetAccessibleName(gainText_, context_, Role::GainText, suffix);
    SetAccessibleName(mute_, context_, Role::Mute, suffix);
    SetAccessibleName(phase_, context_, Role::Polarity, suffix);
    SetAccessibleName(level_, context_, Role::Level, suffix);
    if (lamp_ != nullptr) SetAccessibleName(lamp_, context_, Role::DynamicsLamp, suffix);
}

void LevelStrip::ShowMeters(const MeterFrame& meters) {
    // Meter positions are indexed by channel number, while the compressor and limiter flags are
    // indexed by the output's side index.
    level_->SetPosition(meters.position[static_cast<std::size_t>(ch_)]);
    if (lamp_ != nullptr) {
        const auto n = static_cast<std::size_t>(SideIndex(ch_));
        // The lamp is lit (1) when either the compressor or the limiter flag of this output is
        // set, and dark (0) otherwise.
        lamp_->SetPosition(meters.compressor[n] || meters.limiter[n] ? 1 : 0);
    }
}

}  // namespace merida
