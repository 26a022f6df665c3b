/*
 * Simulates one unit: UnitCore holds its live settings model, preset memories, EEPROM bytes and
 * lock state, and UnitSession serves one connection to it. Received bytes go to the session's
 * frame cutter and each cut frame to HandleFrame. HandleFrame checks the frame, ignores frames
 * addressed to another unit ID and dispatches the command to a handler that returns an Answer: an
 * optional reply frame, a restart flag and a note for the log. The session applies its FaultPlan
 * to each reply and closes the connection on a restart or once disconnectAfter frames have
 * arrived. While locked, most changing commands are still validated and answered but leave the
 * state alone.
 */
#include "sim/UnitCore.h"

#include <algorithm>
#include <cstdio>

#include "model/ApplyCommand.h"
#include "protocol/Catalogue.h"
#include "model/UnitModel.h"
#include "sim/CommandText.h"
#include "sim/Levels.h"
#include "sim/ReplyFrame.h"

namespace merida::sim {
namespace {

// The lock state reply is six bytes, with the locked flag in the last one.
constexpr std::size_t kStatusSize = 6;
constexpr std::size_t kLockedStatusByte = 5;

// A default image whose in-use marker is cleared, so IsMemoryInUse reports such a memory as empty.
Image EmptyMemory() {
    Image image = DefaultImage();
    image[layout::kMarker] = 0x00;
    return image;
}

// Page p of an image: bytes 50p ... 50p + 49 of the image followed by two zero bytes.
std::array<std::uint8_t, kPageSize> PageOf(const Image& image, std::size_t page) {
    std::array<std::uint8_t, kPageSize> out{};
    const std::size_t start = page * kPageSize;
    // Positions past the image end stay zero, which fills the tail of the last page.
    for (std::size_t i = 0; i < kPageSize && start + i < image.size(); ++i) out[i] = image[start + i];
    return out;
}

}  // namespace

// ---- UnitCore -----------------------------------------------------------------------------

UnitCore::UnitCore(UnitConfig config) : config_(std::move(config)), live_(std::make_unique<UnitModel>()) {
    // Identify sends the identity as one payload, so it is cut to what a frame can hold.
    if (config_.identity.size() > kMaxPayload) config_.identity.resize(kMaxPayload);
    live_->SetSuppressSending(true);
    live_->SetUnitId(config_.unitId);
    memories_.fill(EmptyMemory());
    if (config_.lockCode) {
        locked_ = true;
        lockCode_ = *config_.lockCode;
    }
    // Unwritten EEPROM reads 0xFF; byte 0 holds the unit ID, and each settings byte i starts as
    // the value i, so byte 5 reads 5.
    eeprom_.fill(0xFF);
    eeprom_[0] = config_.unitId;
    for (std::size_t i = 1; i < kSettingsBlockBytes; ++i) eeprom_[i] = static_cast<std::uint8_t>(i);
}

UnitCore::~UnitCore() = default;

const Image& UnitCore::LiveImage() const { return live_->image(); }

const Image& UnitCore::Memory(int n) const {
    // Numbers outside 1 to kMemoryCount give the default image instead of failing.
    if (n < 1 || n > kMemoryCount) return DefaultImage();
    return memories_[static_cast<std::size_t>(n - 1)];
}

bool UnitCore::IsMemoryInUse(int n) const {
    return n >= 1 && n <= kMemoryCount && memories_[static_cast<std::size_t>(n - 1)][layout::kMarker] == kInUseMarker;
}

std::array<std::uint8_t, kSettingsBlockBytes> UnitCore::Settings() const {
    std::array<std::uint8_t, kSettingsBlockBytes> block{};
    std::copy_n(eeprom_.begin(), kSettingsBlockBytes, block.begin());
    return block;
}

void UnitCore::SetMemory(int n, const Image& image) {
    if (n < 1 || n > kMemoryCount) return;
    memories_[static_cast<std::size_t>(n - 1)] = image;
}

void UnitCore::SetSettingsBlock(std::span<const std::uint8_t> block) {
    // Starting at 1 keeps byte 0, the unit ID; a shorter block overwrites only the bytes it has.
    for (std::size_t i = 1; i < kSettingsBlockBytes && i < block.size(); ++i) eeprom_[i] = block[i];
}

void UnitCore::Log(std::string_view line) const {
    if (log_) log_(line);
}

FrameOutcome UnitCore::HandleFrame(ByteView frame) {
    const FrameCheck check = CheckFrame(frame);
    if (check != FrameCheck::Ok) {
        if (log_) Log(check == FrameCheck::BadCheck ? "frame with a wrong check byte ignored"
                                                     : "frame without 10 03 trailer ignored");
        return {};
    }
    // Byte 3 of a frame is the receiver; a unit answers only frames for its own ID.
    const std::uint8_t receiver = frame[3];
    const std::optional<Command> cmd = Command::Decode(frame);
    if (!cmd) return {};
    if (receiver != config_.unitId) {
        if (log_) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " (for unit %u) ignored", unsigned{receiver});
            Log(DescribeCommand(*cmd) + buf);
        }
        return {};
    }
    Answer answer = Dispatch(*cmd);
    if (log_) {
        std::string line = DescribeCommand(*cmd);
        if (answer.reply) {
            char buf[16];
            // Byte 5 of a reply frame is its code, after DLE, STX, sender, receiver and length.
            std::snprintf(buf, sizeof buf, " -> %02X", (*answer.reply)[5]);
            line += buf;
        } else {
            line += " -> no reply";
        }
        if (!answer.note.empty()) {
            line += " (";
            line += answer.note;
            line += ')';
        }
        Log(line);
    }
    return {std::move(answer.reply), answer.restart};
}

UnitCore::Answer UnitCore::Reply(std::uint8_t replyCode, ByteView payload) const {
    return {MakeReplyFrame(config_.unitId, replyCode, payload), false, {}};
}

UnitCore::Answer UnitCore::Dispatch(const Command& cmd) {
    if (IsParameterCode(cmd.code)) return OnParameter(cmd);
    const ByteView data{cmd.data};
    switch (cmd.code) {
    case code::Connect: return Reply(code::Connect);
    case code::Disconnect: return Silent({});
    case code::Poll: return Ack();
    case code::Identify:
        return Reply(code::Identify, ByteView{reinterpret_cast<const std::uint8_t*>(config_.identity.data()),
                                              config_.identity.size()});
    // No reply is sent; the restart flag makes UnitSession close the connection.
    case code::McuReset: return {std::nullopt, true, "restarting"};
    case code::LockState: {
        std::array<std::uint8_t, kStatusSize> status{};
        status[kLockedStatusByte] = locked_ ? 1 : 0;
        return Reply(code::LockState, status);
    }
    case code::PassSubmit: return OnPassSubmit(cmd);
    case code::SetLock: return OnSetLock(cmd);
    case code::PresetFlags: {
        std::array<std::uint8_t, kMemoryCount> flags{};
        for (int n = 1; n <= kMemoryCount; ++n)
            flags[static_cast<std::size_t>(n - 1)] = IsMemoryInUse(n) ? kInUseMarker : 0x00;
        return Reply(code::PresetFlags, flags);
    }
    case code::CurrentPreset: {
        const std::array<std::uint8_t, 1> number{static_cast<std::uint8_t>(currentPreset_)};
        return Reply(code::CurrentPreset, number);
    }
    case code::ReadPresetName: {
        if (data.empty()) return Silent("short payload");
        const std::uint8_t index = data[0];
        // Preset names are asked for by a 0-based index, while SelectPreset, RecallPreset and
        // StorePreset take numbers from 1.
        if (index >= kMemoryCount) return Silent("no such preset index");
        std::array<std::uint8_t, 1 + kPresetNameSize> payload{};
        payload[0] = index;
        const Image& memory = memories_[index];
        std::copy_n(memory.begin() + layout::kPresetName, kPresetNameSize, payload.begin() + 1);
        return Reply(code::ReadPresetName, payload);
    }
    case code::ReadLivePage: return OnPage(cmd, live_->image(), code::SelectPreset);
    case code::ReadPresetPage:
        // Reads from the memory chosen by the last SelectPreset, whose numbers start at 1.
        return OnPage(cmd, memories_[static_cast<std::size_t>(selectedMemory_ - 1)], code::ReadPresetPage);
    case code::SelectPreset: {
        if (data.empty()) return Silent("short payload");
        if (data[0] < 1 || data[0] > kMemoryCount) return Silent("no such preset");
        selectedMemory_ = data[0];
        return Ack();
    }
    case code::Download: return OnDownload(cmd);
    case code::RecallPreset: return OnRecall(cmd);
    case code::StorePreset: return OnStore(cmd);
    case code::PresetName:
        if (data.size() < kPresetNameSize) return Silent("short payload");
        // The length is checked before the lock, so a short name gets silence whether or not the
        // unit is locked.
        if (locked_) return AckLocked();
        live_->SetPresetName(data.first(kPresetNameSize));
        return Ack();
    case code::FactoryDefault: return OnFactoryDefault();
    case code::ReadEeprom: return OnReadEeprom(cmd);
    case code::WriteEeprom: return OnWriteEeprom(cmd);
    case code::ReadLevels: return OnLevels();
    default: return Silent("unknown command");
    }
}

UnitCore::Answer UnitCore::OnParameter(const Command& cmd) {
    if (locked_) {
        // Still checked, so a malformed command gets the same silence locked or not.
        UnitModel scratch;
        // The check runs on a scratch copy of the live image, so the live settings stay untouched.
        scratch.SetSuppressSending(true);
        scratch.ReplaceImage(live_->image());
        if (!ApplyParameterCommand(scratch, cmd)) return Silent("refused: malformed or out of range");
        return AckLocked();
    }
    if (!ApplyParameterCommand(*live_, cmd)) return Silent("refused: malformed or out of range");
    if (cmd.code == code::CopyChannel) {
        // The unit copies onto the destination's whole link group, as an edit of the
        // destination would reach every linked channel.
        const int from = cmd.data[0];
        const int to = cmd.data[1];
        const std::uint16_t group = live_->GetLinkGroup(to);
        // Link group bits count within the destination's kind, so for outputs bit i means channel
        // kInputCount + i. With four inputs, copying channel 4 onto channel 5 whose group has bits
        // 0 to 2 set also copies onto channel 6. It skips 5, which the command already wrote, and
        // 4, the source.
        const int first = IsInput(to) ? 0 : kInputCount;
        const int count = IsInput(to) ? kInputCount : kOutputCount;
        for (int i = 0; i < count; ++i)
            if ((group & (1u << i)) && first + i != to && first + i != from) live_->CopyChannel(from, first + i);
    }
    return Ack();
}

UnitCore::Answer UnitCore::OnPage(const Command& cmd, const Image& image, std::uint8_t replyCode) const {
    if (cmd.data.empty()) return Silent("short payload");
    const std::uint8_t page = cmd.data[0];
    // Page numbers start at 0; the reply echoes the page in its first payload byte.
    if (page >= kPageCount) return Silent("no such page");
    std::array<std::uint8_t, 1 + kPageSize> payload{};
    payload[0] = page;
    const auto bytes = PageOf(image, page);
    std::copy(bytes.begin(), bytes.end(), payload.begin() + 1);
    return Reply(replyCode, payload);
}

UnitCore::Answer UnitCore::OnDownload(const Command& cmd) {
    // The payload is the page number, a 0-based memory index and the page bytes; the memory's
    // in-use marker is just one of those bytes, so a download sets whatever the sender wrote
    // there.
    if (cmd.data.size() < 2 + kPageSize) return Silent("short payload");
    const std::uint8_t page = cmd.data[0];
    const std::uint8_t index = cmd.data[1];
    if (page >= kPageCount) return Silent("no such page");
    if (index >= kMemoryCount) return Silent("no such preset index");
    if (!locked_) {
        Image& memory = memories_[index];
        const std::size_t start = std::size_t{page} * kPageSize;
        // Page 28 reaches two bytes past the image; they are not stored anywhere.
        for (std::size_t i = 0; i < kPageSize && start + i < memory.size(); ++i) memory[start + i] = cmd.data[2 + i];
    }
    const std::array<std::uint8_t, 1> echo{page};
    Answer answer = Reply(code::Download, echo);
    // While locked, the page is still echoed as if it had been stored.
    if (locked_) answer.note = "locked: nothing changed";
    return answer;
}

void UnitCore::ReplaceLive(const Image& image) {
    // The test signal is a working mode of the unit, not part of a preset: a recall must
    // not switch a generator on or off in front of an audience.
    const auto mode = live_->GetTestToneMode();
    const auto index = live_->GetTestToneIndex();
    live_->ReplaceImage(image);
    // After a replace the live image carries a cleared marker; OnStore sets it, but only in the
    // memory copy.
    live_->image()[layout::kMarker] = 0x00;
    live_->SetTestTone(mode, index);
}

UnitCore::Answer UnitCore::OnRecall(const Command& cmd) {
    if (cmd.data.empty()) return Silent("short payload");
    const int n = cmd.data[0];
    if (n > kMemoryCount) return Silent("no such preset");
    if (locked_) return AckLocked();
    // Number 0 loads the default image, and currentPreset_ becomes 0.
    if (n == 0) {
        ReplaceLive(DefaultImage());
    } else if (IsMemoryInUse(n)) {
        ReplaceLive(memories_[static_cast<std::size_t>(n - 1)]);
    } else {
        // An empty memory is acknowledged, but the live settings and currentPreset_ are left
        // alone.
        return {Ack().reply, false, "memory not in use: nothing changed"};
    }
    currentPreset_ = n;
    return Ack();
}

UnitCore::Answer UnitCore::OnStore(const Command& cmd) {
    if (cmd.data.empty()) return Silent("short payload");
    const int n = cmd.data[0];
    if (n < 1 || n > kMemoryCount) return Silent("no such preset");
    if (locked_) return AckLocked();
    Image& memory = memories_[static_cast<std::size_t>(n - 1)];
    // The memory takes the test tone words of the live image too, but ReplaceLive keeps the
    // running tone on a later recall.
    memory = live_->image();
    memory[layout::kMarker] = kInUseMarker;
    currentPreset_ = n;
    return Ack();
}

UnitCore::Answer UnitCore::OnFactoryDefault() {
    if (locked_) return AckLocked();
    ReplaceLive(DefaultImage());
    // ReplaceLive kept the running tone, so it is switched off here; the EEPROM is left as it is.
    live_->SetTestTone(0, 0);
    memories_.fill(EmptyMemory());
    currentPreset_ = 0;
    selectedMemory_ = 1;
    return Ack();
}

UnitCore::Answer UnitCore::OnReadEeprom(const Command& cmd) const {
    if (cmd.data.size() < 3) return Silent("short payload");
    const std::size_t address = cmd.WordAt(0);
    const std::size_t count = cmd.data[2];
    // count is one byte, so the kMaxPayload test refuses only 255. Example: address kEepromSize -
    // 1 with count 2 runs past the end and gets silence, while count 0 replies with an empty
    // payload.
    if (address + count > kEepromSize || count > kMaxPayload) return Silent("outside the EEPROM");
    return Reply(code::ReadEeprom, ByteView{eeprom_}.subspan(address, count));
}

UnitCore::Answer UnitCore::OnWriteEeprom(const Command& cmd) {
    if (cmd.data.size() < 3) return Silent("short payload");
    const std::size_t address = cmd.WordAt(0);
    const std::size_t count = cmd.data[2];
    // The checks run in the order length, range, lock, so a locked unit still gives silence for a
    // malformed write.
    if (cmd.data.size() < 3 + count) return Silent("short payload");
    if (address + count > kEepromSize) return Silent("outside the EEPROM");
    if (locked_) return AckLocked();
    for (std::size_t i = 0; i < count; ++i) {
        // Byte 0 is the unit ID: a restored unit file must not change the unit's address.
        if (address + i == 0) continue;
        eeprom_[address + i] = cmd.data[3 + i];
    }
    return Ack();
}

UnitCore::Answer UnitCore::OnPassSubmit(const Command& cmd) {
    if (cmd.data.size() < 1 + kLockCodeSize) return Silent("short payload");
    if (cmd.data[0] != 0x00) return Silent("unknown request");
    // Compares kLockCodeSize bytes; the length check above guarantees that the payload holds them.
    const bool right = std::equal(lockCode_.begin(), lockCode_.end(), cmd.data.begin() + 1);
    if (locked_ && right) locked_ = false;
    // The second byte reports 1 when the unit ends up unlocked, so a submit to an unlocked unit
    // reports 1 whatever the code.
    const std::array<std::uint8_t, 2> result{0x00, static_cast<std::uint8_t>(locked_ ? 0 : 1)};
    return Reply(code::PassSubmit, result);
}

UnitCore::Answer UnitCore::OnSetLock(const Command& cmd) {
    if (cmd.data.size() < kLockCodeSize) return Silent("short payload");
    // Neither case gets a reply; a new code is taken only while unlocked, and it locks the unit at
    // once.
    if (locked_) return Silent("locked: the code stays");
    std::copy_n(cmd.data.begin(), kLockCodeSize, lockCode_.begin());
    locked_ = true;
    return Silent("locked");
}

UnitCore::Answer UnitCore::OnLevels() const {
    // The levels are computed fresh from the live image on each request, so the same settings
    // always give the same payload.
    const LevelPayload payload = EncodeLevels(ComputeLevels(live_->image()));
    return Reply(code::ReadLevels, payload);
}

// ---- UnitSession --------------------------------------------------------------------------

UnitSession::UnitSession(UnitCore& unit, FaultPlan faults) : unit_(unit), faults_(faults) { Reset(); }

void UnitSession::Reset() {
    // Clearing the cutter drops any partial frame, and zeroing the counters makes dropEvery and
    // disconnectAfter count from this reset.
    cutter_.Clear();
    framesReceived_ = 0;
    replies_ = 0;
    noiseState_ = 0x4D455249u;  // fixed seed: the same stream gives the same noise
}

void UnitSession::AppendReply(Bytes& out, Bytes reply) {
    // Every reply is counted, dropped or not, so with dropEvery 3 the 3rd, 6th and 9th replies
    // vanish.
    ++replies_;
    if (faults_.silent) return;
    if (faults_.dropEvery != 0 && replies_ % faults_.dropEvery == 0) return;
    if (faults_.wrongId && reply.size() >= kMinFrameSize) {
        const std::uint8_t id = reply[2];
        // Example: ID 5 sends as 6 and 254 as 1; the check byte is recomputed, so only the ID is
        // wrong.
        reply[2] = static_cast<std::uint8_t>(id >= 254 ? 1 : id + 1);
        reply.back() = XorOf(ByteView{reply}.first(reply.size() - 1));
    }
    if (faults_.garbage) {
        // A linear congruential step; its top byte gives 1 to 7 noise bytes.
        noiseState_ = noiseState_ * 1664525u + 1013904223u;
        const unsigned count = 1 + ((noiseState_ >> 24) % 7);
        for (unsigned i = 0; i < count; ++i) {
            noiseState_ = noiseState_ * 1664525u + 1013904223u;
            auto b = static_cast<std::uint8_t>(noiseState_ >> 24);
            // Replacing DLE keeps the noise from ever looking like a frame start.
            if (b == kDle) b = 0x00;
            out.push_back(b);
        }
    }
    out.insert(out.end(), reply.begin(), reply.end());
}

UnitSession::Output UnitSession::Feed(ByteView received) {
    Output output;
    const std::size_t rejectedBefore = cutter_.Rejected();
    cutter_.Feed(received, [&](ByteView frame) {
        ++framesReceived_;
        FrameOutcome outcome = unit_.HandleFrame(frame);
        if (outcome.reply) AppendReply(output.bytes, std::move(*outcome.reply));
        // The reply is appended before this test, so the Nth frame of disconnectAfter still gets
        // its answer before the close.
        if (outcome.restart || (faults_.disconnectAfter != 0 && framesReceived_ >= faults_.disconnectAfter)) {
            output.close = true;
            return false;
        }
        return true;
    });
    // One log line for each frame the cutter rejected during this call.
    for (std::size_t i = rejectedBefore; i < cutter_.Rejected(); ++i)
        unit_.Log("frame without 10 03 trailer: scanned again from its second byte");
    return output;
}

}  // namespace merida::sim
