// Whatever the speed-ups, every value on the grid stays within 0.001 dB and 0.001 phase
// units (0.01 degree) of the plain double-precision evaluation, for single slots, crossover
// results and channel totals, across the parameter ranges the editor can produce.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlainEvaluation.h"
#include "curves/Plot.h"
#include "curves/Tables.h"

using namespace merida::curves;

namespace {

// Both tolerances apply to the absolute difference at each grid point, in dB and in the plot's
// phase units.
constexpr double kMaxDb = 0.001;
constexpr double kMaxPhaseUnits = 0.001;

// Plain values of one filter at every grid point.
std::vector<double> PlainCurve(const FilterParams& f, bool phase) {
    // The designed coefficients feed both plain evaluations; the phase evaluation also takes the
    // filter code, gain and frequency.
    const Biquad c = *DesignBiquad(f);
    std::vector<double> v(kGridSize);
    for (int i = 0; i < kGridSize; ++i) {
        const double hz = plain::GridFrequency(i);
        v[static_cast<std::size_t>(i)] = phase ? plain::PhaseUnits(c, f.code, f.gain, f.freq, hz) : plain::MagnitudeDb(c, hz);
    }
    return v;
}

// Largest difference, and the first point beyond the tolerance (or -1).
struct Comparison {
    double worst = 0;
    int firstBad = -1;
};
// fast must hold at least as many values as reference. !(d <= tolerance) also counts a NaN
// difference as bad, though worst never takes a NaN.
Comparison Compare(std::span<const double> fast, const std::vector<double>& reference, double tolerance) {
    Comparison r;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double d = std::fabs(fast[i] - reference[i]);
        if (!(d <= tolerance) && r.firstBad < 0) r.firstBad = static_cast<int>(i);
        if (d > r.worst) r.worst = d;
    }
    return r;
}

// Codes 11 to 16 get each section coefficient pair at kSectionQ with no gain. Codes 1 to 3 get
// every Q with every gain, and the remaining codes every Q at 0 dB, each at every listed
// frequency.
std::vector<FilterParams> SweepFilters() {
    // The ends of the frequency scale (index 0 and 300), Q table ends and the GEQ Q, the
    // gain range and its smallest steps, and the design tables' extreme section values.
    const double freqs[] = {19.7, 31.5, 200, 1000, 6300, 16000, 20159};
    const double qs[] = {0.4, 0.71, 3.0, 8.65, 128.0};
    const double gains[] = {-12, -0.1, 0.1, 6, 12};
    const std::pair<float, float> sections[] = {{1.0F, 0.0F},       {0.3728F, 0.2087F}, {1.9616F, 0.2087F},
                                                {1.3617F, 0.618F}, {0.445F, 0.3395F},  {0.7654F, 0.389F}};
    std::vector<FilterParams> out;
    for (double f : freqs) {
        for (int code = 1; code <= 17; ++code) {
            const auto fc = static_cast<FilterCode>(code);
            if (fc == FilterCode::Flat) continue;
            if (code >= 11 && code <= 16) {
                for (auto [c1, c2] : sections) {
                    // Only the two general section codes skip pairs whose c2 is 0.
                    const bool general = fc == FilterCode::LowPassSection2General || fc == FilterCode::HighPassSection2General;
                    if (general && c2 == 0.0F) continue;  // not a section: c2 divides
                    out.push_back({fc, f, 0, kSectionQ, c1, c2});
                }
            } else if (code <= 3) {
                for (double q : qs)
                    for (double g : gains) out.push_back({fc, f, g, q, 0, 0});
            } else {
                for (double q : qs) out.push_back({fc, f, 0, q, 0, 0});
            }
        }
    }
    return out;
}

TEST(ResponseAccuracy, EverySlotMatchesThePlainEvaluation) {
    // One Plot is reused; slot 5 is rewritten for each filter in each mode.
    Plot plot;
    double worstDb = 0, worstPhase = 0;
    for (const FilterParams& f : SweepFilters()) {
        for (bool phase : {false, true}) {
            plot.SetPhaseMode(phase);
            plot.SetSection(5, f.gain, f.freq, f.q, f.code, f.c1, f.c2);
            const auto r = Compare(plot.Values(5), PlainCurve(f, phase), phase ? kMaxPhaseUnits : kMaxDb);
            (phase ? worstPhase : worstDb) = std::max(phase ? worstPhase : worstDb, r.worst);
            ASSERT_EQ(r.firstBad, -1) << (phase ? "phase" : "magnitude") << " code " << static_cast<int>(f.code)
                                      << " f " << f.freq << " gain " << f.gain << " q " << f.q << " c1 " << f.c1
                                      << " c2 " << f.c2 << " point " << r.firstBad << " fast "
                                      << plot.Values(5)[static_cast<std::size_t>(std::max(r.firstBad, 0))];
        }
    }
    // RecordProperty writes the worst differences into the test's XML report.
    RecordProperty("worst_db", std::to_string(worstDb));
    RecordProperty("worst_phase_units", std::to_string(worstPhase));
}

// A busy output channel: nine bands of every kind, a crossover pair, in both modes; the
// crossover results and the total against sums of plain curves.
TEST(ResponseAccuracy, CrossoversAndTotalsMatchPlainSums) {
    const FilterParams bands[] = {
        {FilterCode::Peak, 40, 9.5, 128, 0, 0},     {FilterCode::LowShelf, 80, -12, 0.71, 0, 0},
        {FilterCode::HighShelf, 12000, 7, 3.0, 0, 0}, {FilterCode::LowPass1, 18000, 0, 3, 0, 0},
        {FilterCode::LowPass2, 15000, 0, 8.65, 0, 0}, {FilterCode::HighPass1, 25, 0, 3, 0, 0},
        {FilterCode::HighPass2, 30, 0, 0.4, 0, 0},    {FilterCode::AllPass1, 700, 0, 3, 0, 0},
        {FilterCode::AllPass2, 2500, 0, 5.0, 0, 0},
    };
    struct Pair {
        int highSlope;
        double highHz;
        int lowSlope;
        double lowHz;
    };
    // Each pair gives slope index and frequency for the high-pass and then the low-pass; the first
    // pair sits at the ends of the frequency scale.
    for (const Pair x : {Pair{20, 19.7, 18, 20159}, Pair{19, 300, 15, 3000}, Pair{12, 60, 17, 12000}}) {
        for (bool phase : {false, true}) {
            Plot plot;
            plot.SetPhaseMode(phase);
            std::vector<double> expected(kGridSize, 0.0);
            auto add = [&](std::span<const double> v) {
                for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += v[i];
            };
            for (int b = 0; b < 9; ++b) {
                const FilterParams& f = bands[b];
                plot.SetFilter(b, f.gain, f.freq, f.q, f.code);
                add(PlainCurve(f, phase));
            }
            for (bool high : {true, false}) {
                // Building a crossover fills the section slots, so the expected result is the
                // plain sum of every section curve that is not Flat.
                ASSERT_TRUE(plot.BuildCrossoverCurve(high, high ? x.highSlope : x.lowSlope, high ? x.highHz : x.lowHz));
                std::vector<double> result(kGridSize, 0.0);
                for (int s = kFirstSectionSlot; s < kFirstSectionSlot + kSectionSlotCount; ++s) {
                    const FilterCurve& c = *plot.Curve(s);
                    if (c.code == FilterCode::Flat) continue;
                    const auto v = PlainCurve(c.Params(), phase);
                    for (std::size_t i = 0; i < result.size(); ++i) result[i] += v[i];
                }
                const int slot = high ? HighPassSlot : LowPassSlot;
                const auto r = Compare(plot.Values(slot), result, phase ? kMaxPhaseUnits : kMaxDb);
                EXPECT_EQ(r.firstBad, -1) << "slot " << slot << " slope " << (high ? x.highSlope : x.lowSlope)
                                          << (phase ? " phase" : " magnitude") << " worst " << r.worst;
                // Each crossover result also joins the expected channel total.
                add(result);
            }
            plot.SumTotal(4);
            if (phase)
                for (double& v : expected) v = plain::Wrap(v);
            const auto r = Compare(plot.Values(TotalSlot), expected, phase ? kMaxPhaseUnits : kMaxDb);
            EXPECT_EQ(r.firstBad, -1) << "total" << (phase ? " phase" : " magnitude") << " worst " << r.worst;
        }
    }
}

}  // namespace
