// Level bar arithmetic and the XY plot mapping, without drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "controls/LevelBarMath.h"
#include "controls/XYPlotMath.h"
#include "session/Levels.h"

namespace merida {
namespace {

using levelbar::Zone;
using levelbar::Zones;

TEST(LevelBarMath, LitSegments) {
    struct Case {
        int requested;
        int max;
        int count;
        int lit;
    };
    // Each case is requested position, Max, segment count and the expected lit count. With 5
    // segments over 0 to 100, each segment is 20 steps: 19 lights 0, 20 lights 1 and 99 lights 4.
    const Case cases[] = {
        // An input bar (9 segments, Max 9) and an output bar (8, 8): one segment a step.
        {0, 9, 9, 0},   {6, 9, 9, 6},     {8, 9, 9, 8},   {9, 9, 9, 9},     {12, 9, 9, 9},   {-3, 9, 9, 0},
        {8, 8, 8, 8},   {1, 8, 8, 1},
        // Default bar: 5 segments over 0 ... 100.
        {19, 100, 5, 0}, {20, 100, 5, 1}, {99, 100, 5, 4}, {100, 100, 5, 5}, {150, 100, 5, 5},
        // A lamp.
        {0, 1, 1, 0},   {1, 1, 1, 1},
        // 10 / (10 / 7 in single precision) falls just short of 7: full scale still lights all.
        {10, 10, 7, 7}, {9, 10, 7, 6},
        // No segments, or no divisor.
        {5, 10, 0, 0},  {0, 0, 5, 5},     {-1, 0, 5, 0},
    };
    for (const Case& c : cases) {
        // The request is clamped to [0, max] as the bar does, and `LitSegments` receives both the
        // clamped position and the raw request. That is how {0, 0, 5, 5} lights all five while
        // {-1, 0, 5, 0} lights none.
        const int position = levelbar::ClampPosition(c.requested, 0, c.max);
        EXPECT_EQ(levelbar::LitSegments(position, c.requested, c.max, c.count), c.lit)
            << c.requested << " of " << c.max << " over " << c.count;
    }
    // When min exceeds max, the result is min: (5, 10, 3) gives 10.
    EXPECT_EQ(levelbar::ClampPosition(5, 10, 3), 10) << "the minimum wins when the range crosses";
}

TEST(LevelBarMath, ZonesCountFromTheTop) {
    // Zones count from the top: index 0 is the single First segment, 1 and 2 are Second, and 3 to
    // 8 are Third.
    const Zones input{1, 2, 6};
    EXPECT_EQ(input.Count(), 9);
    const std::vector<Zone> expected{Zone::First,  Zone::Second, Zone::Second, Zone::Third, Zone::Third,
                                     Zone::Third, Zone::Third,  Zone::Third,  Zone::Third};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(input.ZoneOf(k), expected[static_cast<std::size_t>(k)]) << k;
    const Zones lamp{0, 1, 0};
    EXPECT_EQ(lamp.Count(), 1);
    EXPECT_EQ(lamp.ZoneOf(0), Zone::Second);
    // The -2 is treated as 0, so the count is 0 + 1 + 3 = 4.
    EXPECT_EQ((Zones{-2, 1, 3}.Count()), 4) << "a negative count reads as none";
}

TEST(LevelBarMath, SegmentsOverlapAndFillTheBar) {
    for (const auto& [count, height] : {std::pair{9, 132}, std::pair{8, 132}, std::pair{1, 20}, std::pair{5, 7}}) {
        for (int k = 0; k < count; ++k) {
            const levelbar::SegmentSpan s = levelbar::SegmentGeometry(k, count, height);
            // Each segment is two rows taller than an even share. For 9 segments in 132 rows: 132
            // / 9 = 14, plus 2 = 16. Segment 1 starts at trunc(14.67) - 1 = 13, so segment 0,
            // which runs from -1 to 15, overlaps it.
            EXPECT_EQ(s.height, height / count + 2);
            EXPECT_EQ(s.top, static_cast<int>(std::trunc(static_cast<double>(height) / count * k)) - 1);
            if (k + 1 < count) {
                EXPECT_GE(s.top + s.height, levelbar::SegmentGeometry(k + 1, count, height).top + 1)
                    << "neighbours overlap by a row at least: one outline between them, no gap";
            }
        }
        const levelbar::SegmentSpan last = levelbar::SegmentGeometry(count - 1, count, height);
        // The last segment must reach the final row. For 5 in 7: height 7 / 5 + 2 = 3, top
        // trunc(5.6) - 1 = 4, so it ends at 7.
        EXPECT_GE(last.top + last.height, height - 1) << count << " segments in " << height;
    }
    // Zero segments yields zero height rather than a division by zero.
    EXPECT_EQ(levelbar::SegmentGeometry(0, 0, 100).height, 0);
}

// The whole path from a level to what the bar lights: the meter's position, then the bar.
TEST(LevelBarMath, MeterLevelsLightTheExpectedSegments) {
    struct Case {
        double db;
        bool input;
        int lit;
    };
    const Case cases[] = {
        {-68.0, true, 0},  // 0 dB on the printed scale minus 18: the comparison is strict
        {-2.0, true, 9},   {-3.5, true, 8}, {-6.5, true, 7},
        {0.0, false, 8},   // 0 dBFS on an output: 0 > 14 - 24
        {-140.0, false, 0},
    };
    for (const Case& c : cases) {
        // dB is converted to linear amplitude, 10^(dB/20); -2 dB gives about 0.794.
        const float level = static_cast<float>(std::pow(10.0, c.db / 20.0));
        const int max = c.input ? kInputMeterMax : kOutputMeterMax;
        const Zones zones = c.input ? Zones{1, 2, 6} : Zones{1, 3, 4};
        // `MeterPosition` turns the amplitude into a bar position, which is passed both as the
        // clamped position and as the raw request.
        const int position = MeterPosition(level, c.input);
        EXPECT_EQ(levelbar::LitSegments(position, position, max, zones.Count()), c.lit) << c.db;
    }
    // A full input bar lights its red top segment, 8 of 9 stops below it.
    constexpr Zones kInput{1, 2, 6};
    // At position 9 of 9 the top segment, index 9 - 9 = 0, is lit and lies in the red First zone.
    // At position 8 the top lit index is 1, in the Second zone.
    EXPECT_EQ(kInput.ZoneOf(9 - 9), Zone::First);
    EXPECT_EQ(kInput.ZoneOf(9 - 8), Zone::Second);
}

TEST(XYPlotMath, ValuesMapToTheAreaWithYUp) {
    const xyplot::Range r{-100.0, 20.0};
    const xyplot::Area a{10.0, 5.0, 120.0, 240.0};
    // Area is {x, y, width, height}. For x = -40: (60 / 120) · 120 + 10 = 70. For y = 0: 245 -
    // (100 / 120) · 240 = 45, so larger values go up.
    EXPECT_EQ(xyplot::ToPixel({-100.0, -100.0}, r, r, a), (xyplot::Point{10.0, 245.0}));
    EXPECT_EQ(xyplot::ToPixel({20.0, 20.0}, r, r, a), (xyplot::Point{130.0, 5.0}));
    EXPECT_EQ(xyplot::ToPixel({-40.0, 0.0}, r, r, a), (xyplot::Point{70.0, 45.0}));
}

TEST(XYPlotMath, RangesAreRepaired) {
    // Equal ends are widened to a span of 2, swapped ends are put back in order, and a NaN end
    // falls back to -100.
    EXPECT_EQ((xyplot::Range{5.0, 5.0}.Repaired().Span()), 2.0);
    EXPECT_EQ((xyplot::Range{20.0, -100.0}.Repaired().min), -100.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((xyplot::Range{nan, 3.0}.Repaired().min), -100.0);
    // Even ranges with zero span must give finite pixels, with no division by zero leaking NaN or
    // infinity.
    const xyplot::Point p = xyplot::ToPixel({1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}, {0.0, 0.0, 10.0, 10.0});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(XYPlotMath, TicksAndLabelSteps) {
    // Ticks include both ends: -100 to 20 in steps of 10 gives 13 values.
    const std::vector<double> grid = xyplot::Ticks({-100.0, 20.0}, 10.0);
    ASSERT_EQ(grid.size(), 13u);
    EXPECT_EQ(grid.front(), -100.0);
    EXPECT_EQ(grid.back(), 20.0);
    // Ticks land on multiples of the step inside the range, so -95 to 5 with step 20 gives -80 to
    // 0.
    EXPECT_EQ(xyplot::Ticks({-95.0, 5.0}, 20.0), (std::vector<double>{-80.0, -60.0, -40.0, -20.0, 0.0}));
    EXPECT_TRUE(xyplot::Ticks({-100.0, 20.0}, 0.0).empty());
    // A step of 1 over 2e9 would give too many ticks, so the result is empty instead.
    EXPECT_TRUE(xyplot::Ticks({-1e9, 1e9}, 1.0).empty()) << "too many ticks: none";
    const std::vector<double> steps{20.0, 40.0, 60.0};
    // From the candidates 20, 40 and 60, a length of 360 picks 20, 150 picks 40, and 10 falls
    // through to the largest, 60.
    EXPECT_EQ(xyplot::LabelStep({-100.0, 20.0}, 360.0, 40.0, 6.0, steps), 20.0);
    EXPECT_EQ(xyplot::LabelStep({-100.0, 20.0}, 150.0, 40.0, 6.0, steps), 40.0);
    EXPECT_EQ(xyplot::LabelStep({-100.0, 20.0}, 10.0, 40.0, 6.0, steps), 60.0);
}

}  // namespace
}  // namespace merida
