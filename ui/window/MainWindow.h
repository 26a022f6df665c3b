#pragma once
// MainWindow: the editor's main window, a shell of menus, the page bar, page switching over
// the array of pages, the preset bar, the language switch and closing. What a page shows
// lives in its class (ui/pages/); the dialogs live in EditorDialogs; the device session
// reports to SessionPresenter, which forwards here and to the dialogs.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/UnitModel.h"
#include "session/SessionView.h"
#include "ui/EditorContext.h"
#include "ui/Product.h"
#include "ui/pages/Page.h"

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace merida {

class DialogRunner;
class EditHistory;
class EditorDialogs;
class LevelBar;
class FileCommands;
class UnitReview;
class LinkProvider;
class Scheduler;
class Session;
class SessionPresenter;
class ToggleButton;

// The Edit menu's code pages of names: the number (0: the locale's) and the item's objectName.
inline constexpr std::array<std::pair<int, const char*>, 6> kCodePageItems{{
    {0, "CodePageAuto"},
    {1252, "CodePage1252"},
    {936, "CodePage936"},
    {950, "CodePage950"},
    {932, "CodePage932"},
    {949, "CodePage949"},
}};
struct MeterFrame;



class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // Time and links of the device session. Without both the window has no session:
        // it works as in demo mode and every command is dropped (the window's own tests).
        Scheduler* scheduler = nullptr;
        LinkProvider* links = nullptr;
        // tmStartConnect: the connection search starts by itself 300 ms after start-up.
        bool autoConnect = true;
    };

    // Builds the window, its pages and dialogs, then the session. The runner shows the
    // dialogs (modally in the program, without blocking in tests); it, the scheduler and
    // the link provider must outlive the window.
    MainWindow(DialogRunner& runner, Options options, QWidget* parent = nullptr);
    explicit MainWindow(DialogRunner& runner, QWidget* parent = nullptr) : MainWindow(runner, Options{}, parent) {}
    ~MainWindow() override;

    // ---- What the window is made of -----------------------------------------------------------
    EditorContext& context() { return *context_; }
    UnitModel& model() { return context_->model(); }
    EditorDialogs& dialogs() { return *dialogs_; }
    // Undo and redo of the window's edits (the Edit menu).
    EditHistory& history() { return *history_; }
    SessionPresenter& presenter() { return *presenter_; }
    // nullptr without links (Options).
    Session* session() { return session_.get(); }
    // Page p (0-18), built when first asked for (the Gain page at start-up, the others when
    // first shown or reached); nullptr for any other number.
    Page* page(int p);
    // Builds every page not built yet (a walk over all controls, such as an accessibility
    // check, needs them all).
    void BuildAllPages();
    template <typename T>
    T* pageAs(int p) {
        return qobject_cast<T*>(page(p));
    }
    // A control of the main window by objectName (dialogs are not searched); nullptr if none.
    // Pages not built yet are built when the name is not found among the built ones.
    template <typename T = QWidget>
    T* Control(const QString& name) {
        if (form_ == nullptr) return nullptr;
        if (T* found = form_->findChild<T*>(name)) return found;
        if (!BuildMissingPages()) return nullptr;
        return form_->findChild<T*>(name);
    }
    QAction* Action(const QString& name) const;

    // ---- State ------------------------------------------------------------------------------------
    const QString& currentLanguage() const { return context_->texts().CurrentLanguage(); }
    int unitId() const { return context_->UnitId(); }
    void SetUnitId(int id) { context_->SetUnitId(id); }
    bool IsOnline() const { return context_->IsOnline(); }
    int currentPage() const { return currentPage_; }
    bool exitConfirmed() const { return exitConfirmed_; }
    // Observer of every command the window and the model send (tests).
    void SetCommandObserver(EditorContext::CommandObserver observer) { context_->SetCommandObserver(std::move(observer)); }

    // ---- Pages ------------------------------------------------------------------------------------
    // Page switch as by a click on the page button with Tag p (p = 0-18); `channel` is the
    // channel the user came for (the block diagram), or -1.
    void rzbMenuInAClick(int p, int channel = -1);
    // Writes every control from the model with sending suppressed. Called after every load
    // of the model (unit read, recall, file), so it also clears the undo history.
    void RefreshAllControls();
    // Band 1 of every channel selected, as by a click on its band button (the focus stays).
    void SelectFirstBands();
    // Renames channel ch: its block diagram label, its page button's hint, the model and
    // (through the model's sender) the unit. ch outside 0-11: nothing.
    void SetChannelNameAndShow(int ch, const ChannelName& name);
    // Lays the window out for an outer size of w x h.
    void FormResize(int w, int h);

    // ---- Language ---------------------------------------------------------------------------------
    void ApplyAllCaptions();
    // The language menu's handler: Tag 0 = simplified Chinese, 1 = traditional (no table,
    // never offered), 2 = English.
    void SelectLanguage(int tag);

    // ---- Code page of names -----------------------------------------------------------------------
    // The code page names and lock codes are read and written in: 1252, 936, 950, 932 or 949,
    // or 0 for the one the user's locale implies. Sets the process's code page, checks the
    // Edit menu's item and shows every name again; nothing is sent. Any other number is ignored.
    void SelectCodePage(int number);
    // What SelectCodePage took last (0: the locale's).
    int codePageChoice() const { return codePageChoice_; }

    // ---- Connection and preset indicators (the presenter sets them) ---------------------------------
    // rzbMenuLink and the Connect menu item enabled or disabled; disabling sets the button up.
    void SetConnectControlsEnabled(bool enabled);
    // The Connect menu item's caption by key.
    void SetConnectCaption(std::string_view key);
    // On line (interface label "USB", "NET" or a port) or off line.
    void ShowConnectionState(bool online, const QString& interfaceLabel);
    // lbPstNum and lbPstName.
    void ShowCurrentPreset(const QString& label, const QString& name);
    void ShowMeters(const MeterFrame& meters);
    // The preset bar's value labels read with their values by assistive technology.
    void ShowValueNames();
    // The meter reset (start-up, disconnect): every bar and lamp at 0, no peak ticks, no
    // clip marks.
    void ResetMeters();
    // A clip mark, once a frame says the channel clipped, stays on every copy of the
    // channel's bar until a reset, a disconnect or a click on any of them.
    bool ClipLatched(int ch) const { return IsChannel(ch) && clipLatch_[static_cast<std::size_t>(ch)]; }
    void ClearClip(int ch);

    // ---- Menu and buttons -------------------------------------------------------------------------
    void rzbMenuLinkClick();
    void ExitClick();
    void NetworkSetupClick();
    void Rs232CodeClick();
    void AboutClick();
    // The channel of the page shown, or InA.
    int ShownChannel() const;
    // The File menu's commands.
    FileCommands& files() { return *files_; }
    UnitReview& review() { return *review_; }
    // RefreshAllControls without touching the undo history (after an undo or redo, or while
    // editor and unit are compared).
    void ShowModel();
    // QuitDialog's OK: the disconnect notice, then the window closes for good.
    void ConfirmExit();
    void CancelExit();

signals:
    // After every ApplyAllCaptions.
    void captionsApplied();
    // The user chose a code page of names from the Edit menu (0: the locale's); the program
    // keeps it for the next start.
    void codePageChosen(int number);
    // After a page switch to page p.
    void pageShown(int p);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void BuildMenu();
    void BuildPageBar();
    void BuildPages();
    Page* BuildPage(int p);
    // Builds the pages not built yet; false when every page was built already.
    bool BuildMissingPages();
    void BuildPresetBar();
    void WireDialogs();
    void ShowUnitId();
    // The Edit menu's items name the step they undo or redo.
    void ShowEditCaptions();
    // Page button captions by the link groups ("B=A" for a follower).
    void ShowLinkCaptions();
    void ShowAddress();
    // The test tone the unit plays, with its Off button, in the preset bar (hidden when the
    // unit plays its inputs or no unit is on line).
    void ShowTestTone();
    // The title: the program, and on line whether the unit's settings changed since the
    // preset last stored or recalled (the history's clean state).
    void ShowTitle();
    // The exit question's note about settings stored in no preset.
    void PrepareExit();
    void SetConnectionCaption(bool online);
    void AttachTrafficLog(bool visible);
    // Frame size the platform adds around the client area (zero where it reports none).
    QSize FrameExtra() const;

    DialogRunner& runner_;
    Options options_;
    std::unique_ptr<EditorContext> context_;
    std::unique_ptr<EditHistory> history_;
    FileCommands* files_ = nullptr;
    UnitReview* review_ = nullptr;
    std::unique_ptr<EditorDialogs> dialogs_;
    std::unique_ptr<SessionPresenter> presenter_;
    std::unique_ptr<Session> session_;

    int currentPage_ = page::kGain;
    bool exitConfirmed_ = false;
    bool shownOnline_ = false;  // what the connection button shows
    bool frameApplied_ = false;
    int checkedLanguageTag_ = 2;  // English
    int codePageChoice_ = 0;      // the locale's

    // Widgets (all owned by Qt parents).
    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;  // the form's client area, scrolled when the window is small
    QFrame* pageBar_ = nullptr;
    QFrame* mainArea_ = nullptr;
    QFrame* presetBar_ = nullptr;
    QButtonGroup* pageGroup_ = nullptr;
    ToggleButton* rzbMenuLink_ = nullptr;
    std::array<ToggleButton*, page::kCount> pageButtons_{};
    std::array<Page*, page::kCount> pages_{};
    // The page whose panels are on screen (a linked channel shows its group head's page).
    Page* shownPage_ = nullptr;
    FormGeometry geometry_;  // of the last layout, for pages built later
    std::optional<MeterFrame> meters_;  // the last levels shown, for pages built later
    std::array<bool, kChannelCount> clipLatch_{};
    // Every level bar of the built pages with the page it sits on.
    struct MeterBar {
        LevelBar* bar;
        int page;
        int channel;  // from the bar's name; -1: the channel its dynamics page draws
    };
    std::vector<MeterBar> meterBars_;
    void RegisterMeterBars(Page* built, int p);
    int MeterBarChannel(const MeterBar& m) const;
    void ShowClipMarks();
    QLabel* presetName_ = nullptr;    // lbPstName
    QLabel* presetNumber_ = nullptr;  // lbPstNum
    QLabel* interface_ = nullptr;     // lbConInterface
    QLabel* showIp_ = nullptr;        // lbShowIp
    QLabel* showId_ = nullptr;        // lbShowIdNumber
    QLabel* testTone_ = nullptr;      // lbTestTone
    QPushButton* testToneOff_ = nullptr;  // bTestToneOff
    std::array<QLabel*, 2> presetCaptions_{};     // lPreset, lAddress
    std::array<QPushButton*, 2> presetButtons_{}; // bStore, bRecall
    QHash<QString, QAction*> actions_;
};

}  // namespace merida
