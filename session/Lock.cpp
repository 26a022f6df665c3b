// Unit lock and unlock, channel copy and link changes, the test tone.

#include "protocol/Commands.h"
#include "session/AnsiText.h"
#include "session/Session.h"
#include "session/SessionPrivate.h"
#include "session/Transfers.h"

namespace merida {
namespace {

constexpr std::uint8_t kWaiting = 255;
constexpr std::uint8_t kWrongCode = 0;
constexpr std::uint8_t kAccepted = 1;

}  // namespace

std::array<std::uint8_t, kLockCodeSize> LockCodeBytes(std::string_view text) {
    std::array<std::uint8_t, kLockCodeSize> code{};
    const auto bytes = Utf8ToAnsi(text, kLockCodeSize);
    std::copy(bytes.begin(), bytes.end(), code.begin());
    return code;
}

// ---- Unlock --------------------------------------------------------------------------------

void Session::OnUnlockPromptTimer() {
    // A status request the link re-sent is answered twice; the second answer re-arms this
    // timer, but the prompt that is already open stays the only one.
    if (!lockPromptDue_ || unlockPromptOpen_) return;
    unlockPromptOpen_ = true;
    view_.ShowUnlockPrompt();
}

void Session::SubmitUnlockCode(std::string_view code) {
    SendCommand(CM_MCS_PASS_SUBMIT(unitId_, LockCodeBytes(code)), kKeep);
    checkCount_ = 0;
    unlockResult_ = kWaiting;
    timers_->unlockCheck->Start(timing::kUnlockCheck);
}

void Session::OnPassReply(const Command& reply) {
    // Byte 0 is the request the answer belongs to; 0x00 is the code check.
    if (reply.data.size() < 2 || reply.data[0] != 0x00) return;
    unlockResult_ = reply.data[1];
}

void Session::OnUnlockCheck() {
    ++checkCount_;
    switch (unlockResult_) {
        case kWrongCode: view_.ShowUnlockResult(UnlockOutcome::Refused); break;
        case kAccepted: timers_->unlockCommand->Start(timing::kUnlockCommand); break;
        case kWaiting:
            if (checkCount_ <= timing::kUnlockChecks) {
                timers_->unlockCheck->Start(timing::kUnlockCheck);
            } else {
                view_.ShowUnlockResult(UnlockOutcome::TimedOut);
                CancelUnlock();
            }
            break;
        default: break;
    }
}

void Session::OnUnlockCommand() {
    unitLocked_ = false;
    Run(std::make_unique<ReadAll>(*this, ReadAll::Begin::FlagsReplace));
    view_.ShowUnlockResult(UnlockOutcome::Accepted);
    unlockPromptOpen_ = false;
    view_.CloseUnlockPrompt();
}

void Session::CancelUnlock() {
    timers_->unlockCheck->Stop();
    timers_->unlockCommand->Stop();
    SendCommand(CM_MCS_CMD(unitId_, code::Disconnect), kKeep);
    timers_->disconnect->Start(timing::kDisconnect);
    unlockPromptOpen_ = false;
    view_.CloseUnlockPrompt();
}

// ---- Lock ----------------------------------------------------------------------------------

void Session::LockUnit(std::string_view code) {
    SendCommand(CM_MCS_SET_LOCK(unitId_, LockCodeBytes(code)), kKeep);
    SendCommand(CM_MCS_CMD(unitId_, code::Disconnect), kKeep);
    timers_->lockClose->Start(timing::kLockClose);
}

void Session::OnLockClose() {
    timers_->disconnect->Start(timing::kDisconnect);
    view_.CloseLockDialog();
}

// ---- Channel copy and links ----------------------------------------------------------------

void Session::CopyChannel(int from, int to, bool refresh) {
    if (from == to || !IsChannel(from) || !IsChannel(to) || IsInput(from) != IsInput(to)) return;
    if (HasUnit()) {
        // The unit copies by itself; with a refresh its acknowledgement starts a full read.
        if (refresh) Run(std::make_unique<ReadAll>(*this, ReadAll::Begin::AfterAck));
        SendCommand(CM_MCS_CMD(unitId_, code::CopyChannel, static_cast<unsigned>(from), static_cast<unsigned>(to)),
                    kKeep);
        return;
    }
    const std::uint16_t group = model_.GetLinkGroup(to);
    const int base = IsInput(to) ? 0 : kInputCount;
    const int count = IsInput(to) ? kInputCount : kOutputCount;
    for (int i = 0; i < count; ++i)
        if (group & (1u << i)) model_.CopyChannel(from, base + i);
    if (refresh) view_.RefreshAllControls();
}

bool Session::ApplyLinkSelection(const std::array<std::uint16_t, 12>& wordsFromRows) {
    // The words the rows give. A channel can only follow a channel with a lower number: X's
    // row bits below X have no button and are ignored.
    std::array<std::uint16_t, 12> words{};
    std::array<std::uint16_t, 12> old{};
    for (int x = 0; x < kChannelCount; ++x) {
        const int count = IsInput(x) ? kInputCount : kOutputCount;
        const auto i = static_cast<std::size_t>(x);
        old[i] = model_.GetLinkWord(x);
        for (int side = SideIndex(x); side < count; ++side) {
            const auto bit = static_cast<std::uint16_t>(1u << side);
            if (wordsFromRows[i] & bit) words[i] = static_cast<std::uint16_t>(words[i] | bit);
        }
    }
    bool anyChange = false;
    const auto setWord = [&](int x) {
        const auto i = static_cast<std::size_t>(x);
        if (words[i] == model_.GetLinkWord(x)) return;
        model_.SetLinkWord(x, words[i]);
        anyChange = true;
    };
    // 1. A leader that lets followers go says so first: the unit copies onto the
    //    destination's whole group, so a new follower must have left its old group before
    //    it takes its new leader's settings, or the channels it led would take them too.
    for (int x = 0; x < kChannelCount; ++x) {
        const auto i = static_cast<std::size_t>(x);
        const auto own = static_cast<std::uint16_t>(1u << SideIndex(x));
        if (old[i] & ~words[i] & ~own) setWord(x);
    }
    // 2. Each new follower alone takes its leader's settings.
    for (int x = 0; x < kChannelCount; ++x) {
        const int base = IsInput(x) ? 0 : kInputCount;
        const int count = IsInput(x) ? kInputCount : kOutputCount;
        const auto i = static_cast<std::size_t>(x);
        for (int side = SideIndex(x); side < count; ++side) {
            const auto bit = static_cast<std::uint16_t>(1u << side);
            if (!(words[i] & bit) || (old[i] & bit)) continue;
            anyChange = true;
            const int follower = base + side;
            if (follower == x) continue;
            if (HasUnit())
                CopyChannel(x, follower, false);
            else
                model_.CopyChannel(x, follower);
        }
    }
    // 3. The other changed words.
    for (int x = 0; x < kChannelCount; ++x) setWord(x);
    if (anyChange) AfterLinkRefresh();
    return anyChange;
}

void Session::AfterLinkRefresh() {
    if (!HasUnit()) {
        view_.RefreshAllControls();
        return;
    }
    StopLevelPolling();
    Run(std::make_unique<ReadAll>(*this, ReadAll::Begin::AfterAck));
    // The poll's acknowledgement starts the full read, after the link commands before it.
    SendCommand(CM_MCS_CMD(unitId_, code::Poll), kKeep);
}

// ---- Test tone -----------------------------------------------------------------------------

void Session::SetTestTone(int mode, int index) {
    model_.SetTestTone(mode, index);
    SendCommand(CM_MCS_WORK_MODE(unitId_, static_cast<unsigned>(mode), static_cast<unsigned>(index)), kKeep);
}

}  // namespace merida
