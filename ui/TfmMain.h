#pragma once
// TfmMain: the editor's main window. It owns the unit model, the dialogs (each created
// once and reused), the pages and the menus, and it is the view of the device session.
//
// Controls are found by their objectName (the name a handler builds from a prefix and a
// channel suffix, "isGainInA") and carry their channel or page number in their Tag, so
// that one handler serves every channel. A handler whose control is missing does nothing.
//
// The implementation is split by concern: MainWindow.cpp (construction, menus, closing),
// MainPages.cpp (pages, page switching, block diagram, refresh), MainLayout.cpp (layout on
// resize), MainCaptions.cpp (language and captions), MainSession.cpp (connection, the
// session's view, the dialogs the session drives).

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "model/LUnitControl.h"
#include "session/SessionView.h"
#include "ui/Language.h"
#include "ui/TfmNetworkSetup.h"

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace merida {

class DialogRunner;
class LinkProvider;
class Scheduler;
class Session;
class TClickLabel;
class TPaintBox;
class TToggleButton;
class TfmAbout;
class TfmExit;
class TfmHidData;
class TfmInformation;
class TfmMemo;
class TfmNetwork;
class TfmNetworkSetup;
class TfmPeqRst;
class TfmProcess;
class TfmRs232Code;

// Program title and version texts.
inline constexpr const char* kProgramTitle = "the Halvane MERIDA Processor Editor";
inline constexpr const char* kVersionText = "V1.05";
// The application title the platform presents (one version behind the window caption,
// as the unit's installers have always shown it).
inline constexpr const char* kApplicationTitle = "the Halvane MERIDA Processor Editor V1.04";

// Design size of the window; the layout stretches beyond it and scrolls below it.
inline constexpr int kDesignWidth = 1125;
inline constexpr int kDesignHeight = 727;

// Page numbers (the Tag of each page button).
namespace page {
inline constexpr int kFirstOutput = 4;  // 0-3 inputs A-D, 4-11 outputs 1-8
inline constexpr int kComp = 12;
inline constexpr int kDelay = 13;
inline constexpr int kGain = 14;
inline constexpr int kMatrix = 15;
inline constexpr int kGate = 16;
inline constexpr int kLimit = 17;
inline constexpr int kGeq = 18;
inline constexpr int kCount = 19;
}  // namespace page

// "InA" ... "InD" for channels 0-3, "Out1" ... "Out8" for 4-11; empty otherwise.
QString ChannelSuffix(int ch);

class TfmMain : public QMainWindow, public SessionView, public NetworkSetupHost {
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

    // Runs the construction step, then creates every dialog and the session. The runner
    // shows the dialogs (modally in the program, without blocking in tests); it, the
    // scheduler and the link provider must outlive the window.
    TfmMain(DialogRunner& runner, Options options, QWidget* parent = nullptr);
    explicit TfmMain(DialogRunner& runner, QWidget* parent = nullptr) : TfmMain(runner, Options{}, parent) {}
    ~TfmMain() override;

    // ---- State ----------------------------------------------------------------------------
    LUnitControl& model() { return *model_; }
    const QString& currentLanguage() const { return texts_.CurrentLanguage(); }
    // The text of a language key in the current language (English when the table lacks it).
    QString LookupText(const QString& key) const { return texts_.LookupText(key); }
    QString LookupText(std::string_view key) const;
    QString LookupText(const char* key) const { return LookupText(std::string_view(key)); }
    const Texts& texts() const { return texts_; }
    int unitId() const { return unitId_; }
    // 1-254; other values are ignored (the label keeps its text).
    void SetUnitId(int id);
    int currentPage() const { return currentPage_; }
    bool exitConfirmed() const { return exitConfirmed_; }
    bool IsSendingSuppressed() const { return model_->IsSendingSuppressed(); }
    bool IsStartupRefresh() const { return startupRefresh_; }
    // False during the construction step, before the dialogs exist.
    bool DialogsCreated() const { return !constructing_; }
    int gateChannel() const { return gateChannel_; }
    int compChannel() const { return compChannel_; }
    int limitChannel() const { return limitChannel_; }
    int matrixExtraHeight() const { return matrixExtraHeight_; }
    // Unit address for the network link (four octets) and the automatic address mode.
    std::array<int, 4> unitAddress() const { return unitAddress_; }
    bool automaticAddress() const { return automaticAddress_; }
    quint16 networkPort() const { return networkPort_; }

    // A control of the main window by name (dialogs are not searched); nullptr if none.
    template <typename T = QWidget>
    T* Control(const QString& name) const {
        return qobject_cast<T*>(FindControl(name));
    }
    QAction* Action(const QString& name) const;
    DialogRunner& runner() { return runner_; }

    // ---- Session ----------------------------------------------------------------------------
    // The connection search, demo mode and every sequence; nullptr without one (Options).
    Session* session() { return session_.get(); }
    bool IsOnline() const;
    bool HasAnswered() const;
    // The window's and the model's commands leave here for the session, which drops them
    // while no link is open (demo). The session's own sequences send directly.
    void SendCommand(const LCmd& cmd, bool keep);
    // Observer of every command passing SendCommand (tests).
    void SetCommandObserver(std::function<void(const LCmd&, bool)> observer) { commandObserver_ = std::move(observer); }
    // The unit's network address (the settings dialog and --address set it).
    void SetUnitAddress(const std::array<int, 4>& octets) { unitAddress_ = octets; }
    void SetNetworkPort(quint16 port) { networkPort_ = port; }
    // Preset names as the unit reported them (rows U01-U20 of the store and recall lists).
    const std::array<QString, 20>& presetNames() const { return presetNames_; }

    // ---- Pages ----------------------------------------------------------------------------
    // Page switch as by a click on the page button with Tag p (p = 0-18).
    void rzbMenuInAClick(int p);
    // Clicks of the block diagram labels (sender = the label).
    void BlockDiagramClick(QWidget* label);
    // Writes every control from the model with sending suppressed.
    void RefreshAllControls() override;
    // Lays the window out for an outer size of w x h.
    void FormResize(int w, int h);
    // Redraws the routing lines of the block diagram (after a routing or mixing change).
    void RedrawRouting();

    // ---- Language ---------------------------------------------------------------------------
    void ApplyAllCaptions();
    // The language menu's handler: Tag 0 = simplified Chinese, 1 = traditional (no table,
    // never offered), 2 = English.
    void SelectLanguage(int tag);

    // ---- Dialogs ----------------------------------------------------------------------------
    TfmInformation& fmInformation() { return *fmInformation_; }
    TfmExit& fmExit() { return *fmExit_; }
    TfmPeqRst& fmPeqRst() { return *fmPeqRst_; }
    TfmAbout& fmAbout() { return *fmAbout_; }
    TfmHidData& fmHidData() { return *fmHidData_; }
    TfmMemo& fmMemo() { return *fmMemo_; }
    TfmRs232Code& fmRs232Code() { return *fmRs232Code_; }
    TfmRs232Code& fmRs232CodeEnglish() { return *fmRs232CodeEnglish_; }
    TfmNetwork& fmNetwork() { return *fmNetwork_; }
    TfmNetworkSetup& fmNetworkSetup() { return *fmNetworkSetup_; }
    TfmProcess& fmProcess() { return *fmProcess_; }
    // The information box with the text of key, modal.
    void ShowInformationKey(const QString& key);

    // ---- Menu and buttons -------------------------------------------------------------------
    void rzbMenuLinkClick();
    void ExitClick();
    void NetworkSetupClick();
    void Rs232CodeClick();
    void AboutClick();
    // Store and Recall of the preset bar, the feature menu items: they show their dialog
    // once it exists (found by objectName among the window's dialogs).
    void ShowFeatureDialog(const QString& dialogName);
    // TfmExit's OK: the disconnect notice, then the window closes for good.
    void ConfirmExit();
    void CancelExit();

    // ---- SessionView --------------------------------------------------------------------------
    void ShowConnectDialog() override;
    void CloseConnectDialog() override;
    void SetScanStatus(std::string_view key, std::string_view suffix) override;
    void SetScanCounter(std::string_view text) override;
    void SetScanProgress(int position, int maximum) override;
    void SetScanButtonsEnabled(bool enabled) override;
    void SetConnectControlsEnabled(bool enabled) override;
    void SetConnectCaption(std::string_view key) override;
    void ShowOnline(std::string_view interfaceLabel) override;
    void ShowOffline() override;
    void SetMainWindowEnabled(bool enabled) override;
    void ShowInformation(std::string_view key) override;
    void SetProgressStatus(std::string_view key) override;
    void SetProgress(int position, int maximum) override;
    void ShowProgressDialog(bool modal) override;
    void CloseProgressDialog() override;
    void ShowUnlockPrompt() override;
    void ShowUnlockResult(UnlockOutcome outcome) override;
    void CloseUnlockPrompt() override;
    void CloseLockDialog() override;
    void ShowMeters(const MeterFrame& meters) override;
    void ResetMeters() override;
    void ResetPresetNames() override;
    void SetPresetName(int number, std::string_view name) override;
    void ShowCurrentPreset(std::string_view label, std::string_view name) override;
    void SaveUnitFile(ByteView unitFile) override;

    // ---- NetworkSetupHost ---------------------------------------------------------------------
    int CurrentUnitId() const override { return unitId_; }
    void ApplyUnitId(int id) override { SetUnitId(id); }
    bool UnitHasAnswered() const override { return HasAnswered(); }
    std::array<int, 4> StoredAddress() const override { return unitAddress_; }
    void ApplyAddress(const std::array<int, 4>& octets) override;
    bool StoredAutomaticMode() const override { return automaticAddress_; }
    void ApplyAutomaticMode(bool automatic) override { automaticAddress_ = automatic; }
    void Inform(const QString& key) override { ShowInformationKey(key); }

    // File menu.
    void OpenClick();
    void SaveClick();
    void UploadClick();
    void DownloadClick();
    void FactoryDefaultClick();

signals:
    // After every ApplyAllCaptions (controls added later translate themselves here).
    void captionsApplied();
    // During RefreshAllControls, with sending suppressed: write the controls of channel ch.
    void refreshChannel(int ch);
    // After a page switch to page p (the charts of a channel page reload here).
    void pageShown(int p);
    // A block diagram channel name label was clicked: edit the name of channel ch.
    void channelNameRequested(int ch);
    // The EQ reset confirmation was accepted.
    void resetPeqRequested(int ch);
    void resetGeqRequested(int input);
    // Level meters from the unit (the meter bars connect here); all zero on reset.
    void metersChanged(const MeterFrame& meters);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PageWidgets {
        TToggleButton* button = nullptr;
        QFrame* upper = nullptr;
        QFrame* lower = nullptr;
    };

    // Construction.
    void FormCreate();
    void BuildMenu();
    void BuildPageBar();
    void BuildPages();
    void BuildPresetBar();
    void BuildChannelPage(int ch);
    void BuildDynamicsPanels();
    void BuildBlockDiagram();
    void CreateDialogs();
    QFrame* MakePanel(const QString& name, QWidget* parent);
    QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent);

    QWidget* FindControl(const QString& name) const;
    PageWidgets PageOf(int p) const;
    // The channel whose panels show channel ch: the head of its link group.
    int ShownChannel(int ch) const;
    void DrawRouting(QPainter& painter, const QRect& box) const;
    void SetConnectionCaption(bool online);
    // Sets the caption of a control of any kind; false when the control is missing.
    bool SetCaption(const QString& controlName, const QString& text);
    void UpdateDynamicsNames();
    void AttachTrafficLog(bool visible);
    void ShowMemo();

    DialogRunner& runner_;
    Options options_;
    Texts texts_;
    std::unique_ptr<LUnitControl> model_;
    std::unique_ptr<Session> session_;
    std::function<void(const LCmd&, bool)> commandObserver_;

    int unitId_ = 1;
    int currentPage_ = page::kGain;
    bool startupRefresh_ = false;
    bool exitConfirmed_ = false;
    bool constructing_ = true;
    int gateChannel_ = 0;
    int compChannel_ = 4;
    int limitChannel_ = 4;
    int matrixExtraHeight_ = 0;
    bool online_ = false;
    int checkedLanguageTag_ = 2;  // English
    std::array<int, 4> unitAddress_{192, 168, 1, 101};
    bool automaticAddress_ = false;
    quint16 networkPort_ = 9761;
    std::array<QString, 20> presetNames_;

    // Widgets (all owned by Qt parents).
    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;  // the form's client area, scrolled when the window is small
    QFrame* pageBar_ = nullptr;
    QFrame* mainArea_ = nullptr;
    QFrame* presetBar_ = nullptr;
    QButtonGroup* pageGroup_ = nullptr;
    TToggleButton* rzbMenuLink_ = nullptr;
    TPaintBox* pbMatrix_ = nullptr;
    std::array<PageWidgets, page::kCount> pages_{};
    // The panels actually on screen (a linked channel shows its group head's panels).
    QPointer<QFrame> shownUpper_;
    QPointer<QFrame> shownLower_;
    mutable QHash<QString, QPointer<QWidget>> controls_;
    QHash<QString, QAction*> actions_;

    // Dialogs, created once after the construction step; owned by this window.
    TfmHidData* fmHidData_ = nullptr;
    TfmPeqRst* fmPeqRst_ = nullptr;
    TfmAbout* fmAbout_ = nullptr;
    TfmRs232Code* fmRs232Code_ = nullptr;
    TfmRs232Code* fmRs232CodeEnglish_ = nullptr;
    TfmNetwork* fmNetwork_ = nullptr;
    TfmProcess* fmProcess_ = nullptr;
    TfmInformation* fmInformation_ = nullptr;
    TfmExit* fmExit_ = nullptr;
    TfmMemo* fmMemo_ = nullptr;
    TfmNetworkSetup* fmNetworkSetup_ = nullptr;
};

}  // namespace merida
