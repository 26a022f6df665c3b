#include "session/Levels.h"

#include <bit>
#include <cmath>

namespace merida {
namespace {

struct MeterScale {
    std::array<double, 9> thresholds;
    int count;
    double offset;
};

constexpr MeterScale kInputScale{{-50, -30, -20, -10, -5, 0, 5, 12, 15}, 9, 18.0};
constexpr MeterScale kOutputScale{{-50, -20, -10, -5, 0, 5, 12, 14, 0}, 8, 24.0};

// The compressor ratio control's first position: 1:1.0, nothing is compressed.
constexpr std::uint16_t kRatioOff = 0;
// The limiter threshold control's top position (+40, stored 220): the limiter never acts.
constexpr std::uint16_t kLimitThresholdTop = 220;

}  // namespace

float LevelOf(ByteView payload, int channel) {
    const auto at = static_cast<std::size_t>(channel) * 3;
    if (channel < 0 || channel >= kChannelCount || at + 2 >= payload.size()) return 0.0f;
    const std::uint32_t bits = (std::uint32_t{payload[at + 1]} << 24) | (std::uint32_t{payload[at]} << 16) |
                               (std::uint32_t{payload[at + 2]} << 8);
    return std::bit_cast<float>(bits);
}

int MeterPosition(float level, bool input) {
    const MeterScale& scale = input ? kInputScale : kOutputScale;
    const double value = level == 0.0f ? 1e-7 : static_cast<double>(level);
    // log10 of a negative level is NaN: every comparison below is false, so every
    // threshold counts as exceeded (full scale).
    const double db = 20.0 * std::log10(value);
    int position = 0;
    for (int i = 0; i < scale.count; ++i) {
        if (scale.thresholds[static_cast<std::size_t>(i)] - scale.offset >= db) break;
        ++position;
    }
    return position;
}

std::optional<MeterFrame> DecodeLevels(ByteView payload, const DynamicsControls& controls) {
    if (payload.size() < kLevelReplySize) return std::nullopt;
    MeterFrame frame;
    for (int c = 0; c < kChannelCount; ++c) {
        const float level = LevelOf(payload, c);
        frame.position[static_cast<std::size_t>(c)] = MeterPosition(level, IsInput(c));
        frame.clipped[static_cast<std::size_t>(c)] = std::fabs(level) >= 1.0f;
    }
    const unsigned status = payload[36] | (unsigned{payload[37]} << 8);
    for (std::size_t n = 0; n < 8; ++n) {
        frame.compressor[n] = (status & (1u << n)) != 0 && controls.compRatio[n] != kRatioOff;
        frame.limiter[n] = (status & (1u << (n + 8))) != 0 && controls.limitThreshold[n] < kLimitThresholdTop;
    }
    return frame;
}

}  // namespace merida
