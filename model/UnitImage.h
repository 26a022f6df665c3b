#pragma once
// The unit's parameter set: one fixed little-endian layout of 1448 bytes, used in memory,
// in the 50-byte transfer pages and in the preset and unit files. Records read and write
// themselves at an offset; nothing is cast over the bytes.
//
// Values inside an image come from a file or a unit and are untrusted: the raw getters
// return them as stored, and every table lookup checks its index where it is used
// (see Scales.h for the checked lookups).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace merida {

inline constexpr int kInputCount = 4;
inline constexpr int kOutputCount = 8;
inline constexpr int kChannelCount = kInputCount + kOutputCount;
inline constexpr int kInputPeqBands = 8;
inline constexpr int kOutputPeqBands = 9;
inline constexpr int kGeqBands = 31;

constexpr bool IsInput(int ch) { return ch >= 0 && ch < kInputCount; }
constexpr bool IsOutput(int ch) { return ch >= kInputCount && ch < kChannelCount; }
constexpr bool IsChannel(int ch) { return ch >= 0 && ch < kChannelCount; }
// Index on the channel's own side: 0-3 for inputs, 0-7 for outputs.
constexpr int SideIndex(int ch) { return IsInput(ch) ? ch : ch - kInputCount; }
constexpr int PeqBandCount(int ch) { return IsInput(ch) ? kInputPeqBands : kOutputPeqBands; }

// "InA" ... "InD", "Out1" ... "Out8": a channel's short label, also its default name and
// the suffix of its controls' names. Empty for a number outside 0-11.
std::string_view ChannelLabel(int ch);
// The channel number of a label, ignoring case; nullopt when no channel has it.
std::optional<int> ChannelFromLabel(std::string_view label);

namespace layout {
inline constexpr std::size_t kImageSize = 1448;
inline constexpr std::size_t kMarker = 0;
inline constexpr std::size_t kReserved = 1;
inline constexpr std::size_t kPresetName = 2;  // 14 bytes
inline constexpr std::size_t kInputs = 16;
inline constexpr std::size_t kInputSize = 140;
inline constexpr std::size_t kOutputs = 576;
inline constexpr std::size_t kOutputSize = 104;
inline constexpr std::size_t kInputMutes = 1408;
inline constexpr std::size_t kOutputMutes = 1410;
inline constexpr std::size_t kPeqBypassMasks = 1412;  // 12 words, one per channel
inline constexpr std::size_t kTestToneMode = 1436;
inline constexpr std::size_t kTestToneIndex = 1438;
inline constexpr std::size_t kDelayUnit = 1440;
inline constexpr std::size_t kInputEqBypass = 1442;
inline constexpr std::size_t kOutputEqBypass = 1444;
inline constexpr std::size_t kGeqBypass = 1446;

// Within an input record.
namespace in {
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kGate = 8;
inline constexpr std::size_t kGeq = 16;  // 31 words
inline constexpr std::size_t kPeq = 78;  // 8 x 6
inline constexpr std::size_t kXover = 126;
inline constexpr std::size_t kGain = 132;
inline constexpr std::size_t kPolarity = 134;
inline constexpr std::size_t kDelay = 136;
inline constexpr std::size_t kLink = 138;
}  // namespace in

// Within an output record.
namespace out {
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kRouting = 8;
inline constexpr std::size_t kMix = 10;  // 4 words
inline constexpr std::size_t kXover = 18;
inline constexpr std::size_t kPeq = 24;  // 9 x 6
inline constexpr std::size_t kComp = 78;
inline constexpr std::size_t kLimit = 88;
inline constexpr std::size_t kGain = 96;
inline constexpr std::size_t kPolarity = 98;
inline constexpr std::size_t kDelay = 100;
inline constexpr std::size_t kLink = 102;
}  // namespace out

inline constexpr std::size_t kPeqBandSize = 6;
inline constexpr std::size_t kNameSize = 8;
inline constexpr std::size_t kPresetNameSize = 14;

// Start of a channel's record.
constexpr std::size_t Channel(int ch) {
    return IsInput(ch) ? kInputs + kInputSize * static_cast<std::size_t>(ch)
                       : kOutputs + kOutputSize * static_cast<std::size_t>(ch - kInputCount);
}
// Offsets of fields both sides have, for channel ch.
constexpr std::size_t Name(int ch) { return Channel(ch) + (IsInput(ch) ? in::kName : out::kName); }
constexpr std::size_t Gain(int ch) { return Channel(ch) + (IsInput(ch) ? in::kGain : out::kGain); }
constexpr std::size_t Polarity(int ch) { return Channel(ch) + (IsInput(ch) ? in::kPolarity : out::kPolarity); }
constexpr std::size_t Delay(int ch) { return Channel(ch) + (IsInput(ch) ? in::kDelay : out::kDelay); }
constexpr std::size_t Link(int ch) { return Channel(ch) + (IsInput(ch) ? in::kLink : out::kLink); }
constexpr std::size_t Xover(int ch) { return Channel(ch) + (IsInput(ch) ? in::kXover : out::kXover); }
constexpr std::size_t Band(int ch, int band) {
    return Channel(ch) + (IsInput(ch) ? in::kPeq : out::kPeq) + kPeqBandSize * static_cast<std::size_t>(band);
}
constexpr std::size_t PeqBypassMask(int ch) { return kPeqBypassMasks + 2 * static_cast<std::size_t>(ch); }
}  // namespace layout

using Image = std::array<std::uint8_t, layout::kImageSize>;

// Little-endian words in any byte buffer. Callers pass offsets from the layout tables.
inline std::uint16_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline void WriteWord(std::span<std::uint8_t> bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFFu);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

struct PeqBand {
    std::uint16_t gain = 120;       // EQ gain steps, 120 = 0 dB
    std::uint16_t frequency = 170;  // frequency index
    std::uint8_t q = 35;            // Q index
    std::uint8_t type = 0;          // PEQ type list index
    static PeqBand Read(std::span<const std::uint8_t> b, std::size_t at) {
        return {ReadWord(b, at), ReadWord(b, at + 2), b[at + 4], b[at + 5]};
    }
    void Write(std::span<std::uint8_t> b, std::size_t at) const {
        WriteWord(b, at, gain);
        WriteWord(b, at + 2, frequency);
        b[at + 4] = q;
        b[at + 5] = type;
    }
    bool operator==(const PeqBand&) const = default;
};

struct XoverParams {
    std::uint16_t highPassFrequency = 0;  // frequency index
    std::uint16_t lowPassFrequency = 300;
    std::uint8_t highPassType = 0;  // crossover slope list index
    std::uint8_t lowPassType = 0;
    static XoverParams Read(std::span<const std::uint8_t> b, std::size_t at) {
        return {ReadWord(b, at), ReadWord(b, at + 2), b[at + 4], b[at + 5]};
    }
    void Write(std::span<std::uint8_t> b, std::size_t at) const {
        WriteWord(b, at, highPassFrequency);
        WriteWord(b, at + 2, lowPassFrequency);
        b[at + 4] = highPassType;
        b[at + 5] = lowPassType;
    }
    bool operator==(const XoverParams&) const = default;
};

struct GateParams {
    std::uint16_t attack = 0;
    std::uint16_t release = 99;
    std::uint16_t hold = 99;
    std::uint16_t threshold = 0;  // position + 180
    static GateParams Read(std::span<const std::uint8_t> b, std::size_t at) {
        return {ReadWord(b, at), ReadWord(b, at + 2), ReadWord(b, at + 4), ReadWord(b, at + 6)};
    }
    void Write(std::span<std::uint8_t> b, std::size_t at) const {
        WriteWord(b, at, attack);
        WriteWord(b, at + 2, release);
        WriteWord(b, at + 4, hold);
        WriteWord(b, at + 6, threshold);
    }
    bool operator==(const GateParams&) const = default;
};

struct CompParams {
    std::uint16_t ratio = 0;  // ratio list index
    std::uint16_t attack = 49;
    std::uint16_t release = 499;
    std::uint16_t knee = 0;
    std::uint16_t threshold = 220;  // position + 180
    static CompParams Read(std::span<const std::uint8_t> b, std::size_t at) {
        return {ReadWord(b, at), ReadWord(b, at + 2), ReadWord(b, at + 4), ReadWord(b, at + 6),
                ReadWord(b, at + 8)};
    }
    void Write(std::span<std::uint8_t> b, std::size_t at) const {
        WriteWord(b, at, ratio);
        WriteWord(b, at + 2, attack);
        WriteWord(b, at + 4, release);
        WriteWord(b, at + 6, knee);
        WriteWord(b, at + 8, threshold);
    }
    bool operator==(const CompParams&) const = default;
};

struct LimitParams {
    std::uint16_t attack = 49;
    std::uint16_t release = 499;
    std::uint16_t knee = 0;
    std::uint16_t threshold = 220;  // position + 180
    static LimitParams Read(std::span<const std::uint8_t> b, std::size_t at) {
        return {ReadWord(b, at), ReadWord(b, at + 2), ReadWord(b, at + 4), ReadWord(b, at + 6)};
    }
    void Write(std::span<std::uint8_t> b, std::size_t at) const {
        WriteWord(b, at, attack);
        WriteWord(b, at + 2, release);
        WriteWord(b, at + 4, knee);
        WriteWord(b, at + 6, threshold);
    }
    bool operator==(const LimitParams&) const = default;
};

// The default image, as the unit's factory preset holds it.
const Image& DefaultImage();

}  // namespace merida
