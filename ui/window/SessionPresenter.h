#pragma once
// The device session's view in the window: forwards each call to the main window's
// indicators and to the dialogs (the connect dialog, the progress dialog, the information
// box, the unlock prompt, the lock dialog). Texts from the session are UTF-8 (SessionView).

#include <QString>

class QTimer;
#include <array>

#include "session/SessionView.h"

namespace merida {

class EditorContext;
class MainWindow;

class SessionPresenter final : public SessionView {
public:
    SessionPresenter(EditorContext& context, MainWindow& window);

    // Preset names as the unit reported them (rows U01-U20 of the store and recall lists).
    const std::array<QString, 20>& presetNames() const { return presetNames_; }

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
    void WhenMessagesClosed(std::function<void()> next) override;
    void SetProgressStatus(std::string_view key) override;
    void SetProgress(int position, int maximum) override;
    void ShowProgressDialog(bool modal) override;
    void CloseProgressDialog() override;
    void ShowUnlockPrompt() override;
    void ShowUnlockResult(UnlockOutcome outcome) override;
    void CloseUnlockPrompt() override;
    void CloseLockDialog() override;
    void RefreshAllControls() override;
    void ShowMeters(const MeterFrame& meters) override;
    void ResetMeters() override;
    void ResetPresetNames() override;
    void SetPresetName(int number, std::string_view name) override;
    void ShowCurrentPreset(std::string_view label, std::string_view name) override;
    void SaveUnitFile(ByteView unitFile) override;
    void SequenceFinished(SessionSequence sequence) override;
    void StoreCutOff(int number, std::string_view name) override;
    void UnitChanged(const Image& unit) override;
    void SearchFailed() override;
    void ConnectionClosed() override;
    void LinkLost(LinkLoss reason) override;

    // The automatic reconnection after a lost link: the seconds counted down before each
    // search (tests shorten it), whether it runs, and Stop.
    void SetReconnectSeconds(int seconds) { reconnectSeconds_ = seconds; }
    bool IsReconnecting() const { return reconnecting_; }
    void StopReconnecting();
    // The connect dialog's Close after a lost link: the search ends, the window stays off line.
    void CloseAfterLoss();

private:
    void ShowPresetName(int number);
    // The file chooser for an uploaded unit file, then the file and the message.
    void AskWhereToSave(ByteView unitFile);
    void CountDown();
    void StartCountdown();

    EditorContext& context_;
    MainWindow& window_;
    std::array<QString, 20> presetNames_;
    QString interfaceLabel_;  // the link in use, as the preset bar shows it
    QTimer* reconnectTimer_ = nullptr;
    int reconnectSeconds_ = 5;
    int secondsLeft_ = 0;
    bool reconnecting_ = false;
};

}  // namespace merida
