/*
 * Checks the text-entry parsers of a channel strip and the pixel geometry of its delay line.
 * ParseDelayEntry and ParseMixEntry turn typed text into stored steps, or nullopt when the text is
 * not a number. The display text of each result shows how much truncation moved the value.
 * SpeakerLeft and DelayForDrag map between a delay and an x position on a line of given width.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "model/StripEntry.h"

namespace merida {
namespace {

// A non-negative number is accepted with '.' or a single ',' as decimal mark, optionally followed
// by the current unit's suffix in any case, with spaces allowed. The result is truncated to
// samples and limited to kMaxDelay.
TEST(StripEntry, TypedDelayByUnit) {
    struct Case {
        std::string_view text;
        DelayUnit unit;
        std::optional<int> samples;
    };
    for (const Case& c : {
             Case{"2.5ms", DelayUnit::Ms, 240},
             Case{"2.5", DelayUnit::Ms, 240},
             Case{"2.5 MS", DelayUnit::Ms, 240},
             Case{"10", DelayUnit::M, 2794},  // 10 * 96000 / 343.5, truncated
             Case{"10m", DelayUnit::M, 2794},
             Case{"10M", DelayUnit::M, 2794},
             Case{"1ft", DelayUnit::Ft, 85},
             Case{"1FT", DelayUnit::Ft, 85},
             Case{"0", DelayUnit::Ms, 0},
             Case{"681", DelayUnit::Ms, kMaxDelay},          // limited to the range
             Case{"99999999999999", DelayUnit::Ms, kMaxDelay},  // far beyond it as well
             Case{"abc", DelayUnit::Ms, std::nullopt},
             Case{"", DelayUnit::Ms, std::nullopt},
             Case{"ms", DelayUnit::Ms, std::nullopt},
             Case{"-5", DelayUnit::Ms, std::nullopt},
             Case{"1.2.3", DelayUnit::Ms, std::nullopt},
             Case{"1,5", DelayUnit::Ms, 144}, Case{"1,5,0", DelayUnit::Ms, std::nullopt},
             Case{"2ft", DelayUnit::Ms, std::nullopt},  // another unit's suffix is no number
         }) {
        EXPECT_EQ(ParseDelayEntry(c.text, c.unit), c.samples) << c.text;
    }
    // What the text then reads.
    EXPECT_EQ(FormatDelay(*ParseDelayEntry("10", DelayUnit::M), DelayUnit::M), "9.997m");
    EXPECT_EQ(FormatDelay(*ParseDelayEntry("2.5ms", DelayUnit::Ms), DelayUnit::Ms), "2.500ms");
}

// Positions are relative to 0 dB: tenth-dB steps down to -200 (-20 dB), then half-dB steps down to
// -280. Each part truncates toward zero, so -25.7 dB is 11.4 half-steps below -20, cut to -211,
// shown -25.5dB. Values above 0 or below -60 are clamped; a lone sign or dot, a doubled or
// trailing sign, or a trailing dot is rejected.
TEST(StripEntry, TypedMixingLevel) {
    struct Case {
        std::string_view text;
        std::optional<int> position;
        std::string_view shown;
    };
    for (const Case& c : {
             Case{"-25.7dB", -211, "-25.5dB"},
             Case{"-25.4", -210, "-25.0dB"},
             Case{"-12.34", -123, "-12.3dB"},
             Case{"-12.3db", -123, "-12.3dB"},
             Case{"5", 0, "+0.0dB"},
             Case{"+0", 0, "+0.0dB"},
             Case{"-20", -200, "-20.0dB"},
             Case{"-20.9", -201, "-20.5dB"},
             Case{"-60", -280, "-60.0dB"},
             Case{"-90", -280, "-60.0dB"},
             Case{"- 6 dB", -60, "-6.0dB"},
             Case{"1.2.3", std::nullopt, ""},
             Case{"--3", std::nullopt, ""},
             Case{"-", std::nullopt, ""},
             Case{".", std::nullopt, ""},
             Case{"", std::nullopt, ""},
             Case{"dB", std::nullopt, ""},
             Case{"-3.", std::nullopt, ""},
             Case{"-3.x", std::nullopt, ""},
             Case{"3-", std::nullopt, ""},
             Case{"abc", std::nullopt, ""},
         }) {
        const std::optional<int> v = ParseMixEntry(c.text);
        EXPECT_EQ(v, c.position) << c.text;
        if (v) {
            EXPECT_EQ(FormatLevel(*v), c.shown) << c.text;
        }
    }
}

// On a 500-pixel line the speaker picture runs from x 40 to 450 over 0 to kMaxDelay, so half the
// delay sits at 245. A drag x is 25 pixels left of that position, so 220 gives half.
TEST(StripEntry, DelayLineGeometry) {
    constexpr int kWidth = 500;
    EXPECT_EQ(SpeakerLeft(0, kWidth), 40);
    EXPECT_EQ(SpeakerLeft(kMaxDelay, kWidth), kWidth - 50);
    EXPECT_EQ(SpeakerLeft(kMaxDelay / 2, kWidth), 40 + 205);
    // Dragging past either end stops at the slider's ends.
    EXPECT_EQ(DelayForDrag(10000, kWidth), kMaxDelay);
    EXPECT_EQ(DelayForDrag(kWidth - 75, kWidth), kMaxDelay);
    EXPECT_EQ(DelayForDrag(-50, kWidth), 0);
    EXPECT_EQ(DelayForDrag(15 + 205, kWidth), kMaxDelay / 2);
    // A line too narrow for a picture gives no delay rather than a division by zero.
    EXPECT_EQ(DelayForDrag(100, 60), 0);
    EXPECT_EQ(SpeakerLeft(1000, 60), 40);
    EXPECT_EQ(DelayLineDashes(40), 0);
    EXPECT_EQ(DelayLineDashes(100), 10);
    EXPECT_EQ(DelayLineDashes(5000), 132);
}

}  // namespace
}  // namespace merida
