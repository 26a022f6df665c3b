// Crossover filters of every slope built from cascaded sections.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RecordingChart.h"
#include "curves/Plot.h"
#include "curves/Tables.h"

using namespace merida::curves;

namespace {

// Reads the nearest grid point by rounding the fractional grid position; 1000 Hz sits at 2624.9,
// so it reads point 2625.
double At(const Plot& plot, int slot, double hz) {
    return plot.Values(slot)[static_cast<std::size_t>(std::lround(GridPosition(hz)))];
}

enum class Family { Butterworth, Bessel, LinkwitzRiley };
// index is the value the slope selector stores; order 4 with LinkwitzRiley is the 24 dB-per-octave
// slope 10.
struct Slope {
    int index;
    Family family;
    int order;  // dB per octave / 6
};
// The slope list as the slope selector offers it.
const Slope kSlopes[] = {
    {1, Family::Butterworth, 1},   {2, Family::Bessel, 1},         {3, Family::Butterworth, 2},
    {4, Family::Bessel, 2},        {5, Family::LinkwitzRiley, 2},  {6, Family::Butterworth, 3},
    {7, Family::Bessel, 3},        {8, Family::Butterworth, 4},    {9, Family::Bessel, 4},
    {10, Family::LinkwitzRiley, 4}, {11, Family::Butterworth, 5},  {12, Family::Bessel, 5},
    {13, Family::Butterworth, 6},  {14, Family::Bessel, 6},        {15, Family::LinkwitzRiley, 6},
    {16, Family::Butterworth, 7},  {17, Family::Bessel, 7},        {18, Family::Butterworth, 8},
    {19, Family::Bessel, 8},       {20, Family::LinkwitzRiley, 8},
};

class EverySlope : public ::testing::TestWithParam<Slope> {};

TEST_P(EverySlope, FallsAtItsRateAndSumsItsSections) {
    const Slope s = GetParam();
    // About 6.02 dB per order, so order 4 expects a fall of 24.08 dB per octave.
    const double perOctave = 20 * std::log10(2.0) * s.order;
    for (bool high : {true, false}) {
        Plot plot;
        // Well inside the stop band and away from Nyquist's warping: a high-pass at 1 kHz
        // measured 5 octaves below, a low-pass at 100 Hz 5 octaves above.
        const double f0 = high ? 1000 : 100;
        ASSERT_TRUE(plot.BuildCrossoverCurve(high, s.index, f0));
        const int slot = high ? HighPassSlot : LowPassSlot;
        // Both differences take the octave nearer the pass band minus the one farther out, so a
        // falling skirt gives a positive number: 62.5 minus 31.25 Hz for the high-pass, 3200 minus
        // 6400 Hz for the low-pass.
        const double fall = high ? At(plot, slot, 62.5) - At(plot, slot, 31.25) : At(plot, slot, 3200) - At(plot, slot, 6400);
        // The allowance grows with order, 0.15 dB for each 6 dB of slope.
        EXPECT_NEAR(fall, perOctave, 0.15 * s.order) << (high ? "high" : "low") << " slope " << s.index;
        // Pass band flat.
        EXPECT_NEAR(At(plot, slot, high ? 20000 : 1), 0.0, 0.05);
        // The result slot records the crossover frequency with zero gain, whatever sections it
        // sums.
        EXPECT_EQ(plot.Curve(slot)->freq, f0);
        EXPECT_EQ(plot.Curve(slot)->gain, 0.0);

        // Slope 1 lays out no sections, so there is no sum to compare.
        if (s.index == 1) continue;  // Butterworth 6 is the result slot itself, no sections
        // The result must equal the dB sum of all section slots, checked on every seventh point,
        // so unused sections must add exactly zero.
        std::vector<double> sum(kGridSize, 0.0);
        for (int k = kFirstSectionSlot; k < kFirstSectionSlot + kSectionSlotCount; ++k)
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += plot.Values(k)[i];
        for (std::size_t i = 0; i < sum.size(); i += 7) ASSERT_NEAR(plot.Values(slot)[i], sum[i], 1e-9);
    }
}
// Names each instance after its selector value, for example "slope10".
INSTANTIATE_TEST_SUITE_P(Crossover, EverySlope, ::testing::ValuesIn(kSlopes),
                         [](const auto& p) { return "slope" + std::to_string(p.param.index); });

// Levels at the crossover frequency, read on a grid point.
TEST(Crossover, LevelAtTheCrossoverFrequency) {
    // Placing f0 exactly on grid point 2625 (about 1 kHz) makes the value at index 2625 the level
    // at f0, with no rounding.
    const double f0 = GridFrequency(2625);
    struct Case {
        int slope;
        bool high;
        double db;
        double tolerance;
    };
    // Butterworth slopes and Bessel 12 are 3.01 dB down at f0, and every Linkwitz-Riley slope is
    // 6.02 dB down.
    const Case cases[] = {
        {8, false, -3.01, 0.01},  // Butterworth 24 low-pass
        {8, true, -3.01, 0.01},   {18, false, -3.01, 0.01}, {1, true, -3.01, 0.01}, {3, false, -3.01, 0.01},
        {4, false, -3.01, 0.01},  // Bessel 12
        {10, true, -6.02, 0.01},  // Linkwitz-Riley 24 high-pass
        {5, false, -6.02, 0.01},  {15, true, -6.02, 0.01}, {20, false, -6.02, 0.01},
    };
    for (const Case c : cases) {
        Plot plot;
        plot.BuildCrossoverCurve(c.high, c.slope, f0);
        EXPECT_NEAR(plot.Values(c.high ? HighPassSlot : LowPassSlot)[2625], c.db, c.tolerance) << c.slope;
    }
    Plot plot;
    // A Butterworth 24 low-pass at 1 kHz, read one octave above, is about 24.1 dB down.
    plot.BuildCrossoverCurve(false, 8, 1000);
    EXPECT_NEAR(At(plot, LowPassSlot, 2000), -24.1, 0.05);
}

TEST(Crossover, SectionsAreLaidOutInTheScratchSlots) {
    struct Expect {
        FilterCode code;
        float c1, c2;
    };
    // An unused section slot: Flat code with both coefficients zero.
    constexpr Expect kFlat{FilterCode::Flat, 0, 0};
    struct Case {
        int slope;
        bool high;
        std::array<Expect, 5> sections;
    };
    // Odd orders put their first-order part in section 0, while even Butterworth orders leave it
    // Flat. Linkwitz-Riley slopes repeat each section twice, so LR 48 holds the two Butterworth 24
    // sections twice each. Bessel second-order parts use the General codes with a second
    // coefficient.
    const Case cases[] = {
        {8, false,  // BW 24
         {kFlat, Expect{FilterCode::LowPassSection2, 0.7654F, 0}, Expect{FilterCode::LowPassSection2, 1.8478F, 0}, kFlat,
          kFlat}},
        {16, true,  // BW 42
         {Expect{FilterCode::HighPassSection1, 1, 0}, Expect{FilterCode::HighPassSection2, 0.445F, 0},
          Expect{FilterCode::HighPassSection2, 1.247F, 0}, Expect{FilterCode::HighPassSection2, 1.8019F, 0}, kFlat}},
        {7, true,  // Bessel 18
         {Expect{FilterCode::HighPassSection1, 0.756F, 0}, Expect{FilterCode::HighPassSection2General, 0.9996F, 0.4772F},
          kFlat, kFlat, kFlat}},
        {19, false,  // Bessel 48
         {kFlat, Expect{FilterCode::LowPassSection2General, 1.1112F, 0.3126F},
          Expect{FilterCode::LowPassSection2General, 0.9754F, 0.2979F},
          Expect{FilterCode::LowPassSection2General, 0.7202F, 0.2621F},
          Expect{FilterCode::LowPassSection2General, 0.3728F, 0.2087F}}},
        {5, true,  // LR 12
         {Expect{FilterCode::HighPassSection1, 1, 0}, Expect{FilterCode::HighPassSection1, 1, 0}, kFlat, kFlat, kFlat}},
        {15, false,  // LR 36
         {Expect{FilterCode::LowPassSection1, 1, 0}, Expect{FilterCode::LowPassSection1, 1, 0},
          Expect{FilterCode::LowPassSection2, 1, 0}, Expect{FilterCode::LowPassSection2, 1, 0}, kFlat}},
        {20, true,  // LR 48
         {Expect{FilterCode::HighPassSection2, 1.8478F, 0}, Expect{FilterCode::HighPassSection2, 1.8478F, 0},
          Expect{FilterCode::HighPassSection2, 0.7654F, 0}, Expect{FilterCode::HighPassSection2, 0.7654F, 0}, kFlat}},
    };
    for (const Case& c : cases) {
        Plot plot;
        plot.BuildCrossoverCurve(c.high, c.slope, 640);
        // Tracks the last used section, whose code the result slot must carry.
        FilterCode last = FilterCode::None;
        for (int k = 0; k < 5; ++k) {
            const FilterCurve& s = *plot.Curve(kFirstSectionSlot + k);
            const Expect& e = c.sections[static_cast<std::size_t>(k)];
            EXPECT_EQ(s.code, e.code) << "slope " << c.slope << " section " << k;
            EXPECT_EQ(s.c1, e.c1) << "slope " << c.slope << " section " << k;
            EXPECT_EQ(s.c2, e.c2) << "slope " << c.slope << " section " << k;
            // Used sections sit at the crossover frequency (640 Hz here), and unused ones at 1000
            // Hz.
            EXPECT_EQ(s.freq, e.code == FilterCode::Flat ? 1000.0 : 640.0);
            EXPECT_EQ(s.q, kSectionQ);
            if (e.code != FilterCode::Flat) last = e.code;
        }
        EXPECT_EQ(plot.Curve(c.high ? HighPassSlot : LowPassSlot)->code, last) << "slope " << c.slope;
    }
}

// Building a four-section slope and then a one-section slope must match a fresh build exactly, so
// the leftover sections must be reset rather than summed into the new result.
TEST(Crossover, ShorterSlopeClearsTheLeftoverSections) {
    Plot rebuilt;
    rebuilt.BuildCrossoverCurve(false, 20, 2000);  // LR 48 fills four sections
    rebuilt.BuildCrossoverCurve(false, 3, 2000);   // BW 12 needs one
    Plot fresh;
    fresh.BuildCrossoverCurve(false, 3, 2000);
    for (std::size_t i = 0; i < kGridSize; i += 5) ASSERT_EQ(rebuilt.Values(LowPassSlot)[i], fresh.Values(LowPassSlot)[i]);
}

// Slope 0 turns the result slot into a Flat curve at f0 with all values zero, even right after a
// Linkwitz-Riley 48 build.
TEST(Crossover, BypassAndSixDbAreTheResultSlotItself) {
    Plot plot;
    plot.BuildCrossoverCurve(true, 20, 500);
    plot.BuildCrossoverCurve(true, 0, 500);
    EXPECT_EQ(plot.Curve(HighPassSlot)->code, FilterCode::Flat);
    EXPECT_EQ(plot.Curve(HighPassSlot)->freq, 500.0);
    for (double v : plot.Values(HighPassSlot)) ASSERT_EQ(v, 0.0);

    // Slope 1 is a single first-order section with c1 = 1 in the result slot itself. A decade
    // above 500 Hz it reads about 20 dB down, and every section slot reads Flat afterwards.
    plot.BuildCrossoverCurve(false, 1, 500);
    EXPECT_EQ(plot.Curve(LowPassSlot)->code, FilterCode::LowPassSection1);
    EXPECT_EQ(plot.Curve(LowPassSlot)->c1, 1.0F);
    EXPECT_NEAR(At(plot, LowPassSlot, 5000), -20.0, 0.2);
    for (int k = kFirstSectionSlot; k < kFirstSectionSlot + kSectionSlotCount; ++k)
        EXPECT_EQ(plot.Curve(k)->code, FilterCode::Flat);
}

// Each slope outside the list fails, zeroes the result, and still draws a high-pass handle. Slope
// 8 is built first so the zeros show a reset, not an untouched slot.
TEST(Crossover, SlopesOutsideTheListDrawAsBypassed) {
    for (int slope : {-1, 21, 255}) {
        RecordingChart chart;
        Plot plot(&chart);
        plot.BuildCrossoverCurve(true, 8, 300);
        EXPECT_FALSE(plot.BuildCrossoverCurve(true, slope, 300)) << slope;
        for (double v : plot.Values(HighPassSlot)) ASSERT_EQ(v, 0.0);
        EXPECT_EQ(chart.blocks[HighPassSlot].kind, kHandleHighPass);
    }
}

// Handles sit at the crossover frequency's grid position and at 0 dB, coloured aqua for the
// high-pass and lime for the low-pass.
TEST(Crossover, HandlesAreMarkedHighPassAndLowPass) {
    RecordingChart chart;
    Plot plot(&chart);
    plot.BuildCrossoverCurve(true, 10, 80);
    plot.BuildCrossoverCurve(false, 10, 8000);
    ASSERT_EQ(chart.blocks.count(HighPassSlot), 1u);
    ASSERT_EQ(chart.blocks.count(LowPassSlot), 1u);
    EXPECT_EQ(chart.blocks[HighPassSlot].kind, kHandleHighPass);
    EXPECT_EQ(chart.blocks[HighPassSlot].colour, colour::Aqua);
    EXPECT_DOUBLE_EQ(chart.blocks[HighPassSlot].x, GridPosition(80));
    EXPECT_EQ(chart.blocks[HighPassSlot].y, 0.0);
    EXPECT_EQ(chart.blocks[LowPassSlot].kind, kHandleLowPass);
    EXPECT_EQ(chart.blocks[LowPassSlot].colour, colour::Lime);
    EXPECT_DOUBLE_EQ(chart.blocks[LowPassSlot].x, GridPosition(8000));
    // Both results stand side by side in the total.
    plot.SumTotal(4);
    // Each Linkwitz-Riley 24 is 6.02 dB down at its own f0, and the other filter is close to flat
    // there, so the total reads about the same.
    EXPECT_NEAR(At(plot, TotalSlot, 80), -6.02, 0.1);
    EXPECT_NEAR(At(plot, TotalSlot, 8000), -6.02, 0.1);
}

// With base 40 the five sections fall on slots 43 to 47, and Butterworth 24's first second-order
// section lands in 44. Base 41 and negative bases are refused.
TEST(Crossover, BaseThatDoesNotFitIsRefused) {
    Plot plot;
    EXPECT_FALSE(plot.BuildCrossoverCurve(true, 8, 1000, 41));
    EXPECT_FALSE(plot.BuildCrossoverCurve(true, 8, 1000, -1));
    EXPECT_TRUE(plot.BuildCrossoverCurve(true, 8, 1000, 40));  // sections 43 ... 47
    EXPECT_EQ(plot.Curve(44)->code, FilterCode::HighPassSection2);
}

}  // namespace

// Derives the design row from each name's number after the dash. "BW -18" gives 18 / 6 = row 3,
// "BL -12" gives 8 + 2 = 10, and "LK -24" gives 16 + 2 = 18.
TEST(Crossover, SlopeNamesMatchTheirDesignRows) {
    // "BW -18" must design a third-order Butterworth, "LK -24" the second Linkwitz-Riley row.
    EXPECT_EQ(SlopeNames[0], "Bypass");
    EXPECT_EQ(SlopeRowMap[0], 0);
    for (int slope = 1; slope < kSlopeCount; ++slope) {
        const std::string_view name = SlopeNames[static_cast<std::size_t>(slope)];
        const int db = std::stoi(std::string(name.substr(name.find('-') + 1)));
        const int row = SlopeRowMap[static_cast<std::size_t>(slope)];
        if (name.starts_with("BW")) EXPECT_EQ(row, db / 6) << name;
        else if (name.starts_with("BL")) EXPECT_EQ(row, 8 + db / 6) << name;
        else if (name.starts_with("LK")) EXPECT_EQ(row, 16 + db / 12) << name;
        else ADD_FAILURE() << name;
    }
}

// Each label must be the centre frequency printed with %g, so 1000 must read "1000" and a centre
// of 31.5 must read "31.5".
TEST(GraphicEq, CentreLabelsAreTheCentres) {
    for (int band = 0; band < kGeqBandCount; ++band) {
        char text[16];
        std::snprintf(text, sizeof text, "%g", GeqCentres[static_cast<std::size_t>(band)]);
        EXPECT_EQ(GeqCentreLabels[static_cast<std::size_t>(band)], text);
    }
}
