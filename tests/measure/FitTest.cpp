#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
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
        o.smoothing = 0;
        o.rangeGiven = true;
        const FitResult r = Fit(m, o);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(static_cast<int>(r.bands.size()), c.bands);
        EXPECT_GT(r.rmsBefore, 2.0);
        // Six bands stop in a local optimum a little above zero; nine find the made set.
        EXPECT_LE(r.rmsAfter, c.bands == 6 ? 0.15 : 0.05);
        // What it reports is what the bands do.
        EXPECT_NEAR(DeviationRms(m, c.target, r.lowHz, r.highHz, {}, r.bands), r.rmsAfter, 1e-9);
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
        o.rangeGiven = true;  // the roll-off is what this is about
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
    o.smoothing = 0;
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
    // The current bands count in the RMS before, their change of level too: the exact
    // correction as the current bands is off by its own mean over the range.
    const FitResult d = Fit(m, o, {}, known);
    double mean = 0.0;
    const auto pts = LogPoints(d.lowHz, d.highHz, kRmsPointsPerOctave);
    for (const double f : pts) mean += Sum(known, f);
    EXPECT_NEAR(d.rmsBefore, std::fabs(mean / static_cast<double>(pts.size())), 1e-3);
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
    // reaches today (bench/fit_quality.py compares it with a continuous optimiser).
    struct Case {
        const char* file;
        double before, ceiling;
    };
    for (const Case& c : {Case{"edifier-r1280t-in-room.txt", 2.06, 0.45}, Case{"edifier-r1280t-on-axis.txt", 2.26, 0.50},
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

namespace {

// A loudspeaker-like response at `perOctave` points per octave from 20 Hz to 20 kHz: a
// fourth-order roll-off at `rollOffHz` (0: none), two broad resonances and a tweeter rise,
// on an 85 dB level, plus `extra`(f).
template <typename Extra>
Measurement Speaker(double rollOffHz, int perOctave, Extra extra) {
    Measurement m;
    for (double f = 20.0; f <= 20000.0; f *= std::exp2(1.0 / perOctave)) {
        const double o = std::log2(f / 1000.0);
        double db = 85.0 + 2.5 * std::sin(2.1 * o) + 1.5 * std::sin(4.3 * o + 1.0) + 2.0 / (1.0 + std::pow((f - 9000.0) / 2500.0, 2.0));
        if (rollOffHz > 0.0) db += 10.0 * std::log10(1.0 / (1.0 + std::pow(rollOffHz / f, 8.0)));
        m.freq.push_back(f);
        m.db.push_back(db + extra(f));
    }
    return m;
}
Measurement Speaker(double rollOffHz = 0.0, int perOctave = 24) {
    return Speaker(rollOffHz, perOctave, [](double) { return 0.0; });
}

// What a result's report says is what its bands do.
void ExpectReportMatchesBands(const FitResult& r, std::span<const double> fixed = {}) {
    const auto pts = LogPoints(r.lowHz, r.highHz, kRmsPointsPerOctave);
    double mean = 0.0;
    for (const double f : pts) mean += Sum(r.bands, f);
    EXPECT_NEAR(r.meanEqDb, mean / static_cast<double>(pts.size()), 1e-6);
    EXPECT_NEAR(r.highestBoostDb, MaxBoost(r.bands), 0.05);
    double peak = 0.0;
    for (int i = 0; i < curves::kGridSize; ++i)
        peak = std::max(peak, (fixed.empty() ? 0.0 : fixed[static_cast<std::size_t>(i)]) + Sum(r.bands, curves::GridFrequency(i)));
    EXPECT_NEAR(r.preampDb, -peak, 1e-6);
    int needed = 0;
    for (const auto& b : r.bands) {
        if (b.gain != kEqGainZero) ++needed;
        EXPECT_TRUE(b.gain == kEqGainZero || std::abs(b.gain - kEqGainZero) >= 5) << "a band under 0.5 dB stays";
        if (b.gain > kEqGainZero && b.type == 0) {
            EXPECT_LE(QIndexToQ(b.q), kDefaultMaxBoostQ + 1e-9);
        }
        EXPECT_GE(FreqIndexToHz(b.frequency), r.lowHz * (1 - 1e-9));
        EXPECT_LE(FreqIndexToHz(b.frequency), r.highHz * (1 + 1e-9));
    }
    EXPECT_EQ(r.bandsNeeded, needed);
}

bool Has(const FitResult& r, FitWarning::Kind kind) {
    return std::any_of(r.warnings.begin(), r.warnings.end(), [&](const FitWarning& w) { return w.kind == kind; });
}

TEST(FitRules, KeepsTheLevelInsteadOfCuttingEverything) {
    // A broad 8 dB plateau over 300 Hz - 3 kHz: with a free level the cheapest answer was
    // to cut everything else; with the level kept the plateau's surroundings are lifted
    // as much as they are cut and the mean stays near 0 dB.
    const Measurement m = Speaker(0.0, 24, [](double f) { return f > 300.0 && f < 3000.0 ? 8.0 : 0.0; });
    FitOptions o;
    o.rangeGiven = true;
    const FitResult r = Fit(m, o);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(r.ignoredDips.empty()) << r.ignoredDips.front().first;
    EXPECT_LT(std::fabs(r.meanEqDb), 2.0);
    EXPECT_LE(r.highestBoostDb, 6.0 + 1e-6);
    EXPECT_NEAR(DeviationRms(m, {}, r.lowHz, r.highHz, {}, r.bands), r.rmsAfter, 1e-9);
    ExpectReportMatchesBands(r);
}

TEST(FitRules, TheDefaultRangeStartsAboveTheRollOffAndInsideTheCrossovers) {
    struct Case {
        const char* name;
        double rollOffHz, highPassHz, lowPassHz;
        bool given;
        RangeEnd lowWhy, highWhy;
        double lowAtLeast, highAtMost;
    };
    const Case cases[] = {
        {"a roll-off at 80 Hz", 80.0, 0.0, 0.0, false, RangeEnd::RollOff, RangeEnd::Default, 65.0, 16000.0},
        {"the roll-off with a given range", 80.0, 0.0, 0.0, true, RangeEnd::Given, RangeEnd::Given, 40.0, 16000.0},
        {"crossovers at 120 Hz and 5 kHz", 80.0, 120.0, 5000.0, true, RangeEnd::Crossover, RangeEnd::Crossover, 150.0, 4000.0},
        {"no roll-off", 0.0, 0.0, 0.0, false, RangeEnd::Default, RangeEnd::Default, 40.0, 16000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Measurement m = Speaker(c.rollOffHz);
        FitOptions o;
        o.rangeGiven = c.given;
        o.highPassHz = c.highPassHz;
        o.lowPassHz = c.lowPassHz;
        const FitResult r = Fit(m, o);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.lowWhy, c.lowWhy);
        EXPECT_EQ(r.highWhy, c.highWhy);
        EXPECT_GE(r.lowHz, c.lowAtLeast);
        EXPECT_LE(r.highHz, c.highAtMost + 1e-9);
        if (c.lowWhy == RangeEnd::RollOff) {
            EXPECT_LT(r.lowHz, 100.0);
        }
        // The channel's crossovers are not counted: the fit says so.
        EXPECT_EQ(Has(r, FitWarning::Kind::CrossoversNotCounted), c.highPassHz > 0.0);
        ExpectReportMatchesBands(r);
    }
    // Counted, they are not warned about.
    FitOptions o;
    o.highPassHz = 120.0;
    o.crossoversCounted = true;
    EXPECT_FALSE(Has(Fit(Speaker(80.0), o), FitWarning::Kind::CrossoversNotCounted));
}

TEST(FitRules, NarrowNotchesDrawNoBoost) {
    // Three -20 dB notches 1/10 octave wide: nothing can fill them, and boosting into them
    // only makes the speaker louder around them.
    constexpr std::array<double, 3> kNotches{350.0, 1800.0, 6000.0};
    const auto notch = [&](double f) {
        double d = 0.0;
        for (const double n : kNotches) d -= 20.0 / (1.0 + std::pow(std::log2(f / n) / 0.03, 2.0));
        return d;
    };
    const Measurement m = Speaker(0.0, 48, notch);
    for (const double boost : {6.0, 12.0}) {
        SCOPED_TRACE(boost);
        FitOptions o;
        o.maxBoostDb = boost;
        o.smoothing = 0;
        const FitResult r = Fit(m, o);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.ignoredDips.size(), kNotches.size());
        for (std::size_t i = 0; i < kNotches.size(); ++i) {
            EXPECT_LT(r.ignoredDips[i].first, kNotches[i]);
            EXPECT_GT(r.ignoredDips[i].second, kNotches[i]);
            EXPECT_LT(std::log2(r.ignoredDips[i].second / r.ignoredDips[i].first), 1.0 / 3.0);
        }
        // At a notch the bands lift little more than they do for the same speaker without
        // it (the notch's skirts, a fraction of a dB wide, still count); a fit that chases
        // the notches puts +6 dB there, +12 dB with the higher limit.
        const FitResult clean = Fit(Speaker(0.0, 48), o);
        for (const double n : kNotches) EXPECT_LT(Sum(r.bands, n), std::max(0.0, Sum(clean.bands, n)) + 2.5) << n;
        for (const auto& b : r.bands)
            if (b.gain > kEqGainZero) {
                EXPECT_LE(QIndexToQ(b.q), kDefaultMaxBoostQ + 1e-9);
            }
    }
}

TEST(FitRules, NoiseIsSmoothedAndDoesNotMoveTheResult) {
    // A 1/48-octave measurement with 1.5 dB of noise, two draws: smoothed first, the two fits
    // do nearly the same thing to the speaker.
    const auto noisy = [](std::uint32_t seed) {
        return Speaker(0.0, 48, [seed](double) mutable {
            seed = seed * 1664525u + 1013904223u;
            return 3.0 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);  // +-1.5 dB
        });
    };
    FitOptions o;
    o.rangeGiven = true;
    const FitResult a = Fit(noisy(1), o);
    const FitResult b = Fit(noisy(2), o);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_TRUE(a.smoothingAuto);
    EXPECT_EQ(a.smoothing, 12);
    double d2 = 0.0;
    const auto pts = LogPoints(a.lowHz, a.highHz, kRmsPointsPerOctave);
    for (const double f : pts) d2 += std::pow(Sum(a.bands, f) - Sum(b.bands, f), 2.0);
    EXPECT_LT(std::sqrt(d2 / static_cast<double>(pts.size())), 0.6);
    for (const FitResult* r : {&a, &b})
        for (const auto& band : r->bands) EXPECT_LE(QIndexToQ(band.q), 12.0);
    // Asked not to smooth, it does not.
    o.smoothing = 0;
    EXPECT_EQ(Fit(noisy(1), o).smoothing, 0);
}

TEST(FitRules, AShortTargetFileNarrowsTheDefaultRangeAndIsWarnedAboutWhenGiven) {
    Target t;
    t.kind = Target::Kind::Curve;
    for (double f = 200.0; f <= 5000.0; f *= 1.1) {
        t.curve.freq.push_back(f);
        t.curve.db.push_back(-std::log2(f / 1000.0));
    }
    FitOptions o;
    o.bands = 4;
    o.target = t;
    const FitResult found = Fit(Speaker(), o);
    ASSERT_TRUE(found.ok()) << found.error;
    EXPECT_EQ(found.lowWhy, RangeEnd::TargetFile);
    EXPECT_EQ(found.highWhy, RangeEnd::TargetFile);
    EXPECT_NEAR(found.lowHz, 200.0, 1e-9);
    EXPECT_FALSE(Has(found, FitWarning::Kind::TargetShort));
    o.rangeGiven = true;
    const FitResult given = Fit(Speaker(), o);
    EXPECT_NEAR(given.lowHz, 40.0, 1e-9);
    EXPECT_TRUE(Has(given, FitWarning::Kind::TargetShort));
}

TEST(FitRules, MoreFreedomIsNeverWorse) {
    std::ifstream in(std::string(MERIDA_TEST_DATA) + "/data/edifier-r1280t-on-axis.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Measurement m = *Read(std::string_view(text)).measurement;
    double last = 1e9;
    for (int bands = 1; bands <= 9; ++bands) {
        FitOptions o;
        o.bands = bands;
        const FitResult r = Fit(m, o);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_LE(r.rmsAfter, last + 1e-12) << bands << " bands";
        last = r.rmsAfter;
        if (bands == 9) ExpectReportMatchesBands(r);
    }
    FitOptions o;
    o.bands = 5;
    const double tight = Fit(m, o).rmsAfter;
    o.maxBoostDb = 12.0;
    EXPECT_LE(Fit(m, o).rmsAfter, tight + 1e-12);
    o.maxBoostDb = 6.0;
    o.maxBoostQ = 20.0;
    EXPECT_LE(Fit(m, o).rmsAfter, tight + 1e-12);
}

TEST(FitRules, AResultThatNeedsMuchPreampIsWarnedAbout) {
    // A band the fit leaves alone already boosts 8 dB at 20 Hz, below the range: the
    // result is fine there, but the channel needs 8 dB of headroom.
    std::vector<double> fixed(curves::kGridSize);
    const PeqBand other = Band(20.0, 8.0, 4.0);
    for (int i = 0; i < curves::kGridSize; ++i) fixed[static_cast<std::size_t>(i)] = BandResponseDb(other, curves::GridFrequency(i));
    FitOptions o;
    o.bands = 3;
    const FitResult r = Fit(Speaker(), o, fixed);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_LT(r.preampDb, -6.0);
    EXPECT_TRUE(Has(r, FitWarning::Kind::PreampOver));
    ExpectReportMatchesBands(r, fixed);
}

}  // namespace
