// The session core: sending, reply routing, progress bookkeeping.

#include "session/Session.h"

#include <utility>

#include "protocol/Commands.h"
#include "session/SessionPrivate.h"
#include "session/Transfers.h"

namespace merida {

Session::Session(UnitModel& model, SessionView& view, Scheduler& scheduler, LinkProvider& links)
    : model_(model),
      view_(view),
      scheduler_(scheduler),
      provider_(links),
      timers_(std::make_unique<Timers>()),
      self_(std::make_shared<Session*>(this)) {
    auto& t = *timers_;
    auto make = [this](void (Session::*handler)()) { return scheduler_.CreateTimer([this, handler] { (this->*handler)(); }); };
    t.startConnect = make(&Session::ConnectClick);
    t.disconnect = make(&Session::OnDisconnectTimer);
    t.linkBroken = make(&Session::OnLinkBrokenTimer);
    t.comScan = make(&Session::OnComScan);
    t.unlockPrompt = make(&Session::OnUnlockPromptTimer);
    t.levelPoll = make(&Session::OnLevelTimer);
    t.watch = make(&Session::OnWatchTimer);
    t.processShow = scheduler_.CreateTimer([this] { OpenProgressDialog(true); });
    t.upload = make(&Session::OnUploadTimer);
    t.searchStep = make(&Session::OnSearchStep);
    t.watchdog = make(&Session::OnWatchdog);
    t.runUsb = scheduler_.CreateTimer([this] { Attempt(LinkKind::Usb); });
    t.runNetwork = scheduler_.CreateTimer([this] { Attempt(LinkKind::Network); });
    t.runSerial = scheduler_.CreateTimer([this] { Attempt(LinkKind::Serial); });
    t.dialogLinkBroken = make(&Session::OnDialogLinkBroken);
    t.unlockCheck = make(&Session::OnUnlockCheck);
    t.unlockCommand = make(&Session::OnUnlockCommand);
    t.lockClose = make(&Session::OnLockClose);
    t.leave = scheduler_.CreateTimer([this] {
        if (auto left = std::exchange(left_, {})) left();
    });
    t.step = make(&Session::OnStepDeadline);

    model_.SetUnitId(unitId_);
}

Session::~Session() {
    *self_ = nullptr;
    timers_.reset();
    for (auto* slot : {&serial_, &usb_, &network_})
        if (*slot) {
            (*slot)->Retire();
            if ((*slot)->link) (*slot)->link->Close();
        }
}

// ---- Links --------------------------------------------------------------------------------

Link* Session::ActiveLink() const {
    for (const auto* slot : {&serial_, &usb_, &network_})
        if (*slot && (*slot)->link) return (*slot)->link.get();
    return nullptr;
}

std::optional<LinkKind> Session::ActiveLinkKind() const {
    for (const auto* slot : {&serial_, &usb_, &network_})
        if (*slot && (*slot)->link) return (*slot)->kind();
    return std::nullopt;
}

bool Session::AnyLink() const { return ActiveLink() != nullptr; }

bool Session::DisconnectNoticeSent() const {
    const Link* link = ActiveLink();
    return link == nullptr || !link->IsOpen() || !link->Unsent(code::Disconnect);
}

std::unique_ptr<Session::LinkSlot>& Session::SlotFor(LinkKind kind) {
    switch (kind) {
        case LinkKind::Serial: return serial_;
        case LinkKind::Usb: return usb_;
        case LinkKind::Network: break;
    }
    return network_;
}

void Session::RetireLink(std::unique_ptr<LinkSlot>& slot) {
    if (!slot) return;
    slot->Retire();
    if (slot->link) slot->link->Close();
    retired_.push_back(std::move(slot));
    // The link may be closed from inside its own reply handling (a reply that ends the
    // connection): it is destroyed once that has returned.
    ScheduleReap();
}

void Session::ScheduleReap() {
    if (reapScheduled_) return;
    reapScheduled_ = true;
    scheduler_.Defer([self = std::weak_ptr<Session*>(self_)] {
        const auto alive = self.lock();
        if (!alive || !*alive) return;
        (*alive)->reapScheduled_ = false;
        (*alive)->retired_.clear();
    });
}

std::function<void()> Session::Later(std::function<void(Session&)> step) {
    return [self = std::weak_ptr<Session*>(self_), step = std::move(step)] {
        const auto alive = self.lock();
        if (alive && *alive) step(**alive);
    };
}

void Session::RetireAllLinks() {
    for (auto* slot : {&serial_, &usb_, &network_}) RetireLink(*slot);
}

void Session::CloseAllLinks() {
    RetireAllLinks();
    retired_.clear();
}

void Session::SetTrafficLog(std::function<void(std::string_view)> sink) {
    trafficLog_ = std::move(sink);
    if (Link* link = ActiveLink()) link->SetTrafficLog(trafficLog_);
}

void Session::SetUnitId(std::uint8_t id) {
    if (id < 1 || id > 254) return;
    unitId_ = id;
    model_.SetUnitId(id);
    if (Link* link = ActiveLink()) link->SetUnitId(id);
}

void Session::SetTimeOut(int ms) {
    sequenceTimeOut_ = ms;
    if (Link* link = ActiveLink()) link->SetTimeOut(ms);
}

int Session::StepTimeOut() const {
    return usb_ && !serial_ ? replytime::kStepUsb : replytime::kStepOther;
}

void Session::SetRetries(int n) {
    if (Link* link = ActiveLink()) link->SetRetries(n);
}

void Session::PageSwitched() {
    if (serial_ && serial_->link) serial_->link->SetExtraResends(1);
}

void Session::SetPollSuspended(bool suspended) {
    if (Link* link = ActiveLink()) link->SetPollSuspended(suspended);
}

// ---- Commands and replies -----------------------------------------------------------------

void Session::SendCommand(const Command& cmd, bool keep) {
    if (observer_) observer_(cmd, keep);
    if (cmd.code != code::ReadLevels && cmd.code != code::Poll && cmd.code != code::ReadLivePage) lastEditAt_ = scheduler_.Now();
    if (Link* link = ActiveLink()) link->Post(MakeFrame(cmd, true), keep);
}

void Session::SendExitNotice() { SendCommand(CM_MCS_CMD(unitId_, code::Disconnect), kKeep); }

void Session::LeaveUnit(std::function<void()> left) {
    SendExitNotice();
    if (!AnyLink()) {
        if (left) left();
        return;
    }
    // Closing the link at once would drop the notice still queued behind a level request.
    StopLevelPolling();
    left_ = std::move(left);
    timers_->leave->Start(timing::kDisconnect);
}

void Session::OnLinkFrame(ByteView frame, std::uint32_t /*elapsedMs*/) { HandleReply(frame); }

bool Session::AnswersRequest(ByteView frame, ByteView request) const {
    if (!outstanding_) return true;
    const auto asked = Command::Decode(request);
    if (!asked || asked->code != outstanding_->request.code || asked->data != outstanding_->request.data) return true;
    const auto reply = Command::Decode(frame);
    if (!reply || reply->id != unitId_) return true;
    if (reply->code != outstanding_->reply) return false;
    // A page or record of another index: an earlier answer again. A reply too short to
    // carry an index is malformed; HandleReply asks for it again itself.
    return outstanding_->index < 0 || reply->data.empty() || reply->data[0] == outstanding_->index;
}

void Session::HandleReply(ByteView frame) {
    auto decoded = Command::Decode(frame);
    if (!decoded) return;
    const Command& reply = *decoded;
    if (reply.id != unitId_) {
        // Another unit answers on this line: the search drops the candidate.
        timers_->comScan->Start(timing::kComScan);
        view_.OtherUnitAnswered(reply.id);
        return;
    }
    switch (reply.code) {
        case code::Ack: OnAcknowledge(); break;
        case code::Connect: OnConnectReply(); break;
        case code::Identify:
            CandidateDone(true);
            OnIdentityReply(reply);
            break;
        case code::ReadLevels: OnLevelReply(reply); break;
        case code::PassSubmit: OnPassReply(reply); break;
        // The answers the transfers wait for, with what makes each well formed and the page
        // or record index it carries.
        case code::LockState: OnTransferReply(reply, false, reply.data.size() > kStatusLockByte, -1); break;
        case code::PresetFlags: OnTransferReply(reply, false, reply.data.size() >= kPresetCount, -1); break;
        case code::CurrentPreset: OnTransferReply(reply, false, !reply.data.empty(), -1); break;
        case code::ReadEeprom: OnTransferReply(reply, false, reply.data.size() >= kSettingsSize, -1); break;
        case code::ReadPresetName: {
            const bool wellFormed = reply.data.size() >= 1 + kPresetNameSize && reply.data[0] < kPresetCount;
            OnTransferReply(reply, true, wellFormed, wellFormed ? reply.data[0] : -1);
            break;
        }
        case code::SelectPreset:    // a live image page (asked for by 0x27)
            if (!transfer_ && OnWatchPage(reply)) break;
            [[fallthrough]];
        case code::ReadPresetPage: {  // a stored preset's page
            const bool wellFormed = reply.data.size() >= 1 + kPageSize && reply.data[0] <= kLastPage;
            OnTransferReply(reply, true, wellFormed, wellFormed ? reply.data[0] : -1);
            break;
        }
        case code::Download: {  // the echo of a record page written
            const bool wellFormed = !reply.data.empty() && reply.data[0] <= kLastPage;
            OnTransferReply(reply, true, wellFormed, wellFormed ? reply.data[0] : -1);
            break;
        }
        default: break;
    }
}

void Session::OnAcknowledge() {
    // Any acknowledgement before the unlock prompt opens takes its place.
    lockPromptDue_ = false;
    if (outstanding_ && outstanding_->reply == code::Ack) {
        // An acknowledgement answers the request written last: one that answers another
        // (the keep-alive poll ahead of the step's request, with the unit slow to answer)
        // does not move the step on, or a store would be shown done before the unit did it.
        const Link* link = ActiveLink();
        const std::uint8_t answered = link != nullptr ? link->AnsweredCode() : 0;
        if (answered != 0 && answered != outstanding_->request.code) return;
        ++stepsAnswered_;
    }
    if (transfer_ && transfer_->AwaitsAck()) Advance(transfer_->OnReply(Command(unitId_, code::Ack)));
}

// ---- Progress dialog ----------------------------------------------------------------------

void Session::ShowProgress(TransferStage stage, int position, int maximum) {
    progressPosition_ = position;
    progressMaximum_ = maximum;
    view_.SetProgressStage(stage);
    view_.SetProgress(position, maximum);
}

void Session::SetProgressPosition(int position) {
    progressPosition_ = position;
    view_.SetProgress(position, progressMaximum_);
}

void Session::SetProgressMaximum(int maximum) {
    progressMaximum_ = maximum;
    view_.SetProgress(progressPosition_, maximum);
}

void Session::OpenProgressDialog(bool modal) {
    progressOpen_ = true;
    view_.ShowProgressDialog(modal);
}

void Session::CloseProgress() {
    // A sequence that ends within the 100 ms before the dialog would appear must not
    // leave it to pop up afterwards and stay.
    timers_->processShow->Stop();
    progressOpen_ = false;
    view_.CloseProgressDialog();
}

}  // namespace merida
