#pragma once
// The virtual unit's level meters: what its twelve meter points would read for the live
// image, and the 38-byte payload of the level reply (command 0x40).
//
// Signal model (deliberately simple, and deterministic so tests can rely on it):
//  - Each analogue input carries a quiet noise floor of kNoiseFloorDb dBFS. While the test
//    tone generator runs (mode 1 pink noise, 2 white noise, 3 sine) it replaces the
//    analogue inputs with one signal of kToneLevelDb dBFS on all four inputs.
//  - An input meter reads after the input's gain and mute (a muted input reads exactly 0).
//  - An output sums the inputs its routing word selects, each through its mixing level.
//    The test signal is the same on every input, so those contributions add coherently
//    (an input with inverted polarity subtracts); noise floors add by power. Then the
//    output gain, a small output noise floor, the compressor and the limiter, and the mute
//    (a muted output reads exactly 0).
//  - Dynamics thresholds are read on the output meter's printed scale, which shows the
//    level in dBFS plus kOutputMeterOffsetDb. Above its threshold the compressor reduces the
//    excess by its ratio ("Limit" holds the threshold) and sets its status bit; the limiter
//    then holds its own threshold and sets its bit.
//  - Equalisers, crossovers, delay and the gate do not change the meter readings.
// Step values in the image are untrusted: out-of-range gains and mixing levels are clamped
// to their ranges, an unknown tone mode counts as the analogue input.

#include <array>
#include <cstdint>

#include "model/UnitImage.h"

namespace merida::sim {

inline constexpr double kNoiseFloorDb = -80.0;         // dBFS at each analogue input
inline constexpr double kOutputNoiseFloorDb = -100.0;  // dBFS added at each output
inline constexpr double kToneLevelDb = -20.0;          // dBFS of the test signal
inline constexpr double kOutputMeterOffsetDb = 24.0;   // output meter scale = dBFS + 24

inline constexpr std::size_t kLevelPayloadSize = 38;
using LevelPayload = std::array<std::uint8_t, kLevelPayloadSize>;

struct LevelReading {
    std::array<float, kChannelCount> level{};  // linear amplitude, 1.0 = 0 dBFS
    // Bit n: the compressor of output n + 1 is acting; bit 8 + n: its limiter.
    std::uint16_t status = 0;
};

LevelReading ComputeLevels(const Image& live);

// A level as the reply carries it: the upper three bytes of the IEEE-754 single, in the
// order (bits 16-23, bits 24-31, bits 8-15). The lowest 8 bits are dropped.
std::array<std::uint8_t, 3> EncodeLevel(float level);
// The reverse, with the dropped bits zero.
float DecodeLevel(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);

LevelPayload EncodeLevels(const LevelReading& reading);

}  // namespace merida::sim
