/*
 * Derives the simulated meter readings from the live image and packs them into the level reply.
 * ComputeLevels first meters each input, keeping its test signal and noise parts apart, then mixes
 * those parts into each output, applies the output gain and the dynamics on the meter scale, and
 * converts back to amplitude. EncodeLevels then packs the readings three bytes each, followed by
 * the status word.
 */
#include "sim/Levels.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "model/Scales.h"

namespace merida::sim {
namespace {

// Amplitude from decibels: -20 dB gives 0.1, and 0 dB gives 1.0.
double DbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

// Channel gain or mixing level word -> linear factor, the word clamped to its range first.
double LevelFactor(std::uint16_t stored, const StepRange& range) {
    return DbToAmplitude(LevelToDb(range.Clamp(stored) - kLevelZero));
}

// The ratio list as numbers; "Limit" is infinite.
double CompressionRatio(int index) {
    const std::string_view text = RatioText(index);
    double value = 0.0;
    // Only text that parses completely as a number of at least 1 counts; anything else, such as
    // "Limit", holds the output at the threshold.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 1.0)
        return std::numeric_limits<double>::infinity();
    return value;
}

bool IsToneMode(std::uint16_t mode) { return mode >= 1 && mode <= 3; }

}  // namespace

LevelReading ComputeLevels(const Image& live) {
    LevelReading reading;
    const std::span<const std::uint8_t> image{live};
    const bool tone = IsToneMode(ReadWord(image, layout::kTestToneMode));
    const std::uint16_t inputMutes = ReadWord(image, layout::kInputMutes);
    const std::uint16_t outputMutes = ReadWord(image, layout::kOutputMutes);

    std::array<double, kInputCount> coherent{};  // signed amplitude of the test signal
    std::array<double, kInputCount> noise{};     // amplitude of the noise floor
    for (int i = 0; i < kInputCount; ++i) {
        // A muted input leaves its level and both parts at 0, so it also adds nothing to any
        // output.
        if (inputMutes & (1u << i)) continue;
        const double gain = LevelFactor(ReadWord(image, layout::Gain(i)), kChannelGainRange);
        const double sign = ReadWord(image, layout::Polarity(i)) != 0 ? -1.0 : 1.0;
        coherent[static_cast<std::size_t>(i)] = tone ? sign * DbToAmplitude(kToneLevelDb) * gain : 0.0;
        noise[static_cast<std::size_t>(i)] = tone ? 0.0 : DbToAmplitude(kNoiseFloorDb) * gain;
        // One of the two parts is always 0 here, so this is simply the magnitude of the other.
        const double level = std::hypot(coherent[static_cast<std::size_t>(i)], noise[static_cast<std::size_t>(i)]);
        reading.level[static_cast<std::size_t>(i)] = static_cast<float>(level);
    }

    const double outputFloorPower = std::pow(DbToAmplitude(kOutputNoiseFloorDb), 2.0);
    for (int o = 0; o < kOutputCount; ++o) {
        const int ch = kInputCount + o;
        if (outputMutes & (1u << o)) continue;
        const std::size_t base = layout::Channel(ch);
        const std::uint16_t routing = ReadWord(image, base + layout::out::kRouting);
        double sum = 0.0;
        double noisePower = 0.0;
        for (int i = 0; i < kInputCount; ++i) {
            // Bit i of the routing word selects input i.
            if (!(routing & (1u << i))) continue;
            const double mix = LevelFactor(
                ReadWord(image, base + layout::out::kMix + 2 * static_cast<std::size_t>(i)), kMixLevelRange);
            sum += coherent[static_cast<std::size_t>(i)] * mix;
            noisePower += std::pow(noise[static_cast<std::size_t>(i)] * mix, 2.0);
        }
        const double gain = LevelFactor(ReadWord(image, layout::Gain(ch)), kChannelGainRange);
        // The output floor keeps level above zero, so the logarithm below stays finite even when
        // inverted inputs cancel: with every factor at 1.0, two tone inputs of opposite polarity
        // sum to 0 and the output reads 1e-5, that is -100 dBFS or -76 on the meter scale.
        const double level = std::sqrt((sum * sum + noisePower) * gain * gain + outputFloorPower);
        double meterDb = 20.0 * std::log10(level) + kOutputMeterOffsetDb;

        const CompParams comp = CompParams::Read(image, base + layout::out::kComp);
        const double compThreshold = ThresholdToDb(comp.threshold);
        if (meterDb > compThreshold) {
            reading.status = static_cast<std::uint16_t>(reading.status | (1u << o));
            const double ratio = CompressionRatio(comp.ratio);
            // Example: meter 6, threshold 0 and ratio 2 give 3; an infinite ratio gives exactly
            // the threshold.
            meterDb = compThreshold + (std::isinf(ratio) ? 0.0 : (meterDb - compThreshold) / ratio);
        }
        const LimitParams limit = LimitParams::Read(image, base + layout::out::kLimit);
        const double limitThreshold = ThresholdToDb(limit.threshold);
        if (meterDb > limitThreshold) {
            // Limiter bits sit in the high byte: output 0 sets bit 8.
            reading.status = static_cast<std::uint16_t>(reading.status | (1u << (8 + o)));
            meterDb = limitThreshold;
        }
        reading.level[static_cast<std::size_t>(ch)] =
            static_cast<float>(DbToAmplitude(meterDb - kOutputMeterOffsetDb));
    }
    return reading;
}

std::array<std::uint8_t, 3> EncodeLevel(float level) {
    const auto bits = std::bit_cast<std::uint32_t>(level);
    // Example: 1.0f is 0x3F800000 and goes out as 80 3F 00.
    return {static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24),
            static_cast<std::uint8_t>(bits >> 8)};
}

float DecodeLevel(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    const std::uint32_t bits = (std::uint32_t{b1} << 24) | (std::uint32_t{b0} << 16) | (std::uint32_t{b2} << 8);
    return std::bit_cast<float>(bits);
}

LevelPayload EncodeLevels(const LevelReading& reading) {
    LevelPayload payload{};
    for (std::size_t c = 0; c < reading.level.size(); ++c) {
        const auto bytes = EncodeLevel(reading.level[c]);
        payload[3 * c] = bytes[0];
        payload[3 * c + 1] = bytes[1];
        payload[3 * c + 2] = bytes[2];
    }
    // The twelve levels fill bytes 0 to 35; the status word follows, low byte first.
    payload[36] = static_cast<std::uint8_t>(reading.status & 0xFFu);
    payload[37] = static_cast<std::uint8_t>(reading.status >> 8);
    return payload;
}

}  // namespace merida::sim
