// The band editor's values and typed texts, without a widget.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "curves/PeqText.h"
#include "model/Scales.h"

namespace merida::curves {
namespace {

struct TypedCase {
    const char* typed;
    // Positions count frequency steps from 1 kHz, which is position 0, over -170 to 130.
    std::optional<int> position;  // nothing: invalid, the box restores its stored value
    const char* shown;            // the box's text afterwards (for a valid entry)
};

TEST(PeqTypedText, Frequency) {
    // A k or K suffix multiplies by 1000 and "Hz" in any case is allowed; a comma reads as the
    // decimal point. Values beyond the ends clamp: 25000 gives 130 (20.16 kHz) and 10 gives -170
    // (19.7 Hz).
    const TypedCase cases[] = {
        {"1k", 0, "1.00KHz"},       {"1K", 0, "1.00KHz"},      {"1000", 0, "1.00KHz"},
        {"1000Hz", 0, "1.00KHz"},   {"1khz", 0, "1.00KHz"},    {"1KHZ", 0, "1.00KHz"},
        {"20k", 130, "20.16KHz"},   {"25000", 130, "20.16KHz"}, {"10", -170, "19.7Hz"},
        {"1,5k", 18, "1.52KHz"},    {"1.5k", 18, "1.52KHz"}, {"1,5,0", std::nullopt, ""},   {"500", -30, "500.0Hz"},
        {"500hz", -30, "500.0Hz"},  {"99.5", -100, "99.2Hz"},  {"19.7", -170, "19.7Hz"},
        // Reads as zero: no logarithm, the lowest index.
        {"0.0", -170, "19.7Hz"},    {"00", -170, "19.7Hz"},    {",5", -170, "19.7Hz"},
        {"9999999", 130, "20.16KHz"}, {"99999999999999999999999999999999999", 130, "20.16KHz"},
        {"0", std::nullopt, ""},    {".", std::nullopt, ""},   {"1.2.3", std::nullopt, ""},
        {"abc", std::nullopt, ""},  {"", std::nullopt, ""},    {"-100", std::nullopt, ""},
        {"1e3", std::nullopt, ""},  {"1 k", std::nullopt, ""}, {"1kk", std::nullopt, ""},
        {"Hz", std::nullopt, ""},   {"k", std::nullopt, ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<int> read = ReadTypedFrequency(c.typed);
        // An ASSERT inside the loop stops the test at the first wrong case, and `SCOPED_TRACE`
        // names the typed text.
        ASSERT_EQ(read, c.position);
        if (read) {
            EXPECT_EQ(BandFrequencyText(*read), c.shown);
        }
    }
}

TEST(PeqTypedText, Q) {
    // Q positions are table indices from 0 to 100. 200 clamps to 100 (128.00) and 0.1 clamps to 0
    // (0.40), while "0", empty text, signs and letters are rejected.
    const TypedCase cases[] = {
        {"200", 100, "128.00"}, {"128", 100, "128.00"}, {"0.1", 0, "0.40"},  {"0.4", 0, "0.40"},
        {"00", 0, "0.40"},      {"3", 35, "3.00"},      {"3,5", 38, "3.60"}, {"3.05", 35, "3.00"},
        {"1", 16, "1.00"},      {"0", std::nullopt, ""}, {"", std::nullopt, ""}, {".", std::nullopt, ""},
        {"1.2.3", std::nullopt, ""}, {"-3", std::nullopt, ""}, {"Q3", std::nullopt, ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<int> read = ReadTypedQ(c.typed);
        ASSERT_EQ(read, c.position);
        if (read) {
            EXPECT_EQ(BandQText(*read), c.shown);
        }
    }
}

TEST(PeqTypedText, Gain) {
    // Gain positions are tenths of a dB within ±120, that is ±12 dB. Extra decimals are dropped
    // ("1.99db" gives 19), and 12.9 clamps to 120. A trailing point, a plus sign or a doubled
    // minus is rejected.
    const TypedCase cases[] = {
        {"3.25", 32, "3.2dB"},   {"-20", -120, "-12.0dB"}, {"20", 120, "12.0dB"},   {"1.9", 19, "1.9dB"},
        {"-1.9", -19, "-1.9dB"}, {"6dB", 60, "6.0dB"},     {"6DB", 60, "6.0dB"},    {"6db", 60, "6.0dB"},
        {"0", 0, "0.0dB"},       {"-0.05", 0, "0.0dB"},    {"1.99db", 19, "1.9dB"}, {"12.9", 120, "12.0dB"},
        {"1-2", 10, "1.0dB"},    {"2,5", 25, "2.5dB"},     {"-.5", -5, "-0.5dB"},   {"0.1", 1, "0.1dB"},
        {"5.", std::nullopt, ""},  {"--3", std::nullopt, ""}, {"-", std::nullopt, ""},  {".", std::nullopt, ""},
        {"", std::nullopt, ""},    {"dB", std::nullopt, ""},  {"+3", std::nullopt, ""}, {"1.2.3", std::nullopt, ""},
        {"abc", std::nullopt, ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<int> read = ReadTypedGain(c.typed);
        ASSERT_EQ(read, c.position);
        if (read) {
            // The check goes through the dB value, so the text shown is what `BandGainText` prints
            // for that position.
            EXPECT_EQ(BandGainText(BandGainDb(*read)), c.shown);
        }
    }
}

TEST(PeqBandValues, EveryTableValueComesBackToItsPosition) {
    // Every frequency table index maps to position index - kFreqIndex1kHz and returns the same Hz
    // value.
    for (int index = kMinFreqIndex; index <= kMaxFreqIndex; ++index) {
        const int position = BandFrequencyPosition(FreqIndexToHz(index));
        ASSERT_EQ(position, index - kFreqIndex1kHz) << index;
        EXPECT_EQ(BandFrequencyHz(position), FreqIndexToHz(index));
        EXPECT_EQ(BandFrequencyText(position), FormatFrequency(index).substr(index < kFreqIndex1kHz ? 1 : 0))
            << "the same text as the scale's, without its leading blank below 1 kHz";
    }
    // Q positions equal table indices, and every Q text the scale prints reads back as its own
    // index.
    for (int q = 0; q <= kMaxQIndex; ++q) {
        ASSERT_EQ(BandQIndex(q), q);
        EXPECT_EQ(BandQ(q), kQTable[static_cast<std::size_t>(q)]);
        EXPECT_EQ(BandQText(q), FormatQ(q));
        EXPECT_EQ(ReadTypedQ(FormatQ(q)), q) << "a Q shown reads back as itself";
    }
    // Gain steps are offset by kEqGainZero, so step kEqGainZero is position 0; every printed gain
    // reads back as its own step.
    for (int steps = 0; steps <= kMaxEqGain; ++steps) {
        const double db = GainStepsToDb(steps);
        ASSERT_EQ(BandGainPositionRounded(db), steps - kEqGainZero) << steps;
        EXPECT_EQ(BandGainDb(steps - kEqGainZero), db);
        EXPECT_EQ(ReadTypedGain(BandGainText(db)), steps - kEqGainZero) << "a gain shown reads back as itself";
    }
}

TEST(PeqBandValues, FrequencyRuleRoundsOnTheFirstDecimal) {
    // `hzAt` gives the frequency k steps from 1 kHz, so fractional k probes the rounding rule.
    const auto hzAt = [](double k) { return 1000.0 * std::pow(kFreqStepRatio, k); };
    struct Case {
        double k;
        int position;
    };
    // Only the first decimal counts, and 5 stays down: 2.56 gives 2 and 2.6 gives 3. Negatives
    // mirror this: -2.5 gives -2 and -2.7 gives -3.
    const Case cases[] = {{2.56, 2}, {2.6, 3}, {2.999, 3}, {-2.5, -2}, {-2.7, -3}, {-0.7, -1}, {0.4, 0}};
    for (const Case& c : cases) EXPECT_EQ(BandFrequencyPosition(hzAt(c.k)), c.position) << c.k;
    // Zero, negative, NaN and a frequency as low as 5 Hz all map to the lowest position; 1e12 maps
    // to the highest.
    EXPECT_EQ(BandFrequencyPosition(0.0), kBandFreqPositionMin);
    EXPECT_EQ(BandFrequencyPosition(-5.0), kBandFreqPositionMin);
    EXPECT_EQ(BandFrequencyPosition(std::nan("")), kBandFreqPositionMin);
    EXPECT_EQ(BandFrequencyPosition(1e12), kBandFreqPositionMax);
    EXPECT_EQ(BandFrequencyPosition(5.0), kBandFreqPositionMin);
}

TEST(PeqBandValues, OwnerValuesOutsideTheScalesAreBroughtInside) {
    // A Q from the owner is clamped to the table, NaN becomes 0, and fractions are truncated (35.9
    // gives 35).
    EXPECT_EQ(BandQIndex(150.7), kBandQIndexMax);
    EXPECT_EQ(BandQIndex(-3.0), 0);
    EXPECT_EQ(BandQIndex(std::nan("")), 0);
    EXPECT_EQ(BandQIndex(35.9), 35) << "truncated";
    EXPECT_EQ(BandQ(200), kQTable.back());
    EXPECT_EQ(BandQ(-1), kQTable.front());
    // Position 1000 is clamped to the table's highest frequency.
    EXPECT_EQ(BandFrequencyHz(1000), FreqIndexToHz(kMaxFreqIndex));

    // In tenths of a dB, 3.27 truncates to 32 but rounds to 33. Both forms clamp to the limit, and
    // NaN rounds to 0.
    EXPECT_EQ(BandGainPositionTruncated(3.27), 32);
    EXPECT_EQ(BandGainPositionTruncated(-3.27), -32);
    EXPECT_EQ(BandGainPositionTruncated(99.0), kBandGainPositionLimit);
    EXPECT_EQ(BandGainPositionTruncated(-std::numeric_limits<double>::infinity()), -kBandGainPositionLimit);
    EXPECT_EQ(BandGainPositionRounded(3.27), 33);
    EXPECT_EQ(BandGainPositionRounded(3.25), 32) << "a remainder of exactly 5 stays";
    EXPECT_EQ(BandGainPositionRounded(-3.27), -33) << "rounded like its positive twin";
    EXPECT_EQ(BandGainPositionRounded(1e300), kBandGainPositionLimit);
    EXPECT_EQ(BandGainPositionRounded(std::nan("")), 0);
}

TEST(PeqBandValues, TextsKeepThePrintfShapes) {
    EXPECT_EQ(BandGainText(3.25), "3.2dB") << "binary 3.25 is a tie: even, as printf";
    EXPECT_EQ(BandGainText(-12.0), "-12.0dB");
    // Position -1 is one step below 1 kHz and is printed in Hz with one decimal.
    EXPECT_EQ(BandFrequencyText(-1), "977.2Hz");
    EXPECT_EQ(BandFrequencyText(0), "1.00KHz");
    EXPECT_EQ(BandQText(100), "128.00");
}

}  // namespace
}  // namespace merida::curves
