// The reply-driven transfers (read-all, recall, factory reset, backup, restore, store, file
// push), the outstanding request they share, and the level meters.

#include "session/Transfers.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <string>

#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "session/AnsiText.h"
#include "session/Levels.h"
#include "session/SessionPrivate.h"

namespace merida {
namespace {

// A preset name as the lists show it: 14 characters, 0x00 shown as a space.
std::string ListName(ByteView name) {
    Bytes shown(name.begin(), name.end());
    for (auto& b : shown)
        if (b == 0) b = ' ';
    return AnsiToUtf8(shown);
}

std::string PresetText(int number) { return std::string(number < 10 ? "U0" : "U") + std::to_string(number); }

}  // namespace

// ---- Running a transfer ----------------------------------------------------------------------

void Session::Run(std::unique_ptr<Transfer> transfer) {
    StopWatchRead();  // the transfer's reads say what the unit holds
    transfer_ = std::move(transfer);
    Advance(transfer_->Start());
}

void Session::Advance(Step step) {
    if (step == Step::Going || !transfer_) return;
    if (step == Step::Failed) {
        Fail(transfer_->TakeFailure());
        return;
    }
    const std::unique_ptr<Transfer> ended = std::move(transfer_);
    EndSequence();
    if (step == Step::Done) ended->Finish();
}

void Session::Fail(Failure failure) {
    const std::unique_ptr<Transfer> ended = std::move(transfer_);
    EndSequence();
    if (failure.kind == Failure::Kind::NoLockState) {
        // Without the lock state the unit cannot be used: end the connection as a refused
        // identity does (the link closes 300 ms after the box is closed), telling the unit
        // first.
        SendCommand(CM_MCS_CMD(unitId_, code::Disconnect), kKeep);
        view_.SequenceFailed(failure);
        view_.WhenMessagesClosed(Later([](Session& s) { s.timers_->disconnect->Start(timing::kDisconnect); }));
        return;
    }
    if (ended) ended->Abort();
    CloseProgress();
    view_.SetMainWindowEnabled(true);
    StartLevelPolling();
    view_.SequenceFailed(failure);  // everything above is settled before it shows
}

bool Session::IsFilePlayerRunning() const { return transfer_ && transfer_->Sequence() == SessionSequence::FilePlayer; }

std::optional<SessionSequence> Session::AcknowledgementAwaited() const {
    if (transfer_ && transfer_->AwaitsAck()) return transfer_->Sequence();
    return std::nullopt;
}

void Session::OnTransferReply(const Command& reply, bool indexed, bool wellFormed, int index) {
    const bool asked = outstanding_.has_value();
    if (!TakeReply(reply.code, indexed, wellFormed, index)) return;
    if (!asked) {
        // An answer nobody asked for (a caller of SendCommand asked): the settings block is
        // taken as it is; the flags, the current preset or the lock state start a read.
        if (reply.code == code::ReadEeprom) {
            model_.SetSettings(ByteView(reply.data).first(kSettingsSize));
            return;
        }
        if (!transfer_ || transfer_->Sequence() != SessionSequence::ReadAll || transfer_->AwaitsAck())
            transfer_ = std::make_unique<ReadAll>(*this, ReadAll::Begin::Answered);
    }
    if (transfer_) Advance(transfer_->OnReply(reply));
}

// ---- The outstanding request ---------------------------------------------------------------

void Session::SendRequest(SessionSequence sequence, const Command& request, bool keep, std::uint8_t reply, int index) {
    outstanding_ = Outstanding{sequence, request, keep, reply, index, 0, 0};
    SendCommand(request, keep);
    ArmStepDeadline();
}

void Session::EndSequence() {
    outstanding_.reset();
    timers_->step->Stop();
}

void Session::ArmStepDeadline() { timers_->step->Start(kStepDeadlineTimeOuts * static_cast<Millis>(sequenceTimeOut_)); }

void Session::OnStepDeadline() {
    if (!outstanding_) return;
    // Gone, or reported locked since the step went out: the unlock starts its own read.
    if (!HasUnit() || unitLocked_) {
        EndSequence();
        return;
    }
    if (outstanding_->silentResends >= kStepResends) {
        FailStep();
        return;
    }
    ++outstanding_->silentResends;
    // A keep-alive poll may have lengthened the link's time-out meanwhile.
    SetTimeOut(sequenceTimeOut_);
    SendCommand(outstanding_->request, outstanding_->keep);
    ArmStepDeadline();
}

bool Session::TakeReply(std::uint8_t replyCode, bool indexed, bool wellFormed, int index) {
    const bool awaited = outstanding_ && outstanding_->reply == replyCode;
    if (!awaited) return !outstanding_ && !indexed && wellFormed;
    if (wellFormed) {
        const bool taken = !indexed || index == outstanding_->index;
        if (taken) ++stepsAnswered_;
        return taken;
    }
    // The malformed answer ended the link's exchange and the keep-alive poll keeps the link
    // alive, so nothing else would ever move the sequence on: ask again, a few times.
    if (outstanding_->resends < kMalformedResends) {
        ++outstanding_->resends;
        SendCommand(outstanding_->request, outstanding_->keep);
        ArmStepDeadline();
    } else {
        FailStep();
    }
    return false;
}

void Session::FailStep() {
    Failure failure{Failure::Kind::Garbled, SessionSequence::ReadAll, {}};
    if (outstanding_) {
        failure.sequence = outstanding_->sequence;
        const bool silent = outstanding_->silentResends >= kStepResends;
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", outstanding_->request.code);
        failure.detail = std::string(silent ? "no answer" : "malformed answers") + " to command " + code;
        if (outstanding_->index >= 0) failure.detail += " for page or record " + std::to_string(outstanding_->index);
        if (outstanding_->reply == code::LockState) failure.kind = Failure::Kind::NoLockState;
    }
    Fail(std::move(failure));
}


// ---- Read-all --------------------------------------------------------------------------------

Session::Step Session::ReadAll::Start() {
    switch (begin_) {
        case Begin::LockState:
            // The first step of the read-all: an answer without its lock state byte is asked
            // for again like any malformed answer, and ends the connection when it stays
            // malformed.
            Send(CM_MCS_CMD(s_.unitId_, code::LockState), kKeep, code::LockState);
            break;
        case Begin::Flags: RequestFlags(kKeep); break;
        case Begin::FlagsReplace: RequestFlags(kReplaceable); break;
        case Begin::AfterAck: awaitingAck_ = true; break;
        case Begin::Answered: break;
    }
    return Step::Going;
}

void Session::ReadAll::RequestFlags(bool keep) { Send(CM_MCS_CMD(s_.unitId_, code::PresetFlags), keep, code::PresetFlags); }

void Session::ReadAll::RequestLivePage(int page) {
    // 0x27 asks for a live page; its answer comes back as 0x24.
    Send(CM_MCS_CMD(s_.unitId_, code::ReadLivePage, static_cast<unsigned>(page)), kKeep, code::SelectPreset, page);
}

Session::Step Session::ReadAll::OnReply(const Command& reply) {
    switch (reply.code) {
        case code::Ack:
            if (!awaitingAck_) return Step::Going;
            // The command before it (a recall, a reset, a channel copy, the link changes'
            // poll) was carried out.
            awaitingAck_ = false;
            s_.SetTimeOut(s_.StepTimeOut());
            RequestAfterAck();
            return Step::Going;
        case code::LockState: return OnLockState(reply);
        case code::PresetFlags: return OnFlags(reply);
        case code::CurrentPreset: return OnCurrentPreset(reply);
        case code::ReadPresetName: return OnName(reply);
        case code::SelectPreset: return OnLivePage(reply);
        default: return Step::Going;
    }
}

Session::Step Session::ReadAll::OnLockState(const Command& reply) {
    if (reply.data[kStatusLockByte] != 0) {
        // The unlock prompt takes over; its accepted code starts a read of its own.
        s_.unitLocked_ = true;
        s_.lockPromptDue_ = true;
        s_.timers_->unlockPrompt->Start(timing::kUnlockPrompt);
        return Step::Stopped;
    }
    s_.unitLocked_ = false;
    RequestFlags(kReplaceable);
    return Step::Going;
}

Session::Step Session::ReadAll::OnFlags(const Command& reply) {
    s_.SetTimeOut(s_.StepTimeOut());
    s_.model_.SetPresetFlags(reply.data);
    s_.view_.ResetPresetNames();
    s_.presetNames_.fill(std::nullopt);
    if (s_.readDepth_ == ReadDepth::Flags) return Step::Done;
    if (s_.readDepth_ == ReadDepth::Lamps) {
        RequestLivePage(LampPages().front());
        return Step::Going;
    }
    Send(CM_MCS_CMD(s_.unitId_, code::CurrentPreset), kKeep, code::CurrentPreset);
    s_.ShowProgress(TransferStage::ReadingUnit, 0, kReadAllProgressMax);
    s_.timers_->processShow->Start(timing::kProcessShow);
    return Step::Going;
}

Session::Step Session::ReadAll::OnCurrentPreset(const Command& reply) {
    s_.currentPreset_ = reply.data[0];
    Send(CM_MCS_CMD(s_.unitId_, code::ReadPresetName, 0), kKeep, code::ReadPresetName, 0);
    return Step::Going;
}

Session::Step Session::ReadAll::OnName(const Command& reply) {
    const int index = reply.data[0];
    const ByteView name = ByteView(reply.data).subspan(1, kPresetNameSize);
    // Index n names user preset n + 1 in the lists. The live image takes the name whose
    // index equals the current preset number, as the unit's protocol has it; the live
    // pages that follow carry the name again and overwrite it.
    s_.view_.SetPresetName(index + 1, ListName(name));
    s_.RememberPresetName(index, name);
    if (index == s_.currentPreset_) s_.model_.SetPresetName(name);
    if (index + 1 == kPresetCount && s_.readDepth_ == ReadDepth::Names) return Step::Done;
    if (index + 1 == kPresetCount)
        RequestLivePage(0);
    else
        Send(CM_MCS_CMD(s_.unitId_, code::ReadPresetName, static_cast<unsigned>(index + 1)), kKeep,
             code::ReadPresetName, index + 1);
    return Step::Going;
}

Session::Step Session::ReadAll::OnLivePage(const Command& reply) {
    const int page = reply.data[0];
    s_.model_.StorePage(page, ByteView(reply.data).subspan(1, kPageSize));
    if (s_.readDepth_ == ReadDepth::Lamps) {
        const auto pages = LampPages();
        const auto next = std::upper_bound(pages.begin(), pages.end(), page);
        if (next != pages.end()) {
            RequestLivePage(*next);
            return Step::Going;
        }
        // Only the lamps' words are taken into the live image; the rest was not read.
        Image image = s_.model_.image();
        const auto& read = s_.model_.GetPages();
        for (const std::size_t at : LampWords())
            for (std::size_t i = at; i < at + 2; ++i) image[i] = read[i];
        s_.model_.ReplaceImage(image);
        return Step::Done;
    }
    if (page < kLastPage) {
        s_.SetProgressPosition(page);
        RequestLivePage(page + 1);
        return Step::Going;
    }
    s_.model_.ReplaceLiveImageFromPages();
    imageRead_ = true;
    return Step::Done;
}

void Session::ReadAll::Finish() {
    s_.SetProgressPosition(kReadAllProgressMax);
    s_.SendCommand(CM_MCS_CMD(s_.unitId_, code::Poll), kReplaceable);
    s_.CloseProgress();
    if (imageRead_) {
        s_.view_.RefreshAllControls();
        const auto name = s_.model_.GetPresetName();
        s_.view_.ShowCurrentPreset(PresetLabel(s_.currentPreset_), ListName(name));
    }
    s_.StartLevelPolling();
    s_.view_.SetConnectControlsEnabled(true);
    s_.view_.SequenceFinished(SessionSequence::ReadAll);
}

void Session::ReadAll::Abort() { s_.view_.SetConnectControlsEnabled(true); }

std::vector<std::size_t> Session::LampWords() {
    std::vector<std::size_t> words;
    for (int n = 0; n < kOutputCount; ++n) {
        const int ch = kInputCount + n;
        words.push_back(layout::Channel(ch) + layout::out::kComp);       // ratio
        words.push_back(layout::Channel(ch) + layout::out::kLimit + 6);  // threshold
    }
    return words;
}

std::vector<int> Session::LampPages() {
    std::vector<int> pages;
    for (const std::size_t at : LampWords())
        for (const std::size_t byte : {at, at + 1}) pages.push_back(static_cast<int>(byte / kPageSize));
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

void Session::RereadUnit() {
    if (!HasUnit()) return;
    SetTimeOut(StepTimeOut());
    Run(std::make_unique<ReadAll>(*this, ReadAll::Begin::Flags));
}

// ---- Recall and factory reset ----------------------------------------------------------------

Session::Step Session::Recall::Start() {
    s_.StopLevelPolling();
    s_.SetTimeOut(replytime::kRecall);
    s_.currentPreset_ = number_;
    awaitingAck_ = true;
    // The recall's acknowledgement leads into the live image read.
    Send(CM_MCS_CMD(s_.unitId_, code::RecallPreset, static_cast<unsigned>(number_)), kKeep, code::Ack);
    s_.ShowProgress(TransferStage::RecallingPreset, 0, kRecallProgressMax);
    s_.OpenProgressDialog(true);
    return Step::Going;
}

Session::Step Session::FactoryReset::Start() {
    s_.StopLevelPolling();
    s_.SetTimeOut(replytime::kFactory);
    // The reset's acknowledgement leads into a read of the whole unit, from its flags.
    awaitingAck_ = true;
    Send(CM_MCS_CMD(s_.unitId_, code::FactoryDefault), kKeep, code::Ack);
    return Step::Going;
}

void Session::RecallPreset(int number) {
    if (number < 0 || number > kPresetCount || !HasUnit()) return;
    Run(std::make_unique<Recall>(*this, number));
}

bool Session::ResetToFactory() {
    if (!HasUnit()) {
        view_.SequenceFailed({Failure::Kind::NotConnected, SessionSequence::ReadAll, {}});
        return false;
    }
    Run(std::make_unique<FactoryReset>(*this));
    return true;
}

// ---- Backup (whole-unit upload) ---------------------------------------------------------------

bool Session::StartUpload() {
    if (!HasUnit()) {
        view_.SequenceFailed({Failure::Kind::NotConnected, SessionSequence::Upload, {}});
        return false;
    }
    int first = 0;
    for (int n = 0; n < kPresetCount; ++n)
        if (model_.IsPresetInUse(n)) {
            first = n + 1;
            break;
        }
    if (first == 0) {
        view_.SequenceFailed({Failure::Kind::NothingStored, SessionSequence::Upload, {}});
        return false;
    }
    Run(std::make_unique<Backup>(*this, first));
    return true;
}

Session::Backup::Backup(Session& session, int firstPreset)
    : Transfer(session, SessionSequence::Upload), preset_(firstPreset) {
    std::random_device device;
    random_ = device() | 1u;
    wait_ = session.scheduler_.CreateTimer([this] { BeginRead(preset_, 0); });
}

std::uint32_t Session::Backup::Random() {
    // xorshift32: pauses no other client can predict, so two in step fall out of it.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

Session::Step Session::Backup::Start() {
    s_.StopLevelPolling();
    s_.SetTimeOut(s_.StepTimeOut());
    Send(CM_MCS_READ_EEPROM(s_.unitId_, 0, kSettingsSize), kKeep, code::ReadEeprom);
    s_.ShowProgress(TransferStage::ReadingPresets, 0, s_.model_.PresetsInUseCount());
    s_.OpenProgressDialog(true);
    return Step::Going;
}

namespace {
// The page at `position` of a read: the first read goes up from page 1, the second down
// from page 28, and both end with page 0, whose name bytes say which preset answered.
int PageAt(int pass, int position) {
    if (position >= kLastPage) return 0;
    return pass == 0 ? position + 1 : kLastPage - position;
}

bool SameName(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The unit pads a name with spaces or with zero bytes; both read as a space.
        const std::uint8_t x = a[i] == 0 ? ' ' : a[i];
        const std::uint8_t y = b[i] == 0 ? ' ' : b[i];
        if (x != y) return false;
    }
    return true;
}
}  // namespace

void Session::Backup::BeginRead(int number, int pass) {
    preset_ = number;
    pass_ = pass;
    if (pass == 0) readStarted_ = s_.scheduler_.Now();
    namesToAsk_ = 1 + static_cast<int>(Random() % (pass == 0 ? 2u : 8u));
    RequestName();
}

void Session::Backup::RequestName() {
    const int index = preset_ - 1;
    Send(CM_MCS_CMD(s_.unitId_, code::ReadPresetName, static_cast<unsigned>(index)), kKeep, code::ReadPresetName,
         index);
}

void Session::Backup::RequestPage(int position) {
    position_ = position;
    const int page = PageAt(pass_, position);
    Send(CM_MCS_CMD(s_.unitId_, code::ReadPresetPage, static_cast<unsigned>(page)), kKeep, code::ReadPresetPage, page);
}

Session::Step Session::Backup::OnReply(const Command& reply) {
    switch (reply.code) {
        case code::ReadEeprom:
            s_.model_.SetSettings(ByteView(reply.data).first(kSettingsSize));
            BeginRead(preset_, 0);
            return Step::Going;
        case code::ReadPresetName:
            std::copy_n(reply.data.begin() + 1, kPresetNameSize, name_.begin());
            if (--namesToAsk_ > 0) {
                RequestName();
            } else {
                awaitingAck_ = true;
                Send(CM_MCS_CMD(s_.unitId_, code::SelectPreset, static_cast<unsigned>(preset_)), kKeep, code::Ack);
            }
            return Step::Going;
        case code::Ack:
            if (!awaitingAck_) return Step::Going;
            awaitingAck_ = false;
            s_.SetTimeOut(s_.StepTimeOut());
            RequestPage(0);
            return Step::Going;
        case code::ReadPresetPage: break;
        default: return Step::Going;
    }
    const int page = reply.data[0];
    auto& read = reads_[static_cast<std::size_t>(pass_)];
    std::copy_n(reply.data.begin() + 1, kPageSize, read.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(page) * kPageSize));
    if (position_ < kLastPage) {
        RequestPage(position_ + 1);
        return Step::Going;
    }
    nameMatched_[static_cast<std::size_t>(pass_)] =
        SameName(ByteView(read).subspan(layout::kPresetName, kPresetNameSize), name_);
    if (pass_ == 0) {
        BeginRead(preset_, 1);
        return Step::Going;
    }
    return ReadEnded();
}

Session::Step Session::Backup::ReadEnded() {
    if (!nameMatched_[0] || !nameMatched_[1] || reads_[0] != reads_[1]) {
        if (attempts_ >= kMaxPresetReads) {
            return Failed({Failure::Kind::PresetsKeptChanging, SessionSequence::Upload,
                           "Another client is using the unit: preset " + PresetText(preset_) + " read differently " +
                               std::to_string(attempts_ + 1) +
                               " times in a row, as its selection kept changing. Nothing was saved; try again when "
                               "no other editor is connected to the unit."});
        }
        ++attempts_;
        // Nothing is outstanding while it waits: a late answer is dropped, no resend goes.
        s_.EndSequence();
        // As long as a read took, or longer, at random: the other client's reads take as
        // long as this one's on the same unit.
        const Millis took = std::max<Millis>(s_.scheduler_.Now() - readStarted_, kDisturbedReadWaitMs);
        const auto spread = static_cast<std::uint32_t>(took * attempts_);
        wait_->Start(took + static_cast<Millis>(Random() % spread));
        return Step::Going;
    }
    attempts_ = 0;
    for (int page = 0; page <= kLastPage; ++page)
        s_.model_.StorePage(page, ByteView(reads_[1]).subspan(static_cast<std::size_t>(page) * kPageSize, kPageSize));
    s_.model_.StorePresetSlotFromPages(preset_);
    for (int number = preset_ + 1; number <= kPresetCount; ++number)
        if (s_.model_.IsPresetInUse(number - 1)) {
            s_.SetProgressPosition(s_.progressPosition_ + 1);
            BeginRead(number, 0);
            return Step::Going;
        }
    return Step::Done;
}

void Session::Backup::Finish() {
    s_.SendCommand(CM_MCS_CMD(s_.unitId_, code::Poll), kReplaceable);
    s_.CloseProgress();
    s_.timers_->upload->Start(timing::kUpload);
    s_.StartLevelPolling();
}

void Session::Backup::Abort() { s_.timers_->upload->Stop(); }

void Session::OnUploadTimer() {
    const auto bytes = UnitFileBytes();
    view_.SaveUnitFile(bytes);
    StartLevelPolling();
    view_.SequenceFinished(SessionSequence::Upload);
}

std::vector<std::uint8_t> Session::UnitFileBytes() const { return MakeUnitFile(model_); }

// ---- Restore (whole-unit download) ------------------------------------------------------------

bool Session::StartDownload(ByteView unitFile, std::optional<DownloadResume> resume) {
    if (!HasUnit()) {
        view_.SequenceFailed({Failure::Kind::NotConnected, SessionSequence::Download, {}});
        return false;
    }
    auto data = std::make_unique<UnitFileData>();
    if (const UnitFileError error = ReadUnitFile(unitFile, *data); error != UnitFileError::None) {
        view_.SequenceFailed({Failure::Kind::NotAUnitFile, SessionSequence::Download, {}});
        return false;
    }
    if (resume && (resume->firstPreset < 1 || resume->firstPreset > kPresetCount)) resume.reset();
    Run(std::make_unique<Restore>(*this, std::move(data), resume));
    return true;
}

Session::Step Session::Restore::Start() {
    auto& record = s_.download_;
    record = DownloadState{};
    record.started = true;
    for (std::size_t k = 0; k < kPresetCount; ++k)
        if (file_->IsStored(k)) record.toWrite |= 1u << k;
    s_.StopLevelPolling();
    s_.view_.SetMainWindowEnabled(false);
    s_.ShowProgress(TransferStage::WritingPresets, 0, static_cast<int>(file_->StoredCount()));
    s_.OpenProgressDialog(false);
    if (resume_) {
        // The unit was reset by the restore this one finishes: the records written in full
        // before `firstPreset` stay, the rest is written again from its first page.
        record.unitReset = true;
        for (int n = 1; n < resume_->firstPreset; ++n) record.written |= record.toWrite & (1u << (n - 1));
        preset_ = resume_->firstPreset;
        s_.SetTimeOut(s_.StepTimeOut());
        if (resume_->writeSettings) {
            ack_ = Ack::SettingsWritten;
            Send(CM_MCS_WRITE_EEPROM(s_.unitId_, 1, ByteView(file_->settings).subspan(1)), kKeep, code::Ack);
            return Step::Going;
        }
        record.settingsWritten = true;
        return NextPreset();
    }
    s_.SetTimeOut(replytime::kDownload);
    ack_ = Ack::UnitCleared;
    Send(CM_MCS_CMD(s_.unitId_, code::FactoryDefault), kKeep, code::Ack);
    return Step::Going;
}

Session::Step Session::Restore::OnReply(const Command& reply) {
    if (reply.code == code::Ack) {
        const Ack acknowledged = std::exchange(ack_, Ack::None);
        if (acknowledged == Ack::UnitCleared) {
            s_.download_.unitReset = true;
            s_.SetTimeOut(s_.StepTimeOut());
            ack_ = Ack::SettingsWritten;
            Send(CM_MCS_WRITE_EEPROM(s_.unitId_, 1, ByteView(file_->settings).subspan(1)), kKeep, code::Ack);
            return Step::Going;
        }
        if (acknowledged == Ack::SettingsWritten) {
            s_.download_.settingsWritten = true;
            return NextPreset();
        }
        return Step::Going;
    }
    if (reply.code != code::Download || preset_ < 1 || preset_ > kPresetCount) return Step::Going;
    // The echo of the page written last (the session took it only as that answer: a late
    // or repeated echo of an earlier page would otherwise move on twice and leave a memory
    // with only its first page).
    const int page = reply.data[0];
    auto& record = s_.download_;
    record.partialPreset = preset_;
    record.partialPages = page + 1;
    if (page < kLastPage) {
        SendPage(page + 1);
        return Step::Going;
    }
    record.written |= 1u << (preset_ - 1);
    record.partialPreset = 0;
    record.partialPages = 0;
    ++preset_;
    // The bar counts the records written, whichever memories they go to.
    s_.SetProgressPosition(std::popcount(record.written));
    return NextPreset();
}

Session::Step Session::Restore::NextPreset() {
    while (preset_ <= kPresetCount && !file_->IsStored(static_cast<std::size_t>(preset_ - 1))) ++preset_;
    if (preset_ > kPresetCount) return Step::Done;
    SendPage(0);
    return Step::Going;
}

void Session::Restore::SendPage(int page) {
    const auto index = static_cast<std::size_t>(preset_ - 1);
    const auto bytes = file_->DownloadPage(index, static_cast<std::size_t>(page));
    Send(CM_MCS_DOWNLOAD(s_.unitId_, static_cast<unsigned>(page), static_cast<unsigned>(index), bytes), kKeep,
         code::Download, page);
}

void Session::Restore::Finish() {
    s_.download_.finished = true;
    s_.CloseProgress();
    s_.view_.SetProgressStage(TransferStage::None);
    s_.view_.SetMainWindowEnabled(true);
    s_.SendCommand(CM_MCS_MCU_RESET(s_.unitId_), kKeep);
    // The unit restarts; the editor goes offline.
    s_.timers_->disconnect->Start(timing::kDisconnect);
    s_.view_.SequenceFinished(SessionSequence::Download);
}

void Session::Restore::Abort() { s_.view_.SetProgressStage(TransferStage::None); }

// ---- Preset file push -------------------------------------------------------------------------

bool Session::PlayPresetFile(ByteView presetFile) {
    if (CheckPresetFile(presetFile) != PresetFileError::None) {
        view_.SequenceFailed({Failure::Kind::NotAPresetFile, SessionSequence::FilePlayer, {}});
        SetTimeOut(replytime::kAfterFile);
        return false;
    }
    const bool online = HasUnit();
    if (online) Run(std::make_unique<FilePush>(*this));
    {
        SuppressSending quiet(model_);
        ApplyPresetFile(presetFile, model_.image());
        for (const auto& queued : PresetPlayOrder(model_.image(), unitId_)) SendCommand(queued.cmd, queued.keep);
        // The controls show the file at once; the unit catches up as the commands go out.
        view_.RefreshAllControls();
    }
    if (online) {
        SendCommand(CM_MCS_CMD(unitId_, code::ReadLevels), kKeep);  // the end marker
        ShowProgress(TransferStage::WritingParameters, 0, kPlayerProgressMax);
        OpenProgressDialog(true);
    } else {
        SetTimeOut(replytime::kAfterFile);
    }
    return true;
}

Session::Step Session::FilePush::Start() {
    s_.StopLevelPolling();
    return Step::Going;
}

Session::Step Session::FilePush::OnReply(const Command& reply) {
    // Each parameter's acknowledgement moves the bar.
    if (reply.code == code::Ack) s_.SetProgressPosition(s_.progressPosition_ + 1);
    return Step::Going;
}

Session::Step Session::FilePush::OnLevels() {
    // The answer to the end marker ends the push whatever it carries: after a short one the
    // push, and its modal progress dialog, would otherwise wait for ever.
    return s_.progressPosition_ >= kPlayerMinimumProgress ? Step::Done : Step::Going;
}

void Session::FilePush::Finish() {
    s_.SetTimeOut(replytime::kPlayerEnd);
    s_.SendCommand(CM_MCS_CMD(s_.unitId_, code::Poll), kReplaceable);
    s_.CloseProgress();
    s_.StartLevelPolling();
    s_.SetTimeOut(replytime::kAfterFile);
    s_.view_.SequenceFinished(SessionSequence::FilePlayer);
}

// ---- Preset memories -----------------------------------------------------------------------

void Session::StorePreset(int index, std::string_view name) {
    if (index < 0 || index >= kPresetCount) return;
    auto bytes = Utf8ToAnsi(name, kPresetNameSize);
    bytes.resize(kPresetNameSize, ' ');
    PresetName padded{};
    std::copy(bytes.begin(), bytes.end(), padded.begin());
    if (HasUnit()) {
        StopLevelPolling();
        Run(std::make_unique<Store>(*this, index, padded));
        return;
    }
    view_.SetPresetName(index + 1, ListName(padded));
    RememberPresetName(index, padded);
}

Session::Step Session::Store::Start() {
    s_.SetTimeOut(replytime::kStore);
    Send(CM_MCS_PRESETNAME(s_.unitId_, name_), kKeep, code::Ack);
    s_.ShowProgress(TransferStage::StoringPreset, 0, kPresetStoreProgressMax);
    s_.OpenProgressDialog(true);
    return Step::Going;
}

Session::Step Session::Store::OnReply(const Command& reply) {
    if (reply.code != code::Ack) return Step::Going;
    if (nameStored_) return Step::Done;
    nameStored_ = true;
    s_.model_.SetPresetName(name_);  // the live settings' name, as the unit now has it
    s_.SetTimeOut(replytime::kStore);
    Send(CM_MCS_CMD(s_.unitId_, code::StorePreset, static_cast<unsigned>(index_ + 1)), kKeep, code::Ack);
    s_.SetProgressPosition(1);
    return Step::Going;
}

void Session::Store::Finish() {
    s_.currentPreset_ = index_ + 1;
    s_.model_.MarkPresetInUse(index_);
    s_.view_.SetPresetName(index_ + 1, ListName(name_));
    s_.RememberPresetName(index_, name_);
    s_.view_.ShowCurrentPreset(PresetLabel(s_.currentPreset_), ListName(name_));
    s_.SetProgressPosition(s_.progressMaximum_);
    s_.SendCommand(CM_MCS_CMD(s_.unitId_, code::Poll), kReplaceable);
    s_.CloseProgress();
    s_.StartLevelPolling();
    s_.view_.SequenceFinished(SessionSequence::PresetStore);
}

void Session::Store::CutOff() { s_.view_.StoreCutOff(index_ + 1, ListName(name_)); }

void Session::RememberPresetName(int index, ByteView name) {
    if (index < 0 || index >= kPresetCount || name.size() < kPresetNameSize) return;
    auto& kept = presetNames_[static_cast<std::size_t>(index)].emplace();
    std::copy_n(name.begin(), kPresetNameSize, kept.begin());
}

void Session::ReshowPresetNames() {
    for (int index = 0; index < kPresetCount; ++index)
        if (const auto& name = presetNames_[static_cast<std::size_t>(index)]) view_.SetPresetName(index + 1, ListName(*name));
}

// ---- Level meters --------------------------------------------------------------------------

void Session::StartLevelPolling() {
    levelRequestAge_ = -1;
    timers_->levelPoll->Start(timing::kLevelPoll);
}

void Session::StopLevelPolling() {
    timers_->levelPoll->Stop();
    levelRequestAge_ = -1;
    view_.ResetMeters();
}

bool Session::IsLevelPolling() const { return timers_->levelPoll->IsActive(); }

void Session::OnLevelTimer() {
    // A request lost on the way must not stop the meters for good: after this many ticks
    // without a reply the next one goes out anyway.
    constexpr int kPatienceTicks = 10;
    timers_->levelPoll->Start(timing::kLevelPoll);
    if (levelRequestAge_ >= 0 && ++levelRequestAge_ < kPatienceTicks) return;
    // Given with keep = false: requests that pile up while the unit is busy collapse into one.
    SendCommand(CM_MCS_CMD(unitId_, code::ReadLevels), kReplaceable);
    levelRequestAge_ = 0;
}

void Session::OnLevelReply(const Command& reply) {
    levelRequestAge_ = -1;
    DynamicsControls controls;
    for (int n = 0; n < kOutputCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        controls.compRatio[i] = model_.GetComp(kInputCount + n).ratio;
        controls.limitThreshold[i] = model_.GetLimit(kInputCount + n).threshold;
    }
    if (const auto meters = DecodeLevels(reply.data, controls)) view_.ShowMeters(*meters);
    if (transfer_) Advance(transfer_->OnLevels());
}

}  // namespace merida
