#pragma once
// Decoding of the unit's level reply (command 0x40) into meter bar positions and lamps.
//
// Payload (38 bytes): for channel c = 0-11 the bytes 3c, 3c + 1, 3c + 2 are the upper three
// bytes of an IEEE-754 single, arranged as (3c + 1) << 24 | (3c) << 16 | (3c + 2) << 8
// (the low byte is 0); the value is a linear amplitude. Bytes 36 (low) and 37 (high) are
// the status word: bit n = compressor of output n + 1 acting, bit 8 + n = its limiter.
//
// A bar's position is the number of scale thresholds t the level exceeds, strictly:
// 20 log10(level) > t - offset. Inputs: -50 -30 -20 -10 -5 0 5 12 15 with offset 18 dB
// (positions 0-9); outputs: -50 -20 -10 -5 0 5 12 14 with offset 24 dB (0-8).
// A level of exactly zero reads as 1e-7 (-140 dB). A negative level (sign bit set) or a
// NaN has no logarithm: every comparison fails, so it shows full scale, as the unit's
// own editor always did.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/UnitImage.h"
#include "protocol/Command.h"
#include "session/SessionView.h"

namespace merida {

inline constexpr std::size_t kLevelReplySize = 38;
inline constexpr int kInputMeterMax = 9;
inline constexpr int kOutputMeterMax = 8;

// The linear level of channel c (0-11) from a payload of at least 38 bytes.
float LevelOf(ByteView payload, int channel);
// Bar position of a linear level on the scale of an input (true) or an output.
int MeterPosition(float level, bool input);

// What decides whether a dynamics lamp may light: the output's compressor ratio control
// (a lamp stays dark at position 0, ratio 1:1.0) and its limiter threshold control
// (dark at its top position 40, stored 220 or more).
struct DynamicsControls {
    std::array<std::uint16_t, 8> compRatio{};        // stored ratio index per output
    std::array<std::uint16_t, 8> limitThreshold{};   // stored threshold per output
};

// nullopt when the payload is shorter than 38 bytes (the reply changes nothing).
std::optional<MeterFrame> DecodeLevels(ByteView payload, const DynamicsControls& controls);

}  // namespace merida
