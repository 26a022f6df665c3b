#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "curves/Grid.h"
#include "measure/Fit.h"
#include "model/Scales.h"

using namespace merida;
using namespace merida::measure;

namespace {

PeqBand Band(double hz, double db, double q, int type = 0) {
    return PeqBand{static_cast<std::uint16_t>(kEqGainZero + std::lround(db * 10.0)), static_cast<std::uint16_t>(HzToFreqIndex(hz)),
                   static_cast<std::uint8_t>(QToQIndex(q)), static_cast<std::uint8_t>(type)};
}

double Sum(const std::vector<PeqBand>& bands, double hz) {
    double s = 0.0;
    for (const auto& b : bands) s += BandResponseDb(b, hz);
    return s;
}

// A loudspeaker-like curve whose exact correction is `bands`: the measurement is their
// inverse, 1/48 octave from 20 Hz to 20 kHz, on an 85 dB level.
Measurement InverseOf(const std::vector<PeqBand>& bands, double tiltDbPerOct = 0.0) {
    Measurement m;
    for (double f = 20.0; f <= 20000.0; f *= std::exp2(1.0 / 48.0)) {
        m.freq.push_back(f);
        m.db.push_back(85.0 - Sum(bands, f) + tiltDbPerOct * std::log2(f / 1000.0));
    }
    return m;
}

double MaxBoost(const std::vector<PeqBand>& bands) {
    double worst = -1e9;
    for (int i = kMinFreqIndex; i <= kMaxFreqIndex; ++i) worst = std::max(worst, Sum(bands, FreqIndexToHz(i)));
    for (double f = 19.7; f <= 20200.0; f *= std::exp2(1.0 / 96.0)) worst = std::max(worst, Sum(bands, f));
    return worst;
}

TEST(Fit, FindsKnownGridBandsAgain) {
    // Boosts that stay within +6 dB together; cuts of any depth.
    const std::vector<PeqBand> known{Band(63, 4.5, 2.0), Band(180, -6.0, 4.0), Band(850, -3.2, 1.0), Band(2500, 3.0, 3.0),
                                     Band(7000, -4.4, 6.0), Band(12000, -2.0, 1.5)};
    struct Case {
        const char* name;
        int bands;
        Target target;
        double tilt;  // of the made measurement, equal to the target's
    };
    Target tilt;
    tilt.kind = Target::Kind::Tilt;
    tilt.tiltDbPerOctave = -1.0;
    for (const Case& c : {Case{"as many bands as made it", 6, Target{}, 0.0}, Case{"nine bands", 9, Target{}, 0.0},
                          Case{"on a tilted target", 9, tilt, -1.0}}) {
        SCOPED_TRACE(c.name);
        const Measurement m = InverseOf(known, c.tilt);
        FitOptions o;
        o.bands = c.bands;
        o.target = c.target;
        const FitResult r = Fit(m, o);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(static_cast<int>(r.bands.size()), c.bands);
        EXPECT_GT(r.rmsBefore, 2.0);
        EXPECT_LE(r.rmsAfter, 0.05);
        // What it reports is what the bands do.
        EXPECT_NEAR(LevelMatchedRms(m, c.target, 40.0, 16000.0, {}, r.bands), r.rmsAfter, 1e-9);
        EXPECT_LE(MaxBoost(r.bands), 6.0 + 1e-6);
        for (const auto& b : r.bands) {
            EXPECT_TRUE(IsValidFreqIndex(b.frequency) && IsValidQIndex(b.q));
            EXPECT_GE(b.gain, 0);
            EXPECT_LE(b.gain, kEqGainZero + 60);
            EXPECT_EQ(b.type, 0);
        }
    }
}

TEST(Fit, BoostsTogetherStayWithinTheLimit) {
    // A deep, wide dip at the bottom: a per-band limit would stack three bands there.
    Measurement m;
    for (double f = 20.0; f <= 20000.0; f *= std::exp2(1.0 / 24.0)) {
        m.freq.push_back(f);
        m.db.push_back(f < 80.0 ? -20.0 * std::log2(80.0 / f) : 0.0);
    }
    for (const double limit : {6.0, 3.0, 0.0}) {
        SCOPED_TRACE(limit);
        FitOptions o;
        o.maxBoostDb = limit;
        o.shelves = true;
        const FitResult r = Fit(m, o);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_LE(MaxBoost(r.bands), limit + 1e-6);
        EXPECT_LT(r.rmsAfter, r.rmsBefore);
        for (const auto& b : r.bands) EXPECT_LE(b.gain, kEqGainZero + static_cast<int>(limit * 10));
    }
}

TEST(Fit, IsDeterministicAndCountsTheFixedPartAndTheCurrentBands) {
    const std::vector<PeqBand> known{Band(100, 5.0, 1.0), Band(3000, -6.0, 2.0)};
    const Measurement m = InverseOf(known);
    FitOptions o;
    o.bands = 3;
    o.shelves = true;
    const FitResult a = Fit(m, o);
    const FitResult b = Fit(m, o);
    EXPECT_EQ(a.bands, b.bands);
    EXPECT_EQ(a.rmsAfter, b.rmsAfter);

    // With the exact correction as the fixed part of the channel, the bands have nothing left
    // to do and the measurement is flat before already.
    std::vector<double> fixed(curves::kGridSize);
    for (int i = 0; i < curves::kGridSize; ++i) fixed[static_cast<std::size_t>(i)] = Sum(known, curves::GridFrequency(i));
    const FitResult c = Fit(m, o, fixed);
    EXPECT_LT(c.rmsBefore, 0.05);
    EXPECT_LE(c.rmsAfter, c.rmsBefore + 1e-12);
    // The current bands count in the RMS before.
    const FitResult d = Fit(m, o, {}, known);
    EXPECT_LT(d.rmsBefore, 0.05);
}

TEST(Fit, RefusesARangeOutsideTheMeasurementAndReadsItsOptions) {
    Measurement m;
    for (int i = 0; i < 20; ++i) {
        m.freq.push_back(5000.0 + 100.0 * i);
        m.db.push_back(80.0);
    }
    FitOptions o;
    o.lowHz = 40.0;
    o.highHz = 1000.0;
    EXPECT_FALSE(Fit(m, o).ok());
    o.bands = 0;
    EXPECT_FALSE(Fit(m, o).ok());

    double lo = 0, hi = 0;
    EXPECT_TRUE(ParseRange("40-16k", lo, hi));
    EXPECT_DOUBLE_EQ(lo, 40.0);
    EXPECT_DOUBLE_EQ(hi, 16000.0);
    EXPECT_FALSE(ParseRange("16k-40", lo, hi));
    EXPECT_FALSE(ParseRange("40", lo, hi));
    ASSERT_TRUE(ParseTarget("tilt:-0.8"));
    EXPECT_DOUBLE_EQ(ParseTarget("tilt:-0.8")->At(2000.0), -0.8);
    EXPECT_FALSE(ParseTarget("tilt:x"));
    EXPECT_FALSE(ParseTarget("tilt:-20"));
}

}  // namespace

namespace {

TEST(Fit, PublishedMeasurementsComeCloseToTheirTargetWithinTheLimits) {
    // Each published export, read as it is; the ceilings sit a little above what the fit
    // reaches today (a continuous optimiser under the same limits gets 0.455, 0.634, 0.130).
    struct Case {
        const char* file;
        double before, ceiling;
    };
    for (const Case& c : {Case{"edifier-r1280t-in-room.txt", 3.63, 0.50}, Case{"edifier-r1280t-on-axis.txt", 4.20, 0.70},
                          Case{"kef-r3-in-room.txt", 1.69, 0.16}}) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::string(MERIDA_TEST_DATA) + "/data/" + c.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto read = Read(std::string_view(text));
        ASSERT_TRUE(read.measurement) << read.error;
        const FitResult r = Fit(*read.measurement, FitOptions{});
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_NEAR(r.rmsBefore, c.before, 0.01);
        EXPECT_LE(r.rmsAfter, c.ceiling);
        EXPECT_LE(MaxBoost(r.bands), 6.0 + 1e-6);
    }
}

}  // namespace
