/*
 * Plants one out-of-range value at a time into the default unit image and checks both halves of
 * the range check. ValuesOutsideTheControls must report exactly that value, with its readable name
 * and raw step count. ClampedToTheControls must bring it within range and leave every other byte
 * as planted. The final check confirms the default image reports nothing, which the one-finding
 * assertion in each case relies on.
 */
#include <gtest/gtest.h>

#include "curves/ControlRanges.h"
#include "model/UnitModel.h"

namespace merida {
namespace {

// Each kind of value outside its control, named as the CLI and the window say it, and
// brought within by the clamp; every other byte stays.
TEST(ControlRanges, ValuesOutsideTheControlsAreNamedAndBroughtWithin) {
    struct Case {
        const char* name;
        std::size_t at;
        bool byte;
        unsigned raw;
        unsigned clamped;
        const char* line;
    };
    // Report lines give the raw value in decimal, so routing 0x13 reads "steps 19". List indices
    // clamp to 0, gain, Q and mask clamp to a top value, and routing and mute words drop stray
    // bits (0x13 to 0x3).
    const Case cases[] = {
        {"gain beyond +12 dB", layout::Gain(5), false, 5891, 400, "Output 2 gain: steps 5891"},
        {"PEQ type past the list", layout::Band(6, 2) + 5, true, 40, 0, "Output 3 PEQ band 3 type: steps 40"},
        {"Q past the table", layout::Band(0, 0) + 4, true, 200, 100, "Input A PEQ band 1 Q: steps 200"},
        {"slope past the list", layout::Xover(1) + 5, true, 99, 0, "Input B low-pass slope: steps 99"},
        {"routing from a fifth input", layout::Channel(4) + layout::out::kRouting, false, 0x13, 0x3,
         "Output 1 routing: steps 19"},
        {"link word without its own channel", layout::Link(2), false, 0x3, 0, "Input C link word: steps 3"},
        {"bypass mask past the bands", layout::PeqBypassMask(0), false, 0x1FF, 0xFF, "Input A PEQ bypass mask: steps 511"},
        {"mute bits no input has", layout::kInputMutes, false, 0x31, 0x1, "input mute word: steps 49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = UnitModel().image();
        if (c.byte) {
            image[c.at] = static_cast<std::uint8_t>(c.raw);
        } else {
            WriteWord(image, c.at, c.raw);
        }
        const auto found = ValuesOutsideTheControls(image);
        // ASSERT, not EXPECT, so front() is never read from an empty list.
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found.front(), c.line);
        const Image clamped = ClampedToTheControls(image);
        EXPECT_EQ(c.byte ? clamped[c.at] : ReadWord(clamped, c.at), c.clamped);
        EXPECT_TRUE(ValuesOutsideTheControls(clamped).empty());
        // The planted image with only this value replaced; equality shows the clamp moved nothing
        // else.
        Image expected = image;
        if (c.byte) {
            expected[c.at] = static_cast<std::uint8_t>(c.clamped);
        } else {
            WriteWord(expected, c.at, c.clamped);
        }
        EXPECT_TRUE(clamped == expected);
    }
    EXPECT_TRUE(ValuesOutsideTheControls(UnitModel().image()).empty());
}

}  // namespace
}  // namespace merida
