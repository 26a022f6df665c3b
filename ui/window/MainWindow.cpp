// MainWindow: construction, menus, the page bar, the preset bar, page switching and closing.

#include <QAction>
#include <QActionGroup>
#include <QTimer>
#include <algorithm>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include "controls/LevelBar.h"
#include "controls/ToggleButton.h"
#include "controls/Tag.h"
#include "session/AnsiText.h"
#include "session/Session.h"
#include "ui/Accessibility.h"
#include "ui/DialogRunner.h"
#include "ui/EditHistory.h"
#include "ui/WheelGuard.h"
#include "ui/EditorDialogs.h"
#include "ui/window/DialogCatalogue.h"
#include "ui/window/FileCommands.h"
#include "ui/window/UnitReview.h"
#include "ui/window/SessionPresenter.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/ChannelNameDialog.h"
#include "ui/DialogTexts.h"
#include "ui/dialogs/TestToneDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/dialogs/QuitDialog.h"
#include "ui/dialogs/TrafficLogDialog.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MemoDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/NetworkSetupDialog.h"
#include "ui/dialogs/CodeTableDialog.h"
#include "ui/Theme.h"
#include "ui/UnitText.h"
#include "ui/pages/ChannelPage.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/DelayPage.h"
#include "ui/pages/DynamicsPage.h"
#include "ui/pages/GainPage.h"
#include "ui/pages/GeqPage.h"
#include "ui/pages/MatrixPage.h"

namespace merida {

namespace {

// Page buttons, left to right, with their page numbers.
struct PageButtonInfo {
    // The page number: it is both the button's tag and its index in pageButtons_. Channel pages
    // use the channel number, 0 to 11.
    int page;
    // The object name the button is given and can be found by.
    const char* name;
    // The button's fixed caption. ShowLinkCaptions also falls back to it for a channel that leads
    // its own link group.
    const char* caption;
};
// The order here is the order of the buttons on the bar from left to right. Each page number
// appears once, so every page has exactly one button.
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


// The label has no text yet; the caption or value functions fill it in later.
QLabel* MakeLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

// The context is created first because the history, the pages and the dialogs all take it by
// reference.
MainWindow::MainWindow(DialogRunner& runner, Options options, QWidget* parent)
    : QMainWindow(parent),
      runner_(runner),
      options_(options),
      context_(std::make_unique<EditorContext>(runner)),
      history_(std::make_unique<EditHistory>(*context_)) {
    setObjectName(QStringLiteral("MainWindow"));
    // The context is given hooks into the window, so pages and dialogs can record edits, switch
    // pages and set channel names without holding the window.
    context_->SetHistory(history_.get());
    context_->SetPageSwitch([this](int p, int channel) { rzbMenuInAClick(p, channel); });
    // The hook wraps SetChannelNameAndShow, so a name set anywhere also updates the page buttons
    // and the matrix labels.
    context_->SetChannelNameHandler([this](int ch, const ChannelName& name) { SetChannelNameAndShow(ch, name); });

    // FileCommands must exist before BuildMenu, which connects the File menu items straight to its
    // slots.
    files_ = new FileCommands(*context_, *this);
    review_ = new UnitReview(*context_, *this);
    // The wheel changes only the control that has the focus.
    new WheelGuard(this);

    // The form: its controls exist before its create step runs.
    BuildMenu();
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBox"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The form keeps the size FormResize gives it instead of following the viewport. That is what
    // lets a window smaller than the design size scroll.
    scroll_->setWidgetResizable(false);
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("fmMainForm"));
    scroll_->setWidget(form_);
    setCentralWidget(scroll_);
    // BuildPresetBar creates the test-tone controls that WireDialogs connects below, so it must
    // run before it.
    BuildPageBar();
    BuildPages();
    BuildPresetBar();

    // The dialogs are registered before the presenter and WireDialogs, which both look them up by
    // DialogId.
    dialogs_ = std::make_unique<EditorDialogs>(*context_);
    RegisterDialogs(*context_, *dialogs_, this);
    context_->SetDialogs(dialogs_.get());
    presenter_ = std::make_unique<SessionPresenter>(*context_, *this);
    WireDialogs();
    connect(context_.get(), &EditorContext::unitIdChanged, this, &MainWindow::ShowUnitId);
    connect(context_.get(), &EditorContext::addressChanged, this, &MainWindow::ShowAddress);
    connect(history_.get(), &EditHistory::changed, this, &MainWindow::ShowEditCaptions);
    connect(history_.get(), &EditHistory::changed, this, &MainWindow::ShowTitle);
    // When the history applies an undo or redo, the whole model is shown again.
    connect(history_.get(), &EditHistory::applied, this, &MainWindow::ShowModel);
    // What the editor changes with no unit on line is compared with the unit it meets next.
    connect(history_.get(), &EditHistory::changed, this, [this] {
        // Only edits made with no unit on line that left at least one undo step mark the review.
        // Edits made online go to the unit as they happen.
        if (!context_->IsOnline() && history_->UndoCount() > 0) review_->EditedOffline();
    });
    // FormCreate runs after all wiring, because its RefreshAllControls consults the review and
    // clears the history.
    FormCreate();

    // A session is made only when both a scheduler and the links are supplied. Otherwise session_
    // stays null, and every `if (session_)` below takes its offline path.
    if (options_.scheduler != nullptr && options_.links != nullptr) {
        session_ = std::make_unique<Session>(context_->model(), *presenter_, *options_.scheduler, *options_.links);
        context_->AttachSession(session_.get());
        // A lost reply costs a few round trips, not the whole reply time-out.
        session_->SetAdaptiveResend(true);
        // Another client's changes are seen within about 15 s.
        session_->SetWatchForChanges(true);
        // tmStartConnect: the automatic connection search, once the window is up.
        if (options_.autoConnect) session_->ScheduleStartupConnect();
    }
}

MainWindow::~MainWindow() {
    // The session reports to the presenter and sends through the context; it goes first.
    context_->AttachSession(nullptr);
    // All links are closed before the session object is destroyed.
    if (session_) session_->CloseAllLinks();
    session_.reset();
    // The pages and dialogs hold the context; they go before it rather than with the
    // window's base (a text that loses its focus on the way out still reaches a model).
    delete takeCentralWidget();
    // Only dialogs parented directly to the window are deleted here.
    qDeleteAll(findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly));
    // The context's pointer to the history is cleared before the history is freed, so nothing
    // reached through the context can use it afterwards.
    context_->SetHistory(nullptr);
    history_.reset();
}

// ---- Construction ---------------------------------------------------------------------------

void MainWindow::FormCreate() {
    // 1. Caption.
    ShowTitle();
    // 2. Unit ID on the preset bar (the address appears once one is set).
    ShowUnitId();
    // 4. Size; the preset bar and the pages follow from the layout of that size.
    resize(kDesignWidth, kDesignHeight);
    // Called directly, because a resize before the window is shown does not deliver its resize
    // event yet. This way geometry_ and the panels are laid out for the steps that follow.
    FormResize(kDesignWidth, kDesignHeight);
    // 6. Language.
    context_->texts().SetCurrentLanguage(kLanguageEnglish);
    // Tag 2 is English in SelectLanguage's numbering. It is recorded first, so a later click on
    // English counts as no change.
    checkedLanguageTag_ = 2;
    Action(QStringLiteral("English"))->setChecked(true);
    ApplyAllCaptions();
    // 8. Every control from the model.
    RefreshAllControls();
    // 9. The Gain page in front.
    shownPage_ = page(page::kGain);
    shownPage_->upper()->show();
    shownPage_->lower()->show();
    pageButtons_[page::kGain]->setChecked(true);
    pageButtons_[page::kGain]->SetCaptionColor(theme::kSelectedCaption);
    // 12. The network settings are reachable from the menu.
    Action(QStringLiteral("NetworkSetup"))->setVisible(true);
}

// Returns null for a name BuildMenu never registered, which is why most callers test the result.
QAction* MainWindow::Action(const QString& name) const { return actions_.value(name, nullptr); }

// Returns null for a number outside 0 to page::kCount - 1. A valid page that is missing is built
// on first use.
Page* MainWindow::page(int p) {
    if (p < 0 || p >= page::kCount) return nullptr;
    Page* built = pages_[static_cast<std::size_t>(p)];
    return built != nullptr ? built : BuildPage(p);
}

void MainWindow::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Every action is registered under its object name; a second action with the same name would
    // replace the first in actions_.
    auto add = [this](QAction* action, const char* name, bool visible) {
        action->setObjectName(QLatin1String(name));
        action->setVisible(visible);
        actions_.insert(action->objectName(), action);
        return action;
    };
    // A submenu's own menu action is registered too, so its text and visibility are set the same
    // way as any item's.
    auto submenu = [&](QMenu* parentMenu, const char* name, bool visible) {
        QMenu* menu = parentMenu != nullptr ? parentMenu->addMenu(QLatin1String(name)) : bar->addMenu(QLatin1String(name));
        menu->setObjectName(QLatin1String(name));
        add(menu->menuAction(), name, visible);
        return menu;
    };
    auto item = [&](QMenu* menu, const char* name, bool visible) {
        QAction* action = menu != nullptr ? menu->addAction(QLatin1String(name)) : bar->addAction(QLatin1String(name));
        return add(action, name, visible);
    };
    // opens always runs the dialog. opensWithUnit first asks NeedUnit, which reports when no unit
    // is connected.
    auto opens = [this](QAction* action, DialogId id) {
        connect(action, &QAction::triggered, this, [this, id] { dialogs_->Exec(id); });
    };
    // What talks to the unit says so when no unit is connected, and opens nothing.
    auto opensWithUnit = [this](QAction* action, DialogId id) {
        connect(action, &QAction::triggered, this, [this, id] {
            if (dialogs_->NeedUnit()) dialogs_->Exec(id);
        });
    };

    QMenu* file = submenu(nullptr, "File", true);
    connect(item(file, "Open", true), &QAction::triggered, files_, &FileCommands::Open);
    connect(item(file, "Save", true), &QAction::triggered, files_, &FileCommands::Save);
    connect(item(file, "Upload", true), &QAction::triggered, files_, &FileCommands::Upload);
    connect(item(file, "Download", true), &QAction::triggered, files_, &FileCommands::Download);
    // Factory Default is built and wired but hidden.
    connect(item(file, "FactoryDefault", false), &QAction::triggered, files_, &FileCommands::FactoryDefault);
    connect(item(file, "CompareUnit", true), &QAction::triggered, files_, &FileCommands::CompareWithUnit);
    file->addSeparator();
    connect(item(file, "ImportFilters", true), &QAction::triggered, files_, &FileCommands::ImportFilters);
    connect(item(file, "ExportFilters", true), &QAction::triggered, files_, &FileCommands::ExportFilters);
    connect(item(file, "LoadMeasurement", true), &QAction::triggered, files_, &FileCommands::LoadMeasurement);
    connect(item(file, "FitBands", true), &QAction::triggered, files_, &FileCommands::FitBands);
    file->addSeparator();
    connect(item(file, "Exit", true), &QAction::triggered, this, &MainWindow::ExitClick);

    // Undo and redo of the window's edits; captions name the step (ShowEditCaptions).
    QMenu* edit = submenu(nullptr, "Edit", true);
    QAction* undo = item(edit, "Undo", true);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = item(edit, "Redo", true);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Added to the window as well as the menu, and disabled until the history has a step.
    for (QAction* a : {undo, redo}) {
        a->setEnabled(false);
        addAction(a);  // the shortcuts work while the menu is closed, whatever page is shown
    }
    connect(undo, &QAction::triggered, this, [this] { history_->Undo(); });
    connect(redo, &QAction::triggered, this, [this] { history_->Redo(); });
    // The code page names are read and written in: the locale's, or one chosen here.
    edit->addSeparator();
    QMenu* codePages = submenu(edit, "CodePage", true);
    // The group makes the code page items mutually exclusive. Which item starts checked comes from
    // codePageChoice_.
    auto* codePageGroup = new QActionGroup(this);
    for (const auto& entry : kCodePageItems) {
        const int number = entry.first;
        QAction* a = item(codePages, entry.second, true);
        SetTag(a, number);
        a->setCheckable(true);
        a->setChecked(number == codePageChoice_);
        codePageGroup->addAction(a);
        // The window applies the choice first; only then is codePageChosen emitted for anyone else
        // who keeps it.
        connect(a, &QAction::triggered, this, [this, number] {
            SelectCodePage(number);
            emit codePageChosen(number);
        });
    }

    opens(item(nullptr, "Link", true), DialogId::Link);
    opens(item(nullptr, "Copy", true), DialogId::Copy);
    opensWithUnit(item(nullptr, "Lock", true), DialogId::LockSetup);
    item(nullptr, "SettingID", false);  // no action
    // Hidden in the form; the construction step makes it visible.
    connect(item(nullptr, "NetworkSetup", false), &QAction::triggered, this, &MainWindow::NetworkSetupClick);
    opensWithUnit(item(nullptr, "TestTone", true), DialogId::TestTone);
    opens(item(nullptr, "ChNameList", true), DialogId::NameList);

    // The language menu stays hidden: English is what a user of the menu sees. Traditional
    // Chinese has no table and no handler.
    QMenu* language = submenu(nullptr, "LanguageSel", false);
    QAction* chinese = item(language, "ChineseSimplified", true);
    QAction* traditional = item(language, "ChineseTraditional", false);
    QAction* english = item(language, "English", true);
    SetTag(chinese, 0);
    SetTag(traditional, 1);
    SetTag(english, 2);
    for (QAction* a : {chinese, traditional, english}) a->setCheckable(true);
    connect(chinese, &QAction::triggered, this, [this, chinese] { SelectLanguage(Tag(chinese)); });
    connect(english, &QAction::triggered, this, [this, english] { SelectLanguage(Tag(english)); });

    QMenu* help = submenu(nullptr, "Help", true);
    connect(item(help, "Rs232Code", true), &QAction::triggered, this, &MainWindow::Rs232CodeClick);
    // A hidden help item with a fixed caption that shows the memo dialog without waiting on it.
    QAction* memo = item(help, "MemoShow", false);
    memo->setText(QStringLiteral("Memo Show"));
    connect(memo, &QAction::triggered, this, [this] { runner_.Show(dialogs_->Of<MemoDialog>(DialogId::Memo)); });
    // Also hidden; it shows the traffic log, and AttachTrafficLog starts and stops the log lines
    // as that dialog appears and disappears.
    QAction* hidData = item(help, "HidData", false);
    hidData->setText(QStringLiteral("HidData"));
    connect(hidData, &QAction::triggered, this, [this] { runner_.Show(dialogs_->Of<TrafficLogDialog>(DialogId::HidData)); });
    opensWithUnit(item(help, "LockSetup", false), DialogId::LockSetup);

    item(nullptr, "BlockDiagram", false);  // no action
    QMenu* connectMenu = submenu(nullptr, "Connect", false);
    connect(item(connectMenu, "Connected", true), &QAction::triggered, this, &MainWindow::rzbMenuLinkClick);
    item(connectMenu, "ConnectHelp", false);  // no action
    connect(item(nullptr, "About", true), &QAction::triggered, this, &MainWindow::AboutClick);
}

// Number 0 means the code page from the environment. A number CodePageFromNumber does not know
// changes nothing: neither the choice, nor the checks, nor the screen.
void MainWindow::SelectCodePage(int number) {
    const auto chosen = number == 0 ? std::optional<CodePage>(CodePageFromEnvironment()) : CodePageFromNumber(number);
    if (!chosen) return;
    codePageChoice_ = number;
    SetAnsiCodePage(*chosen);
    // The checks are set from the number that was accepted, so the menu matches it however
    // SelectCodePage was reached.
    for (const auto& item : kCodePageItems)
        if (QAction* a = Action(QLatin1String(item.second))) a->setChecked(item.first == number);
    // The model keeps the bytes: every name is shown again from them.
    RefreshAllControls();
    if (session_) session_->ReshowPresetNames();
}

// Buttons are 50 wide with a 1 px gap, starting at x = 3. The 19th (k = 18) sits at 3 + 18 * 51 =
// 921 and ends at 971.
void MainWindow::BuildPageBar() {
    pageBar_ = theme::MakePanel(QStringLiteral("rzpMenuBar"), form_);
    pageGroup_ = new QButtonGroup(this);
    pageGroup_->setExclusive(true);
    QFont bold = font();
    bold.setBold(true);
    int x = 3;
    for (const PageButtonInfo& info : kPageBar) {
        auto* button = new ToggleButton(QLatin1String(info.caption), pageBar_);
        button->setObjectName(QLatin1String(info.name));
        button->setFont(bold);
        SetTag(button, info.page);
        button->setGeometry(x, 4, 50, 28);
        x += 51;
        pageGroup_->addButton(button);
        // Indexed by page number rather than bar position, so pageButtons_[ch] is channel ch's
        // button.
        pageButtons_[static_cast<std::size_t>(info.page)] = button;
        connect(button, &QPushButton::clicked, this, [this, button] { rzbMenuInAClick(Tag(button)); });
    }
    rzbMenuLink_ = new ToggleButton(QString(), form_);
    rzbMenuLink_->setObjectName(QStringLiteral("rzbMenuLink"));
    rzbMenuLink_->setFont(bold);
    // Placed for the design width; FormResize moves it to W - 85 whenever the width changes.
    rzbMenuLink_->setGeometry(kDesignWidth - 85, 8, 76, 28);
    rzbMenuLink_->SetCaptionColor(theme::kCaption);
    // The click acts; the button's state follows the connection, not the click.
    connect(rzbMenuLink_, &QPushButton::clicked, this, [this] {
        // The click has already toggled the button. It is put back to the connection state shown,
        // and ShowConnectionState updates it when the state really changes.
        rzbMenuLink_->setChecked(shownOnline_);
        rzbMenuLinkClick();
    });
}

void MainWindow::BuildPages() {
    // Only the panel that holds the pages is made here; the pages themselves come from BuildPage.
    mainArea_ = theme::MakePanel(QStringLiteral("rzgMain"), form_);
    mainArea_->setFrameShape(QFrame::NoFrame);
    QPalette p = mainArea_->palette();
    p.setColor(QPalette::Window, theme::kWindow);
    mainArea_->setPalette(p);
    // The Gain page is in front at start-up; the others are built when first needed.
}

Page* MainWindow::BuildPage(int p) {
    EditorContext& c = *context_;
    Page* built = nullptr;
    // Channel numbers are tested first, because channel pages share their numbers with the page
    // indices.
    if (IsChannel(p)) {
        built = new ChannelPage(c, p, mainArea_);
    } else if (p == page::kComp || p == page::kGate || p == page::kLimit) {
        built = new DynamicsPage(c, p, mainArea_);
    } else if (p == page::kDelay) {
        built = new DelayPage(c, mainArea_);
    } else if (p == page::kGain) {
        built = new GainPage(c, mainArea_);
    } else if (p == page::kMatrix) {
        auto* matrix = new MatrixPage(c, mainArea_);
        // lbMatrixChNameInAClick: the single-name dialog learns the channel and its shown name.
        connect(matrix, &MatrixPage::channelNameRequested, this, [this](int ch) {
            auto* dialog = dialogs_->As<ChannelNameDialog>(DialogId::ChannelNameEdit);
            auto* label = Control<QLabel>(QStringLiteral("lbMatrixChName") + ChannelSuffix(ch));
            if (dialog != nullptr && label != nullptr) dialog->SetChannel(ch, label->text());
        });
        built = matrix;
    } else if (p == page::kGeq) {
        built = new GeqPage(c, mainArea_);
    }
    // An unknown page number stores nothing and returns null.
    if (built == nullptr) return nullptr;
    pages_[static_cast<std::size_t>(p)] = built;
    // As if it had been there all along: laid out, captioned, written from the model.
    if (geometry_.W > 0) built->Layout(geometry_);
    built->Retranslate();
    // While this guard lives, writing the controls from the model sends nothing to the unit.
    SuppressSending quiet(model());
    built->Refresh();
    built->ShowNames();
    // A page built after meter frames have arrived shows the last frame at once, rather than
    // waiting for the next.
    if (meters_) built->ShowMeters(*meters_);
    RegisterMeterBars(built, p);
    ShowClipMarks();
    return built;
}

void MainWindow::RegisterMeterBars(Page* built, int p) {
    for (QWidget* side : {built->upper(), built->lower()}) {
        for (LevelBar* bar : side->findChildren<LevelBar*>()) {
            // Bars of one segment or fewer are the dynamics lamps and get no clip handling.
            if (bar->SegmentCount() <= 1) continue;  // the dynamics lamps
            // pbLevelInA, pbLevelBackupOut3, pbLevelCompOut8, ...: the name ends with the
            // channel; the dynamics pages' upper bar has none.
            int channel = -1;
            // The last channel whose suffix matches wins. A name with no match keeps -1, which
            // MeterBarChannel resolves through the dynamics page.
            for (int ch = 0; ch < kChannelCount; ++ch) {
                const QString end = (IsInput(ch) ? QStringLiteral("In") : QStringLiteral("Out")) + ChannelLetterOrNumber(ch);
                if (bar->objectName().endsWith(end)) channel = ch;
            }
            meterBars_.push_back({bar, p, channel});
            // The lambda captures a copy of the entry, because a later push_back may move the
            // vector's elements.
            const MeterBar m = meterBars_.back();
            connect(bar, &LevelBar::clicked, this, [this, m] { ClearClip(MeterBarChannel(m)); });
        }
    }
}

int MainWindow::MeterBarChannel(const MeterBar& m) const {
    // A bar tied to a channel answers with it. Otherwise the dynamics page's drawn channel is
    // used, and -1 for any other page.
    if (m.channel >= 0) return m.channel;
    if (auto* dynamics = qobject_cast<DynamicsPage*>(pages_[static_cast<std::size_t>(m.page)])) return dynamics->drawnChannel();
    return -1;
}

void MainWindow::ShowClipMarks() {
    // Runs over every registered bar, so a channel's clip mark shows on every page that has a bar
    // for it.
    for (const MeterBar& m : meterBars_) m.bar->SetClipMark(ClipLatched(MeterBarChannel(m)));
}

void MainWindow::ClearClip(int ch) {
    // A channel number outside the channel range is ignored.
    if (!IsChannel(ch)) return;
    clipLatch_[static_cast<std::size_t>(ch)] = false;
    ShowClipMarks();
}

void MainWindow::ResetMeters() {
    // Clears every latch, shows an empty frame, then resets the marks that each bar keeps itself.
    clipLatch_ = {};
    ShowMeters(MeterFrame{});
    for (const MeterBar& m : meterBars_) m.bar->ResetMarks();
}

// Returns true when any slot was empty, even if BuildPage could not build it.
bool MainWindow::BuildMissingPages() {
    bool any = false;
    for (int p = 0; p < page::kCount; ++p) {
        if (pages_[static_cast<std::size_t>(p)] == nullptr) {
            BuildPage(p);
            any = true;
        }
    }
    return any;
}

void MainWindow::BuildAllPages() { BuildMissingPages(); }

void MainWindow::BuildPresetBar() {
    presetBar_ = theme::MakePanel(QStringLiteral("rzgPresetBar"), form_);
    // The design position; FormResize moves the bar to follow the window.
    presetBar_->setGeometry(10, kDesignHeight - 101, 1105, 34);
    auto* layout = new QHBoxLayout(presetBar_);
    layout->setContentsMargins(theme::kPad, 2, theme::kPad, 2);
    layout->setSpacing(theme::kPad);
    // A value label: framed, at least width pixels wide, with its text in the selected-caption
    // colour.
    auto value = [this](const char* name, int width) {
        QLabel* label = MakeLabel(name, presetBar_);
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(width);
        label->setContentsMargins(6, 1, 6, 1);
        theme::SetTextColour(label, theme::kSelectedCaption);
        return label;
    };
    presetCaptions_[0] = MakeLabel("lPreset", presetBar_);
    presetName_ = value("lbPstName", 150);
    presetCaptions_[1] = MakeLabel("lAddress", presetBar_);
    presetNumber_ = value("lbPstNum", 48);
    layout->addWidget(presetCaptions_[0]);
    layout->addWidget(presetName_);
    layout->addWidget(presetCaptions_[1]);
    layout->addWidget(presetNumber_);
    presetButtons_[0] = new QPushButton(presetBar_);
    presetButtons_[0]->setObjectName(QStringLiteral("bStore"));
    presetButtons_[1] = new QPushButton(presetBar_);
    presetButtons_[1]->setObjectName(QStringLiteral("bRecall"));
    layout->addSpacing(theme::kPad);
    // The store and recall buttons never take the keyboard focus.
    for (QPushButton* b : presetButtons_) {
        b->setMinimumWidth(80);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    // A test tone left playing is always in sight, with its one-click Off.
    testTone_ = MakeLabel("lbTestTone", presetBar_);
    theme::SetTextColour(testTone_, theme::kSelectedCaption);
    testToneOff_ = new QPushButton(presetBar_);
    testToneOff_->setObjectName(QStringLiteral("bTestToneOff"));
    testToneOff_->setFocusPolicy(Qt::NoFocus);
    layout->addSpacing(theme::kPad);
    layout->addWidget(testTone_);
    layout->addWidget(testToneOff_);
    // Both stay hidden until ShowTestTone finds a tone playing on a unit that is on line.
    testTone_->hide();
    testToneOff_->hide();
    // The stretch pushes the interface, IP and ID labels to the right end of the bar.
    layout->addStretch(1);
    interface_ = MakeLabel("lbConInterface", presetBar_);
    theme::SetTextColour(interface_, theme::kSelectedCaption);
    layout->addWidget(interface_);
    layout->addSpacing(theme::kPad * 2);
    showIp_ = MakeLabel("lbShowIp", presetBar_);
    layout->addWidget(showIp_);
    layout->addSpacing(theme::kPad * 2);
    showId_ = MakeLabel("lbShowIdNumber", presetBar_);
    layout->addWidget(showId_);

    // Store and recall open their dialogs only after NeedUnit passes.
    connect(presetButtons_[0], &QPushButton::clicked, this, [this] {
        if (dialogs_->NeedUnit()) dialogs_->Exec(DialogId::StorePreset);
    });
    connect(presetButtons_[1], &QPushButton::clicked, this, [this] {
        if (dialogs_->NeedUnit()) dialogs_->Exec(DialogId::RecallPreset);
    });
}

void MainWindow::ShowTestTone() {
    const int mode = model().GetTestToneMode();
    const int index = model().GetTestToneIndex();
    const QString playing = TestToneDialog::Describe(context_->texts(), mode, index);
    // Shown only when Describe names a tone and a unit is on line. The texts are set either way,
    // so a language change reaches the hidden labels too.
    const bool shown = !playing.isEmpty() && context_->IsOnline();
    testTone_->setText(DialogText(context_->texts(), Say::ToneOn, playing));
    testToneOff_->setText(DialogText(context_->texts(), Say::ToneOff));
    testTone_->setVisible(shown);
    testToneOff_->setVisible(shown);
}

void MainWindow::WireDialogs() {
    connect(&dialogs_->Of<TestToneDialog>(DialogId::TestTone), &TestToneDialog::toneChanged, this, &MainWindow::ShowTestTone);
    connect(testToneOff_, &QPushButton::clicked, this, [this] {
        // Off is mode 0 with the current index kept. Through the session it goes to the unit;
        // without one only the model changes.
        const int index = model().GetTestToneIndex();
        if (session_) {
            session_->SetTestTone(0, index);
        } else {
            model().PlayTestTone(0, index);
        }
        // The test-tone dialog shows the model's new state again, so it does not keep showing the
        // tone as on.
        dialogs_->Of<TestToneDialog>(DialogId::TestTone).ShowModel();
        ShowTestTone();
    });
    connect(&dialogs_->Of<QuitDialog>(DialogId::Exit), &QuitDialog::confirmed, this, &MainWindow::ConfirmExit);
    connect(&dialogs_->Of<QuitDialog>(DialogId::Exit), &QuitDialog::cancelled, this, &MainWindow::CancelExit);
    // The traffic log is fed only while its dialog is visible.
    connect(&dialogs_->Of<TrafficLogDialog>(DialogId::HidData), &TrafficLogDialog::visibilityChanged, this, &MainWindow::AttachTrafficLog);
    ConnectDialog& network = dialogs_->Of<ConnectDialog>(DialogId::Network);
    connect(&network, &ConnectDialog::scanClicked, this, [this] {
        if (session_) session_->ScanClick();
    });
    connect(&network, &ConnectDialog::setClicked, this, &MainWindow::NetworkSetupClick);
    // Without a session, demo mode just enables the connect controls again and closes the dialog.
    connect(&network, &ConnectDialog::demoClicked, this, [this] {
        if (session_) {
            session_->DemoClick();
        } else {
            SetConnectControlsEnabled(true);
            presenter_->CloseConnectDialog();
        }
    });
}

void MainWindow::SetChannelNameAndShow(int ch, const ChannelName& name) {
    if (!IsChannel(ch)) return;
    // A name may end early at a 0 byte. Only the bytes before it are shown, or the whole array
    // when there is no 0.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    const QString text = UnitTextToQString(ByteView(name.data(), static_cast<std::size_t>(end - name.begin())));
    // The matrix labels exist only once the matrix page is built.
    if (pages_[page::kMatrix] != nullptr) {
        if (auto* label = Control<QLabel>(QStringLiteral("lbMatrixChName") + ChannelSuffix(ch))) label->setText(text);
    }
    pageButtons_[static_cast<std::size_t>(ch)]->setToolTip(text);
    // The model gets the whole array, including any bytes after a 0.
    model().SetChannelName(ch, std::span<const std::uint8_t>(name));
    for (Page* p : pages_) {
        if (p != nullptr) p->ShowNames();
    }
}

void MainWindow::ShowLinkCaptions() {
    // A follower's page button reads "B=A" / "3=1"; a leader's its own caption.
    for (const PageButtonInfo& info : kPageBar) {
        if (!IsChannel(info.page)) continue;
        // PageHead gives the page of the channel's link group leader. A follower's button reads
        // its own letter or number, then "=", then the leader's; for example channel 1 led by
        // channel 0 reads "B=A".
        const int head = model().PageHead(info.page);
        pageButtons_[static_cast<std::size_t>(info.page)]->setText(
            head == info.page ? QLatin1String(info.caption) : ChannelLetterOrNumber(info.page) + QLatin1Char('=') + ChannelLetterOrNumber(head));
    }
}

void MainWindow::ShowUnitId() {
    showId_->setText(QStringLiteral("ID : ") + QString::number(context_->UnitId()));
    ShowValueNames();
}

void MainWindow::ShowAddress() {
    const auto& o = context_->network().octets;
    showIp_->setText(QStringLiteral("IP : %1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]));
    ShowValueNames();
}

void MainWindow::AttachTrafficLog(bool visible) {
    // Lines are built only while the log is on screen.
    if (!session_) return;
    if (visible) {
        // The pointer clears itself if the dialog is deleted, so a line arriving afterwards is
        // dropped.
        QPointer<TrafficLogDialog> log = &dialogs_->Of<TrafficLogDialog>(DialogId::HidData);
        session_->SetTrafficLog([log](std::string_view line) {
            if (log) log->LogTraffic(SessionText(line));
        });
    } else {
        // An empty callback stops the session from building lines.
        session_->SetTrafficLog({});
    }
}

// ---- Pages ------------------------------------------------------------------------------------------

void MainWindow::rzbMenuInAClick(int p, int channel) {
    // Handles the page already shown and any number outside the page range. The current page's
    // button is pressed again so the bar never shows no page selected.
    if (p == currentPage_ || p < 0 || p >= page::kCount) {
        // The page already shown: nothing, not even a redraw. Keep its button down.
        pageButtons_[static_cast<std::size_t>(currentPage_)]->setChecked(true);
        // On the page already shown, a request for a particular channel is still passed to that
        // page.
        if (p == currentPage_ && channel >= 0) shownPage_->Shown(p, channel);
        return;
    }
    // A linked channel shows its group head's page.
    Page* shown = page(IsChannel(p) ? model().PageHead(p) : p);
    ToggleButton* old = pageButtons_[static_cast<std::size_t>(currentPage_)];
    ToggleButton* target = pageButtons_[static_cast<std::size_t>(p)];
    old->SetCaptionColor(theme::kCaption);
    target->SetCaptionColor(theme::kSelectedCaption);
    target->setChecked(true);
    // shownPage_ is null only before FormCreate has shown the Gain page.
    if (shownPage_ != nullptr) {
        shownPage_->upper()->hide();
        shownPage_->lower()->hide();
    }
    shown->Shown(p, channel);
    shown->upper()->show();
    shown->lower()->show();
    shown->upper()->raise();
    shown->lower()->raise();
    shownPage_ = shown;
    currentPage_ = p;
    ShowClipMarks();  // a dynamics page may draw another channel now
    // The session is told only after the new page is in front.
    if (session_) session_->PageSwitched();
    emit pageShown(p);
}

void MainWindow::SelectFirstBands() {
    // Every channel page's EQ gets band 0 selected.
    for (int ch = 0; ch < kChannelCount; ++ch) pageAs<ChannelPage>(ch)->eq().SelectBand(0, false);
}

void MainWindow::RefreshAllControls() {
    // Every caller has just replaced the model (read from the unit, a file, a copy or a
    // link change): the steps before it no longer apply to it. A read that is compared
    // with the editor's settings leaves the choice, and the history, to the review.
    if (!review_->Pending()) history_->Clear();
    ShowModel();
}

void MainWindow::ShowModel() {
    SuppressSending quiet(model());
    // Every chart's copies of other channels' totals are stale after a load.
    context_->curves().MarkAllChanged();
    // The preset name's 0 bytes become spaces and the result is trimmed. For example "Live"
    // followed by 0 padding is shown as "Live".
    ShowCurrentPreset(QString::fromStdString(PresetLabel(context_->CurrentPreset())),
                      UnitTextToQString(ByteView(model().GetPresetName())).replace(QChar(0), QLatin1Char(' ')).trimmed());
    // A channel's name is its page button's hint.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Page buttons are indexed by page number, and channel pages use the channel number, so ch
        // selects its own button.
        pageButtons_[static_cast<std::size_t>(ch)]->setToolTip(UnitTextToQString(model().GetNameText(ch)));
    }
    ShowLinkCaptions();
    ShowTestTone();
    for (Page* p : pages_) {
        if (p != nullptr) {
            p->Refresh();
            p->ShowNames();
        }
    }
}

void MainWindow::ShowMeters(const MeterFrame& meters) {
    // Kept so that a page built later can show the last frame.
    meters_ = meters;
    for (Page* p : pages_) {
        if (p != nullptr) p->ShowMeters(meters);
    }
    // A clip latches: it stays set through later frames until ClearClip or ResetMeters clears it.
    for (std::size_t c = 0; c < clipLatch_.size(); ++c) clipLatch_[c] = clipLatch_[c] || meters.clipped[c];
    // Also for the dynamics pages' upper bar, which may show another channel now.
    ShowClipMarks();
}

// ---- Connection and preset indicators ----------------------------------------------------------------

void MainWindow::SetConnectControlsEnabled(bool enabled) {
    rzbMenuLink_->setEnabled(enabled);
    // The Connect menu follows the button, and disabling also releases the button.
    if (QAction* connectMenu = Action(QStringLiteral("Connect"))) connectMenu->setEnabled(enabled);
    if (!enabled) rzbMenuLink_->setChecked(false);
}

void MainWindow::SetConnectCaption(std::string_view key) {
    if (QAction* connectMenu = Action(QStringLiteral("Connect"))) connectMenu->setText(context_->Text(key));
}

void MainWindow::ShowConnectionState(bool online, const QString& interfaceLabel) {
    // Stored first, because ApplyAllCaptions and the link button's click read it.
    shownOnline_ = online;
    const std::string_view key = online ? "SID_DISCONNECT" : "SID_CONNECT";
    SetConnectionCaption(online);
    SetConnectCaption(key);
    if (QAction* connected = Action(QStringLiteral("Connected"))) connected->setText(context_->Text(key));
    interface_->setText(interfaceLabel);
    ShowValueNames();
    rzbMenuLink_->setChecked(online);
    ShowTestTone();
    ShowTitle();
    // Going offline always leaves the window and its connect controls usable, even after
    // ConfirmExit disabled the window.
    if (!online) {
        SetConnectControlsEnabled(true);
        setEnabled(true);
    }
}

void MainWindow::ShowCurrentPreset(const QString& label, const QString& name) {
    presetNumber_->setText(label);
    presetName_->setText(name);
    ShowValueNames();
}

void MainWindow::ShowValueNames() {
    const EditorContext& c = *context_;
    // Screen readers get the value each label shows now; the labels' texts set their values.
    SetAccessibleValueName(presetName_, c, Role::CurrentPresetName, presetName_->text());
    SetAccessibleValueName(presetNumber_, c, Role::CurrentPresetNumber, presetNumber_->text());
    SetAccessibleValueName(interface_, c, Role::InterfaceLabel, interface_->text());
    const auto& o = c.network().octets;
    SetAccessibleValueName(showIp_, c, Role::AddressLabel, QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]));
    SetAccessibleValueName(showId_, c, Role::UnitIdLabel, QString::number(c.UnitId()));
}

// ---- Menu ---------------------------------------------------------------------------------------------

void MainWindow::rzbMenuLinkClick() {
    if (session_) {
        // With a session, connecting and disconnecting is left entirely to it.
        session_->ConnectClick();
        return;
    }
    // Without a session there is nothing to search: the connect dialog offers demo mode.
    SetConnectControlsEnabled(false);
    // The connect caption reads "disconnect" while the dialog is up, and the controls stay
    // disabled until demo mode turns them back on.
    SetConnectCaption("SID_DISCONNECT");
    ConnectDialog& network = dialogs_->Of<ConnectDialog>(DialogId::Network);
    network.SetScanStatus(QStringLiteral("SID_NO_DEVICE"), QString());
    network.SetCounter(QString());
    network.SetButtonsEnabled(true);
    presenter_->ShowConnectDialog();
}

void MainWindow::ShowTitle() {
    QString title = QLatin1String(kProgramTitle) + QLatin1Char(' ') + QLatin1String(kVersionText);
    // A change is flagged only while on line with unsaved steps. The history is null-checked
    // because the title can be shown before the history exists or after it is gone.
    const bool changed = context_->IsOnline() && history_ && !history_->IsClean();
    if (changed) {
        const QString preset = QString::fromStdString(PresetLabel(context_->CurrentPreset()));
        title += QStringLiteral(" \u2014 ") + DialogText(context_->texts(), Say::TitleChanged, preset);
    }
    setWindowTitle(title);
}

void MainWindow::PrepareExit() {
    const bool changed = context_->IsOnline() && !history_->IsClean();
    const QString preset = QString::fromStdString(PresetLabel(context_->CurrentPreset()));
    // The note about unsaved changes is set or cleared on every opening, so a stale one never
    // stays.
    dialogs_->Of<QuitDialog>(DialogId::Exit).SetNote(changed ? DialogText(context_->texts(), Say::ExitChanged, preset) : QString());
}

void MainWindow::ExitClick() {
    PrepareExit();
    runner_.Exec(dialogs_->Of<QuitDialog>(DialogId::Exit));
}

void MainWindow::AboutClick() { runner_.Exec(dialogs_->Of<AboutDialog>(DialogId::About)); }

void MainWindow::Rs232CodeClick() {
    // The English code table is chosen whenever the context reports English.
    runner_.Exec(context_->IsEnglish() ? dialogs_->Of<CodeTableDialog>(DialogId::CodeTableEnglish) : dialogs_->Of<CodeTableDialog>(DialogId::CodeTable));
}

void MainWindow::NetworkSetupClick() {
    // The dialog is told whether a unit is on line before it opens.
    dialogs_->Of<NetworkSetupDialog>(DialogId::NetworkSetup).PrepareForOpen(context_->IsOnline());
    runner_.Exec(dialogs_->Of<NetworkSetupDialog>(DialogId::NetworkSetup));
}

// The channel of the page shown, or InA.
int MainWindow::ShownChannel() const { return currentPage_ >= 0 && currentPage_ < kChannelCount ? currentPage_ : 0; }

// ---- Closing --------------------------------------------------------------------------------------

void MainWindow::ConfirmExit() {
    // Set before close(), so closeEvent accepts the close this confirmation starts.
    exitConfirmed_ = true;
    if (!session_) {
        // Without a session the notice has nowhere to go but the record of sent commands.
        model().SendDisconnect();
        // Without a session the window closes straight away.
        close();
        return;
    }
    // The window closes once the disconnect notice has had its time to go out.
    if (session_->ActiveLinkKind()) setEnabled(false);
    // close() runs from the session's callback once it has left the unit.
    session_->LeaveUnit([this] { close(); });
}

// Cleared so that the next close asks again.
void MainWindow::CancelExit() { exitConfirmed_ = false; }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!exitConfirmed_) {
        // Closing is refused until the confirmation is accepted; it stays on screen.
        PrepareExit();
        // The dialog is shown without waiting on it, and the close event is refused.
        runner_.Show(dialogs_->Of<QuitDialog>(DialogId::Exit));
        event->ignore();
        return;
    }
    // The window's own dialogs are hidden rather than deleted; the destructor deletes them.
    for (QWidget* w : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) w->hide();
    // Links are closed before the window is accepted as closed.
    if (session_) session_->CloseAllLinks();
    event->accept();
}

}  // namespace merida
