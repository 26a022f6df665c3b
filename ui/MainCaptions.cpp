// TfmMain: the language switch and the captions of the main window.

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <array>

#include "controls/TToggleButton.h"
#include "controls/Tag.h"
#include "ui/TfmMain.h"

namespace merida {

namespace {

// Pairs a control's or action's object name with its language key.
struct Caption {
    const char* control;
    const char* key;
};

// Main menu items and their keys ("Connected" and the fixed captions are set apart).
constexpr auto kMenuCaptions = std::to_array<Caption>({
    {"File", "SID_FILE"},
    {"Open", "SID_OPEN"},
    {"Save", "SID_SAVE"},
    {"Upload", "SID_UPLOAD"},
    {"Download", "SID_DOWNLOAD"},
    {"FactoryDefault", "SID_RETRUN_FACTORY"},
    {"Exit", "SID_EXIT"},
    {"Link", "SID_LINK"},
    {"Copy", "SID_COPY"},
    {"Lock", "SID_LOCK"},
    {"SettingID", "SID_SET_ID"},
    {"NetworkSetup", "SID_SET_NETWORK"},
    {"TestTone", "SID_TEST_TONE"},
    {"ChNameList", "SID_CH_NAME_LIST"},
    {"LanguageSel", "SID_LANGUAGE"},
    {"ChineseSimplified", "SID_CHINESE_SIMPLIFIED"},
    {"ChineseTraditional", "SID_CHINESE_TRODITIONAL"},
    {"English", "SID_ENGLISH"},
    {"Help", "SID_HELP"},
    {"Rs232Code", "SID_RS232_CODE"},
    {"LockSetup", "SID_LOCK_SETUP"},
    {"BlockDiagram", "SID_BLOCK"},
    {"Connect", "SID_CONNECT"},
    {"ConnectHelp", "SID_CONNECT_HELP"},
    {"About", "SID_ABOUT"},
});

// Controls outside the channel pages.
constexpr auto kFixedCaptions = std::to_array<Caption>({
    {"lPreset", "SID_PRESET"},
    {"lAddress", "SID_ADDRESS"},
    {"bStore", "SID_BT_STORE"},
    {"bRecall", "SID_BT_RECALL"},
    {"lbGainInput", "SID_IN"},
    {"lbGainOutput", "SID_OUT"},
    {"lbDelayInput", "SID_IN"},
    {"lbDelayOutput", "SID_OUT"},
    {"lbDelayUnit", "SID_DELAY_UNIT"},
    {"lbFftDelayIn", "SID_IN_DELAY"},
    {"lbFftDelayOut", "SID_OUT_DELAY"},
    {"rzbUnit0", "SID_UNIT_MS"},
    {"rzbUnit1", "SID_UNIT_M"},
    {"rzbUnit2", "SID_UNIT_FT"},
    {"lbFftGainIn", "SID_IN"},
    {"lbFftGainOut", "SID_OUT"},
});

// Per-channel controls: prefix + "InA" ... "Out8". Side: 'b' both, 'i' inputs, 'o' outputs.
struct ChannelCaption {
    const char* prefix;
    const char* key;
    char side;
};
// For channel ch the control's name is prefix + ChannelSuffix(ch). Entries marked 'i' are skipped
// for channels that are not inputs, and those marked 'o' for channels that are not outputs.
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
    {"lbGateThreshold", "SID_COMP_THRESHOLD", 'i'},
    {"lbGateAttack", "SID_COMP_ATTACK", 'i'},
    {"lbGateRelease", "SID_COMP_RELEASE", 'i'},
    {"lbGateHold", "SID_GATE_HOLD", 'i'},
    {"vrbEqShowAll", "SID_SHOW_ALL_EQ", 'b'},
    {"vrbEqReset", "SID_RESET_EQ", 'b'},
    {"vrbEqBypass", "SID_BYPASS_EQ", 'b'},
    {"vrbEqResetGeq", "SID_RESET_EQ", 'i'},
    {"vrbEqBypassGeq", "SID_BYPASS_EQ", 'i'},
    {"lbGeqParam", "SID_PARAM_KEY", 'i'},
    {"lbCompRatio", "SID_COMP_RATIO", 'o'},
    {"lbCompThreshold", "SID_COMP_THRESHOLD", 'o'},
    {"lbCompAttack", "SID_COMP_ATTACK", 'o'},
    {"lbCompRelease", "SID_COMP_RELEASE", 'o'},
    {"lbCompKnee", "SID_COMP_KNEE", 'o'},
    {"lbLimitThreshold", "SID_COMP_THRESHOLD", 'o'},
    {"lbLimitAttack", "SID_COMP_ATTACK", 'o'},
    {"lbLimitRelease", "SID_COMP_RELEASE", 'o'},
    {"lbLimitKnee", "SID_COMP_KNEE", 'o'},
});

QString Key(const char* key) { return QLatin1String(key); }

}  // namespace

// The control is found by object name. Labels and buttons get their text and group boxes their
// title. Any other widget, or none at all, returns false and nothing is set. The callers in this
// file ignore the result, so a missing control is skipped without notice.
bool TfmMain::SetCaption(const QString& controlName, const QString& text) {
    QWidget* w = Control(controlName);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(text);
    } else {
        return false;
    }
    return true;
}

void TfmMain::ApplyAllCaptions() {
    // 1. Main menu.
    for (const Caption& c : kMenuCaptions) {
        // A menu action that cannot be found is skipped.
        if (QAction* action = Action(QLatin1String(c.control))) action->setText(LookupText(Key(c.key)));
    }
    if (QAction* connected = Action(QStringLiteral("Connected"))) {
        // The Connected item shows the action available: "Disconnect" while online, "Connect"
        // otherwise.
        connected->setText(LookupText(online_ ? QStringLiteral("SID_DISCONNECT") : QStringLiteral("SID_CONNECT")));
    }
    // 2. The connection button.
    SetConnectionCaption(online_);
    // 3-5. Preset bar, Gain and Delay pages.
    for (const Caption& c : kFixedCaptions) SetCaption(QLatin1String(c.control), LookupText(Key(c.key)));
    // 4, 6, 7. Every channel's controls; polarity buttons show their state.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const QString suffix = ChannelSuffix(ch);
        for (const ChannelCaption& c : kChannelCaptions) {
            if ((c.side == 'i' && !IsInput(ch)) || (c.side == 'o' && !IsOutput(ch))) continue;
            SetCaption(QLatin1String(c.prefix) + suffix, LookupText(Key(c.key)));
        }
        // A polarity button's text follows its checked state at the time of this call.
        for (const char* prefix : {"rzbPhase", "rzbPhaseBackup"}) {
            if (auto* phase = Control<QAbstractButton>(QLatin1String(prefix) + suffix)) {
                phase->setText(LookupText(phase->isChecked() ? QStringLiteral("SID_PHASE_ON") : QStringLiteral("SID_PHASE_OFF")));
            }
        }
    }
    // 8. Dynamics name labels.
    UpdateDynamicsNames();
    // Emitted only after every caption is set, so listeners see the finished captions.
    emit captionsApplied();
}

void TfmMain::UpdateDynamicsNames() {
    // Example: if SideIndex returns 2 for the gate channel, the name is 'A' + 2, giving "In C". If
    // it returns 0 for the compressor channel, the name is "Out 1".
    const QString gate = QStringLiteral("In ") + QChar(u'A' + SideIndex(gateChannel_));
    const QString comp = QStringLiteral("Out ") + QString::number(SideIndex(compChannel_) + 1);
    const QString limit = QStringLiteral("Out ") + QString::number(SideIndex(limitChannel_) + 1);
    // Name labels add the translated block name after two spaces. The head labels further down
    // show only the channel.
    SetCaption(QStringLiteral("lbGateName"), gate + QStringLiteral("  ") + LookupText(QStringLiteral("SID_GATE")));
    SetCaption(QStringLiteral("lbCompName"), comp + QStringLiteral("  ") + LookupText(QStringLiteral("SID_COMP")));
    SetCaption(QStringLiteral("lbLimitName"), limit + QStringLiteral("  ") + LookupText(QStringLiteral("SID_LIMIT")));
    SetCaption(QStringLiteral("lbHeadGateIn"), gate);
    SetCaption(QStringLiteral("lbHeadCompOut"), comp);
    SetCaption(QStringLiteral("lbHeadLimitOut"), limit);
}

void TfmMain::SetConnectionCaption(bool online) {
    // Does nothing when the window has no link button.
    if (rzbMenuLink_ == nullptr) return;
    rzbMenuLink_->setText(LookupText(online ? QStringLiteral("SID_ONLINE") : QStringLiteral("SID_OFFLINE")));
}

void TfmMain::SelectLanguage(int tag) {
    // Tags as this code maps them: 0 is simplified Chinese, 1 is traditional Chinese, and 2 is
    // English.
    if (tag < 0 || tag > 2) return;
    // Traditional Chinese has no table; nothing offers it, and it is not taken here.
    if (tag == 1) return;
    // The language is set before the same-tag check, so lookups use it even when nothing is
    // repainted.
    texts_.SetCurrentLanguage(tag == 0 ? kLanguageChineseGB : kLanguageEnglish);
    // The item is ticked again and the captions are not reapplied.
    if (tag == checkedLanguageTag_) {
        // Already the language in use: nothing changes on screen.
        if (QAction* a = Action(tag == 0 ? QStringLiteral("ChineseSimplified") : QStringLiteral("English"))) a->setChecked(true);
        return;
    }
    checkedLanguageTag_ = tag;
    // Exactly one of the two usable language items ends up checked, and the traditional Chinese
    // item is always unchecked.
    Action(QStringLiteral("ChineseSimplified"))->setChecked(tag == 0);
    Action(QStringLiteral("ChineseTraditional"))->setChecked(false);
    Action(QStringLiteral("English"))->setChecked(tag == 2);
    // Re-applies every caption in the newly selected language.
    ApplyAllCaptions();
}

}  // namespace merida
