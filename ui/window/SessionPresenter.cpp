/*
 * Implements the session's view by turning each call from the session (texts in UTF-8, converted
 * through SessionText) into updates of the connect dialog, progress dialog, unlock and lock
 * dialogs, preset lists and main window. After a lost link, LinkLost puts the reason in the
 * connect dialog and starts a one-second timer. CountDown lowers secondsLeft_ and starts a search
 * at zero, and SearchFailed restarts the count while reconnecting_ stays set. ShowOnline,
 * StopReconnecting and CloseAfterLoss end the reconnection. interfaceLabel_ is set by ShowOnline
 * and read by a later LinkLost, and read, change and closing events are passed on to the window's
 * UnitReview and file commands.
 */
#include "ui/window/SessionPresenter.h"

#include <QFileInfo>
#include <QTimer>

#include "model/FileIo.h"
#include "model/FileName.h"
#include "ui/DialogRunner.h"
#include "ui/DialogTexts.h"
#include "ui/EditHistory.h"
#include "ui/EditorContext.h"
#include "ui/EditorDialogs.h"
#include "session/Session.h"
#include "ui/window/FileCommands.h"
#include "ui/window/MainWindow.h"
#include "ui/window/UnitReview.h"
#include "ui/dialogs/UnlockDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/UnitText.h"

namespace merida {

// The timer is parented to the window, and the connect dialog's Stop and Close buttons are wired
// once, here; each connection uses the window as context object, so it ends with the window.
SessionPresenter::SessionPresenter(EditorContext& context, MainWindow& window) : context_(context), window_(window) {
    // All 20 rows start under the default name until the unit reports its own names.
    presetNames_.fill(QStringLiteral("Default Preset"));
    reconnectTimer_ = new QTimer(&window_);
    // Each tick lowers secondsLeft_ by one, so reconnectSeconds_ counts in seconds.
    reconnectTimer_->setInterval(1000);
    QObject::connect(reconnectTimer_, &QTimer::timeout, &window_, [this] { CountDown(); });
    ConnectDialog& network = context_.dialogs().Of<ConnectDialog>(DialogId::Network);
    QObject::connect(&network, &ConnectDialog::stopClicked, &window_, [this] { StopReconnecting(); });
    QObject::connect(&network, &ConnectDialog::closeClicked, &window_, [this] { CloseAfterLoss(); });
}

// ---- Lost link and reconnection ------------------------------------------------------------------

void SessionPresenter::LinkLost(LinkLoss reason) {
    // Whoever changes the unit meanwhile: the read after the reconnection is compared.
    window_.review().LinkLost();
    // interfaceLabel_ is the last label given to ShowOnline; if none was given it is empty and so
    // is the place named in the message.
    const Texts& texts = context_.texts();
    QString where = interfaceLabel_;
    if (where == QLatin1String("NET")) {
        const NetworkSettings& n = context_.network();
        where = QStringLiteral("%1.%2.%3.%4").arg(n.octets[0]).arg(n.octets[1]).arg(n.octets[2]).arg(n.octets[3]);
        if (n.port != 0) where += QLatin1Char(':') + QString::number(n.port);
    } else if (where == QLatin1String("USB")) {
        where = QStringLiteral("USB");
    }
    // Removal and port failure have their own texts; any other reason is shown as no answer.
    const Say why = reason == LinkLoss::DeviceRemoved ? Say::LinkLostRemoved
                    : reason == LinkLoss::PortFailed  ? Say::LinkLostPortFailed
                                                      : Say::LinkLostNoAnswer;
    ConnectDialog& network = context_.dialogs().Of<ConnectDialog>(DialogId::Network);
    network.SetLost(DialogText(texts, Say::LinkLost, where, DialogText(texts, why)));
    // Set before the countdown starts, since CountDown ignores every tick while it is false.
    reconnecting_ = true;
    StartCountdown();
}

void SessionPresenter::StartCountdown() {
    // Restarted from reconnectSeconds_ on each call: with 5 the dialog shows 5, then 4, 3, 2, 1 on
    // the next ticks, and the fifth tick starts the search; a value of 0 or less searches on the
    // first tick.
    secondsLeft_ = reconnectSeconds_;
    context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetCountdown(
        DialogText(context_.texts(), Say::ReconnectIn, QString::number(secondsLeft_)));
    reconnectTimer_->start();
}

void SessionPresenter::CountDown() {
    // A tick that arrives after StopReconnecting does nothing.
    if (!reconnecting_) return;
    ConnectDialog& network = context_.dialogs().Of<ConnectDialog>(DialogId::Network);
    if (--secondsLeft_ > 0) {
        network.SetCountdown(DialogText(context_.texts(), Say::ReconnectIn, QString::number(secondsLeft_)));
        return;
    }
    // The timer stays stopped while searching; only SearchFailed or a new LinkLost starts the
    // count again.
    reconnectTimer_->stop();
    network.SetCountdown(DialogText(context_.texts(), Say::Reconnecting));
    Session* session = context_.session();
    // If there is no session, or it is already searching or on line, no search starts here and the
    // dialog keeps showing the reconnecting text.
    if (session != nullptr && !session->IsSearching() && !session->IsOnline()) session->ScanClick();
}

void SessionPresenter::StopReconnecting() {
    reconnecting_ = false;
    reconnectTimer_->stop();
    // Only the countdown line is cleared; the lost-link message stays until CloseAfterLoss,
    // CloseConnectDialog or ShowOnline clears it.
    context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetCountdown(QString());
}

void SessionPresenter::CloseAfterLoss() {
    StopReconnecting();
    context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetLost(QString());
    // The session's DemoClick follows only when a session exists; the reconnection has already
    // been stopped either way.
    if (Session* session = context_.session()) session->DemoClick();
}

// ---- Connect dialog ---------------------------------------------------------------------------

void SessionPresenter::ShowConnectDialog() {
    ConnectDialog& dialog = context_.dialogs().Of<ConnectDialog>(DialogId::Network);
    // A dialog already showing is left as it is, so repeated calls do not show it twice.
    if (dialog.isVisible()) return;
    // Modal to the user, not to the caller: the session goes on searching while it shows,
    // and the dialog's buttons come back as calls into the session.
    dialog.setWindowModality(Qt::ApplicationModal);
    context_.runner().Show(dialog);
}

void SessionPresenter::CloseConnectDialog() {
    ConnectDialog& dialog = context_.dialogs().Of<ConnectDialog>(DialogId::Network);
    // Closing the dialog also ends any automatic reconnection and clears the lost-link text, even
    // when the dialog is hidden.
    StopReconnecting();
    dialog.SetLost(QString());
    if (dialog.isVisible()) dialog.done(QDialog::Accepted);
}

void SessionPresenter::SetScanStatus(std::string_view key, std::string_view suffix) {
    // Both the key and the suffix come from the session in UTF-8.
    context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetScanStatus(SessionText(key), SessionText(suffix));
}

void SessionPresenter::SetScanCounter(std::string_view text) { context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetCounter(SessionText(text)); }

void SessionPresenter::SetScanProgress(int position, int maximum) {
    context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetProgress(position, maximum);
}

void SessionPresenter::SetScanButtonsEnabled(bool enabled) { context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetButtonsEnabled(enabled); }

// ---- Main window indicators --------------------------------------------------------------------

void SessionPresenter::SetConnectControlsEnabled(bool enabled) { window_.SetConnectControlsEnabled(enabled); }

void SessionPresenter::SetConnectCaption(std::string_view key) { window_.SetConnectCaption(key); }

void SessionPresenter::ShowOnline(std::string_view interfaceLabel) {
    // Kept for a later LinkLost, which names this link in its message.
    interfaceLabel_ = SessionText(interfaceLabel);
    // Going on line ends a pending reconnection and clears the lost-link text before the window
    // shows the link.
    StopReconnecting();
    context_.dialogs().Of<ConnectDialog>(DialogId::Network).SetLost(QString());
    window_.ShowConnectionState(true, SessionText(interfaceLabel));
    // Comes last: the review sets the editor's settings aside only when a lost link or an offline
    // edit marked this read for comparison.
    window_.review().ReadBegins();
}

void SessionPresenter::ShowOffline() { window_.ShowConnectionState(false, QString()); }

void SessionPresenter::SetMainWindowEnabled(bool enabled) { window_.setEnabled(enabled); }

void SessionPresenter::ShowInformation(std::string_view key) { context_.dialogs().Inform(SessionText(key)); }

void SessionPresenter::WhenMessagesClosed(std::function<void()> next) { context_.dialogs().AfterMessages(std::move(next)); }

// ---- Progress dialog ---------------------------------------------------------------------------

void SessionPresenter::SetProgressStatus(std::string_view key) { context_.dialogs().Of<ProgressDialog>(DialogId::Process).SetStatusKey(SessionText(key)); }

void SessionPresenter::SetProgress(int position, int maximum) { context_.dialogs().Of<ProgressDialog>(DialogId::Process).SetProgress(position, maximum); }

void SessionPresenter::ShowProgressDialog(bool modal) {
    ProgressDialog& dialog = context_.dialogs().Of<ProgressDialog>(DialogId::Process);
    // Already showing: neither its modality nor its visibility changes.
    if (dialog.isVisible()) return;
    // Modal without an event loop of its own: the session goes on with the transfer while
    // the dialog blocks the window's input, and closes it at the end.
    dialog.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    context_.runner().Show(dialog);
}

void SessionPresenter::CloseProgressDialog() {
    ProgressDialog& dialog = context_.dialogs().Of<ProgressDialog>(DialogId::Process);
    if (dialog.isVisible()) dialog.done(QDialog::Accepted);
}

// ---- Lock ----------------------------------------------------------------------------------------

void SessionPresenter::ShowUnlockPrompt() {
    QDialog* prompt = context_.dialogs().Get(DialogId::Unlock);
    // Nothing is shown when no unlock dialog is registered or it is already up.
    if (prompt == nullptr || prompt->isVisible()) return;
    prompt->setWindowModality(Qt::ApplicationModal);  // the code comes back through the session
    context_.runner().Show(*prompt);
}

void SessionPresenter::ShowUnlockResult(UnlockOutcome outcome) {
    // Only a dialog that is an UnlockPrompt receives the outcome; otherwise the call does nothing.
    if (auto* prompt = dynamic_cast<UnlockPrompt*>(context_.dialogs().Get(DialogId::Unlock))) prompt->ShowUnlockResult(outcome);
}

void SessionPresenter::CloseUnlockPrompt() { context_.dialogs().Close(DialogId::Unlock); }

void SessionPresenter::CloseLockDialog() {
    QDialog* lock = context_.dialogs().Get(DialogId::LockSetup);
    // Read before Close, so the locked message is shown only when the lock dialog was actually
    // open.
    const bool locked = lock != nullptr && lock->isVisible();
    context_.dialogs().Close(DialogId::LockSetup);
    // The link closes next: say why, and how to get in again.
    if (locked) context_.dialogs().Inform(DialogText(context_.texts(), Say::UnitLocked));
}

// ---- Model, meters, presets -------------------------------------------------------------------------

void SessionPresenter::RefreshAllControls() { window_.RefreshAllControls(); }

void SessionPresenter::ShowMeters(const MeterFrame& meters) { window_.ShowMeters(meters); }

void SessionPresenter::ResetMeters() { window_.ResetMeters(); }

void SessionPresenter::ResetPresetNames() {
    presetNames_.fill(QStringLiteral("Default Preset"));
    // Every row from 1 to 20 is pushed to both lists after the reset.
    for (int n = 1; n <= static_cast<int>(presetNames_.size()); ++n) ShowPresetName(n);
}

void SessionPresenter::SetPresetName(int number, std::string_view name) {
    // Numbers run from 1 to 20 and anything else is ignored; number 1 fills index 0.
    if (number < 1 || number > static_cast<int>(presetNames_.size())) return;
    presetNames_[static_cast<std::size_t>(number - 1)] = SessionText(name);
    ShowPresetName(number);
}

void SessionPresenter::ShowPresetName(int number) {
    // The rows of both lists (F00 is not a user preset and keeps its name).
    for (DialogId id : {DialogId::StorePreset, DialogId::RecallPreset})
        if (auto* list = context_.dialogs().As<PresetListDialog>(id))
            list->SetPresetListName(number, presetNames_[static_cast<std::size_t>(number - 1)]);
}

void SessionPresenter::ShowCurrentPreset(std::string_view label, std::string_view name) {
    // Only the name is trimmed; the label is shown as the session gave it.
    window_.ShowCurrentPreset(SessionText(label), SessionText(name).trimmed());
}

void SessionPresenter::SequenceFinished(SessionSequence sequence) {
    // Only a full read ends the review's comparison read, while every sequence also reaches the
    // file commands.
    if (sequence == SessionSequence::ReadAll) window_.review().ReadFinished();
    window_.files().OnSequenceFinished(sequence);
}

void SessionPresenter::StoreCutOff(int number, std::string_view name) { window_.files().OnStoreCutOff(number, SessionText(name)); }

void SessionPresenter::UnitChanged(const Image& unit) { window_.review().UnitChanged(unit); }

void SessionPresenter::SearchFailed() {
    // Still no unit: count down to the next try.
    if (reconnecting_) StartCountdown();
    window_.files().OnSearchFailed();
}

void SessionPresenter::ConnectionClosed() {
    // A copy or link change that waited for the unit's read will not see it.
    if (EditHistory* history = context_.history()) history->DropNextLoad();
    window_.review().ConnectionClosed();
    window_.files().OnConnectionClosed();
}

void SessionPresenter::SaveUnitFile(ByteView unitFile) {
    // When the file commands claim the bytes as a read-back, no save dialog opens.
    if (window_.files().TakeReadBack(unitFile)) return;  // the read-back after a download
    // The file chooser runs an event loop of its own: it opens once the session's reply
    // handling has returned.
    QTimer::singleShot(0, &window_, [this, bytes = Bytes(unitFile.begin(), unitFile.end())] { AskWhereToSave(bytes); });
}

void SessionPresenter::AskWhereToSave(ByteView unitFile) {
    const QString chosen = context_.runner().SaveFileName(&window_, QStringLiteral("*.unt (*.unt)"));
    const std::string name = WithExtension(chosen.toStdString(), kUnitExtension);
    // An empty name ends here with neither a file nor a message.
    if (name.empty()) return;
    // Any write error gives the file error message and nothing else.
    if (WriteFileAtomic(name, unitFile) != FileError::None) {
        context_.dialogs().Inform(QStringLiteral("SID_INFO_ERROR_FILE"));
        return;
    }
    // The upload ends by saying what was saved where.
    context_.dialogs().Inform(DialogText(context_.texts(), Say::UploadSaved, QFileInfo(QString::fromStdString(name)).fileName(),
                                         QString::number(context_.model().PresetsInUseCount())));
}

}  // namespace merida
