#include "ui/pages/ChannelPage.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <array>

#include "model/UnitImage.h"
#include "ui/Accessibility.h"
#include "ui/EditorContext.h"
#include "ui/Theme.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/LevelStrip.h"

namespace merida {

namespace {


// Captions of a channel page's controls: prefix + channel suffix. Side: 'b' both,
// 'i' inputs only, 'o' outputs only.
struct ChannelCaption {
    const char* prefix;
    const char* key;
    char side;
};
constexpr auto kChannelCaptions = std::to_array<ChannelCaption>({
    {"rzbMuteBackup", "SID_MUTE", 'b'},
    {"lbFftParam", "SID_PARAM_KEY", 'b'},
    {"lbGain", "SID_GAIN", 'b'},
    {"rzbMute", "SID_MUTE", 'b'},
    {"lbEqParam", "SID_EQ_PARAM", 'b'},
    {"lbEqFreq", "SID_EQ_FREQ", 'b'},
    {"lbEqBw", "SID_EQ_BW", 'b'},
    {"lbEqGain", "SID_EQ_GAIN", 'b'},
    {"lbEq", "SID_EQ_PARAM_TITLE", 'b'},
    {"lbLowCutFreq", "SID_HPF", 'b'},
    {"lbLowCutSlop", "SID_HLP_SLOP", 'b'},
    {"rzbLowCutBypass", "SID_HLP_BYPASS", 'b'},
    {"lbHighCutFreq", "SID_LPF", 'b'},
    {"lbHighCutSlop", "SID_HLP_SLOP", 'b'},
    {"rzbHighCutBypass", "SID_HLP_BYPASS", 'b'},
    {"vrbEqShowAll", "SID_SHOW_ALL_EQ", 'b'},
    {"vrbEqReset", "SID_RESET_EQ", 'b'},
    {"vrbEqBypass", "SID_BYPASS_EQ", 'b'},
    {"vrbEqResetGeq", "SID_RESET_EQ", 'i'},
    {"vrbEqBypassGeq", "SID_BYPASS_EQ", 'i'},
    {"lbGeqParam", "SID_PARAM_KEY", 'i'},
});

// The caption of a label, button or group box of the page; nothing when it is missing.
void SetCaption(QObject* root, const QString& name, const QString& text) {
    QWidget* w = root->findChild<QWidget*>(name);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(text);
    }
}

}  // namespace

ChannelPage::ChannelPage(EditorContext& context, int channel, QWidget* area) : Page(context, channel, area) {
    const QString suffix = ChannelSuffix(channel);
    title_ = MakeLabel(QStringLiteral("lbFftChannel") + suffix, suffix, upper());
    title_->setFont(HeadingFont(2));
    title_->setGeometry(14, 3, 120, 22);
    theme::SetTextColour(title_, theme::kSelectedCaption);
    chartArea_ = MakeChartArea(QStringLiteral("pnChart") + suffix, upper());
    chartArea_->setGeometry(10, kChartTop, 1090, 255);
    name_ = MakeLabel(QStringLiteral("lbGainName") + suffix, suffix, lower());
    name_->setFont(HeadingFont(2));
    name_->setGeometry(12, 6, 120, 22);
    theme::SetTextColour(name_, theme::kSelectedCaption);
    strip_ = std::make_unique<LevelStrip>(context, channel, QString(), lower(), 12, 30);
    eq_ = new EqEditor(context, channel, upper(), chartArea_, lower(), this);
}

ChannelPage::~ChannelPage() = default;

void ChannelPage::Refresh() {
    strip_->Refresh();
    eq_->Refresh(true);
}

void ChannelPage::ShowMeters(const MeterFrame& meters) { strip_->ShowMeters(meters); }

void ChannelPage::Retranslate() {
    const int ch = channel();
    const QString suffix = ChannelSuffix(ch);
    for (const ChannelCaption& c : kChannelCaptions) {
        if ((c.side == 'i' && !IsInput(ch)) || (c.side == 'o' && !IsOutput(ch))) continue;
        const QString name = QLatin1String(c.prefix) + suffix;
        const QString text = context_.Text(QLatin1String(c.key));
        SetCaption(upper(), name, text);
        SetCaption(lower(), name, text);
    }
    for (const char* prefix : {"rzbPhase", "rzbPhaseBackup"}) {
        for (QFrame* panel : {upper(), lower()}) {
            if (auto* phase = panel->findChild<QAbstractButton*>(QLatin1String(prefix) + suffix)) {
                phase->setText(context_.Text(phase->isChecked() ? std::string_view("SID_PHASE_ON") : std::string_view("SID_PHASE_OFF")));
            }
        }
    }
    strip_->Retranslate();
    eq_->Retranslate();
    SetAccessibleName(chartArea_, context_, Role::Chart, suffix);
    ShowNames();
}

void ChannelPage::Layout(const FormGeometry& g) {
    Page::Layout(g);
    chartArea_->setGeometry(10, kChartTop, g.W - 35, g.chartHeight);
    eq_->Layout(g);
}

void ChannelPage::Shown(int p, int /*channel*/) {
    // The group head's panels carry the heading of the channel the user asked for.
    shownAs_ = p;
    ShowNames();
    eq_->Shown();
}

void ChannelPage::ShowNames() {
    const int shown = IsChannel(shownAs_) ? shownAs_ : channel();
    const QString heading = context_.ChannelTitle(shown);
    SetFittedText(title_, heading, heading);
    SetFittedText(name_, heading, heading);
    SetAccessibleName(title_, context_, Role::Heading, heading);
    strip_->ShowNames();
    eq_->ShowNames();
}

}  // namespace merida
