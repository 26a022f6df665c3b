/*
 * Holds the command and reply catalogue as static tables, and the lookups and size sums over them.
 * Each command or reply entry points its field span at one of the constexpr layout arrays defined
 * first, so one layout can serve several codes. FindCommand and FindReply search these tables
 * linearly by code. TargetSize and PayloadSize walk a layout's fields, adding up FieldSize for
 * each one.
 */
#include "protocol/Catalogue.h"

#include <algorithm>
#include <array>

#include "protocol/Commands.h"

namespace merida {
namespace {

using F = PayloadField;
using K = FieldKind;

// Layout for commands with no payload; PayloadSize gives 0 for it.
constexpr std::array kNone = std::array<F, 0>{};
constexpr std::array kDelayUnit{F{"unit", K::Byte}};
// Channel byte and five words: 1 + 5 × 2 = 11 payload bytes.
constexpr std::array kComp{F{"ch", K::Channel}, F{"ratio", K::Word}, F{"attack", K::Word},
                           F{"release", K::Word}, F{"knee", K::Word}, F{"threshold", K::Word}};
// Shared by the low-pass and high-pass entries: channel, frequency word and type byte, 4 bytes in
// all.
constexpr std::array kPass{F{"ch", K::Channel}, F{"frequency", K::Word}, F{"type", K::Byte}};
// 1 + 1 + 2 + 2 + 1 + 1 + 1 = 9 payload bytes. The leading channel and band fields are what
// TargetSize counts, 2 bytes here.
constexpr std::array kPeq{F{"ch", K::Channel}, F{"band", K::Byte},  F{"gain", K::Word},
                          F{"frequency", K::Word}, F{"q", K::Byte}, F{"type", K::Byte},
                          F{"bypassed", K::Byte}};
constexpr std::array kGain{F{"ch", K::Channel}, F{"gain", K::Word}};
constexpr std::array kMute{F{"ch", K::Channel}, F{"muted", K::Byte}};
constexpr std::array kPolarity{F{"ch", K::Channel}, F{"inverted", K::Byte}};
constexpr std::array kDelay{F{"ch", K::Channel}, F{"samples", K::Word}};
constexpr std::array kWorkMode{F{"mode", K::Byte}, F{"setting", K::Byte}};
constexpr std::array kMatrix{F{"ch", K::Channel}, F{"routing", K::Byte}};
constexpr std::array kLinkWord{F{"ch", K::Channel}, F{"link", K::Byte}};
constexpr std::array kBypass{F{"ch", K::Channel}, F{"bypassed", K::Byte}};
// A Text field of kChannelNameSize characters, so the payload is 1 + kChannelNameSize bytes.
constexpr std::array kChannelName{F{"ch", K::Channel}, F{"name", K::Text, kChannelNameSize}};
constexpr std::array kGate{F{"ch", K::Channel}, F{"attack", K::Word}, F{"release", K::Word},
                           F{"hold", K::Word}, F{"threshold", K::Word}};
constexpr std::array kLimit{F{"ch", K::Channel}, F{"attack", K::Word}, F{"release", K::Word},
                            F{"knee", K::Word}, F{"threshold", K::Word}};
constexpr std::array kMix{F{"ch", K::Channel}, F{"input", K::Byte}, F{"level", K::Word}};
constexpr std::array kGeq{F{"ch", K::Channel}, F{"band", K::Byte}, F{"gain", K::Word}};
constexpr std::array kCopy{F{"from", K::Channel}, F{"to", K::Channel}};
constexpr std::array kPresetNumber{F{"preset", K::Byte}};
constexpr std::array kPresetIndex{F{"index", K::Byte}};
constexpr std::array kPage{F{"page", K::Byte}};
// Page and index bytes, then one page of raw bytes: 2 + kPageSize payload bytes.
constexpr std::array kDownload{F{"page", K::Byte}, F{"index", K::Byte}, F{"data", K::Raw, kPageSize}};
constexpr std::array kPresetName{F{"name", K::Text, kPresetNameSize}};
// A zero byte ahead of the lock code. The Secret kind is what keeps the code hidden in the clear.
constexpr std::array kPassSubmit{F{"zero", K::Byte}, F{"code", K::Secret, kLockCodeSize}};
constexpr std::array kSetLock{F{"code", K::Secret, kLockCodeSize}};
constexpr std::array kReadEeprom{F{"address", K::Word}, F{"count", K::Byte}};
// Address word, count byte and a fixed 17-byte data field: 20 payload bytes, whatever the count
// byte says.
constexpr std::array kWriteEeprom{F{"address", K::Word}, F{"count", K::Byte}, F{"data", K::Raw, 17}};

// Alias so that the parameter entries read as expecting the plain acknowledge reply.
constexpr std::uint8_t kAckReply = code::Ack;

// Entry fields are, in order: code, class, name, layout, keep flag, expected reply and parameter
// flag. Only the parameter entries pass the last argument (true); the rest keep the default false.
// Most parameter entries are sent with keep false, so a later queued frame of the same code
// replaces them. Link word, channel name, copy channel and work mode are kept. Disconnect, set
// lock and restart expect no reply. The live-page read expects a reply with the select-preset
// code, whose reply layout is kPageReply.
const std::array kCommands{
    // Parameter commands.
    CommandInfo{code::DelayUnit, "CM_MCS_DELAYUNIT", "delay unit", kDelayUnit, false, kAckReply, true},
    CommandInfo{code::Comp, "CM_MCS_COMP", "compressor", kComp, false, kAckReply, true},
    CommandInfo{code::LowPass, "CM_MCS_LOW_PASS", "low-pass", kPass, false, kAckReply, true},
    CommandInfo{code::HighPass, "CM_MCS_HIGH_PASS", "high-pass", kPass, false, kAckReply, true},
    CommandInfo{code::Peq, "CM_MCS_PEQ", "PEQ band", kPeq, false, kAckReply, true},
    CommandInfo{code::Gain, "CM_MCS_GAIN", "gain", kGain, false, kAckReply, true},
    CommandInfo{code::Mute, "CM_MCS_MUTE", "mute", kMute, false, kAckReply, true},
    CommandInfo{code::Polarity, "CM_MCS_POLARITY", "polarity", kPolarity, false, kAckReply, true},
    CommandInfo{code::Delay, "CM_MCS_DELAY", "delay", kDelay, false, kAckReply, true},
    CommandInfo{code::Matrix, "CM_MCS_MATRIX", "routing", kMatrix, false, kAckReply, true},
    CommandInfo{code::LinkWord, "CM_MCS_CMD", "link word", kLinkWord, true, kAckReply, true},
    CommandInfo{code::EqBypass, "CM_MCS_CMD", "EQ bypass", kBypass, false, kAckReply, true},
    CommandInfo{code::ChannelName, "CM_MCS_CHANNEL_NAME", "channel name", kChannelName, true, kAckReply, true},
    CommandInfo{code::Gate, "CM_MCS_GATE", "gate", kGate, false, kAckReply, true},
    CommandInfo{code::Limit, "CM_MCS_LIMIT", "limiter", kLimit, false, kAckReply, true},
    CommandInfo{code::Mix, "CM_MCS_MIX", "mixing level", kMix, false, kAckReply, true},
    CommandInfo{code::Geq, "CM_MCS_GEQ", "GEQ band", kGeq, false, kAckReply, true},
    CommandInfo{code::GeqBypass, "CM_MCS_CMD", "GEQ bypass", kBypass, false, kAckReply, true},
    CommandInfo{code::CopyChannel, "CM_MCS_CMD", "copy channel", kCopy, true, kAckReply, true},
    CommandInfo{code::WorkMode, "CM_MCS_WORK_MODE", "work mode", kWorkMode, true, kAckReply, true},
    // Connection, presets and transfers.
    CommandInfo{code::Connect, "CM_MCS_CMD", "connect", kNone, true, code::Connect},
    CommandInfo{code::Disconnect, "CM_MCS_CMD", "disconnect", kNone, true, std::nullopt},
    CommandInfo{code::Poll, "CM_MCS_CMD", "poll", kNone, true, kAckReply},
    CommandInfo{code::Identify, "CM_MCS_CMD", "identify", kNone, true, code::Identify},
    CommandInfo{code::CurrentPreset, "CM_MCS_CMD", "current preset number", kNone, true, code::CurrentPreset},
    CommandInfo{code::RecallPreset, "CM_MCS_CMD", "recall preset", kPresetNumber, true, kAckReply},
    CommandInfo{code::StorePreset, "CM_MCS_CMD", "store preset", kPresetNumber, true, kAckReply},
    CommandInfo{code::PresetFlags, "CM_MCS_CMD", "read preset flags", kNone, true, code::PresetFlags},
    CommandInfo{code::FactoryDefault, "CM_MCS_CMD", "factory default", kNone, true, kAckReply},
    CommandInfo{code::SelectPreset, "CM_MCS_CMD", "select preset for reading", kPresetNumber, true, kAckReply},
    CommandInfo{code::Download, "CM_MCS_DOWNLOAD", "write preset page", kDownload, true, code::Download},
    CommandInfo{code::PresetName, "CM_MCS_PRESETNAME", "preset name", kPresetName, true, kAckReply},
    CommandInfo{code::ReadLivePage, "CM_MCS_CMD", "read live image page", kPage, true, code::SelectPreset},
    CommandInfo{code::ReadPresetPage, "CM_MCS_CMD", "read selected preset page", kPage, true, code::ReadPresetPage},
    CommandInfo{code::ReadPresetName, "CM_MCS_CMD", "read preset name", kPresetIndex, true, code::ReadPresetName},
    CommandInfo{code::LockState, "CM_MCS_CMD", "read lock state", kNone, true, code::LockState},
    CommandInfo{code::PassSubmit, "CM_MCS_PASS_SUBMIT", "submit lock code", kPassSubmit, true, code::PassSubmit},
    CommandInfo{code::SetLock, "CM_MCS_SET_LOCK", "set lock code", kSetLock, true, std::nullopt},
    CommandInfo{code::ReadEeprom, "CM_MCS_READ_EEPROM", "read EEPROM", kReadEeprom, true, code::ReadEeprom},
    CommandInfo{code::WriteEeprom, "CM_MCS_WRITE_EEPROM", "write EEPROM", kWriteEeprom, true, kAckReply},
    CommandInfo{code::ReadLevels, "CM_MCS_CMD", "read levels", kNone, false, code::ReadLevels},
    CommandInfo{code::McuReset, "CM_MCS_MCU_RESET", "restart unit", kNone, true, std::nullopt},
};

constexpr std::array kAckFields = std::array<F, 0>{};
// Count 0 makes FieldSize count this field as 0 bytes, so PayloadSize of this layout is 0.
constexpr std::array kIdentity{F{"identity", K::Text, 0}};  // the rest of the payload
constexpr std::array kCurrentPreset{F{"preset", K::Byte}};
constexpr std::array kEepromData{F{"data", K::Raw, 18}};
// One byte per preset memory, 20 in all; UnitModel::SetPresetFlags treats byte i equal to 0xFF as
// memory i + 1 in use.
constexpr std::array kFlags{F{"flags", K::Raw, 20}};
// Shared by the live-page and preset-page replies: the page number, then one page of bytes.
constexpr std::array kPageReply{F{"page", K::Byte}, F{"data", K::Raw, kPageSize}};
constexpr std::array kNameReply{F{"index", K::Byte}, F{"name", K::Text, kPresetNameSize}};
constexpr std::array kStatus{F{"status", K::Raw, 6}};
constexpr std::array kPassResult{F{"zero", K::Byte}, F{"result", K::Byte}};
constexpr std::array kLevels{F{"levels", K::Raw, 38}};

// Reply layouts by code. Ack and Connect carry no fields, and the page-written reply reuses the
// command layout kPage (one page byte).
const std::array kReplies{
    ReplyInfo{code::Ack, "acknowledge", kAckFields},
    ReplyInfo{code::Connect, "connected", kAckFields},
    ReplyInfo{code::Identify, "identity", kIdentity},
    ReplyInfo{code::CurrentPreset, "current preset number", kCurrentPreset},
    ReplyInfo{code::ReadEeprom, "EEPROM bytes", kEepromData},
    ReplyInfo{code::PresetFlags, "preset flags", kFlags},
    ReplyInfo{code::SelectPreset, "live image page", kPageReply},
    ReplyInfo{code::Download, "page written", kPage},
    ReplyInfo{code::ReadPresetPage, "preset page", kPageReply},
    ReplyInfo{code::ReadPresetName, "preset name", kNameReply},
    ReplyInfo{code::LockState, "lock state", kStatus},
    ReplyInfo{code::PassSubmit, "lock code result", kPassResult},
    ReplyInfo{code::ReadLevels, "levels", kLevels},
};

}  // namespace

// Spans over the static tables, so they stay valid for the whole program run.
std::span<const CommandInfo> Commands() { return kCommands; }
std::span<const ReplyInfo> Replies() { return kReplies; }

// False both for codes not in the catalogue and for entries whose parameter flag is false.
bool IsParameterCode(std::uint8_t c) {
    const CommandInfo* info = FindCommand(c);
    return info != nullptr && info->parameter;
}

// Adds up the leading fields that name a target: any Channel field, or a field named "band" or
// "input". It stops at the first field that is neither, so a later band field is never counted.
// Examples: PEQ (ch, band) gives 2, mixing (ch, input) gives 2, copy (two Channel fields) gives 2,
// and gain gives 1. Delay unit and download give 0, since their first field is a plain Byte.
std::size_t TargetSize(std::uint8_t c) {
    const CommandInfo* info = FindCommand(c);
    if (info == nullptr) return 0;
    std::size_t size = 0;
    for (const PayloadField& f : info->fields) {
        const bool names = f.kind == FieldKind::Channel || f.name == "band" || f.name == "input";
        if (!names) break;
        size += FieldSize(f);
    }
    return size;
}

// Returns a pointer into the static table, to the first entry with this code, or nullptr when no
// entry has it.
const CommandInfo* FindCommand(std::uint8_t c) {
    auto it = std::find_if(kCommands.begin(), kCommands.end(), [c](const auto& i) { return i.code == c; });
    return it == kCommands.end() ? nullptr : &*it;
}

const ReplyInfo* FindReply(std::uint8_t c) {
    auto it = std::find_if(kReplies.begin(), kReplies.end(), [c](const auto& i) { return i.code == c; });
    return it == kReplies.end() ? nullptr : &*it;
}

// Counted kinds take their size from `count`. The final return is reached only for a kind value
// outside the enumerators.
std::size_t FieldSize(const PayloadField& field) {
    switch (field.kind) {
    case FieldKind::Channel:
    case FieldKind::Byte: return 1;
    case FieldKind::Word: return 2;
    case FieldKind::Raw:
    case FieldKind::Text:
    case FieldKind::Secret: return field.count;
    }
    return 0;
}

// Example: kGain is one Channel and one Word, so 1 + 2 = 3 bytes.
std::size_t PayloadSize(std::span<const PayloadField> fields) {
    std::size_t n = 0;
    for (const auto& f : fields) n += FieldSize(f);
    return n;
}

}  // namespace merida
