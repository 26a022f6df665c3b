// The coefficient formulas against known responses, and the phase unfolding of each code.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PlainEvaluation.h"
#include "curves/Biquad.h"
#include "curves/Grid.h"
#include "curves/Plot.h"

using namespace merida::curves;

namespace {

// One designed filter, the frequency to read it at, and the level in dB it must show there.
struct MagnitudeCase {
    const char* name;
    FilterParams filter;
    double freqHz;
    double expectedDb;
    double tolerance;
};

class WorkedMagnitude : public ::testing::TestWithParam<MagnitudeCase> {};

// Evaluates the designed coefficients with the plain evaluator, outside Plot, so the design
// formulas are checked on their own.
TEST_P(WorkedMagnitude, ReadsTheKnownLevel) {
    const MagnitudeCase& c = GetParam();
    const auto coefficients = DesignBiquad(c.filter);
    ASSERT_TRUE(coefficients.has_value());
    EXPECT_NEAR(plain::MagnitudeDb(*coefficients, c.freqHz), c.expectedDb, c.tolerance) << c.name;
}

// Builds ordinary filters, whose section coefficients c1 and c2 stay zero.
constexpr FilterParams Make(FilterCode code, double freq, double gain, double q) { return {code, freq, gain, q, 0, 0}; }

// Cuts and boosts mirror each other, and shelves with Q 0.707 sit 3.96 dB from flat at f0. The
// band-pass peaks at 6.02 dB (gain 2). Flat ignores its 6 dB gain and must read exactly 0.
const MagnitudeCase kMagnitudeCases[] = {
    {"Peak+6 at f0", Make(FilterCode::Peak, 1000, 6, 0.707), 1000, 6.0, 0.005},
    {"Peak+6 decade below", Make(FilterCode::Peak, 1000, 6, 0.707), 100, 0.25, 0.01},
    {"Peak+6 decade above", Make(FilterCode::Peak, 1000, 6, 0.707), 10000, 0.23, 0.01},
    {"Peak-6 at f0", Make(FilterCode::Peak, 1000, -6, 0.707), 1000, -6.0, 0.005},
    {"Peak-6 decade below", Make(FilterCode::Peak, 1000, -6, 0.707), 100, -0.25, 0.01},
    {"Peak-6 decade above", Make(FilterCode::Peak, 1000, -6, 0.707), 10000, -0.23, 0.01},
    {"LowShelf+6 bottom", Make(FilterCode::LowShelf, 1000, 6, 0.707), 20, 6.0, 0.01},
    {"LowShelf+6 at f0", Make(FilterCode::LowShelf, 1000, 6, 0.707), 1000, 3.96, 0.01},
    {"LowShelf+6 top", Make(FilterCode::LowShelf, 1000, 6, 0.707), 10000, 0.0, 0.01},
    {"LowShelf-6 bottom", Make(FilterCode::LowShelf, 1000, -6, 0.707), 20, -6.0, 0.01},
    {"LowShelf-6 at f0", Make(FilterCode::LowShelf, 1000, -6, 0.707), 1000, -3.96, 0.01},
    {"LowShelf-6 top", Make(FilterCode::LowShelf, 1000, -6, 0.707), 10000, 0.0, 0.01},
    {"HighShelf+6 top", Make(FilterCode::HighShelf, 1000, 6, 0.707), 20000, 6.0, 0.01},
    {"HighShelf+6 at f0", Make(FilterCode::HighShelf, 1000, 6, 0.707), 1000, 3.96, 0.01},
    {"HighShelf+6 bottom", Make(FilterCode::HighShelf, 1000, 6, 0.707), 100, 0.0, 0.01},
    {"HighShelf-6 top", Make(FilterCode::HighShelf, 1000, -6, 0.707), 20000, -6.0, 0.01},
    {"HighShelf-6 at f0", Make(FilterCode::HighShelf, 1000, -6, 0.707), 1000, -3.96, 0.01},
    {"HighShelf-6 bottom", Make(FilterCode::HighShelf, 1000, -6, 0.707), 100, 0.0, 0.01},
    {"LowPass1 at f0", Make(FilterCode::LowPass1, 1000, 0, 1), 1000, -3.0103, 0.001},
    {"LowPass1 decade above", Make(FilterCode::LowPass1, 1000, 0, 1), 10000, -20.4, 0.06},
    {"HighPass1 at f0", Make(FilterCode::HighPass1, 1000, 0, 1), 1000, -3.0103, 0.001},
    {"HighPass1 decade below", Make(FilterCode::HighPass1, 1000, 0, 1), 100, -20.0, 0.06},
    {"LowPass2 Q.7071 at f0", Make(FilterCode::LowPass2, 1000, 0, 0.70710678), 1000, -3.0103, 0.001},
    {"HighPass2 Q.7071 at f0", Make(FilterCode::HighPass2, 1000, 0, 0.70710678), 1000, -3.0103, 0.001},
    {"LowPass2 Q2 peaks", Make(FilterCode::LowPass2, 1000, 0, 2), 1000, 6.0206, 0.001},
    {"BandPass gain 2", Make(FilterCode::BandPass, 1000, 0, 1), 1000, 6.0206, 0.001},
    {"BandPass skirt", Make(FilterCode::BandPass, 1000, 0, 1), 100, -13.94, 0.02},  // |0.2j / (0.99 + 0.1j)|
    {"AllPass1 flat", Make(FilterCode::AllPass1, 1000, 0, 1), 3000, 0.0, 1e-9},
    {"AllPass2 flat", Make(FilterCode::AllPass2, 1000, 0, 4), 900, 0.0, 1e-9},
    {"Flat", Make(FilterCode::Flat, 1000, 6, 1), 5000, 0.0, 0.0},
};
INSTANTIATE_TEST_SUITE_P(FilterDesign, WorkedMagnitude, ::testing::ValuesIn(kMagnitudeCases));

// Sections are the analogue prototypes at s = j (f = f0): |1 / (1 + j c1)|, and so on.
TEST(FilterDesign, SectionsMatchTheirPrototypeAtF0) {
    // Both coefficients are floats, as the section fields are, so the expected values use the same
    // rounded inputs.
    const float c1 = 0.7654F, c2 = 0.389F;
    const double atF0[] = {
        -10 * std::log10(1 + c1 * c1),                               // LowPassSection1
        -20 * std::log10(c1),                                        // LowPassSection2: |j c1|
        -10 * std::log10((1 - c2) * (1 - c2) + c1 * c1),             // LowPassSection2General
        -10 * std::log10(1 + c1 * c1),                               // HighPassSection1: |j / (j + c1)|
        -20 * std::log10(c1),                                        // HighPassSection2
        -10 * std::log10((c2 - 1) * (c2 - 1) + c1 * c1),             // HighPassSection2General
    };
    const FilterCode codes[] = {FilterCode::LowPassSection1,  FilterCode::LowPassSection2,
                                FilterCode::LowPassSection2General, FilterCode::HighPassSection1,
                                FilterCode::HighPassSection2, FilterCode::HighPassSection2General};
    for (int i = 0; i < 6; ++i) {
        // Each section is designed at 2500 Hz and read at 2500 Hz, where the digital level must
        // match the prototype within 1e-4 dB.
        const auto c = DesignBiquad({codes[i], 2500, 0, 0.05, c1, c2});
        ASSERT_TRUE(c.has_value());
        EXPECT_NEAR(plain::MagnitudeDb(*c, 2500), atF0[i], 1e-4) << static_cast<int>(codes[i]);
    }
}

// A Peak or shelf with 0 dB gain must design to the identity, and must plot all zeros in both
// magnitude and phase mode, for wide, moderate and very narrow Q.
TEST(FilterDesign, ZeroGainTakesTheBoostBranchAndIsFlatInBothModes) {
    for (FilterCode code : {FilterCode::Peak, FilterCode::LowShelf, FilterCode::HighShelf}) {
        for (double q : {0.4, 3.0, 128.0}) {
            for (bool phase : {false, true}) {
                Plot plot;
                plot.SetPhaseMode(phase);
                // Arguments are slot, gain, frequency, Q, code; slot 3 is used as a plain filter
                // slot.
                plot.SetFilter(3, 0.0, 47.5, q, code);
                const auto c = DesignBiquad(plot.Curve(3)->Params());
                ASSERT_TRUE(c.has_value());
                EXPECT_TRUE(c->IsIdentity());
                for (double v : plot.Values(3)) ASSERT_EQ(v, 0.0) << static_cast<int>(code) << " q " << q;
            }
        }
    }
}

// Codes 0, 18, -1 and 255 have no design. ComputeCoefficients fails and leaves the scratch set
// from the previous filter untouched, and the slot plots all zeros.
TEST(FilterDesign, UnknownCodesHaveNoCoefficientsAndDrawFlat) {
    for (int code : {0, 18, -1, 255}) {
        EXPECT_FALSE(DesignBiquad({static_cast<FilterCode>(code), 1000, 6, 1, 0, 0}).has_value()) << code;
        Plot plot;
        plot.SetFilter(0, 12.0, 1000.0, 2.0, FilterCode::Peak);  // leaves its set in the scratch
        const Biquad before = plot.Coefficients();
        plot.SetFilter(1, 12.0, 1000.0, 2.0, static_cast<FilterCode>(code));
        EXPECT_FALSE(plot.ComputeCoefficients(1));
        // Only b0 is compared; the Peak set left there has a b0 that an overwrite would change.
        EXPECT_EQ(plot.Coefficients().b0, before.b0);  // scratch untouched
        for (double v : plot.Values(1)) ASSERT_EQ(v, 0.0) << code;
    }
}

// Phase at grid points, with f0 on grid point kF0 so the value there is the phase at f0.
constexpr int kF0 = 2625;

// Phase is given in units of 10 degrees, so -4.5 is -45 degrees.
struct PhaseCase {
    const char* name;
    FilterCode code;
    double gain;
    double q;
    int point;
    double expectedUnits;  // 10 degrees
    double tolerance;
};

class PhaseUnfolding : public ::testing::TestWithParam<PhaseCase> {};

// Phase mode is switched on before the filter is set, so the slot holds phase rather than level.
TEST_P(PhaseUnfolding, ShowsThePhaseInItsRange) {
    const PhaseCase& c = GetParam();
    Plot plot;
    plot.SetPhaseMode(true);
    plot.SetFilter(0, c.gain, GridFrequency(kF0), c.q, c.code);
    EXPECT_NEAR(plot.Values(0)[static_cast<std::size_t>(c.point)], c.expectedUnits, c.tolerance) << c.name;
}

// Tolerances widen where the phase is still moving: next to the all-pass jump at f0 and at the top
// point 4095.
const PhaseCase kPhaseCases[] = {
    {"LowPass1 -45 at f0", FilterCode::LowPass1, 0, 1, kF0, -4.5, 1e-6},
    {"LowPass1 ~0 at 1 Hz", FilterCode::LowPass1, 0, 1, 0, 0.0, 0.01},
    {"HighPass1 +45 at f0", FilterCode::HighPass1, 0, 1, kF0, 4.5, 1e-6},
    {"HighPass1 ~+90 at 1 Hz", FilterCode::HighPass1, 0, 1, 0, 9.0, 0.01},
    {"HighPass2 +90 at f0", FilterCode::HighPass2, 0, 0.7071, kF0, 9.0, 1e-6},
    {"HighPass2 ~+180 at 1 Hz", FilterCode::HighPass2, 0, 0.7071, 0, 18.0, 0.01},
    {"LowPass2 -90 at f0", FilterCode::LowPass2, 0, 0.7071, kF0, -9.0, 1e-6},
    {"LowPass2 ~-180 at the top", FilterCode::LowPass2, 0, 0.7071, 4095, -18.0, 0.2},
    {"AllPass1 +90 at f0", FilterCode::AllPass1, 0, 1, kF0, 9.0, 1e-6},
    {"AllPass1 ~+180 at 1 Hz", FilterCode::AllPass1, 0, 1, 0, 18.0, 0.02},
    {"AllPass1 ~0 at the top", FilterCode::AllPass1, 0, 1, 4095, 0.0, 0.1},
    {"AllPass2 -180 just below f0", FilterCode::AllPass2, 0, 2, kF0 - 1, -18.0, 0.3},
    {"AllPass2 +180 just above f0", FilterCode::AllPass2, 0, 2, kF0 + 1, 18.0, 0.3},
    {"AllPass2 ~0 at 1 Hz", FilterCode::AllPass2, 0, 2, 0, 0.0, 0.01},
    {"AllPass2 ~0 at the top", FilterCode::AllPass2, 0, 2, 4095, 0.0, 0.2},
    {"Peak 0 at f0", FilterCode::Peak, 6, 2, kF0, 0.0, 1e-6},
    {"BandPass 0 at f0", FilterCode::BandPass, 0, 1, kF0, 0.0, 1e-6},
};
INSTANTIATE_TEST_SUITE_P(FilterDesign, PhaseUnfolding, ::testing::ValuesIn(kPhaseCases));

// The fix-ups turn the single-argument arc tangent into each filter's continuous phase:
// no 180-degree jumps anywhere on the grid (the second-order all-pass alone jumps from
// -180 to +180 degrees at f0, checked above).
TEST(FilterDesign, UnfoldedPhaseIsContinuous) {
    // Plain filters in both signs of gain, plus every section code with real coefficients.
    const FilterParams filters[] = {
        {FilterCode::Peak, 1000, 12, 0.707, 0, 0},          {FilterCode::Peak, 1000, -12, 0.707, 0, 0},
        {FilterCode::LowShelf, 1000, 12, 0.707, 0, 0},      {FilterCode::LowShelf, 1000, -12, 0.707, 0, 0},
        {FilterCode::HighShelf, 1000, 12, 0.707, 0, 0},     {FilterCode::HighShelf, 1000, -12, 0.707, 0, 0},
        {FilterCode::LowShelf, 200, 6, 3.0, 0, 0},          {FilterCode::HighShelf, 5000, -6, 3.0, 0, 0},
        {FilterCode::HighPass2, 1000, 0, 0.707, 0, 0},      {FilterCode::LowPass2, 1000, 0, 0.707, 0, 0},
        {FilterCode::BandPass, 1000, 0, 1, 0, 0},           {FilterCode::AllPass1, 1000, 0, 1, 0, 0},
        {FilterCode::LowPass1, 1000, 0, 1, 0, 0},           {FilterCode::HighPass1, 1000, 0, 1, 0, 0},
        {FilterCode::LowPassSection1, 1000, 0, 0.05, 0.756F, 0},
        {FilterCode::LowPassSection2, 1000, 0, 0.05, 0.3902F, 0},
        {FilterCode::LowPassSection2General, 1000, 0, 0.05, 0.3728F, 0.2087F},
        {FilterCode::HighPassSection1, 1000, 0, 0.05, 0.756F, 0},
        {FilterCode::HighPassSection2, 1000, 0, 0.05, 0.3902F, 0},
        {FilterCode::HighPassSection2General, 1000, 0, 0.05, 1.3617F, 0.618F},
    };
    for (const FilterParams& f : filters) {
        Plot plot;
        plot.SetPhaseMode(true);
        // SetSection is used instead of SetFilter so the c1 and c2 coefficients reach the
        // sections.
        plot.SetSection(0, f.gain, f.freq, f.q, f.code, f.c1, f.c2);
        const auto v = plot.Values(0);
        double jump = 0;
        // Largest step between neighbouring points; under 1 unit means no jump of 10 degrees or
        // more.
        for (std::size_t i = 1; i < v.size(); ++i) jump = std::max(jump, std::fabs(v[i] - v[i - 1]));
        EXPECT_LT(jump, 1.0) << "code " << static_cast<int>(f.code) << " gain " << f.gain;
    }
}

// Point i lies at 48000^(i / 4096) Hz, so point 0 is 1 Hz and point 4095 is just under 48 kHz.
// GridPosition is the inverse, putting 1000 Hz at 4096 · 3 / log10(48000), about 2624.9.
// Out-of-range points clamp to the ends, and 0 Hz maps to an infinite position, since its
// logarithm is minus infinity.
TEST(FrequencyGrid, RunsFromOneHertzToJustBelowNyquist) {
    EXPECT_DOUBLE_EQ(GridFrequency(0), 1.0);
    EXPECT_NEAR(GridFrequency(4095), std::pow(48000.0, 4095.0 / 4096.0), 1e-6);
    EXPECT_LT(GridFrequency(4095), 48000.0);
    EXPECT_NEAR(GridPosition(1000.0), 4096.0 * 3.0 / std::log10(48000.0), 1e-9);
    EXPECT_NEAR(GridPosition(1000.0), 2624.9, 0.05);
    EXPECT_NEAR(GridPosition(GridFrequency(1234)), 1234.0, 1e-9);
    EXPECT_EQ(GridFrequency(-5), GridFrequency(0));  // clamped
    EXPECT_EQ(GridFrequency(99999), GridFrequency(4095));
    EXPECT_TRUE(std::isinf(GridPosition(0.0)));
}

}  // namespace
