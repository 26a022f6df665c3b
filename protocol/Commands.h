/*
 * Builds the outgoing request for each unit command. Each class is a Command whose constructor
 * passes the unit address and its code byte to the base, then appends the payload fields with
 * AddByte, AddWord and AddBytes in the order the unit reads them. The code constants name the
 * command bytes, and the size constants fix the lengths of names, image pages and lock codes.
 * Fixed-extent spans make those lengths part of each constructor's type, so a buffer of another
 * length does not compile.
 */
#pragma once
// The command classes: each sets its code and lays out its payload. Words go low byte
// first. The keep flag each command is sent with, its reply and its payload layout are
// data in Catalogue.h.
//
// The classes keep the names of the unit's command catalogue (CM_MCS_<NAME>: a command of
// the MCU control set, NAME as the unit's protocol documents it), so that a command here,
// in a traffic log and in the unit's serial code table read the same. Everything else in
// the editor names things after their job; `Command` (protocol/Command.h) is their base.

#include <cstdint>
#include <span>

#include "protocol/Command.h"

namespace merida {

namespace code {
// Parameter commands (acknowledged with kAck).
inline constexpr std::uint8_t DelayUnit = 0x15;
inline constexpr std::uint8_t Comp = 0x30;
inline constexpr std::uint8_t LowPass = 0x31;
inline constexpr std::uint8_t HighPass = 0x32;
inline constexpr std::uint8_t Peq = 0x33;
inline constexpr std::uint8_t Gain = 0x34;
inline constexpr std::uint8_t Mute = 0x35;
inline constexpr std::uint8_t Polarity = 0x36;
inline constexpr std::uint8_t Delay = 0x38;
inline constexpr std::uint8_t WorkMode = 0x39;
inline constexpr std::uint8_t Matrix = 0x3A;
inline constexpr std::uint8_t LinkWord = 0x3B;
inline constexpr std::uint8_t EqBypass = 0x3C;
inline constexpr std::uint8_t ChannelName = 0x3D;
inline constexpr std::uint8_t Gate = 0x3E;
inline constexpr std::uint8_t Limit = 0x3F;
inline constexpr std::uint8_t Mix = 0x41;
inline constexpr std::uint8_t Geq = 0x48;
inline constexpr std::uint8_t GeqBypass = 0x49;
inline constexpr std::uint8_t CopyChannel = 0x2A;
// Connection, presets, transfers.
inline constexpr std::uint8_t Ack = 0x01;  // reply only
inline constexpr std::uint8_t McuReset = 0x04;
inline constexpr std::uint8_t Connect = 0x10;
inline constexpr std::uint8_t Disconnect = 0x11;
inline constexpr std::uint8_t Poll = 0x12;
inline constexpr std::uint8_t Identify = 0x13;
inline constexpr std::uint8_t CurrentPreset = 0x14;
inline constexpr std::uint8_t ReadEeprom = 0x19;
inline constexpr std::uint8_t WriteEeprom = 0x1A;
inline constexpr std::uint8_t RecallPreset = 0x20;
inline constexpr std::uint8_t StorePreset = 0x21;
inline constexpr std::uint8_t PresetFlags = 0x22;
inline constexpr std::uint8_t FactoryDefault = 0x23;
inline constexpr std::uint8_t SelectPreset = 0x24;  // as a reply: a live image page
inline constexpr std::uint8_t Download = 0x25;
inline constexpr std::uint8_t PresetName = 0x26;
inline constexpr std::uint8_t ReadLivePage = 0x27;
inline constexpr std::uint8_t ReadPresetPage = 0x28;
inline constexpr std::uint8_t ReadPresetName = 0x29;
inline constexpr std::uint8_t LockState = 0x2C;
inline constexpr std::uint8_t PassSubmit = 0x2D;
inline constexpr std::uint8_t SetLock = 0x2F;
inline constexpr std::uint8_t ReadLevels = 0x40;
}  // namespace code

// Byte lengths of the fixed fields; each one is the static extent of a span parameter below, so it
// is checked when compiling, not at run time.
inline constexpr std::size_t kChannelNameSize = 8;
inline constexpr std::size_t kPresetNameSize = 14;
// An image travels as kPageCount pages of kPageSize bytes, 29 × 50 = 1450 bytes in all, and each
// download request carries one page.
inline constexpr std::size_t kPageSize = 50;
inline constexpr std::size_t kPageCount = 29;
// Used by both the pass-submit and the set-lock request.
inline constexpr std::size_t kLockCodeSize = 4;

// The payload is the single delay-unit byte.
class CM_MCS_DELAYUNIT : public Command {
public:
    CM_MCS_DELAYUNIT(std::uint8_t unit, unsigned delayUnit) : Command(unit, code::DelayUnit) { AddByte(delayUnit); }
};

class CM_MCS_COMP : public Command {
public:
    // Payload: the channel byte, then five words, 1 + 5 × 2 = 11 bytes; a ratio of 0x0102 goes out
    // as 02 01.
    CM_MCS_COMP(std::uint8_t unit, unsigned ch, unsigned ratio, unsigned attack, unsigned release,
                unsigned knee, unsigned threshold)
        : Command(unit, code::Comp) {
        AddByte(ch);
        AddWord(ratio);
        AddWord(attack);
        AddWord(release);
        AddWord(knee);
        AddWord(threshold);
    }
};

class CM_MCS_LOW_PASS : public Command {
public:
    // Payload: channel, frequency index as a word, filter type as a byte, 4 bytes in all.
    CM_MCS_LOW_PASS(std::uint8_t unit, unsigned ch, unsigned freqIndex, unsigned type)
        : Command(unit, code::LowPass) {
        AddByte(ch);
        AddWord(freqIndex);
        AddByte(type);
    }
};

class CM_MCS_HIGH_PASS : public Command {
public:
    // Same 4-byte layout as the low-pass request; only the code byte differs, so the unit tells
    // the two filters apart by code alone.
    CM_MCS_HIGH_PASS(std::uint8_t unit, unsigned ch, unsigned freqIndex, unsigned type)
        : Command(unit, code::HighPass) {
        AddByte(ch);
        AddWord(freqIndex);
        AddByte(type);
    }
};

class CM_MCS_PEQ : public Command {
public:
    // Payload of 9 bytes: channel and band, the gain and frequency-index words, then the Q index,
    // type and bypass flag as single bytes.
    CM_MCS_PEQ(std::uint8_t unit, unsigned ch, unsigned band, unsigned gain, unsigned freqIndex,
               unsigned qIndex, unsigned type, bool bypassed)
        : Command(unit, code::Peq) {
        AddByte(ch);
        AddByte(band);
        AddWord(gain);
        AddWord(freqIndex);
        AddByte(qIndex);
        AddByte(type);
        AddByte(bypassed ? 1u : 0u);
    }
};

class CM_MCS_GAIN : public Command {
public:
    // Payload: channel byte, then the gain word; gain 0x0123 on channel 2 gives 02 23 01.
    CM_MCS_GAIN(std::uint8_t unit, unsigned ch, unsigned gain) : Command(unit, code::Gain) {
        AddByte(ch);
        AddWord(gain);
    }
};

class CM_MCS_MUTE : public Command {
public:
    // The flag goes out as one byte after the channel, 1 for true and 0 for false; the polarity
    // request below does the same.
    CM_MCS_MUTE(std::uint8_t unit, unsigned ch, bool muted) : Command(unit, code::Mute) {
        AddByte(ch);
        AddByte(muted ? 1u : 0u);
    }
};

class CM_MCS_POLARITY : public Command {
public:
    CM_MCS_POLARITY(std::uint8_t unit, unsigned ch, bool inverted) : Command(unit, code::Polarity) {
        AddByte(ch);
        AddByte(inverted ? 1u : 0u);
    }
};

class CM_MCS_DELAY : public Command {
public:
    // The delay is given as a count of samples, sent as one word after the channel.
    CM_MCS_DELAY(std::uint8_t unit, unsigned ch, unsigned samples) : Command(unit, code::Delay) {
        AddByte(ch);
        AddWord(samples);
    }
};

// Only the low byte of the routing word reaches the unit.
class CM_MCS_MATRIX : public Command {
public:
    // Payload: the output byte, then the routing byte, 2 bytes.
    CM_MCS_MATRIX(std::uint8_t unit, unsigned out, unsigned routingWord) : Command(unit, code::Matrix) {
        AddByte(out);
        AddByte(routingWord);
    }
};

class CM_MCS_CHANNEL_NAME : public Command {
public:
    // name: exactly the 8 stored bytes, padding included.
    CM_MCS_CHANNEL_NAME(std::uint8_t unit, unsigned ch, std::span<const std::uint8_t, kChannelNameSize> name)
        : Command(unit, code::ChannelName) {
        // The channel byte followed by the name bytes exactly as given, 9 bytes.
        AddByte(ch);
        AddBytes(name);
    }
};

class CM_MCS_GATE : public Command {
public:
    // Payload: channel, then attack, release, hold and threshold words, 9 bytes; the limiter
    // request below has the same size with a knee word where this has hold.
    CM_MCS_GATE(std::uint8_t unit, unsigned ch, unsigned attack, unsigned release, unsigned hold,
                unsigned threshold)
        : Command(unit, code::Gate) {
        AddByte(ch);
        AddWord(attack);
        AddWord(release);
        AddWord(hold);
        AddWord(threshold);
    }
};

class CM_MCS_LIMIT : public Command {
public:
    CM_MCS_LIMIT(std::uint8_t unit, unsigned ch, unsigned attack, unsigned release, unsigned knee,
                 unsigned threshold)
        : Command(unit, code::Limit) {
        AddByte(ch);
        AddWord(attack);
        AddWord(release);
        AddWord(knee);
        AddWord(threshold);
    }
};

class CM_MCS_MIX : public Command {
public:
    // Payload: output, input, then the level word, 4 bytes, so each request sets one input of one
    // output.
    CM_MCS_MIX(std::uint8_t unit, unsigned out, unsigned input, unsigned level) : Command(unit, code::Mix) {
        AddByte(out);
        AddByte(input);
        AddWord(level);
    }
};

class CM_MCS_GEQ : public Command {
public:
    // Payload: channel, band, gain word, 4 bytes, the same shape as the mix request.
    CM_MCS_GEQ(std::uint8_t unit, unsigned ch, unsigned band, unsigned gain) : Command(unit, code::Geq) {
        AddByte(ch);
        AddByte(band);
        AddWord(gain);
    }
};

// The test tone generator: mode and setting (see the tone dialog).
class CM_MCS_WORK_MODE : public Command {
public:
    // Two bytes: the mode first, then the setting.
    CM_MCS_WORK_MODE(std::uint8_t unit, unsigned mode, unsigned setting) : Command(unit, code::WorkMode) {
        AddByte(mode);
        AddByte(setting);
    }
};

class CM_MCS_DOWNLOAD : public Command {
public:
    // One image page per request: page number, preset index, then the 50 page bytes, 52 bytes in
    // all.
    CM_MCS_DOWNLOAD(std::uint8_t unit, unsigned page, unsigned presetIndex,
                    std::span<const std::uint8_t, kPageSize> bytes)
        : Command(unit, code::Download) {
        AddByte(page);
        AddByte(presetIndex);
        AddBytes(bytes);
    }
};

class CM_MCS_PRESETNAME : public Command {
public:
    // The payload is the 14 name bytes alone; no preset index is part of this request.
    CM_MCS_PRESETNAME(std::uint8_t unit, std::span<const std::uint8_t, kPresetNameSize> name)
        : Command(unit, code::PresetName) {
        AddBytes(name);
    }
};

class CM_MCS_PASS_SUBMIT : public Command {
public:
    CM_MCS_PASS_SUBMIT(std::uint8_t unit, std::span<const std::uint8_t, kLockCodeSize> lockCode)
        : Command(unit, code::PassSubmit) {
        // A zero byte precedes the code, so this payload is 5 bytes, while the set-lock request
        // below sends the same 4 code bytes with nothing before them.
        AddByte(0x00);
        AddBytes(lockCode);
    }
};

class CM_MCS_SET_LOCK : public Command {
public:
    CM_MCS_SET_LOCK(std::uint8_t unit, std::span<const std::uint8_t, kLockCodeSize> lockCode)
        : Command(unit, code::SetLock) {
        AddBytes(lockCode);
    }
};

class CM_MCS_READ_EEPROM : public Command {
public:
    // The address as a word, then how many bytes to read as one byte, 3 bytes in all.
    CM_MCS_READ_EEPROM(std::uint8_t unit, unsigned address, unsigned count) : Command(unit, code::ReadEeprom) {
        AddWord(address);
        AddByte(count);
    }
};

class CM_MCS_WRITE_EEPROM : public Command {
public:
    // Address word, a count byte taken from the span's size, then the bytes themselves; writing 4
    // bytes at 0x0100 gives 00 01 04 followed by those 4 bytes.
    CM_MCS_WRITE_EEPROM(std::uint8_t unit, unsigned address, ByteView bytes) : Command(unit, code::WriteEeprom) {
        AddWord(address);
        AddByte(static_cast<unsigned>(bytes.size()));
        AddBytes(bytes);
    }
};

class CM_MCS_MCU_RESET : public Command {
public:
    // No payload: the code byte alone makes the request.
    explicit CM_MCS_MCU_RESET(std::uint8_t unit) : Command(unit, code::McuReset) {}
};

}  // namespace merida
