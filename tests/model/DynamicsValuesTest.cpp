/*
 * Tests the parsers that turn text typed into the dynamics controls into slider positions, and the
 * transfer curves drawn for gate, compressor and limiter settings. Each parser refuses text by
 * returning an empty optional; otherwise it returns a position clamped to its control's range. The
 * tables list the accepted spellings, the rounding and the refusals. The curve tests compare point
 * lists copied from Points() with exact values, including stored words beyond the controls'
 * ranges.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/DynamicsValues.h"

namespace merida {
namespace {

// Comparing an optional with nullopt checks that it is empty, so this reads as the result for text
// a parser must reject.
constexpr std::nullopt_t kRefused = std::nullopt;

// Typed text and the position the parser must return for it, or kRefused.
struct TypedCase {
    std::string text;
    std::optional<int> expected;
};

TEST(TypedThreshold, RoundsTowardZeroToHalfDbAndLimits) {
    const std::vector<TypedCase> cases{
        {"-12.7", -25}, {"-12.4", -24}, {"3.3", 6}, {"3.5", 7}, {"3.99", 7}, {"25", 40}, {"-95", -180},
        {"10", 20},  // a gate slider limits this to 0 dB itself
        {"-0.3", 0}, {"-.5", -1}, {".5", 1}, {"+6", 12}, {" -6 dB", -12}, {"-6dB", -12}, {"-6DB", -12},
        {"-6db", -12}, {"-6Db", -12}, {"1,5", 3}, {"-3,5", -7}, {"1,2,5", kRefused}, {"99999999999999999999", 40},
        {"", kRefused}, {"-", kRefused}, {".", kRefused}, {"dB", kRefused}, {"5.", kRefused}, {"5.x", kRefused},
        {"1.2.3", kRefused}, {"--5", kRefused}, {"12a", kRefused}, {"+", kRefused}, {"1:2", kRefused},
    };
    // Quotes around the text in the failure message make leading and trailing blanks visible.
    for (const TypedCase& c : cases) EXPECT_EQ(ParseThresholdPosition(c.text), c.expected) << '"' << c.text << '"';
}

// The whole number at the start is kept and clamped to the slider: '12.9' gives 12, and '1,500'
// stops at the comma with 1, which the release slider raises to 10.
TEST(TypedTime, TakesTheLeadingWholeNumberWithinTheSlider) {
    struct Case {
        std::string text;
        // The StepRange whose limits the parsed time is clamped into.
        StepRange slider;
        std::optional<int> expected;
    };
    const std::vector<Case> cases{
        {"0", kGateAttackRange, 1},       {"5000", kGateReleaseRange, 3000}, {"12.9", kGateHoldRange, 12},
        {"5", kGateHoldRange, 10},        {"1000", kGateHoldRange, 999},     {"250ms", kDynAttackRange, 250},
        {"250 MS", kDynAttackRange, 250}, {"250Ms", kDynAttackRange, 250},   {"250mS", kDynAttackRange, 250},
        {" 50", kDynReleaseRange, 50},    {"1,500", kDynReleaseRange, 10},   {".5", kGateAttackRange, 1},
        {"", kGateAttackRange, kRefused}, {"ms", kGateAttackRange, kRefused}, {"-5", kGateAttackRange, kRefused},
        {"1e3", kGateAttackRange, kRefused}, {".", kGateAttackRange, kRefused}, {",", kGateAttackRange, kRefused},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTimeMs(c.text, c.slider), c.expected) << '"' << c.text << '"';
}

TEST(TypedRatio, PicksTheFirstStepNotBelowTheNumber) {
    const std::vector<TypedCase> cases{
        {"1:4", 9},   {"4", 9},      {"4.0", 9},   {"2.2", 6},    {"30", 15},   {"1:30", 15},   {"20", 14},
        {"20.1", 15}, {"20.05", 15}, {"1", 0},     {"0.5", 0},    {"1:1.0", 0}, {"1.1", 1},     {"1.3", 2},
        {"1.31", 3},  {"1.30", 2},   {"10", 13},   {"1:2.5dB", 6}, {"99999999", 15},
        {"2:4", kRefused}, {"", kRefused}, {":", kRefused}, {".", kRefused}, {"1:", kRefused}, {"4.", kRefused},
        {"1:4.", kRefused}, {"1::4", kRefused}, {"12:4", kRefused}, {"1:4:", kRefused}, {"1.2.", kRefused},
        {"-4", kRefused}, {"1: 4", kRefused}, {"Limit", kRefused},
    };
    for (const TypedCase& c : cases) EXPECT_EQ(ParseRatio(c.text), c.expected) << '"' << c.text << '"';
}

// The fraction is dropped, so 7.9 gives 7, and results are clamped to 0 ... 12, so -3 gives 0 and
// 15 gives 12.
TEST(TypedKnee, WholeDbWithinZeroToTwelve) {
    const std::vector<TypedCase> cases{
        {"7", 7}, {"3", 3}, {"7.9", 7}, {"12", 12}, {"15", 12}, {"-3", 0}, {"6dB", 6}, {" 4 ", 4},
        {"", kRefused}, {"-", kRefused}, {"7.", kRefused}, {"7.a", kRefused}, {"x", kRefused}, {"1..2", kRefused},
    };
    for (const TypedCase& c : cases) EXPECT_EQ(ParseKnee(c.text), c.expected) << '"' << c.text << '"';
}

// Copying the view into a vector lets point lists be compared with EXPECT_EQ; a temporary curve
// passed in lives until the end of the full expression, long enough for the copy.
std::vector<CurvePoint> PointsOf(const TransferCurve& curve) {
    const auto points = curve.Points();
    return {points.begin(), points.end()};
}

// The stored thresholds in this test match (s - 180) / 2 dB: 155 is -12.5, 160 is -10, 200 is +10.
TEST(TransferCurves, FollowTheBlocksParameters) {
    // Gate at -12.5 dB (stored 155).
    const TransferCurve gate = GateCurve(155);
    EXPECT_EQ(PointsOf(gate), (std::vector<CurvePoint>{{20, 20}, {-12.5, -12.5}, {-12.5, -100}}));
    EXPECT_EQ(gate.marker, (CurvePoint{-12.3, -12.9}));

    // Compressor at -10 dB, knee 4, ratio 1:4.0: above the knee the output rises a quarter.
    const TransferCurve comp = CompCurve(160, 4, 9);
    // Knee 4 spans threshold ± 4 dB: up to -14 the line is 1:1, and from -6 up it rises a quarter
    // as fast. At 20 dB the output is -10 + 30/4 = -2.5, and at -6 dB it is -10 + 4/4 = -9.
    EXPECT_EQ(PointsOf(comp), (std::vector<CurvePoint>{{20, -10 + 30 / 4.0}, {-6, -10 + 1.0}, {-14, -14}, {-100, -100}}));
    EXPECT_EQ(comp.marker, (CurvePoint{-9.8, -10.4}));
    // "Limit": flat above the threshold.
    EXPECT_EQ(PointsOf(CompCurve(160, 4, 15)),
              (std::vector<CurvePoint>{{20, -10}, {-6, -10}, {-14, -14}, {-100, -100}}));

    const TransferCurve limit = LimitCurve(200, 2);
    // Threshold +10 dB with knee 2: 1:1 up to 8 dB, and flat at 10 dB from 12 dB up.
    EXPECT_EQ(PointsOf(limit), (std::vector<CurvePoint>{{20, 10}, {12, 10}, {8, 8}, {-100, -100}}));

    // Start-up curves: a gate at -90 dB and a 1:1 line.
    EXPECT_EQ(DefaultGateCurve().points[1], (CurvePoint{-90, -90}));
    // Points() views the curve's own storage: the curve must outlive the loop.
    const TransferCurve unity = UnityCurve();
    for (const CurvePoint& p : unity.Points()) EXPECT_DOUBLE_EQ(p.x, p.y);
}

TEST(TransferCurves, WordsFromAFileAreLimitedToTheControls) {
    // A gate never opens above 0 dB; thresholds, knees and ratios beyond their ranges are
    // drawn at the nearest end instead of reading outside the ratio list.
    EXPECT_EQ(GateCurve(220).points[1], (CurvePoint{0, 0}));
    // 65535 in each field must draw like the top of each range: threshold 220, knee 12, ratio
    // index 15.
    EXPECT_EQ(PointsOf(CompCurve(65535, 65535, 65535)), PointsOf(CompCurve(220, 12, 15)));
    // A threshold of -7 is drawn as 0 and a knee of 99 as 12.
    EXPECT_EQ(PointsOf(LimitCurve(-7, 99)), PointsOf(LimitCurve(0, 12)));
}

}  // namespace
}  // namespace merida
