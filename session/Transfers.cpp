// The reply-driven sequences: read-all, whole-unit upload and download, the preset-file
// player, preset store / recall / factory default, and the level meters.

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "session/AnsiText.h"
#include "session/Levels.h"
#include "session/Session.h"
#include "session/SessionPrivate.h"

namespace merida {
namespace {

constexpr std::size_t kFlagsSize = kPresetCount;
constexpr std::size_t kPageReplySize = 1 + kPageSize;             // page number, 50 bytes
constexpr std::size_t kNameReplySize = 1 + kPresetNameSize;       // index, 14 bytes

// A preset name as the lists show it: 14 characters, 0x00 shown as a space.
std::string ListName(ByteView name) {
    Bytes shown(name.begin(), name.end());
    for (auto& b : shown)
        if (b == 0) b = ' ';
    return AnsiToUtf8(shown);
}

}  // namespace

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
        AbortSequence();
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
        AbortSequence();
    }
    return false;
}

void Session::AbortSequence() {
    const SessionSequence sequence = outstanding_ ? outstanding_->sequence : SessionSequence::ReadAll;
    const bool handshake = outstanding_ && outstanding_->reply == code::LockState;
    EndSequence();
    pending_ = PendingAction::Idle;
    if (handshake) {
        // Without the lock state the unit cannot be used: end the connection as a refused
        // identity does (the link closes 300 ms after the box), telling the unit first.
        SendCommand(CM_MCS_CMD(unitId_, code::Disconnect), kKeep);
        view_.ShowInformation("SID_INFO_ERROR_CMD");
        timers_->disconnect->Start(timing::kDisconnect);
        return;
    }
    std::string_view key = "SID_INFO_ERROR_CMD";
    switch (sequence) {
        case SessionSequence::ReadAll: view_.SetConnectControlsEnabled(true); break;
        case SessionSequence::Upload:
            // No unit file: the upload did not reach its end.
            presetBeingRead_ = 0;
            previousRead_.reset();
            presetReads_ = 0;
            timers_->upload->Stop();
            break;
        case SessionSequence::Download:
            downloadRunning_ = false;
            unitFile_.reset();
            view_.SetProgressStatus({});
            key = "SID_INFO_ERROR_DOWNLAOD";
            break;
        case SessionSequence::PresetStore:
        case SessionSequence::FilePlayer: break;
    }
    CloseProgress();
    view_.SetMainWindowEnabled(true);
    StartLevelPolling();
    view_.ShowInformation(key);  // modal: everything above is settled before it opens
}

// ---- Read-all --------------------------------------------------------------------------------

void Session::OnPresetFlags(const Command& reply) {
    if (!TakeReply(code::PresetFlags, false, reply.data.size() >= kFlagsSize, -1)) return;
    SetTimeOut(StepTimeOut());
    model_.SetPresetFlags(reply.data);
    view_.ResetPresetNames();
    presetNames_.fill(std::nullopt);
    if (readDepth_ == ReadDepth::Flags) {
        FinishReadAll(false);
        return;
    }
    if (readDepth_ == ReadDepth::Lamps) {
        const int first = LampPages().front();
        SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::ReadLivePage, static_cast<unsigned>(first)),
                    kKeep, code::SelectPreset, first);
        return;
    }
    SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::CurrentPreset), kKeep, code::CurrentPreset);
    ShowProgress("SID_UPLOAD_PARAMETER", 0, kReadAllProgressMax);
    timers_->processShow->Start(timing::kProcessShow);
}

void Session::OnCurrentPreset(const Command& reply) {
    if (!TakeReply(code::CurrentPreset, false, !reply.data.empty(), -1)) return;
    currentPreset_ = reply.data[0];
    SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::ReadPresetName, 0), kKeep, code::ReadPresetName, 0);
}

void Session::OnPresetNameReply(const Command& reply) {
    const bool wellFormed = reply.data.size() >= kNameReplySize && reply.data[0] < kPresetCount;
    if (!TakeReply(code::ReadPresetName, true, wellFormed, wellFormed ? reply.data[0] : -1)) return;
    const int index = reply.data[0];
    const ByteView name = ByteView(reply.data).subspan(1, kPresetNameSize);
    // Index n names user preset n + 1 in the lists. The live image takes the name whose
    // index equals the current preset number, as the unit's protocol has it; the live
    // pages that follow carry the name again and overwrite it.
    view_.SetPresetName(index + 1, ListName(name));
    RememberPresetName(index, name);
    if (index == currentPreset_) model_.SetPresetName(name);
    if (index + 1 == kPresetCount && readDepth_ == ReadDepth::Names)
        FinishReadAll(false);
    else if (index + 1 == kPresetCount)
        SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::ReadLivePage, 0), kKeep, code::SelectPreset, 0);
    else
        SendRequest(SessionSequence::ReadAll,
                    CM_MCS_CMD(unitId_, code::ReadPresetName, static_cast<unsigned>(index + 1)), kKeep,
                    code::ReadPresetName, index + 1);
}

void Session::OnLivePage(const Command& reply) {
    const bool wellFormed = reply.data.size() >= kPageReplySize && reply.data[0] <= kLastPage;
    // 0x24 is the live page reply: requested by 0x27.
    if (!TakeReply(code::SelectPreset, true, wellFormed, wellFormed ? reply.data[0] : -1)) return;
    const int page = reply.data[0];
    model_.StorePage(page, ByteView(reply.data).subspan(1, kPageSize));
    if (readDepth_ == ReadDepth::Lamps) {
        const auto pages = LampPages();
        const auto next = std::upper_bound(pages.begin(), pages.end(), page);
        if (next != pages.end()) {
            SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::ReadLivePage, static_cast<unsigned>(*next)),
                        kKeep, code::SelectPreset, *next);
            return;
        }
        // Only the lamps' words are taken into the live image; the rest was not read.
        Image image = model_.image();
        const auto& read = model_.GetPages();
        for (const std::size_t at : LampWords())
            for (std::size_t i = at; i < at + 2; ++i) image[i] = read[i];
        model_.ReplaceImage(image);
        FinishReadAll(false);
        return;
    }
    if (page < kLastPage) {
        SetProgressPosition(page);
        SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::ReadLivePage, static_cast<unsigned>(page + 1)),
                    kKeep, code::SelectPreset, page + 1);
        return;
    }
    model_.ReplaceLiveImageFromPages();
    FinishReadAll(true);
}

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

void Session::FinishReadAll(bool imageRead) {
    EndSequence();
    SetProgressPosition(kReadAllProgressMax);
    SendCommand(CM_MCS_CMD(unitId_, code::Poll), kReplaceable);
    CloseProgress();
    if (imageRead) {
        view_.RefreshAllControls();
        const auto name = model_.GetPresetName();
        view_.ShowCurrentPreset(PresetLabel(currentPreset_), ListName(name));
    }
    StartLevelPolling();
    view_.SetConnectControlsEnabled(true);
    view_.SequenceFinished(SessionSequence::ReadAll);
}

void Session::RereadUnit() {
    if (!HasUnit()) return;
    SetTimeOut(StepTimeOut());
    SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::PresetFlags), kKeep, code::PresetFlags);
}

// ---- Whole-unit upload ---------------------------------------------------------------------

bool Session::StartUpload() {
    if (!HasUnit()) {
        view_.ShowInformation("SID_INFO_CON_FIRST");
        return false;
    }
    presetBeingRead_ = 0;
    previousRead_.reset();
    presetReads_ = 0;
    for (int n = 0; n < kPresetCount; ++n)
        if (model_.IsPresetInUse(n)) {
            presetBeingRead_ = n + 1;
            break;
        }
    if (presetBeingRead_ == 0) {
        view_.ShowInformation("SID_INFO_NO_SAVE_EXIST");
        return false;
    }
    StopLevelPolling();
    SetTimeOut(StepTimeOut());
    SendRequest(SessionSequence::Upload, CM_MCS_READ_EEPROM(unitId_, 0, kSettingsSize), kKeep, code::ReadEeprom);
    ShowProgress("SID_UPLOAD_PRESET", 0, model_.PresetsInUseCount());
    progressOpen_ = true;
    view_.ShowProgressDialog(true);
    return true;
}

void Session::OnEepromReply(const Command& reply) {
    if (!TakeReply(code::ReadEeprom, false, reply.data.size() >= kSettingsSize, -1)) return;
    model_.SetSettings(ByteView(reply.data).first(kSettingsSize));
    if (presetBeingRead_ < 1 || presetBeingRead_ > kPresetCount) return;
    pending_ = PendingAction::PresetSelected;
    SendRequest(SessionSequence::Upload, CM_MCS_CMD(unitId_, code::SelectPreset, static_cast<unsigned>(presetBeingRead_)),
                kKeep, code::Ack);
}

void Session::OnPresetPage(const Command& reply) {
    const bool wellFormed = reply.data.size() >= kPageReplySize && reply.data[0] <= kLastPage;
    // Only the upload asks for preset pages, one at a time.
    if (!TakeReply(code::ReadPresetPage, true, wellFormed, wellFormed ? reply.data[0] : -1)) return;
    const int page = reply.data[0];
    if (presetBeingRead_ < 1 || presetBeingRead_ > kPresetCount) return;
    model_.StorePage(page, ByteView(reply.data).subspan(1, kPageSize));
    if (page < kLastPage) {
        SendRequest(SessionSequence::Upload, CM_MCS_CMD(unitId_, code::ReadPresetPage, static_cast<unsigned>(page + 1)),
                    kKeep, code::ReadPresetPage, page + 1);
        return;
    }
    // Another client may have selected another preset in the middle of this read: only a
    // read that the next one repeats byte for byte is taken.
    if (!previousRead_ || *previousRead_ != model_.GetPages()) {
        if (presetReads_ >= kMaxPresetReads) {
            FailUpload("Another client is using the unit: preset U" + std::string(presetBeingRead_ < 10 ? "0" : "") +
                       std::to_string(presetBeingRead_) + " read differently " + std::to_string(presetReads_ + 1) +
                       " times in a row, as its selection kept changing. Nothing was saved; try again when no "
                       "other editor is connected to the unit.");
            return;
        }
        previousRead_ = model_.GetPages();
        ++presetReads_;
        pending_ = PendingAction::PresetSelected;
        SendRequest(SessionSequence::Upload,
                    CM_MCS_CMD(unitId_, code::SelectPreset, static_cast<unsigned>(presetBeingRead_)), kKeep, code::Ack);
        return;
    }
    previousRead_.reset();
    presetReads_ = 0;
    model_.StorePresetSlotFromPages(presetBeingRead_);
    int next = 0;
    for (int number = presetBeingRead_ + 1; number <= kPresetCount; ++number)
        if (model_.IsPresetInUse(number - 1)) {
            next = number;
            break;
        }
    if (next != 0) {
        presetBeingRead_ = next;
        pending_ = PendingAction::PresetSelected;
        SetProgressPosition(progressPosition_ + 1);
        SendRequest(SessionSequence::Upload, CM_MCS_CMD(unitId_, code::SelectPreset, static_cast<unsigned>(next)), kKeep,
                    code::Ack);
        return;
    }
    EndSequence();
    presetBeingRead_ = 0;
    SendCommand(CM_MCS_CMD(unitId_, code::Poll), kReplaceable);
    CloseProgress();
    timers_->upload->Start(timing::kUpload);
    StartLevelPolling();
}

void Session::FailUpload(const std::string& message) {
    EndSequence();
    pending_ = PendingAction::Idle;
    presetBeingRead_ = 0;
    previousRead_.reset();
    presetReads_ = 0;
    timers_->upload->Stop();
    CloseProgress();
    StartLevelPolling();
    view_.ShowInformationText(message);
}

void Session::OnUploadTimer() {
    const auto bytes = UnitFileBytes();
    view_.SaveUnitFile(bytes);
    StartLevelPolling();
    view_.SequenceFinished(SessionSequence::Upload);
}

std::vector<std::uint8_t> Session::UnitFileBytes() const { return MakeUnitFile(model_); }

// ---- Whole-unit download -------------------------------------------------------------------

bool Session::StartDownload(ByteView unitFile) {
    if (!HasUnit()) {
        view_.ShowInformation("SID_INFO_CON_FIRST");
        return false;
    }
    auto data = std::make_unique<UnitFileData>();
    if (ReadUnitFile(unitFile, *data) != UnitFileError::None) {
        view_.ShowInformation("SID_INFO_ERROR_DOWNLAOD");
        return false;
    }
    unitFile_ = std::move(data);
    download_ = DownloadState{};
    download_.started = true;
    for (std::size_t k = 0; k < kPresetCount; ++k)
        if (unitFile_->IsStored(k)) download_.toWrite |= 1u << k;
    downloadRunning_ = true;
    presetBeingWritten_ = 1;
    StopLevelPolling();
    SetTimeOut(replytime::kDownload);
    pending_ = PendingAction::UnitCleared;
    SendRequest(SessionSequence::Download, CM_MCS_CMD(unitId_, code::FactoryDefault), kKeep, code::Ack);
    view_.SetMainWindowEnabled(false);
    ShowProgress("SID_DOWNLOAD_PRESET", 0, static_cast<int>(unitFile_->StoredCount()));
    progressOpen_ = true;
    view_.ShowProgressDialog(false);
    return true;
}

void Session::StartNextDownloadPreset() {
    if (!downloadRunning_ || !unitFile_) return;
    while (presetBeingWritten_ <= kPresetCount &&
           !unitFile_->IsStored(static_cast<std::size_t>(presetBeingWritten_ - 1))) {
        ++presetBeingWritten_;
        SetProgressPosition(presetBeingWritten_);
    }
    if (presetBeingWritten_ > kPresetCount) {
        FinishDownload();
        return;
    }
    SendDownloadPage(0);
}

void Session::SendDownloadPage(int page) {
    const auto index = static_cast<std::size_t>(presetBeingWritten_ - 1);
    const auto bytes = unitFile_->DownloadPage(index, static_cast<std::size_t>(page));
    SendRequest(SessionSequence::Download,
                CM_MCS_DOWNLOAD(unitId_, static_cast<unsigned>(page), static_cast<unsigned>(index), bytes), kKeep,
                code::Download, page);
}

void Session::OnDownloadPage(const Command& reply) {
    // The echo of the page written last; a late or repeated echo of an earlier page would
    // otherwise move on twice and leave a memory with only its first page. Only a
    // download in progress has pages to follow with.
    const bool wellFormed = !reply.data.empty() && reply.data[0] <= kLastPage;
    if (!TakeReply(code::Download, true, wellFormed, wellFormed ? reply.data[0] : -1)) return;
    if (!downloadRunning_ || !unitFile_) return;
    if (presetBeingWritten_ < 1 || presetBeingWritten_ > kPresetCount) return;
    const int page = reply.data[0];
    download_.partialPreset = presetBeingWritten_;
    download_.partialPages = page + 1;
    if (page < kLastPage) {
        SendDownloadPage(page + 1);
        return;
    }
    download_.written |= 1u << (presetBeingWritten_ - 1);
    download_.partialPreset = 0;
    download_.partialPages = 0;
    ++presetBeingWritten_;
    SetProgressPosition(presetBeingWritten_);
    if (presetBeingWritten_ > kPresetCount)
        FinishDownload();
    else
        StartNextDownloadPreset();
}

void Session::FinishDownload() {
    EndSequence();
    download_.finished = true;
    downloadRunning_ = false;
    unitFile_.reset();
    CloseProgress();
    view_.SetProgressStatus({});
    view_.SetMainWindowEnabled(true);
    SendCommand(CM_MCS_MCU_RESET(unitId_), kKeep);
    // The unit restarts; the editor goes offline.
    timers_->disconnect->Start(timing::kDisconnect);
    view_.SequenceFinished(SessionSequence::Download);
}

// ---- Preset file player --------------------------------------------------------------------

bool Session::PlayPresetFile(ByteView presetFile) {
    if (CheckPresetFile(presetFile) != PresetFileError::None) {
        view_.ShowInformation("SID_INFO_ERROR_FILE");
        SetTimeOut(replytime::kAfterFile);
        return false;
    }
    const bool online = HasUnit();
    if (online) {
        filePlayerRunning_ = true;
        StopLevelPolling();
    }
    {
        SuppressSending quiet(model_);
        ApplyPresetFile(presetFile, model_.image());
        for (const auto& queued : PresetPlayOrder(model_.image(), unitId_)) SendCommand(queued.cmd, queued.keep);
        // The controls show the file at once; the unit catches up as the commands go out.
        view_.RefreshAllControls();
    }
    if (online) {
        SendCommand(CM_MCS_CMD(unitId_, code::ReadLevels), kKeep);  // the end marker
        ShowProgress("SID_DOWNLOAD_PARAMETER", 0, kPlayerProgressMax);
        progressOpen_ = true;
        view_.ShowProgressDialog(true);
    } else {
        SetTimeOut(replytime::kAfterFile);
    }
    return true;
}

void Session::FinishFilePlayer() {
    filePlayerRunning_ = false;
    SetTimeOut(replytime::kPlayerEnd);
    SendCommand(CM_MCS_CMD(unitId_, code::Poll), kReplaceable);
    CloseProgress();
    StartLevelPolling();
    SetTimeOut(replytime::kAfterFile);
    view_.SequenceFinished(SessionSequence::FilePlayer);
}

// ---- Preset memories -----------------------------------------------------------------------

void Session::StorePreset(int index, std::string_view name) {
    if (index < 0 || index >= kPresetCount) return;
    auto bytes = Utf8ToAnsi(name, kPresetNameSize);
    bytes.resize(kPresetNameSize, ' ');
    std::array<std::uint8_t, kPresetNameSize> padded{};
    std::copy(bytes.begin(), bytes.end(), padded.begin());
    const std::string shown = ListName(padded);
    if (HasUnit()) {
        StopLevelPolling();
        currentPreset_ = index + 1;
        model_.MarkPresetInUse(index);
        model_.SetPresetName(padded);
        view_.ShowCurrentPreset(PresetLabel(currentPreset_), shown);
        SetTimeOut(replytime::kStore);
        pending_ = PendingAction::NameSent;
        SendRequest(SessionSequence::PresetStore, CM_MCS_PRESETNAME(unitId_, padded), kKeep, code::Ack);
        ShowProgress("SID_STORE_PRESET", 0, kPresetStoreProgressMax);
        progressOpen_ = true;
        view_.ShowProgressDialog(true);
    }
    view_.SetPresetName(index + 1, shown);
    RememberPresetName(index, padded);
}

void Session::RememberPresetName(int index, ByteView name) {
    if (index < 0 || index >= kPresetCount || name.size() < kPresetNameSize) return;
    auto& kept = presetNames_[static_cast<std::size_t>(index)].emplace();
    std::copy_n(name.begin(), kPresetNameSize, kept.begin());
}

void Session::ReshowPresetNames() {
    for (int index = 0; index < kPresetCount; ++index)
        if (const auto& name = presetNames_[static_cast<std::size_t>(index)]) view_.SetPresetName(index + 1, ListName(*name));
}

void Session::RecallPreset(int number) {
    if (number < 0 || number > kPresetCount || !HasUnit()) return;
    StopLevelPolling();
    SetTimeOut(replytime::kRecall);
    currentPreset_ = number;
    pending_ = PendingAction::RecallSent;
    // The recall's acknowledgement leads into the live image read.
    SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::RecallPreset, static_cast<unsigned>(number)), kKeep,
                code::Ack);
    ShowProgress("SID_LOAD_PRESET", 0, kRecallProgressMax);
    progressOpen_ = true;
    view_.ShowProgressDialog(true);
}

bool Session::ResetToFactory() {
    if (!HasUnit()) {
        view_.ShowInformation("SID_INFO_CON_FIRST");
        return false;
    }
    StopLevelPolling();
    SetTimeOut(replytime::kFactory);
    pending_ = PendingAction::ResetSent;
    SendRequest(SessionSequence::ReadAll, CM_MCS_CMD(unitId_, code::FactoryDefault), kKeep, code::Ack);
    return true;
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
    // The answer to the end marker ends the player whatever it carries: after a short one
    // the player, and its modal progress dialog, would otherwise wait for ever.
    if (filePlayerRunning_ && progressPosition_ >= kPlayerMinimumProgress) FinishFilePlayer();
}

}  // namespace merida
