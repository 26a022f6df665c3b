// TfmMain as the device session's view: the connect dialog, the on-line indicators, the
// progress dialog, messages, presets and meters.

#include <QAction>
#include <QLabel>
#include <QMenu>

#include "controls/TToggleButton.h"
#include "session/Session.h"
#include "ui/DialogRunner.h"
#include "ui/TfmHidData.h"
#include "ui/TfmMain.h"
#include "ui/TfmNetwork.h"
#include "ui/TfmProcess.h"

namespace merida {

namespace {
// The explicit length means the view need not end in a null character.
QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

// With a session, the session handles the click. Otherwise the connect controls are disabled until
// the dialog's demo button re-enables them.
void TfmMain::rzbMenuLinkClick() {
    if (session_) {
        session_->ConnectClick();
        return;
    }
    // Without a session there is nothing to search: the connect dialog offers demo mode.
    SetConnectControlsEnabled(false);
    SetConnectCaption("SID_DISCONNECT");
    fmNetwork_->SetScanStatus(QStringLiteral("SID_NO_DEVICE"), QString());
    fmNetwork_->SetCounter(QString());
    fmNetwork_->SetButtonsEnabled(true);
    ShowConnectDialog();
}

// Connected to the traffic dialog's visibility signal, so the session's log callback exists only
// while that dialog is shown.
void TfmMain::AttachTrafficLog(bool visible) {
    // Lines are built only while the log is on screen.
    if (!session_) return;
    if (visible) {
        // The weak pointer lets the callback drop lines if the dialog is destroyed first.
        QPointer<TfmHidData> log = fmHidData_;
        session_->SetTrafficLog([log](std::string_view line) {
            if (log) log->LogTraffic(FromView(line));
        });
    } else {
        // An empty callback detaches the log.
        session_->SetTrafficLog({});
    }
}

// ---- Connect dialog ---------------------------------------------------------------------------------

void TfmMain::ShowConnectDialog() {
    // A second modal run of the dialog is never started while it is shown.
    if (fmNetwork_->isVisible()) return;
    runner_.Exec(*fmNetwork_);
}

void TfmMain::CloseConnectDialog() {
    // done(Accepted) ends the modal run started in ShowConnectDialog.
    if (fmNetwork_->isVisible()) fmNetwork_->done(QDialog::Accepted);
}

void TfmMain::SetScanStatus(std::string_view key, std::string_view suffix) {
    fmNetwork_->SetScanStatus(FromView(key), FromView(suffix));
}

void TfmMain::SetScanCounter(std::string_view text) { fmNetwork_->SetCounter(FromView(text)); }

void TfmMain::SetScanProgress(int position, int maximum) { fmNetwork_->SetProgress(position, maximum); }

void TfmMain::SetScanButtonsEnabled(bool enabled) { fmNetwork_->SetButtonsEnabled(enabled); }

// ---- On-line indicators ------------------------------------------------------------------------------

void TfmMain::SetConnectControlsEnabled(bool enabled) {
    // Disabling also unchecks the link button; enabling leaves its state as it is.
    rzbMenuLink_->setEnabled(enabled);
    if (QAction* connectMenu = Action(QStringLiteral("Connect"))) connectMenu->setEnabled(enabled);
    if (!enabled) rzbMenuLink_->setChecked(false);
}

// The key is looked up in the current language's table.
void TfmMain::SetConnectCaption(std::string_view key) {
    if (QAction* connectMenu = Action(QStringLiteral("Connect"))) connectMenu->setText(LookupText(key));
}

// online_ is the state that the link button's click handler restores the checked state to.
void TfmMain::ShowOnline(std::string_view interfaceLabel) {
    online_ = true;
    SetConnectionCaption(true);
    SetConnectCaption("SID_DISCONNECT");
    if (QAction* connected = Action(QStringLiteral("Connected"))) connected->setText(LookupText("SID_DISCONNECT"));
    if (auto* label = Control<QLabel>(QStringLiteral("lbConInterface"))) label->setText(FromView(interfaceLabel));
    rzbMenuLink_->setChecked(true);
}

// Re-enables the whole window, which SetMainWindowEnabled or ConfirmExit may have disabled.
void TfmMain::ShowOffline() {
    online_ = false;
    SetConnectCaption("SID_CONNECT");
    if (QAction* connected = Action(QStringLiteral("Connected"))) connected->setText(LookupText("SID_CONNECT"));
    SetConnectionCaption(false);
    setWindowTitle(QLatin1String(kProgramTitle) + QLatin1Char(' ') + QLatin1String(kVersionText));
    if (auto* label = Control<QLabel>(QStringLiteral("lbConInterface"))) label->clear();
    SetConnectControlsEnabled(true);
    rzbMenuLink_->setChecked(false);
    setEnabled(true);
}

void TfmMain::SetMainWindowEnabled(bool enabled) { setEnabled(enabled); }

void TfmMain::ShowInformation(std::string_view key) { ShowInformationKey(FromView(key)); }

// ---- Progress dialog ---------------------------------------------------------------------------------

void TfmMain::SetProgressStatus(std::string_view key) { fmProcess_->SetStatusKey(FromView(key)); }

void TfmMain::SetProgress(int position, int maximum) { fmProcess_->SetProgress(position, maximum); }

// A modal run blocks in the runner; a modeless one returns at once.
void TfmMain::ShowProgressDialog(bool modal) {
    if (fmProcess_->isVisible()) return;
    if (modal) {
        runner_.Exec(*fmProcess_);
    } else {
        runner_.Show(*fmProcess_);
    }
}

void TfmMain::CloseProgressDialog() {
    if (fmProcess_->isVisible()) fmProcess_->done(QDialog::Accepted);
}

// ---- Lock ------------------------------------------------------------------------------------------------

void TfmMain::ShowUnlockPrompt() { ShowFeatureDialog(QStringLiteral("TfmLockPassWord")); }

void TfmMain::ShowUnlockResult(UnlockOutcome /*outcome*/) {
    // Shown by the unlock dialog itself, which reads the outcome when it exists.
}

void TfmMain::CloseUnlockPrompt() {
    // The dialogs are direct children of this window, so the search does not descend into the
    // form.
    if (auto* dialog = findChild<QDialog*>(QStringLiteral("TfmLockPassWord"), Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible()) dialog->done(QDialog::Accepted);
    }
}

void TfmMain::CloseLockDialog() {
    if (auto* dialog = findChild<QDialog*>(QStringLiteral("TfmLockSetup"), Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible()) dialog->done(QDialog::Accepted);
    }
}

// ---- Meters and presets ---------------------------------------------------------------------------------

void TfmMain::ShowMeters(const MeterFrame& meters) { emit metersChanged(meters); }

// A default-constructed frame resets every meter.
void TfmMain::ResetMeters() { emit metersChanged(MeterFrame{}); }

void TfmMain::ResetPresetNames() { presetNames_.fill(QStringLiteral("Default Preset")); }

// number is 1-based: preset 1 is stored at index 0. Numbers outside the table are ignored.
void TfmMain::SetPresetName(int number, std::string_view name) {
    if (number < 1 || number > static_cast<int>(presetNames_.size())) return;
    presetNames_[static_cast<std::size_t>(number - 1)] = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The label arrives as UTF-8; the name is taken byte for byte as Latin-1 and trimmed.
void TfmMain::ShowCurrentPreset(std::string_view label, std::string_view name) {
    if (auto* number = Control<QLabel>(QStringLiteral("lbPstNum"))) number->setText(FromView(label));
    if (auto* text = Control<QLabel>(QStringLiteral("lbPstName"))) {
        text->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())).trimmed());
    }
}

}  // namespace merida
