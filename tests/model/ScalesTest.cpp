/*
 * Pins the unit's value scales from Scales.h. It covers conversions between stored step numbers
 * and Hz, dB, Q, samples and ms, the display strings built from them, and each step type's legal
 * range. It also checks how each conversion treats out-of-range, non-finite or extreme input.
 * Round-trip loops over every legal step make any change to a formula or table that loses
 * exactness fail here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/Scales.h"

namespace merida {
namespace {

// Index 170 is 1000 Hz and each index step multiplies by kFreqStepRatio. So 140 is one octave down
// at 500 Hz and 200 one octave up, and HzToFreqIndex rounds the fractional index to the nearest
// whole one.
TEST(FrequencyScale, IndexAndHzConvertBothWays) {
    EXPECT_DOUBLE_EQ(FreqIndexToHz(170), 1000.0);
    EXPECT_NEAR(FreqIndexToHz(0), 19.7, 0.05);
    EXPECT_NEAR(FreqIndexToHz(300), 20159.0, 1.0);
    EXPECT_NEAR(FreqIndexToHz(200), 2000.0, 1e-9);  // 30 steps = one octave

    struct Case { double hz; int index; };
    for (const Case c : {Case{1000, 170}, Case{20, 1}, Case{20000, 300}, Case{2000, 200}, Case{500, 140},
                         Case{19.7, 0}}) {
        EXPECT_EQ(HzToFreqIndex(c.hz), c.index) << c.hz << " Hz";
    }
    // Only a dropped fraction above one half rounds up.
    EXPECT_EQ(HzToFreqIndex(1000.0 * std::pow(kFreqStepRatio, 0.49)), 170);
    EXPECT_EQ(HzToFreqIndex(1000.0 * std::pow(kFreqStepRatio, 0.51)), 171);
    // Frequencies whose index computes to exactly x.5 round down.
    EXPECT_EQ(HzToFreqIndex(1011.6194403019223), 170);
    EXPECT_EQ(HzToFreqIndex(200.73072046584321), 100);
    // Not clamped: callers limit the result.
    EXPECT_LT(HzToFreqIndex(15.0), 0);
    EXPECT_GT(HzToFreqIndex(30000.0), kMaxFreqIndex);
}

// Exhaustive over 0-300: rounding in HzToFreqIndex must absorb the floating-point error of
// FreqIndexToHz at every index.
TEST(FrequencyScale, EveryIndexComesBackToItself) {
    for (int i = kMinFreqIndex; i <= kMaxFreqIndex; ++i) EXPECT_EQ(HzToFreqIndex(FreqIndexToHz(i)), i) << i;
}

// Zero, negative, NaN and infinite frequencies have no usable index, and all of them map to
// kMinFreqIndex rather than an undefined integer.
TEST(FrequencyScale, NonsenseInputGivesTheLowestIndex) {
    for (double hz : {0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(HzToFreqIndex(hz), kMinFreqIndex) << hz;
}

// Below 1 kHz the text has one decimal, right-aligned in five characters before Hz. From 1 kHz it
// switches to KHz with two decimals, so index 300 (about 20159 Hz) reads 20.16KHz.
TEST(FrequencyScale, DisplayText) {
    struct Case { int index; const char* text; };
    for (const Case c : {Case{0, " 19.7Hz"}, Case{300, "20.16KHz"}, Case{170, "1.00KHz"}, Case{169, " 977.2Hz"},
                         Case{41, " 50.8Hz"}}) {
        EXPECT_EQ(FormatFrequency(c.index), c.text) << c.index;
    }
    EXPECT_EQ(FormatFrequencyHz(999.9), " 999.9Hz");
}

// Steps are 120 plus tenths of a dB, with the tenths truncated toward zero. For example -0.35 dB
// is -3.5 tenths, cut to -3, giving 117; 0.39 dB is 3.9, cut to 3, giving 123.
TEST(EqGainScale, ConversionsTruncateTowardZero) {
    struct Case { double db; int steps; };
    for (const Case c : {Case{-0.35, 117}, Case{3.0, 150}, Case{0.0, 120}, Case{-12.0, 0}, Case{12.0, 240},
                         Case{0.39, 123}, Case{-0.09, 120}}) {
        EXPECT_EQ(DbToGainSteps(c.db), c.steps) << c.db;
    }
    EXPECT_DOUBLE_EQ(GainStepsToDb(150), 3.0);
    EXPECT_DOUBLE_EQ(GainStepsToDb(0), -12.0);
    for (int s = 0; s <= kMaxEqGain; ++s) EXPECT_EQ(DbToGainSteps(GainStepsToDb(s)), s) << s;
}

// The sign is always printed, so step 120 reads +0.0dB and 119, one tenth below, reads -0.1dB.
TEST(EqGainScale, DisplayText) {
    struct Case { int steps; const char* text; };
    for (const Case c : {Case{120, "+0.0dB"}, Case{240, "+12.0dB"}, Case{0, "-12.0dB"}, Case{119, "-0.1dB"},
                         Case{115, "-0.5dB"}, Case{125, "+0.5dB"}}) {
        EXPECT_EQ(FormatEqGain(c.steps), c.text) << c.steps;
    }
}

// kQTable maps indexes 0-100 to Q values from 0.4 to 128. The strictly increasing check is what
// keeps the inverse well defined.
TEST(QScale, TableAndInverse) {
    EXPECT_EQ(QToQIndex(3.0), 35);
    EXPECT_DOUBLE_EQ(QIndexToQ(35), 3.0);
    EXPECT_EQ(QToQIndex(128.0), 100);
    EXPECT_EQ(QToQIndex(0.4), 0);
    EXPECT_DOUBLE_EQ(QIndexToQ(0), 0.4);
    EXPECT_DOUBLE_EQ(QIndexToQ(100), 128.0);
    for (int i = 0; i <= kMaxQIndex; ++i) EXPECT_EQ(QToQIndex(QIndexToQ(i)), i) << i;
    for (int i = 1; i <= kMaxQIndex; ++i) EXPECT_GT(kQTable[static_cast<std::size_t>(i)], kQTable[static_cast<std::size_t>(i - 1)]);
}

// Indexes from the unit are clamped to 0-100 before the table is read, and a Q of zero or NaN
// gives index 0.
TEST(QScale, UntrustedIndexIsClampedToTheTable) {
    EXPECT_DOUBLE_EQ(QIndexToQ(200), 128.0);
    EXPECT_DOUBLE_EQ(QIndexToQ(-1), 0.4);
    EXPECT_EQ(FormatQ(200), "128.00");
    EXPECT_EQ(FormatQ(35), "3.00");
    EXPECT_EQ(FormatQ(0), "0.40");
    EXPECT_EQ(QToQIndex(0.0), 0);
    EXPECT_EQ(QToQIndex(std::numeric_limits<double>::quiet_NaN()), 0);
}

// Stored 280 is 0 dB. From 80 up, each step is 0.1 dB (200 steps down to -20 dB); below 80, each
// step is 0.5 dB (80 steps down to -60 dB). So 79 reads -20.5dB and 400 reads +12.0dB.
TEST(LevelScale, TwoSlopeText) {
    struct Case { int stored; const char* text; double db; };
    for (const Case c : {Case{280, "+0.0dB", 0.0}, Case{80, "-20.0dB", -20.0}, Case{0, "-60.0dB", -60.0},
                         Case{400, "+12.0dB", 12.0}, Case{279, "-0.1dB", -0.1}, Case{79, "-20.5dB", -20.5},
                         Case{281, "+0.1dB", 0.1}}) {
        EXPECT_EQ(FormatChannelGain(c.stored), c.text) << c.stored;
        EXPECT_NEAR(LevelToDb(c.stored - kLevelZero), c.db, 1e-9) << c.stored;
    }
    EXPECT_EQ(FormatMixLevel(280), "+0.0dB");
    EXPECT_EQ(FormatMixLevel(0), "-60.0dB");
    EXPECT_EQ(FormatLevel(-200), "-20.0dB");
}

// At 96 samples per millisecond, 192 samples are 2 ms. The m and ft texts scale that time by fixed
// distance factors, giving 0.687 m and 2.254 ft.
TEST(DelayScale, TextPerUnit) {
    struct Case { int samples; DelayUnit unit; const char* text; };
    for (const Case c : {Case{192, DelayUnit::Ms, "2.000ms"}, Case{192, DelayUnit::M, "0.687m"},
                         Case{192, DelayUnit::Ft, "2.254ft"}, Case{0, DelayUnit::Ms, "0.000ms"},
                         Case{65280, DelayUnit::Ms, "680.000ms"}, Case{65280, DelayUnit::M, "233.580m"},
                         Case{65280, DelayUnit::Ft, "766.329ft"}}) {
        EXPECT_EQ(FormatDelay(c.samples, c.unit), c.text) << c.samples;
    }
}

// Conversions back truncate. 0.01 ms is under one sample and gives 0, 1 m gives 279, and infinity
// gives 0 instead of an overflowing cast.
TEST(DelayScale, TypedValueToSamplesTruncates) {
    struct Case { double value; DelayUnit unit; int samples; };
    for (const Case c : {Case{2.0, DelayUnit::Ms, 192}, Case{680.0, DelayUnit::Ms, 65280},
                         Case{0.01, DelayUnit::Ms, 0}, Case{1.0, DelayUnit::M, 279},
                         Case{233.58, DelayUnit::M, 65280}, Case{1.0, DelayUnit::Ft, 85},
                         Case{std::numeric_limits<double>::infinity(), DelayUnit::Ms, 0}}) {
        EXPECT_EQ(DelayToSamples(c.value, c.unit), c.samples) << c.value;
    }
    // A stored unit word outside 0-2 displays as ms.
    EXPECT_EQ(DelayUnitFromWord(2), DelayUnit::Ft);
    EXPECT_EQ(DelayUnitFromWord(7), DelayUnit::Ms);
}

// Thresholds are half-dB steps around 180, which is 0 dB, so gate step 0 is -90 dB and dynamics
// step 220 is +20 dB. Times display stored+1 ms, and the dynamics form pads to three digits.
TEST(DynamicsScale, DisplayTexts) {
    EXPECT_EQ(FormatDynThreshold(220), "+20.0dB");
    EXPECT_EQ(FormatGateThreshold(0), "-90.0dB");
    EXPECT_EQ(FormatThreshold(180), "+0.0dB");
    EXPECT_EQ(FormatThreshold(179), "-0.5dB");
    EXPECT_EQ(FormatGateTime(0), "1ms");
    EXPECT_EQ(FormatGateTime(2999), "3000ms");
    EXPECT_EQ(FormatDynTime(49), " 50ms");
    EXPECT_EQ(FormatDynTime(998), "999ms");
    EXPECT_EQ(FormatDynTime(2999), "3000ms");
    EXPECT_EQ(FormatKnee(0), "0dB");
    EXPECT_EQ(FormatKnee(12), "12dB");
}

// Indexes past the last ratio read Limit and negative ones read the first entry, so even a raw
// word such as 65535 yields text.
TEST(DynamicsScale, RatioListIsCheckedAtLookup) {
    struct Case { int index; const char* text; };
    for (const Case c : {Case{0, "1:1.0"}, Case{5, "1:2.0"}, Case{13, "1:10"}, Case{14, "1:20"}, Case{15, "Limit"},
                         Case{40, "Limit"}, Case{-3, "1:1.0"}}) {
        EXPECT_EQ(FormatRatio(c.index), c.text) << c.index;
    }
    EXPECT_EQ(RatioText(65535), "Limit");
}

// Formula-based scales take any int and typed values of any size: the ends of the int range
// give the arithmetic's true result, never a wrapped one.
TEST(FormulaScales, ExtremeValuesDoNotWrap) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    EXPECT_EQ(FreqIndexToHz(kMin), 0.0);
    EXPECT_EQ(FormatFrequency(kMin), "  0.0Hz");
    EXPECT_DOUBLE_EQ(GainStepsToDb(kMin), (-2147483648.0 - 120) * 0.1);
    EXPECT_EQ(DbToGainSteps(214748364.0), 120) << "steps + 120 beyond the int range count as out of range";
    EXPECT_EQ(DbToGainSteps(-214748364.0), -2147483640 + 120);
    EXPECT_DOUBLE_EQ(ThresholdToDb(kMin), (-2147483648.0 - 180) * 0.5);
    // INT_MIN lies on the lower slope: (INT_MIN - 80) * 0.5 - 20 = -1073741884 dB, computed
    // without int overflow.
    EXPECT_EQ(FormatChannelGain(kMin), "-1073741884.0dB");
    EXPECT_EQ(FormatMixLevel(kMin), "-1073741884.0dB");
    // INT_MAX lies on the upper slope: (INT_MAX - 280) * 0.1 = 214748336.7 dB.
    EXPECT_EQ(FormatChannelGain(kMax), "+214748336.7dB");
    EXPECT_EQ(TimeStepsToMs(kMax), kMax);
    // Time texts add one to INT_MAX in wider arithmetic and print 2147483648 instead of wrapping
    // to a negative value.
    EXPECT_EQ(FormatGateTime(kMax), "2147483648ms");
    EXPECT_EQ(FormatDynTime(kMax), "2147483648ms");
    EXPECT_EQ(FormatGateTime(kMin), "-2147483647ms");
}

// Each validator takes long long, so lo - 1 and hi + 1 are tested without wrapping. Every range is
// inclusive at both ends.
TEST(StepRanges, BoundsOfEveryScale) {
    struct Case { bool (*valid)(long long); long long lo, hi; };
    for (const Case c : {Case{IsValidFreqIndex, 0, 300}, Case{IsValidEqGain, 0, 240}, Case{IsValidQIndex, 0, 100},
                         Case{IsValidChannelGain, 0, 400}, Case{IsValidMixLevel, 0, 280},
                         Case{IsValidDelay, 0, 65280}, Case{IsValidGateThreshold, 0, 180},
                         Case{IsValidDynThreshold, 0, 220}, Case{IsValidRatio, 0, 15}, Case{IsValidKnee, 0, 12},
                         Case{IsValidDelayUnit, 0, 2}}) {
        EXPECT_TRUE(c.valid(c.lo));
        EXPECT_TRUE(c.valid(c.hi));
        EXPECT_FALSE(c.valid(c.lo - 1));
        EXPECT_FALSE(c.valid(c.hi + 1));
    }
    // Gate release does not start at zero: 8 is outside the range and 9 inside.
    EXPECT_TRUE(kGateReleaseRange.Contains(9));
    EXPECT_FALSE(kGateReleaseRange.Contains(8));
    EXPECT_EQ(kQIndexRange.Clamp(200), 100);
}

}  // namespace
}  // namespace merida
