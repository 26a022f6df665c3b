// MainWindow: the language switch and the captions of the window's own controls; each page
// translates its own.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <array>

#include "controls/ToggleButton.h"
#include "session/AnsiText.h"
#include "ui/Accessibility.h"
#include "ui/DialogTexts.h"
#include "ui/EditHistory.h"
#include "ui/window/MainWindow.h"

namespace merida {

namespace {

// Pairs a menu action's object name with the text key that ApplyAllCaptions looks up through
// EditorContext::Text. Both members point at string literals, so the constexpr table below stores
// only pointers.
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

// A step's parameter in the current language ("Out3 PEQ band 2", "Out3 PEQ 第 2 段").
QString StepName(const Texts& texts, const ParamId& p) {
    // English takes the model's own parameter name for every kind. Any other language builds the
    // Chinese captions below, and SelectLanguage only ever sets Simplified Chinese besides
    // English.
    if (texts.CurrentLanguage() == kLanguageEnglish) return QString::fromStdString(ParamName(p));
    // The prefix is the channel label plus one space when p.ch is a channel, and empty otherwise.
    // The label is copied using its data and size, so it needs no terminator.
    const QString c = IsChannel(p.ch) ? QString::fromLatin1(ChannelLabel(p.ch).data(), static_cast<qsizetype>(ChannelLabel(p.ch).size())) + QLatin1Char(' ')
                                      : QString();
    // The band index is zero-based but shown one-based: index 1 becomes band "2".
    const QString n = QString::number(p.index + 1);
    switch (p.kind) {
    case ParamKind::PresetNameField: return QStringLiteral("预设名称");
    case ParamKind::ChannelNameField: return c + QStringLiteral("名称");
    case ParamKind::Gate: return c + QStringLiteral("噪声门");
    case ParamKind::Geq: return c + QStringLiteral("GEQ 第 ") + n + QStringLiteral(" 段");
    case ParamKind::PeqBand: return c + QStringLiteral("PEQ 第 ") + n + QStringLiteral(" 段");
    case ParamKind::HighPass: return c + QStringLiteral("高通");
    case ParamKind::LowPass: return c + QStringLiteral("低通");
    case ParamKind::Gain: return c + QStringLiteral("增益");
    case ParamKind::Polarity: return c + QStringLiteral("相位");
    case ParamKind::Delay: return c + QStringLiteral("延时");
    case ParamKind::LinkWord: return c + QStringLiteral("联动");
    case ParamKind::Routing: return c + QStringLiteral("路由");
    // For a mix level, p.index is read as a channel and its label comes first. The caption then
    // names the destination prefix c, so the text runs from the source channel to the channel in
    // p.ch.
    case ParamKind::Mix: return QString::fromLatin1(ChannelLabel(p.index).data(), static_cast<qsizetype>(ChannelLabel(p.index).size())) +
                                QStringLiteral(" 到 ") + c + QStringLiteral("混合电平");
    case ParamKind::Comp: return c + QStringLiteral("压缩器");
    case ParamKind::Limit: return c + QStringLiteral("限幅器");
    case ParamKind::Mute: return c + QStringLiteral("静音");
    case ParamKind::EqBypass: return c + QStringLiteral("EQ 旁通");
    case ParamKind::GeqBypass: return c + QStringLiteral("GEQ 旁通");
    case ParamKind::UnusedBits: return c + QStringLiteral("未用位");
    case ParamKind::TestTone: return QStringLiteral("测试信号");
    case ParamKind::DelayUnit: return QStringLiteral("延时单位");
    }
    // Reached only for a kind the switch does not list. It gives just the channel label with its
    // trailing space trimmed, or an empty string for a non-channel parameter.
    return c.trimmed();
}

}  // namespace

// Connected to EditHistory::changed, so the Undo and Redo captions and their enabled states follow
// every step that is added, undone or redone.
void MainWindow::ShowEditCaptions() {
    const Texts& texts = context_->texts();
    if (QAction* edit = Action(QStringLiteral("Edit"))) edit->setText(DialogText(texts, Say::EditMenu));
    const auto caption = [&](const char* name, std::optional<ParamId> step, const QString& label, Say plain, Say named) {
        QAction* action = Action(QLatin1String(name));
        if (action == nullptr) return;
        // There is no text when no step exists. Otherwise the history's own label is used when it
        // has one, and StepName derives a caption from the parameter when it does not.
        const QString what = !step ? QString() : !label.isEmpty() ? label : StepName(texts, *step);
        // With a step the caption names it; without one it is the plain Undo or Redo. The action
        // is enabled exactly when a step exists.
        action->setText(step ? DialogText(texts, named, what) : DialogText(texts, plain));
        action->setEnabled(step.has_value());
    };
    caption("Undo", history_->UndoParam(), history_->UndoLabel(), Say::Undo, Say::UndoStep);
    caption("Redo", history_->RedoParam(), history_->RedoLabel(), Say::Redo, Say::RedoStep);
}

// Runs once from FormCreate and again on every language change. Pages not built yet are captioned
// by BuildPage when they first appear.
void MainWindow::ApplyAllCaptions() {
    const EditorContext& c = *context_;
    // 1. Main menu.
    for (const Caption& m : kMenuCaptions) {
        if (QAction* action = Action(QLatin1String(m.control))) action->setText(c.Text(std::string_view(m.key)));
    }
    if (QAction* a = Action(QStringLiteral("ImportFilters"))) a->setText(DialogText(c.texts(), Say::ImportFiltersMenu));
    if (QAction* a = Action(QStringLiteral("ExportFilters"))) a->setText(DialogText(c.texts(), Say::ExportFiltersMenu));
    if (QAction* a = Action(QStringLiteral("LoadMeasurement"))) a->setText(MeasureText(c.texts(), MeasureSay::LoadMenu));
    if (QAction* a = Action(QStringLiteral("FitBands"))) a->setText(MeasureText(c.texts(), MeasureSay::FitMenu));
    if (QAction* a = Action(QStringLiteral("CompareUnit"))) a->setText(DialogText(c.texts(), Say::CompareMenu));
    if (QAction* a = Action(QStringLiteral("CodePage"))) a->setText(DialogText(c.texts(), Say::CodePageMenu));
    // Code page number 0 is the automatic choice. Its caption embeds the name of the code page
    // taken from the environment, so it shows which one "automatic" resolves to.
    for (const auto& [number, name] : kCodePageItems) {
        QAction* a = Action(QLatin1String(name));
        if (a == nullptr) continue;
        a->setText(number == 0 ? DialogText(c.texts(), Say::CodePageAutomatic,
                                            CodePageText(c.texts(), CodePageNumber(CodePageFromEnvironment())))
                               : CodePageText(c.texts(), number));
    }
    // Reads "disconnect" while online, the same key that ShowConnectionState sets when the state
    // changes.
    if (QAction* connected = Action(QStringLiteral("Connected"))) {
        connected->setText(c.Text(shownOnline_ ? std::string_view("SID_DISCONNECT") : std::string_view("SID_CONNECT")));
    }
    ShowEditCaptions();
    // ShowTestTone writes into the preset bar's labels, so it is skipped while those do not exist.
    if (testTone_ != nullptr) ShowTestTone();
    // 2. The connection button and the page bar.
    SetConnectionCaption(shownOnline_);
    SetAccessibleName(rzbMenuLink_, c, Role::ConnectionButton);
    // Accessible names are set after the captions, because each page button's name is built from
    // its current text.
    for (ToggleButton* button : pageButtons_) SetAccessibleName(button, c, Role::PageButton, button->text());
    // 3. Preset bar.
    presetCaptions_[0]->setText(c.Text(std::string_view("SID_PRESET")));
    presetCaptions_[1]->setText(c.Text(std::string_view("SID_ADDRESS")));
    presetButtons_[0]->setText(c.Text(std::string_view("SID_BT_STORE")));
    presetButtons_[1]->setText(c.Text(std::string_view("SID_BT_RECALL")));
    ShowValueNames();
    // 4-8. Every page.
    for (Page* p : pages_) {
        // Null entries are pages not built yet.
        if (p != nullptr) p->Retranslate();
    }
    // Emitted only after every page has retranslated, so listeners see the new captions.
    emit captionsApplied();
}

void MainWindow::SetConnectionCaption(bool online) {
    rzbMenuLink_->setText(context_->Text(online ? std::string_view("SID_ONLINE") : std::string_view("SID_OFFLINE")));
}

// The tags match SetTag in BuildMenu: 0 is Simplified Chinese, 1 Traditional Chinese and 2
// English. Anything else is ignored.
void MainWindow::SelectLanguage(int tag) {
    if (tag < 0 || tag > 2) return;
    // Traditional Chinese has no table; nothing offers it, and it is not taken here.
    if (tag == 1) return;
    // The language is set even when the tag is unchanged, before any check of what is shown.
    context_->texts().SetCurrentLanguage(tag == 0 ? kLanguageChineseGB : kLanguageEnglish);
    // Triggering a checkable action toggles it, so clicking the language already in use would
    // uncheck it. Here it is checked again and nothing else is redrawn.
    if (tag == checkedLanguageTag_) {
        // Already the language in use: nothing changes on screen.
        if (QAction* a = Action(tag == 0 ? QStringLiteral("ChineseSimplified") : QStringLiteral("English"))) a->setChecked(true);
        return;
    }
    checkedLanguageTag_ = tag;
    Action(QStringLiteral("ChineseSimplified"))->setChecked(tag == 0);
    Action(QStringLiteral("ChineseTraditional"))->setChecked(false);
    Action(QStringLiteral("English"))->setChecked(tag == 2);
    ApplyAllCaptions();
}

}  // namespace merida
