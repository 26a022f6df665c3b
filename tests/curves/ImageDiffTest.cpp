// Parameter differences between two images: one line per changed parameter in words and
// units, and no byte of the image that no difference reports.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "curves/ImageDiff.h"
#include "model/UnitModel.h"

namespace merida {
namespace {

// Runs DiffImages over the two images and formats each Difference with DifferenceLine, keeping the
// order DiffImages returns. A test can then compare the whole report as one vector. The scope
// defaults to DiffScope::LiveImage, as DiffImages' own default does in the tests that omit it.
std::vector<std::string> Lines(const Image& a, const Image& b, DiffScope scope = DiffScope::LiveImage) {
    std::vector<std::string> out;
    for (const Difference& d : DiffImages(a, b, scope)) out.push_back(DifferenceLine(d));
    return out;
}

// Two images built separately from DefaultImage must give an empty list, so identical bytes never
// produce a line.
TEST(ImageDiff, EqualImagesHaveNoDifference) {
    EXPECT_TRUE(DiffImages(DefaultImage(), DefaultImage()).empty());
}

// Each case edits one parameter of a copy and expects exactly that one line. An edit that also
// touched a second parameter would show up as an extra line and fail the comparison.
TEST(ImageDiff, EachKindOfParameterReadsInWordsAndUnits) {
    struct Case {
        const char* line;
        std::function<void(UnitModel&)> edit;
    };
    // Band 2 of Out3 is read from a fresh model so the first case can rebuild it with only the
    // gain changed. Frequency, q and type keep their default values, so only the gain line
    // appears.
    const PeqBand outBand2 = UnitModel().GetPeqBand(6, 1);
    const Case cases[] = {
        {"Out3 PEQ band 2 gain: +0.0dB \u2192 +1.5dB",
         [&](UnitModel& m) { m.SetPeqBand(6, 1, PeqBand{135, outBand2.frequency, outBand2.q, outBand2.type}, false); }},
        {"InA PEQ band 1 frequency: 50.8Hz \u2192 1.00KHz",
         [](UnitModel& m) { auto b = m.GetPeqBand(0, 0); b.frequency = 170; m.SetPeqBand(0, 0, b, false); }},
        {"InB PEQ band 8 Q: 3.00 \u2192 128.00",
         [](UnitModel& m) { auto b = m.GetPeqBand(1, 7); b.q = 100; m.SetPeqBand(1, 7, b, false); }},
        {"Out8 PEQ band 9 type: Peak \u2192 High Shelf",
         [](UnitModel& m) { auto b = m.GetPeqBand(11, 8); b.type = 2; m.SetPeqBand(11, 8, b, false); }},
        {"Out1 PEQ band 3 bypass: off \u2192 on", [](UnitModel& m) { m.SetPeqBand(4, 2, m.GetPeqBand(4, 2), true); }},
        {"InA name: 'InA' \u2192 'Kick'", [](UnitModel& m) { m.SetChannelName(0, "Kick"); }},
        {"preset name: 'Default Preset' \u2192 'Live'", [](UnitModel& m) { m.SetPresetName("Live"); }},
        {"InC gain: +0.0dB \u2192 -20.0dB", [](UnitModel& m) { m.SetGain(2, 80); }},
        {"Out2 polarity: normal \u2192 inverted", [](UnitModel& m) { m.SetPolarity(5, true); }},
        {"InD mute: off \u2192 on", [](UnitModel& m) { m.SetMute(3, true); }},
        {"Out4 delay: 0.000ms \u2192 2.000ms", [](UnitModel& m) { m.SetDelay(7, 192); }},
        {"InB GEQ 1000 Hz: +0.0dB \u2192 -3.0dB", [](UnitModel& m) { m.SetGeqBand(1, 17, 90); }},
        {"Out5 high-pass frequency: 19.7Hz \u2192 1.00KHz", [](UnitModel& m) { m.SetHighPass(8, 170, 0); }},
        {"Out5 low-pass slope: Bypass \u2192 LK -24", [](UnitModel& m) { m.SetLowPass(8, 300, 10); }},
        {"InA gate threshold: -90.0dB \u2192 -45.0dB",
         [](UnitModel& m) { auto g = m.GetGate(0); g.threshold = 90; m.SetGate(0, g); }},
        {"Out6 compressor ratio: 1:1.0 \u2192 Limit",
         [](UnitModel& m) { auto c = m.GetComp(9); c.ratio = 15; m.SetComp(9, c); }},
        {"Out7 limiter attack: 50ms \u2192 100ms",
         [](UnitModel& m) { auto l = m.GetLimit(10); l.attack = 99; m.SetLimit(10, l); }},
        {"Out1 routing: A \u2192 A C", [](UnitModel& m) { m.SetRouting(4, 2, true); }},
        {"Out2 mix from InD: +0.0dB \u2192 -60.0dB", [](UnitModel& m) { m.SetMix(5, 3, 0); }},
        {"InA link group: A \u2192 A B D", [](UnitModel& m) { m.SetLinkWord(0, 0b1011); }},
        {"Out3 EQ bypass: off \u2192 on", [](UnitModel& m) { m.SetEqBypass(6, 1 << 2); }},
        {"InB GEQ bypass: off \u2192 on", [](UnitModel& m) { m.SetGeqBypass(1 << 1); }},
        {"delay unit: ms \u2192 ft", [](UnitModel& m) { m.SetDelayUnit(DelayUnit::Ft); }},
        {"test tone: analog input \u2192 pink noise", [](UnitModel& m) { m.SetTestTone(1, 0); }},
        // Values no control can hold read as their steps, never as a plausible text.
        {"InA gain: +0.0dB \u2192 steps 999 (out of range)", [](UnitModel& m) { m.SetGain(0, 999); }},
        {"Out2 polarity: inverted (stored 1) \u2192 inverted (stored 2)",
         [](UnitModel& m) { m.SetPolarity(5, true); WriteWord(m.image(), layout::Polarity(5), 2); }},
    };
    // `before` is a default model and `after` is its copy with the edit applied. The report must
    // equal the single expected line.
    for (const Case& c : cases) {
        UnitModel before;
        // The last case stores 2 over an already inverted polarity, so its `before` must already
        // hold the inverted value that SetPolarity writes. Otherwise a second, normal-to-inverted
        // change would be reported as well. The case is picked out by its expected text.
        if (std::string(c.line).starts_with("Out2 polarity: inverted")) before.SetPolarity(5, true);
        UnitModel after = before;
        c.edit(after);
        // Streaming c.line names the failing case, because one loop runs every case.
        EXPECT_EQ(Lines(before.image(), after.image()), std::vector<std::string>{c.line}) << c.line;
    }
}

TEST(ImageDiff, ALinkedEditListsEveryMemberAndNamesTheStepByParameter) {
    UnitModel before;
    // The link words are set before the copy, so both models share them. The link word 0b0011 on
    // InA, with InB cleared, makes the InB gain edit change InA's gain too. That gives two
    // differences, InA first.
    before.SetLinkWord(0, 0b0011);
    before.SetLinkWord(1, 0);
    UnitModel after = before;
    after.SetGain(1, 300);
    const auto diffs = DiffImages(before.image(), after.image());
    // ASSERT and not EXPECT, because diffs[1] is read next.
    ASSERT_EQ(diffs.size(), 2u);
    EXPECT_EQ(diffs[0].parameter, "InA gain");
    EXPECT_EQ(diffs[1].parameter, "InB gain");
    // ParamName of a Difference's param gives the same text as its parameter field.
    EXPECT_EQ(ParamName(diffs[1].param), "InB gain");
    // ParamId counts channels and bands from 0, as in the first case of the table (channel 6, band
    // 1 reads as "Out3 PEQ band 2"). For Mix, the third field is the source input: 1 reads as InB.
    EXPECT_EQ(ParamName(ParamId{ParamKind::PeqBand, 6, 1}), "Out3 PEQ band 2");
    EXPECT_EQ(ParamName(ParamId{ParamKind::Mix, 5, 1}), "Out2 mix from InB");
    // SameParam compares only the bytes of the given parameter: false for InA gain, which the
    // linked edit changed, and true for the untouched InC gain.
    EXPECT_FALSE(SameParam(before.image(), after.image(), diffs[0].param));
    EXPECT_TRUE(SameParam(before.image(), after.image(), ParamId{ParamKind::Gain, 2}));
}

// Any single byte that differs is reported, and the two texts of each line differ; only
// the stored marker and the reserved byte (not part of a live image) are left out.
TEST(ImageDiff, EveryByteOfTheLiveImageBelongsToAParameter) {
    const Image base = DefaultImage();
    // Walks every byte from layout::kPresetName up to the end of the image; bytes before
    // kPresetName are not walked.
    for (std::size_t at = layout::kPresetName; at < layout::kImageSize; ++at) {
        // Flipping the lowest and the highest bit checks that no parameter ignores part of a byte
        // that it covers.
        for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
            Image changed = base;
            // XOR changes exactly one bit, so the two images differ in this byte alone.
            changed[at] ^= flip;
            const auto diffs = DiffImages(base, changed);
            ASSERT_FALSE(diffs.empty()) << "byte " << at << " flip " << int{flip};
            // Two equal texts would hide a real change from the reader, for example a format that
            // rounds two steps to the same text.
            for (const Difference& d : diffs) EXPECT_NE(d.from, d.to) << "byte " << at << ": " << DifferenceLine(d);
            // The parameter a difference names covers the byte.
            EXPECT_FALSE(SameParam(base, changed, diffs.front().param)) << "byte " << at;
        }
    }
    // The marker and reserved bytes are changed together and must report nothing. For this check
    // and the loop above to both pass, these two bytes lie outside the range the loop walks.
    Image marker = base;
    marker[layout::kMarker] = 0xFF;
    marker[layout::kReserved] = 0x12;
    EXPECT_TRUE(DiffImages(base, marker).empty());
}

// In the live scope the three edits below give four lines. Under DiffScope::PresetFile none of
// them counts. A gain edit, which the preset scope does hold, then becomes the only line.
TEST(ImageDiff, PresetFileScopeLeavesOutWhatFilesDoNotHold) {
    UnitModel a;
    UnitModel b;
    b.SetEqBypass(0, 1);
    b.SetDelayUnit(DelayUnit::M);
    b.SetTestTone(3, 12);
    EXPECT_EQ(Lines(a.image(), b.image()).size(), 4u);
    EXPECT_TRUE(DiffImages(a.image(), b.image(), DiffScope::PresetFile).empty());
    b.SetGain(11, 290);
    EXPECT_EQ(Lines(a.image(), b.image(), DiffScope::PresetFile), std::vector<std::string>{"Out8 gain: +0.0dB \u2192 +1.0dB"});
}

// Name bytes that cannot be shown as they are appear as \xNN. The quote is escaped as well,
// because it delimits the name; 'K' and 'X' pass through unchanged.
TEST(ImageDiff, NamesEscapeBytesTheTerminalCannotShow) {
    UnitModel a;
    UnitModel b;
    const std::uint8_t name[] = {'K', 0x00, 'X', '\'', 0xE9};
    b.SetChannelName(4, std::span<const std::uint8_t>(name));
    const auto plain = DiffImages(a.image(), b.image());
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].to, "'K\\x00X\\x27\\xE9'");
    // With a decoder passed in, its text replaces the escape of 0xE9. 0x00 and the quote keep
    // their escapes, so the decoder's result is not used for those two bytes.
    const auto decoded = DiffImages(a.image(), b.image(), DiffScope::LiveImage, [](std::uint8_t) { return std::string("\u00e9"); });
    EXPECT_EQ(decoded[0].to, "'K\\x00X\\x27\u00e9'");
}

}  // namespace
}  // namespace merida
