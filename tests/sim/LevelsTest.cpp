// The level meters of the virtual unit: the reply encoding and how the levels follow the
// test tone, gains, mutes, routing, mixing and the dynamics.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "sim/Levels.h"
#include "sim/UnitCore.h"
#include "SimTestSupport.h"

namespace merida::sim {
namespace {

// Converts a linear level to decibels as 20·log10, so 0.5 gives about -6.02 dB. A level of exactly
// zero gives minus infinity, which is why zero readings are checked directly and never passed
// through Db.
double Db(float level) { return 20.0 * std::log10(static_cast<double>(level)); }

TEST(LevelEncoding, UpperThreeBytesInTheReplyOrder) {
    // 1.0f = 0x3F800000; -> bytes (bits 16-23, 24-31, 8-15).
    EXPECT_EQ(EncodeLevel(1.0f), (std::array<std::uint8_t, 3>{0x80, 0x3F, 0x00}));
    // 0.1f = 0x3DCCCCCD: the lowest byte is dropped.
    EXPECT_EQ(EncodeLevel(0.1f), (std::array<std::uint8_t, 3>{0xCC, 0x3D, 0xCC}));
    // Decoding puts the three bytes back into the top 24 bits and leaves the lowest byte zero. A
    // round trip therefore loses the low mantissa byte: 0.1f comes back as 0x3DCCCC00, just under
    // 0.1.
    EXPECT_EQ(DecodeLevel(0xCC, 0x3D, 0xCC), std::bit_cast<float>(0x3DCCCC00u));
    // Three zero bytes decode to exactly 0.0f, so a silent channel survives the round trip as
    // zero.
    EXPECT_EQ(DecodeLevel(0, 0, 0), 0.0f);
}

TEST(LevelEncoding, PayloadLayout) {
    LevelReading reading;
    reading.level[0] = 1.0f;
    reading.level[11] = 0.5f;  // 0x3F000000
    reading.status = 0x8102;
    const LevelPayload p = EncodeLevels(reading);
    EXPECT_EQ(p[0], 0x80);
    EXPECT_EQ(p[1], 0x3F);
    EXPECT_EQ(p[33], 0x00);
    EXPECT_EQ(p[34], 0x3F);
    EXPECT_EQ(p[36], 0x02);
    EXPECT_EQ(p[37], 0x81);
}

// One scenario: edits of the default image, then the expected reading of a few channels.
struct LevelCase {
    const char* name;
    // Applied to a fresh DefaultImage before the levels are computed; an empty lambda measures the
    // default image as it is.
    std::function<void(Image&)> edit;
    // Index into LevelReading::level. Output n sits at channel 3+n, as OutBase uses, so output 1
    // is channel 4 and output 8 is channel 11.
    int ch;
    double expectedDb;  // NAN: exactly zero
    // Compared exactly with the reading's status word. In these cases only the compressor on
    // output 1 (0x0001) and the limiter on output 2 (0x0200) set bits.
    std::uint16_t status;
};

// Lets gtest show the case name in failure messages instead of dumping the struct's bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

// Mode 1 is the tone these cases use. The cases also show mode 3 as a tone and mode 9 falling back
// to the noise floor of the analogue inputs.
void Tone(Image& i) { WriteWord(i, layout::kTestToneMode, 1); }
// Offset of the block of 1-based output `out`, to which the layout::out field offsets are added.
constexpr std::size_t OutBase(int out) { return layout::Channel(3 + out); }

class Levels : public ::testing::TestWithParam<LevelCase> {};

// Every case starts from DefaultImage, so no edit carries over into another case; one channel's
// level and the shared status word are checked.
TEST_P(Levels, FollowTheSignalPath) {
    const LevelCase& c = GetParam();
    Image image = DefaultImage();
    c.edit(image);
    const LevelReading r = ComputeLevels(image);
    const float level = r.level[static_cast<std::size_t>(c.ch)];
    // NAN marks an exact zero. The -100 dB cases instead expect a small non-zero level that reads
    // -100 dB, so they go through Db with the 0.05 dB tolerance.
    if (std::isnan(c.expectedDb))
        EXPECT_EQ(level, 0.0f);
    else
        EXPECT_NEAR(Db(level), c.expectedDb, 0.05);
    EXPECT_EQ(r.status, c.status);
}

// The naming lambda turns each case name into the test name, so names must stay unique
// identifiers. Across the routing cases, output 5 (channel 8) carries input A at tone level by
// default. A mute of input A drops that output to -100 dB. An output gain word of 0xFFFF is
// clamped and reads 12 dB above the tone. The output noise expectation is a power sum,
// 10·log10(1e-8 + 1e-10), about -79.96 dB.
INSTANTIATE_TEST_SUITE_P(
    Sim, Levels,
    ::testing::Values(
        LevelCase{"noiseFloorOnInputs", [](Image&) {}, 2, kNoiseFloorDb, 0},
        LevelCase{"noiseReachesOutputs", [](Image&) {}, 4, 10 * std::log10(1e-8 + 1e-10), 0},
        LevelCase{"toneOnInput", Tone, 0, kToneLevelDb, 0},
        LevelCase{"sineIsATone", [](Image& i) { WriteWord(i, layout::kTestToneMode, 3); }, 3, kToneLevelDb, 0},
        LevelCase{"unknownModeIsAnalogue", [](Image& i) { WriteWord(i, layout::kTestToneMode, 9); }, 0, kNoiseFloorDb, 0},
        LevelCase{"inputGain",
                  [](Image& i) { Tone(i); WriteWord(i, layout::Gain(1), 340); }, 1, kToneLevelDb + 6, 0},
        LevelCase{"inputGainLowerSlope",
                  [](Image& i) { Tone(i); WriteWord(i, layout::Gain(1), 40); }, 1, kToneLevelDb - 40, 0},
        LevelCase{"inputMute",
                  [](Image& i) { Tone(i); WriteWord(i, layout::kInputMutes, 0x2); }, 1, NAN, 0},
        LevelCase{"inputMuteSilencesItsOutputs",
                  [](Image& i) { Tone(i); WriteWord(i, layout::kInputMutes, 0x1); }, 8, -100, 0},
        LevelCase{"toneThroughDefaultRouting", Tone, 8, kToneLevelDb, 0},
        LevelCase{"twoInputsAddCoherently",
                  [](Image& i) { Tone(i); WriteWord(i, OutBase(1) + layout::out::kRouting, 0x3); }, 4,
                  kToneLevelDb + 20 * std::log10(2.0), 0},
        LevelCase{"invertedInputCancels",
                  [](Image& i) {
                      Tone(i);
                      // Routing mask 0x3 feeds the inputs of bits 0 and 1 into output 1. Without
                      // the next line the two equal tones add to 20·log10(2) ≈ 6.02 dB above one
                      // tone, as twoInputsAddCoherently expects. With input 1 inverted they cancel
                      // down to -100 dB.
                      WriteWord(i, OutBase(1) + layout::out::kRouting, 0x3);
                      WriteWord(i, layout::Polarity(1), 1);
                  },
                  4, -100, 0},
        LevelCase{"mixLevel",
                  [](Image& i) { Tone(i); WriteWord(i, OutBase(2) + layout::out::kMix + 2, 180); }, 5,
                  kToneLevelDb - 10, 0},
        LevelCase{"outputGainAndClampedGarbage",
                  [](Image& i) { Tone(i); WriteWord(i, layout::Gain(6), 0xFFFF); }, 6, kToneLevelDb + 12, 0},
        LevelCase{"outputMute",
                  [](Image& i) { Tone(i); WriteWord(i, layout::kOutputMutes, 0x80); }, 11, NAN, 0},
        LevelCase{"nothingRouted",
                  [](Image& i) { Tone(i); WriteWord(i, OutBase(3) + layout::out::kRouting, 0); }, 6, -100, 0},
        // Output 1 at -20 dBFS reads +4 on the meter scale; a compressor threshold of -6
        // (stored 168) with ratio 2.0 (index 5) halves the 10 dB excess.
        LevelCase{"compressorActs",
                  [](Image& i) {
                      Tone(i);
                      // Written into output 1's compressor block. The expected -5 dB comes from
                      // the 10 dB excess over the -6 threshold, halved at ratio 2, and status bit
                      // 0x0001 reports that the compressor acts.
                      CompParams{5, 49, 499, 0, 168}.Write(i, OutBase(1) + layout::out::kComp);
                  },
                  4, kToneLevelDb - 5, 0x0001},
        LevelCase{"compressorLimitRatioHoldsThreshold",
                  [](Image& i) {
                      Tone(i);
                      // Only the ratio index differs from the case above: at 15 the whole 10 dB
                      // excess is removed and the output sits at the -6 threshold. That is 10 dB
                      // below the tone's +4 meter reading.
                      CompParams{15, 49, 499, 0, 168}.Write(i, OutBase(1) + layout::out::kComp);
                  },
                  4, kToneLevelDb - 10, 0x0001},
        LevelCase{"limiterActs",
                  [](Image& i) {
                      Tone(i);
                      // Limiter on output 2 (channel 5): the test expects threshold 176 to take 6
                      // dB off the tone and to set status bit 0x0200.
                      LimitParams{49, 499, 0, 176}.Write(i, OutBase(2) + layout::out::kLimit);
                  },
                  5, kToneLevelDb - 6, 0x0200},
        LevelCase{"belowThresholdNoBits",
                  [](Image& i) {
                      Tone(i);
                      // With threshold 190 the tone passes unchanged and no status bit is set.
                      LimitParams{49, 499, 0, 190}.Write(i, OutBase(2) + layout::out::kLimit);
                  },
                  5, kToneLevelDb, 0},
        LevelCase{"mutedOutputSetsNoBits",
                  [](Image& i) {
                      Tone(i);
                      // Threshold 60 would engage the limiter, but the mute of output 2 on the
                      // next line (mask bit 1) zeroes the level and also keeps the limiter's
                      // status bit clear.
                      LimitParams{49, 499, 0, 60}.Write(i, OutBase(2) + layout::out::kLimit);
                      WriteWord(i, layout::kOutputMutes, 0x2);
                  },
                  5, NAN, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The reply itself, end to end: a tone switched on through the work mode command shows
// on the inputs' meters, and an input mute silences it.
TEST(LevelReply, ReactsToToneAndMute) {
    UnitCore unit;
    UnitSession session(unit);
    // Reads channel 0 from the first three payload bytes. A reply shorter than three bytes yields
    // 0 instead of indexing past the data; the size check above still reports it.
    auto inputA = [&] {
        const Command reply = test::Expect(session, test::Frame(code::ReadLevels), code::ReadLevels);
        EXPECT_EQ(reply.data.size(), kLevelPayloadSize);
        return reply.data.size() < 3 ? 0.0f : DecodeLevel(reply.data[0], reply.data[1], reply.data[2]);
    };
    EXPECT_NEAR(Db(inputA()), kNoiseFloorDb, 0.01);
    // The first WorkMode byte becomes the test tone mode, as
    // BypassAndWorkModeCommandsReachTheLinkGroup shows, and mode 2 is expected to read as the
    // tone.
    test::ExpectAck(session, test::Frame(code::WorkMode, {2, 0}));
    EXPECT_NEAR(Db(inputA()), kToneLevelDb, 0.01);
    // Mute with channel 0 and state 1 mutes input A, so its meter reads exactly zero.
    test::ExpectAck(session, test::Frame(code::Mute, {0, 1}));
    EXPECT_EQ(inputA(), 0.0f);
}

}  // namespace
}  // namespace merida::sim
