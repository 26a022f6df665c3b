// TfmMain: construction, menus, the page bar, the preset bar and closing.

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "controls/Tag.h"
#include "controls/TToggleButton.h"
#include "model/FileIo.h"
#include "model/FileName.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "ui/DialogRunner.h"
#include "ui/TfmAbout.h"
#include "ui/TfmExit.h"
#include "ui/TfmHidData.h"
#include "ui/TfmInformation.h"
#include "ui/TfmMain.h"
#include "ui/TfmMemo.h"
#include "ui/TfmNetwork.h"
#include "ui/TfmNetworkSetup.h"
#include "ui/TfmPeqRst.h"
#include "ui/TfmProcess.h"
#include "ui/TfmRs232Code.h"
#include "ui/Theme.h"

namespace merida {

namespace {

// Largest unit file read into memory; real ones are 28994 bytes.
constexpr std::size_t kMaxUnitFileBytes = 64 * 1024;

// Page buttons, left to right, with their page numbers.
struct PageButtonInfo {
    // page indexes pages_; name is the button's object name; caption is its text.
    int page;
    const char* name;
    const char* caption;
};
// Left-to-right order of the bar: the special pages first, then the channels. Each entry's button
// is stored at pages_[page].
constexpr std::array<PageButtonInfo, page::kCount> kPageBar{{
    {page::kGain, "rzbMenuGain", "Gain"},   {page::kGate, "rzbMenuGate", "Gate"},
    {page::kComp, "rzbMenuComp", "Comp"},   {page::kLimit, "rzbMenuLimit", "Limit"},
    {page::kDelay, "rzbMenuDelay", "Delay"}, {page::kMatrix, "rzbMenuMatrix", "Matrix"},
    {page::kGeq, "rzbMenuGeq", "GEQ"},      {0, "rzbMenuInA", "InA"},
    {1, "rzbMenuInB", "InB"},               {2, "rzbMenuInC", "InC"},
    {3, "rzbMenuInD", "InD"},               {4, "rzbMenuOut1", "Out1"},
    {5, "rzbMenuOut2", "Out2"},             {6, "rzbMenuOut3", "Out3"},
    {7, "rzbMenuOut4", "Out4"},             {8, "rzbMenuOut5", "Out5"},
    {9, "rzbMenuOut6", "Out6"},             {10, "rzbMenuOut7", "Out7"},
    {11, "rzbMenuOut8", "Out8"},
}};

void SetTextColourOf(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

}  // namespace

// The suffix serves both in object names and as visible heading text.
QString ChannelSuffix(int ch) {
    const std::string_view label = ChannelLabel(ch);
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

// Build order matters: the model and menu come first, then the form and its panels, then
// FormCreate, which uses all of them, then the dialogs. A session is created only when both a
// scheduler and links are given; otherwise the window works without a device.
TfmMain::TfmMain(DialogRunner& runner, Options options, QWidget* parent)
    : QMainWindow(parent), runner_(runner), options_(options), model_(std::make_unique<LUnitControl>()) {
    setObjectName(QStringLiteral("TfmMain"));
    // Every command the model produces passes through SendCommand.
    model_->SetSender([this](const LCmd& cmd, bool keep) { SendCommand(cmd, keep); });
    presetNames_.fill(QStringLiteral("Default Preset"));

    // The form: its controls exist before its create event runs.
    BuildMenu();
    // The form stays at the size FormResize gives it, and the scroll area scrolls when the form is
    // bigger than the viewport.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBox"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("fmMainForm"));
    scroll_->setWidget(form_);
    setCentralWidget(scroll_);
    // BuildPageBar fills each page's button and BuildPages fills its panels; FormCreate needs
    // both.
    BuildPageBar();
    BuildPages();
    BuildPresetBar();

    FormCreate();
    CreateDialogs();
    constructing_ = false;

    if (options_.scheduler != nullptr && options_.links != nullptr) {
        session_ = std::make_unique<Session>(*model_, *this, *options_.scheduler, *options_.links);
        // SetUnitId ran in FormCreate while there was no session, so the session gets the ID here.
        session_->SetUnitId(static_cast<std::uint8_t>(unitId_));
        // tmStartConnect: the automatic connection search, once the window is up.
        if (options_.autoConnect) session_->ScheduleStartupConnect();
    }
}

// Links are closed and the session destroyed before the window's own members and base class go.
TfmMain::~TfmMain() {
    // The session reports to this window; it goes first.
    if (session_) session_->CloseAllLinks();
    session_.reset();
}

// ---- Construction ---------------------------------------------------------------------------

void TfmMain::FormCreate() {
    // 1. Caption.
    setWindowTitle(QLatin1String(kProgramTitle) + QLatin1Char(' ') + QLatin1String(kVersionText));
    // 2. Unit ID.
    SetUnitId(1);
    // 3. Page and dynamics channels.
    currentPage_ = page::kGain;
    gateChannel_ = 0;
    compChannel_ = 4;
    limitChannel_ = 4;
    // 4. Size; the preset bar and the pages follow from the layout of that size.
    matrixExtraHeight_ = 0;
    // The explicit call lays the form out now rather than waiting for a resize event.
    resize(kDesignWidth, kDesignHeight);
    FormResize(kDesignWidth, kDesignHeight);
    // 6. Language.
    texts_.SetCurrentLanguage(kLanguageEnglish);
    // 2 is the English action's tag in BuildMenu.
    checkedLanguageTag_ = 2;
    Action(QStringLiteral("English"))->setChecked(true);
    Action(QStringLiteral("ChineseSimplified"))->setChecked(false);
    Action(QStringLiteral("ChineseTraditional"))->setChecked(false);
    ApplyAllCaptions();
    // 8. Every control from the model.
    startupRefresh_ = true;
    RefreshAllControls();
    startupRefresh_ = false;
    // 9. The Gain page in front.
    for (const PageWidgets& p : pages_) {
        p.upper->hide();
        p.lower->hide();
    }
    const PageWidgets gain = PageOf(page::kGain);
    gain.upper->show();
    gain.lower->show();
    gain.upper->raise();
    gain.lower->raise();
    // Storing the shown panels lets the first page switch hide them.
    shownUpper_ = gain.upper;
    shownLower_ = gain.lower;
    // currentPage_ is already Gain, so a click on the Gain button is ignored by rzbMenuInAClick.
    gain.button->setChecked(true);
    gain.button->SetCaptionColor(theme::kSelectedCaption);
    // 12. The network settings are reachable from the menu.
    Action(QStringLiteral("NetworkSetup"))->setVisible(true);
}

// Returns null for a name that BuildMenu did not register.
QAction* TfmMain::Action(const QString& name) const { return actions_.value(name, nullptr); }

// Every action, submenus included, is stored in actions_ under its object name, where Action finds
// it. A later action with the same name would replace the earlier one in the map.
void TfmMain::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto add = [this](QAction* action, const char* name, bool visible) {
        action->setObjectName(QLatin1String(name));
        action->setVisible(visible);
        actions_.insert(action->objectName(), action);
        return action;
    };
    auto submenu = [&](QMenu* parentMenu, const char* name, bool visible) {
        // A null parent menu puts the submenu on the menu bar itself.
        QMenu* menu = parentMenu != nullptr ? parentMenu->addMenu(QLatin1String(name)) : bar->addMenu(QLatin1String(name));
        menu->setObjectName(QLatin1String(name));
        add(menu->menuAction(), name, visible);
        return menu;
    };
    auto item = [&](QMenu* menu, const char* name, bool visible) {
        QAction* action = menu != nullptr ? menu->addAction(QLatin1String(name)) : bar->addAction(QLatin1String(name));
        return add(action, name, visible);
    };

    QMenu* file = submenu(nullptr, "File", true);
    connect(item(file, "Open", true), &QAction::triggered, this, &TfmMain::OpenClick);
    connect(item(file, "Save", true), &QAction::triggered, this, &TfmMain::SaveClick);
    connect(item(file, "Upload", true), &QAction::triggered, this, &TfmMain::UploadClick);
    connect(item(file, "Download", true), &QAction::triggered, this, &TfmMain::DownloadClick);
    connect(item(file, "FactoryDefault", false), &QAction::triggered, this, &TfmMain::FactoryDefaultClick);
    file->addSeparator();
    connect(item(file, "Exit", true), &QAction::triggered, this, &TfmMain::ExitClick);

    connect(item(nullptr, "Link", true), &QAction::triggered, this,
            [this] { ShowFeatureDialog(QStringLiteral("TfmLinkSel")); });
    connect(item(nullptr, "Copy", true), &QAction::triggered, this,
            [this] { ShowFeatureDialog(QStringLiteral("TfmCopy")); });
    connect(item(nullptr, "Lock", true), &QAction::triggered, this,
            [this] { ShowFeatureDialog(QStringLiteral("TfmLockSetup")); });
    item(nullptr, "SettingID", false);  // no action
    // Hidden in the form; the construction step makes it visible.
    connect(item(nullptr, "NetworkSetup", false), &QAction::triggered, this, &TfmMain::NetworkSetupClick);
    connect(item(nullptr, "TestTone", true), &QAction::triggered, this,
            [this] { ShowFeatureDialog(QStringLiteral("TfmTest")); });
    connect(item(nullptr, "ChNameList", true), &QAction::triggered, this,
            [this] { ShowFeatureDialog(QStringLiteral("TfmChNameList")); });

    // The language menu stays hidden: English is what a user of the menu sees. Traditional
    // Chinese has no table and no handler.
    QMenu* language = submenu(nullptr, "LanguageSel", false);
    QAction* chinese = item(language, "ChineseSimplified", true);
    // Only the simplified Chinese and English items get a handler; each passes its tag to
    // SelectLanguage.
    QAction* traditional = item(language, "ChineseTraditional", false);
    QAction* english = item(language, "English", true);
    SetTag(chinese, 0);
    SetTag(traditional, 1);
    SetTag(english, 2);
    for (QAction* a : {chinese, traditional, english}) a->setCheckable(true);
    connect(chinese, &QAction::triggered, this, [this, chinese] { SelectLanguage(Tag(chinese)); });
    connect(english, &QAction::triggered, this, [this, english] { SelectLanguage(Tag(english)); });

    QMenu* help = submenu(nullptr, "Help", true);
    connect(item(help, "Rs232Code", true), &QAction::triggered, this, &TfmMain::Rs232CodeClick);
    QAction* memo = item(help, "MemoShow", false);
    memo->setText(QStringLiteral("Memo Show"));
    connect(memo, &QAction::triggered, this, &TfmMain::ShowMemo);
    QAction* hidData = item(help, "HidData", false);
    hidData->setText(QStringLiteral("HidData"));
    // The traffic dialog is shown modeless, so the window stays usable while it logs.
    connect(hidData, &QAction::triggered, this, [this] { runner_.Show(*fmHidData_); });
    connect(item(help, "LockSetup", false), &QAction::triggered, this,
            [this] { ShowFeatureDialog(QStringLiteral("TfmLockSetup")); });

    item(nullptr, "BlockDiagram", false);  // no action
    // The Connected item does what a click on the link button does.
    QMenu* connectMenu = submenu(nullptr, "Connect", false);
    connect(item(connectMenu, "Connected", true), &QAction::triggered, this, &TfmMain::rzbMenuLinkClick);
    item(connectMenu, "ConnectHelp", false);  // no action
    connect(item(nullptr, "About", true), &QAction::triggered, this, &TfmMain::AboutClick);
}

// Builds a styled frame filled with the panel colour.
QFrame* TfmMain::MakePanel(const QString& name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, theme::kPanel);
    panel->setPalette(p);
    return panel;
}

QLabel* TfmMain::MakeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Button n sits at x = 3 + 51n, 50 wide; the last of 19 buttons would span 921 to 971. The group
// is exclusive, and each button's tag is its page number, which rzbMenuInAClick receives.
void TfmMain::BuildPageBar() {
    pageBar_ = MakePanel(QStringLiteral("rzpMenuBar"), form_);
    pageGroup_ = new QButtonGroup(this);
    pageGroup_->setExclusive(true);
    QFont bold = font();
    bold.setBold(true);
    int x = 3;
    for (const PageButtonInfo& info : kPageBar) {
        auto* button = new TToggleButton(QLatin1String(info.caption), pageBar_);
        button->setObjectName(QLatin1String(info.name));
        button->setFont(bold);
        SetTag(button, info.page);
        button->setGeometry(x, 4, 50, 28);
        x += 51;
        pageGroup_->addButton(button);
        pages_[static_cast<std::size_t>(info.page)].button = button;
        connect(button, &QPushButton::clicked, this, [this, button] { rzbMenuInAClick(Tag(button)); });
    }
    // The link button is a child of the form, not of the page bar, so FormResize moves it on its
    // own; its start x matches FormResize's W-85.
    rzbMenuLink_ = new TToggleButton(QString(), form_);
    rzbMenuLink_->setObjectName(QStringLiteral("rzbMenuLink"));
    rzbMenuLink_->setFont(bold);
    rzbMenuLink_->setGeometry(kDesignWidth - 85, 8, 76, 28);
    rzbMenuLink_->SetCaptionColor(theme::kCaption);
    // The click acts; the button's state follows the connection, not the click.
    connect(rzbMenuLink_, &QPushButton::clicked, this, [this] {
        rzbMenuLink_->setChecked(online_);
        rzbMenuLinkClick();
    });
}

void TfmMain::BuildPresetBar() {
    presetBar_ = MakePanel(QStringLiteral("rzgPresetBar"), form_);
    // This matches FormResize at the design size: x 10 with no extra width, y H-101.
    presetBar_->setGeometry(10, kDesignHeight - 101, 1105, 34);
    auto* layout = new QHBoxLayout(presetBar_);
    layout->setContentsMargins(theme::kPad, 2, theme::kPad, 2);
    layout->setSpacing(theme::kPad);
    auto value = [this](const char* name, int width) {
        QLabel* label = MakeLabel(QLatin1String(name), QString(), presetBar_);
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(width);
        label->setContentsMargins(6, 1, 6, 1);
        SetTextColourOf(label, theme::kSelectedCaption);
        return label;
    };
    layout->addWidget(MakeLabel(QStringLiteral("lPreset"), QString(), presetBar_));
    layout->addWidget(value("lbPstName", 150));
    layout->addWidget(MakeLabel(QStringLiteral("lAddress"), QString(), presetBar_));
    layout->addWidget(value("lbPstNum", 48));
    auto* store = new QPushButton(presetBar_);
    store->setObjectName(QStringLiteral("bStore"));
    auto* recall = new QPushButton(presetBar_);
    recall->setObjectName(QStringLiteral("bRecall"));
    layout->addSpacing(theme::kPad);
    // The buttons take no focus.
    for (QPushButton* b : {store, recall}) {
        b->setMinimumWidth(80);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    // The stretch pushes the connection labels to the right end of the bar.
    layout->addStretch(1);
    QLabel* link = MakeLabel(QStringLiteral("lbConInterface"), QString(), presetBar_);
    SetTextColourOf(link, theme::kSelectedCaption);
    layout->addWidget(link);
    layout->addSpacing(theme::kPad * 2);
    layout->addWidget(MakeLabel(QStringLiteral("lbShowIp"), QString(), presetBar_));
    layout->addSpacing(theme::kPad * 2);
    layout->addWidget(MakeLabel(QStringLiteral("lbShowIdNumber"), QString(), presetBar_));

    // The store and recall buttons open separate dialogs; each sets its dialog's heading before
    // showing it. If the dialog does not exist, ShowFeatureDialog does nothing.
    connect(store, &QPushButton::clicked, this, [this] {
        if (QWidget* dialog = findChild<QDialog*>(QStringLiteral("TfmStorePreset"), Qt::FindDirectChildrenOnly)) {
            if (auto* heading = dialog->findChild<QLabel*>(QStringLiteral("lPresetSelect"))) {
                heading->setText(QStringLiteral("Store Preset"));
            }
        }
        ShowFeatureDialog(QStringLiteral("TfmStorePreset"));
    });
    connect(recall, &QPushButton::clicked, this, [this] {
        if (QWidget* dialog = findChild<QDialog*>(QStringLiteral("TfmRecallPreset"), Qt::FindDirectChildrenOnly)) {
            if (auto* heading = dialog->findChild<QLabel*>(QStringLiteral("lPresetSelect"))) {
                heading->setText(QStringLiteral("Recall Preset"));
            }
        }
        ShowFeatureDialog(QStringLiteral("TfmRecallPreset"));
    });
}

// Every dialog is parented to this window, so the direct-child searches in ShowFeatureDialog and
// closeEvent find them, and they are destroyed with it.
void TfmMain::CreateDialogs() {
    // Each exactly once, in the order the program has always created them; the ones that
    // belong to later features are created by those features with the same names.
    fmHidData_ = new TfmHidData(texts_, this);
    fmPeqRst_ = new TfmPeqRst(texts_, this);
    fmAbout_ = new TfmAbout(texts_, this);
    // Two copies of this dialog exist; Rs232CodeClick picks one by the current language.
    fmRs232Code_ = new TfmRs232Code(texts_, DocLanguage::Chinese, this);
    fmRs232CodeEnglish_ = new TfmRs232Code(texts_, DocLanguage::English, this);
    fmNetwork_ = new TfmNetwork(texts_, this);
    fmProcess_ = new TfmProcess(texts_, this);
    fmInformation_ = new TfmInformation(texts_, this);
    fmExit_ = new TfmExit(texts_, this);
    fmMemo_ = new TfmMemo(texts_, this);
    fmNetworkSetup_ = new TfmNetworkSetup(texts_, *this, this);

    connect(fmExit_, &TfmExit::confirmed, this, &TfmMain::ConfirmExit);
    connect(fmExit_, &TfmExit::cancelled, this, &TfmMain::CancelExit);
    connect(fmPeqRst_, &TfmPeqRst::resetPeq, this, &TfmMain::resetPeqRequested);
    connect(fmPeqRst_, &TfmPeqRst::resetGeq, this, &TfmMain::resetGeqRequested);
    connect(fmHidData_, &TfmHidData::visibilityChanged, this, &TfmMain::AttachTrafficLog);
    connect(fmNetwork_, &TfmNetwork::scanClicked, this, [this] {
        if (session_) session_->ScanClick();
    });
    connect(fmNetwork_, &TfmNetwork::setClicked, this, &TfmMain::NetworkSetupClick);
    // Without a session, the demo button re-enables the connect controls that rzbMenuLinkClick
    // disabled, and closes the dialog.
    connect(fmNetwork_, &TfmNetwork::demoClicked, this, [this] {
        if (session_) {
            session_->DemoClick();
        } else {
            SetConnectControlsEnabled(true);
            CloseConnectDialog();
        }
    });
}

// ---- State --------------------------------------------------------------------------------------

QString TfmMain::LookupText(std::string_view key) const {
    return texts_.LookupText(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
}

// IDs outside 1 to 254 are ignored completely, so SetUnitId(0) changes nothing. A valid ID reaches
// the model, the session if there is one, and the preset bar label.
void TfmMain::SetUnitId(int id) {
    if (id < 1 || id > 254) return;
    unitId_ = id;
    model_->SetUnitId(static_cast<std::uint8_t>(id));
    if (session_) session_->SetUnitId(static_cast<std::uint8_t>(id));
    if (auto* label = Control<QLabel>(QStringLiteral("lbShowIdNumber"))) {
        label->setText(QStringLiteral("ID : ") + QString::number(id));
    }
}

// Found widgets are cached by name through weak pointers. An entry whose widget has been deleted
// is dropped and the tree is searched again. A name that is not found is not cached, so each later
// call searches again. Only the form's tree is searched, not the dialogs.
QWidget* TfmMain::FindControl(const QString& name) const {
    if (form_ == nullptr || name.isEmpty()) return nullptr;
    if (auto it = controls_.constFind(name); it != controls_.cend()) {
        if (!it->isNull()) return it->data();
        controls_.erase(it);
    }
    // Controls are added by the features as they are built, so a name not seen before
    // is looked up in the tree and remembered once found.
    QWidget* found = form_->findChild<QWidget*>(name);
    if (found != nullptr) controls_.insert(name, found);
    return found;
}

// Both queries are false without a session.
bool TfmMain::IsOnline() const { return session_ ? session_->IsOnline() : false; }
bool TfmMain::HasAnswered() const { return session_ ? session_->HasAnswered() : false; }

// The observer sees every command, even when there is no session to send it.
void TfmMain::SendCommand(const LCmd& cmd, bool keep) {
    if (commandObserver_) commandObserver_(cmd, keep);
    if (session_) session_->SendCommand(cmd, keep);
}

// ---- Menu -----------------------------------------------------------------------------------------

void TfmMain::ShowFeatureDialog(const QString& dialogName) {
    // Only direct children are searched; an unknown name does nothing.
    if (auto* dialog = findChild<QDialog*>(dialogName, Qt::FindDirectChildrenOnly)) runner_.Exec(*dialog);
}

void TfmMain::ShowInformationKey(const QString& key) {
    fmInformation_->SetMessageKey(key);
    runner_.Exec(*fmInformation_);
}

void TfmMain::ExitClick() { runner_.Exec(*fmExit_); }

void TfmMain::AboutClick() { runner_.Exec(*fmAbout_); }

void TfmMain::Rs232CodeClick() {
    runner_.Exec(currentLanguage() == kLanguageEnglish ? *fmRs232CodeEnglish_ : *fmRs232Code_);
}

void TfmMain::ShowMemo() { runner_.Show(*fmMemo_); }

void TfmMain::NetworkSetupClick() {
    fmNetworkSetup_->PrepareForOpen(online_);
    runner_.Exec(*fmNetworkSetup_);
}

// The octets are kept and shown as "IP : " followed by the four numbers joined with dots.
void TfmMain::ApplyAddress(const std::array<int, 4>& octets) {
    unitAddress_ = octets;
    if (auto* label = Control<QLabel>(QStringLiteral("lbShowIp"))) {
        label->setText(QStringLiteral("IP : %1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]));
    }
}

// With a session, the file goes to the session. Without one, it is applied to a local image that
// replaces the model's only on success, after which every control is refreshed.
void TfmMain::OpenClick() {
    const QString name = runner_.OpenFileName(this, QStringLiteral("Preset (*.prs)"));
    if (name.isEmpty()) return;
    const FileBytes file = ReadWholeFile(name.toStdString(), kPresetFileSize);
    if (!file.ok()) {
        ShowInformationKey(QStringLiteral("SID_INFO_ERROR_FILE"));
        return;
    }
    if (session_) {
        session_->PlayPresetFile(file.bytes);
        return;
    }
    // Without a session the file is applied to the model alone.
    Image image = model_->image();
    if (ApplyPresetFile(file.bytes, image) != PresetFileError::None) {
        ShowInformationKey(QStringLiteral("SID_INFO_ERROR_FILE"));
        return;
    }
    model_->ReplaceImage(image);
    RefreshAllControls();
}

// An empty name after WithExtension ends the save without a message.
void TfmMain::SaveClick() {
    const QString chosen = runner_.SaveFileName(this, QStringLiteral("Preset (*.prs)"));
    const std::string name = WithExtension(chosen.toStdString(), kPresetExtension);
    if (name.empty()) return;
    if (SavePresetFile(name, model_->image()) != PresetFileError::None) {
        ShowInformationKey(QStringLiteral("SID_INFO_ERROR_FILE"));
    }
}

void TfmMain::UploadClick() {
    if (session_) {
        session_->StartUpload();
    } else {
        ShowInformationKey(QStringLiteral("SID_INFO_CON_FIRST"));
    }
}

// session_ exists here because HasAnswered is false without one. Unit files are read up to
// kMaxUnitFileBytes.
void TfmMain::DownloadClick() {
    if (!HasAnswered()) {
        ShowInformationKey(QStringLiteral("SID_INFO_CON_FIRST"));
        return;
    }
    const QString name = runner_.OpenFileName(this, QStringLiteral("*.unt (*.unt)"));
    if (name.isEmpty()) return;
    const FileBytes file = ReadWholeFile(name.toStdString(), kMaxUnitFileBytes);
    if (!file.ok()) {
        ShowInformationKey(QStringLiteral("SID_INFO_ERROR_DOWNLAOD"));
        return;
    }
    session_->StartDownload(file.bytes);
}

void TfmMain::FactoryDefaultClick() {
    if (HasAnswered()) {
        ShowFeatureDialog(QStringLiteral("TfmFactory"));
    } else {
        ShowInformationKey(QStringLiteral("SID_INFO_CON_FIRST"));
    }
}

// The unit file is written with WriteFileAtomic; a failure shows the file error message.
void TfmMain::SaveUnitFile(ByteView unitFile) {
    const QString chosen = runner_.SaveFileName(this, QStringLiteral("*.unt (*.unt)"));
    const std::string name = WithExtension(chosen.toStdString(), kUnitExtension);
    if (name.empty()) return;
    if (WriteFileAtomic(name, unitFile) != FileError::None) ShowInformationKey(QStringLiteral("SID_INFO_ERROR_FILE"));
}

// ---- Closing --------------------------------------------------------------------------------------

void TfmMain::ConfirmExit() {
    // The disconnect notice goes on its own, never replacing a queued frame; without a
    // link it is dropped.
    SendCommand(CM_MCS_CMD(static_cast<std::uint8_t>(unitId_), code::Disconnect), true);
    // Set before closing so that closeEvent accepts the close.
    exitConfirmed_ = true;
    if (session_ && session_->ActiveLinkKind()) {
        // Closing the link at once would drop the notice still queued behind a level
        // request: the window closes 300 ms later, as a disconnect does.
        session_->StopLevelPolling();
        // The window is disabled for the 300 ms until it closes.
        setEnabled(false);
        QTimer::singleShot(300, this, &QWidget::close);
        return;
    }
    // Without an active link the window closes at once.
    close();
}

void TfmMain::CancelExit() { exitConfirmed_ = false; }

// Until the exit is confirmed, a close only shows the exit dialog modeless. Confirming it calls
// ConfirmExit, which closes the window again. On acceptance, the child dialogs are hidden and the
// links closed.
void TfmMain::closeEvent(QCloseEvent* event) {
    if (!exitConfirmed_) {
        // Closing is refused until the confirmation is accepted; it stays on screen.
        runner_.Show(*fmExit_);
        event->ignore();
        return;
    }
    for (QWidget* w : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) w->hide();
    if (session_) session_->CloseAllLinks();
    event->accept();
}

}  // namespace merida
