// The connection search, the handshake, link errors, disconnect and demo mode.

#include <string>

#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "session/SessionPrivate.h"
#include "session/Transfers.h"

namespace merida {
namespace {

constexpr std::string_view kModel = "MERIDA";
constexpr std::string_view kModelAndVersion = "MERIDA V010";
constexpr std::string_view kScanSuffix = " ......";

std::string Counter(int k, int n) { return std::to_string(k) + "/" + std::to_string(n); }

}  // namespace

// ---- Connect / disconnect by the user ------------------------------------------------------

void Session::ScheduleStartupConnect() { timers_->startConnect->Start(timing::kStartConnect); }

void Session::ConnectClick() {
    timers_->startConnect->Stop();
    view_.SetConnectControlsEnabled(false);
    if (online_) {
        SendCommand(CM_MCS_CMD(unitId_, code::Disconnect), kKeep);
        view_.SetConnectCaption("SID_CONNECT");
        // Closed 300 ms later, once the notice has gone out.
        timers_->disconnect->Start(timing::kDisconnect);
        return;
    }
    ScanClick();
    view_.SetConnectCaption("SID_DISCONNECT");
    ShowConnectDialog();
}

void Session::ScanClick() {
    provider_.PrepareNetwork();
    StartSearch();
}

void Session::DemoClick() {
    // Demo ends the search for good: a watchdog still running from a port that failed to
    // open must not start another attempt behind the closed dialog.
    searching_ = false;
    for (auto* t : {&timers_->searchStep, &timers_->watchdog, &timers_->runUsb, &timers_->runNetwork,
                    &timers_->runSerial})
        (*t)->Stop();
    view_.SetConnectControlsEnabled(true);
    CloseConnectDialog();
}

void Session::ShowConnectDialog() {
    connectDialogVisible_ = true;
    view_.ShowConnectDialog();
}

void Session::CloseConnectDialog() {
    connectDialogVisible_ = false;
    view_.CloseConnectDialog();
}

// ---- The search ----------------------------------------------------------------------------

void Session::StartSearch() {
    auto& t = *timers_;
    for (auto* timer : {&t.searchStep, &t.runUsb, &t.runNetwork, &t.runSerial, &t.dialogLinkBroken})
        (*timer)->Stop();
    nonSerialCount_ = 0;
    unitFound_ = false;
    view_.SetScanButtonsEnabled(false);
    serialPorts_ = provider_.SerialPorts();
    // A unit's device that is present but not claimed (closed after a read error, or back
    // after an unplug that was missed) is claimed again before the search asks for it.
    provider_.RecheckDevices();
    const bool usb = provider_.UsbDeviceClaimed();
    const bool network = !usb && provider_.NetworkAddressKnown();
    if (usb || network) nonSerialCount_ = 1;
    candidateCount_ = static_cast<int>(serialPorts_.size()) + nonSerialCount_;
    searching_ = true;

    Millis watchdog = timing::kWatchdogSerial;
    if (usb || network) {
        candidateIndex_ = 1;
        view_.SetScanCounter(Counter(1, candidateCount_));
        view_.SetScanStatus(usb ? "SID_SCAN_USB" : "SID_SCAN_NET", {});
        view_.SetScanProgress(1, candidateCount_);
        watchdog = usb ? timing::kWatchdogUsb : timing::kWatchdogNetwork;
        (usb ? t.runUsb : t.runNetwork)->Start(timing::kRunAttempt);
    } else if (serialPorts_.empty()) {
        candidateIndex_ = 0;
        view_.SetScanProgress(candidateCount_, candidateCount_);
        view_.SetScanStatus("SID_NO_DEVICE", {});
        view_.SetScanCounter({});
        t.searchStep->Start(timing::kSearchStep);  // ends the search
        return;
    } else {
        candidateIndex_ = 1;
        view_.SetScanCounter(Counter(1, candidateCount_));
        view_.SetScanProgress(1, candidateCount_);
        serialPortName_ = serialPorts_.front();
        view_.SetScanStatus("SID_SCAN", serialPortName_ + std::string(kScanSuffix));
        t.runSerial->Start(timing::kRunAttempt);
    }
    // Each candidate runs the watchdog from its own start.
    t.watchdog->Start(watchdog);
}

void Session::CandidateDone(bool found) {
    unitFound_ = found;
    timers_->searchStep->Start(timing::kSearchStep);
}

void Session::LinkBroken() {
    unitFound_ = false;
    timers_->dialogLinkBroken->Start(timing::kDialogLinkBroken);
    if (progressOpen_ || timers_->processShow->IsActive()) CloseProgress();
}

void Session::OnWatchdog() { timers_->searchStep->Start(timing::kSearchStep); }

void Session::OnSearchStep() {
    // An expiry after the search ended (a unit kept, refused or demo chosen) does nothing:
    // it must never open a link behind a closed dialog.
    if (!searching_) return;
    auto& t = *timers_;
    if (unitFound_) {
        searching_ = false;
        t.watchdog->Stop();
        CloseConnectDialog();
        return;
    }
    Disconnect();  // closes the failed attempt's link; stops there, no unit was found
    if (candidateIndex_ >= candidateCount_) {
        searching_ = false;
        t.watchdog->Stop();
        view_.SetScanButtonsEnabled(true);
        view_.SetScanProgress(candidateCount_, candidateCount_);
        view_.SetScanStatus("SID_NO_DEVICE", {});
        view_.SetScanCounter({});
        view_.SearchFailed();
        return;
    }
    ++candidateIndex_;
    view_.SetScanProgress(candidateIndex_, -1);
    view_.SetScanCounter(Counter(candidateIndex_, candidateCount_));
    const int port = candidateIndex_ - 1 - nonSerialCount_;
    serialPortName_ =
        port >= 0 && port < static_cast<int>(serialPorts_.size()) ? serialPorts_[static_cast<std::size_t>(port)] : "";
    view_.SetScanStatus("SID_SCAN", serialPortName_ + std::string(kScanSuffix));
    t.runSerial->Start(timing::kRunAttempt);
    t.watchdog->Start(timing::kWatchdogSerial);
}

void Session::Attempt(LinkKind kind) {
    if (!searching_) return;
    answered_ = false;
    auto& slot = SlotFor(kind);
    RetireLink(slot);
    const std::string port = kind == LinkKind::Serial ? serialPortName_ : std::string{};
    slot = std::make_unique<LinkSlot>(*this, kind, port);
    slot->link = provider_.CreateLink(kind, port, *slot, unitId_);
    if (slot->link && trafficLog_) slot->link->SetTrafficLog(trafficLog_);
    if (slot->link) slot->link->SetAdaptiveResend(adaptiveResend_);
    if (slot->link && slot->link->Open()) {
        Link& link = *slot->link;
        link.SetTimeOut(kind == LinkKind::Network ? replytime::kConnectNetwork : replytime::kConnectSerialUsb);
        link.SetRetries(replytime::kConnectRetries);
        connecting_ = true;
        SendCommand(CM_MCS_CMD(unitId_, code::Connect), kKeep);
        return;
    }
    RetireLink(slot);
    if (kind == LinkKind::Serial) {
        // The port's watchdog keeps running; the search resumes when it expires.
        LinkBroken();
    } else {
        CandidateDone(false);
    }
}

// ---- Handshake -----------------------------------------------------------------------------

void Session::OnConnectReply() {
    SetTimeOut(replytime::kConnectSerialUsb);
    connecting_ = false;
    answered_ = true;
    view_.ConnectAnswered();
    // Queued behind the current exchange: it goes out when this delivery returns, with
    // the time-out set below.
    SendCommand(CM_MCS_CMD(unitId_, code::Identify), kKeep);
    SetPollSuspended(false);
    SetRetries(replytime::kOnlineRetries);
    SetTimeOut(replytime::kIdentify);
}

void Session::OnIdentityReply(const Command& reply) {
    identity_.assign(reply.data.begin(), reply.data.end());
    const std::string_view text = identity_;
    std::optional<Failure::Kind> error;
    if (text.substr(0, kModel.size()) != kModel)
        error = Failure::Kind::NotAUnit;
    else if (text.substr(0, kModelAndVersion.size()) != kModelAndVersion)
        error = Failure::Kind::OtherVersion;
    if (error) {
        answered_ = false;
        view_.SequenceFailed({*error, SessionSequence::ReadAll, identity_});
        // The link is closed 300 ms after the user has read why.
        view_.WhenMessagesClosed(Later([](Session& s) { s.timers_->disconnect->Start(timing::kDisconnect); }));
        return;
    }
    std::string label = "NET";
    if (serial_ && serial_->link)
        label = serial_->port();
    else if (usb_ && usb_->link)
        label = "USB";
    online_ = true;
    view_.ShowOnline(label);
    SetTimeOut(usb_ && !serial_ ? replytime::kStatusUsb : replytime::kStatusOther);
    Run(std::make_unique<ReadAll>(*this, ReadAll::Begin::LockState));
}

// ---- Link loss -----------------------------------------------------------------------------

void Session::OnComScan() {
    if (!connectDialogVisible_) return;
    for (auto* slot : {&serial_, &usb_, &network_}) {
        if (!*slot) continue;
        RetireLink(*slot);
        CandidateDone(false);
    }
}

void Session::OnLinkError(LinkError error, std::uint8_t /*detail*/) {
    if (error == LinkError::LINK_NO_REPLY && connecting_) {
        for (auto* slot : {&serial_, &usb_, &network_})
            if (*slot) {
                RetireLink(*slot);
                break;
            }
        CandidateDone(false);
    }
    if (answered_) {
        // The editor is leaving already (its disconnect notice, the lock or the restart
        // command is on its way and the link closes shortly): a unit that ends the
        // connection first is no lost link.
        if (timers_->disconnect->IsActive() || timers_->lockClose->IsActive()) return;
        // Lost within the search step after the unit identified itself: the search ends
        // here, or its step would report "No Device found." over the broken link.
        if (searching_ && unitFound_) {
            searching_ = false;
            timers_->searchStep->Stop();
            timers_->watchdog->Stop();
        }
        view_.LinkLost(error == LinkError::LINK_NO_REPLY ? LinkLoss::NoAnswer : LinkLoss::PortFailed);
        Disconnect();
        view_.SetScanProgress(0, -1);
        LinkBroken();
        if (!connectDialogVisible_) ShowConnectDialog();
    }
}

void Session::UsbUnplugged() {
    if (usb_) timers_->linkBroken->Start(timing::kLinkBroken);
}

void Session::UsbReadFailed(std::string_view message) {
    view_.ShowInformationText(message);
    view_.WhenMessagesClosed(Later([](Session& s) { s.UsbUnplugged(); }));
}

void Session::OnLinkBrokenTimer() {
    if (!AnyLink()) return;
    if (answered_) view_.LinkLost(LinkLoss::DeviceRemoved);
    Disconnect();
    view_.SetScanProgress(0, -1);
    LinkBroken();
    if (!connectDialogVisible_) ShowConnectDialog();
}

void Session::OnDisconnectTimer() {
    if (!AnyLink()) return;
    Disconnect();
    LinkBroken();
}

void Session::OnDialogLinkBroken() {
    view_.SetScanButtonsEnabled(true);
    view_.SetScanStatus("SID_LINK_BROKEN", {});
    view_.CandidateLinkBroke();
    view_.SetScanCounter({});
}

void Session::Disconnect() {
    for (auto* slot : {&serial_, &usb_, &network_}) {
        if (!*slot) continue;
        const bool network = (*slot)->kind() == LinkKind::Network;
        RetireLink(*slot);
        if (network) provider_.NetworkClosed();
        break;
    }
    // With the link gone nothing has answered and nothing is pending, whether or not the
    // attempt got as far as a unit: a unit that answered 0x10 and then fell silent must not
    // leave the flag set behind a search that failed (every sequence would then start
    // without a link and wait for ever). Whatever was under way ended with the link: a
    // stale transfer would otherwise be moved on by the first acknowledgement of the next
    // connection (a restore waiting for its reset's acknowledgement would write the
    // settings block into whatever unit answers next).
    connecting_ = false;
    answered_ = false;
    lockPromptDue_ = false;
    if (const std::unique_ptr<Transfer> cut = std::move(transfer_)) cut->CutOff();
    StopWatchRead();
    EndSequence();
    if (!unitFound_) return;  // a failed attempt: nothing was shown as connected
    provider_.RecheckDevices();
    online_ = false;
    timers_->unlockPrompt->Stop();
    timers_->unlockCheck->Stop();
    timers_->unlockCommand->Stop();
    if (unlockPromptOpen_) {
        unlockPromptOpen_ = false;
        view_.CloseUnlockPrompt();
    }
    view_.ShowOffline();
    StopLevelPolling();
    view_.ConnectionClosed();
}

}  // namespace merida
