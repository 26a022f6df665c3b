// The Plot's slots, sums and what it hands to its chart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RecordingChart.h"
#include "curves/Plot.h"
#include "curves/Tables.h"

using namespace merida::curves;

namespace {

// A grid-length curve of one value. Passed to SetValues, it gives a slot a known curve, so sums
// can be checked exactly.
std::vector<double> Constant(double v) { return std::vector<double>(kGridSize, v); }

// A Plot built without a chart starts in magnitude mode. Every slot starts as a 0 dB HighShelf at
// 1000 Hz with q 0.4, zero section coefficients and an all-zero curve, so a fresh total is exactly
// flat.
TEST(Plot, StartsWithFortyEightFlatSlots) {
    const Plot plot;
    EXPECT_FALSE(plot.PhaseMode());
    for (int s = 0; s < kSlotCount; ++s) {
        const FilterCurve* c = plot.Curve(s);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->code, FilterCode::HighShelf);
        EXPECT_EQ(c->freq, 1000.0);
        EXPECT_EQ(c->gain, 0.0);
        EXPECT_EQ(c->q, 0.4);
        EXPECT_EQ(c->c1, 0.0F);
        EXPECT_EQ(c->c2, 0.0F);
        EXPECT_FALSE(c->phase);
        for (double v : c->values()) ASSERT_EQ(v, 0.0);
    }
}

// Below 0, equal to kSlotCount, or far beyond it: getters return null or an empty span, setters
// return false, and the void calls do nothing. The chart's call list stays empty.
TEST(Plot, SlotNumbersOutsideTheSetAreRefused) {
    RecordingChart chart;
    Plot plot(&chart);
    for (int slot : {-1, kSlotCount, 1000}) {
        EXPECT_EQ(plot.Curve(slot), nullptr);
        EXPECT_TRUE(plot.Values(slot).empty());
        EXPECT_FALSE(plot.SetFilter(slot, 6, 1000, 1, FilterCode::Peak));
        EXPECT_FALSE(plot.SetSection(slot, 6, 1000, 1, FilterCode::Peak, 1, 1));
        EXPECT_FALSE(plot.SetValues(slot, Constant(1)));
        EXPECT_FALSE(plot.ComputeCoefficients(slot));
        plot.ComputeResponse(slot);
        plot.DrawSlot(slot, colour::Red);
        plot.PlaceHandle(slot, 0, kHandlePeqBand);
    }
    // A slot of kSlotCount draws nothing here. A negative slot is different: it falls back to slot
    // 0, as BandParametersShowTextFillAndDisplayOrOnlySwitchOff shows.
    plot.ShowBandParameters(0, kSlotCount, 0, 1, true);
    EXPECT_TRUE(chart.calls.empty());
}

TEST(Plot, SetFilterKeepsTheSectionCoefficientsAndSetSectionReplacesThem) {
    Plot plot;
    // SetSection stores c1 and c2; the SetFilter call after it changes the frequency but keeps
    // them.
    plot.SetSection(34, 0, 500, kSectionQ, FilterCode::LowPassSection2General, 1.3617F, 0.618F);
    plot.SetFilter(34, 0, 800, kSectionQ, FilterCode::LowPassSection2General);
    const FilterCurve& c = *plot.Curve(34);
    EXPECT_EQ(c.c1, 1.3617F);
    EXPECT_EQ(c.c2, 0.618F);
    EXPECT_EQ(c.freq, 800.0);
    // The value at the grid point nearest 800 Hz, found by rounding GridPosition, is about -3 dB.
    // So the response at the new frequency was computed with the stored c1 and c2.
    const auto atF0 = c.values()[static_cast<std::size_t>(std::lround(GridPosition(800)))];
    EXPECT_NEAR(atF0, -3.01, 0.05);  // the Bessel-12 section: its c1, c2 were used
}

TEST(Plot, PhaseModeRecomputesNothingUntilTheSlotIsSetAgain) {
    Plot plot;
    plot.SetFilter(2, 6, 1000, 1, FilterCode::Peak);
    const std::vector<double> magnitude(plot.Values(2).begin(), plot.Values(2).end());
    // SetPhaseMode sets the phase flag on every slot (slot 47 is checked) but leaves the computed
    // values alone. Only a later SetFilter recomputes slot 2 as phase.
    plot.SetPhaseMode(true);
    EXPECT_TRUE(plot.PhaseMode());
    EXPECT_TRUE(plot.Curve(47)->phase);
    EXPECT_TRUE(std::equal(magnitude.begin(), magnitude.end(), plot.Values(2).begin()));
    plot.SetFilter(2, 6, 1000, 1, FilterCode::Peak);
    EXPECT_NEAR(plot.Values(2)[0], 0.0, 0.01);  // phase: about 0 far below f0
    EXPECT_GT(plot.Values(2)[2000], 0.5);        // leading below f0 for a boost
}

TEST(Plot, TotalSumsSlotsZeroToThirtyTwoAndDrawsCurve33) {
    RecordingChart chart;
    Plot plot(&chart);
    // SumTotal(5) adds slots 0 to 32 only: 1.5 - 4.0 + 0.25 = -2.25 at every point. The 100.0
    // curves in slots 34, 39 and 47 are left out. The argument picks the colour of the drawn
    // total.
    plot.SetValues(0, Constant(1.5));
    plot.SetValues(17, Constant(-4.0));
    plot.SetValues(32, Constant(0.25));
    plot.SetValues(34, Constant(100.0));  // sections, overlays and the unused slot are not summed
    plot.SetValues(39, Constant(100.0));
    plot.SetValues(47, Constant(100.0));
    plot.SumTotal(5);
    for (double v : plot.Values(TotalSlot)) ASSERT_EQ(v, -2.25);
    ASSERT_EQ(chart.curves.count(TotalSlot), 1u);
    const auto& drawn = chart.curves[TotalSlot];
    EXPECT_EQ(drawn.values.size(), static_cast<std::size_t>(kGridSize));
    EXPECT_EQ(drawn.values[100], -2.25);
    EXPECT_EQ(drawn.colour, colour::Lime);  // output 2
    EXPECT_EQ(drawn.style, 0);

    // Clearing every band leaves an exactly flat total, not the last one.
    for (int s : {0, 17, 32}) plot.SetValues(s, {});
    plot.SumTotal(5);
    for (double v : plot.Values(TotalSlot)) ASSERT_EQ(v, 0.0);
}

// A bypassed section (slots 0 ... n - 1) is left out of the total and drawn, summed with
// the rest, dimmed behind it as curve 47; the curve goes when the bypass does.
TEST(Plot, ABypassedSectionIsLeftOutAndDrawnDimmedBehind) {
    RecordingChart chart;
    Plot plot(&chart);
    plot.SetValues(0, Constant(3.0));
    plot.SetValues(8, Constant(2.0));
    plot.SetValues(9, Constant(100.0));  // beyond a 9-band section
    plot.SetValues(31, Constant(-1.0));
    // SetBypassedSection(9) leaves slots 0 to 8 out of the total, which at point 500 is 100 - 1 =
    // 99. The dimmed curve keeps them: 3 + 2 + 100 - 1 = 104.
    plot.SetBypassedSection(9);
    plot.SumTotal(4);
    EXPECT_EQ(plot.Values(TotalSlot)[500], 99.0);
    EXPECT_EQ(plot.Values(BypassedTotalSlot)[500], 104.0);
    ASSERT_EQ(chart.curves.count(BypassedTotalSlot), 1u);
    EXPECT_EQ(chart.curves[BypassedTotalSlot].values[500], 104.0);
    EXPECT_EQ(chart.curves[BypassedTotalSlot].colour, Dimmed(colour::Red));  // output 1
    EXPECT_EQ(chart.curves[TotalSlot].values[500], 99.0);
    // A handle of the section is drawn bypassed; one beyond it and the crossovers are not.
    plot.SetFilter(2, 4.0, 500, 1.0, FilterCode::Peak);
    plot.PlaceHandle(2, 4.0F, kHandlePeqBand);
    plot.SetFilter(12, 4.0, 500, 1.0, FilterCode::Peak);
    plot.PlaceHandle(12, 4.0F, kHandlePeqBand);
    plot.BuildCrossoverCurve(true, 8, 100.0);
    EXPECT_TRUE(chart.blocks[2].bypassed);
    EXPECT_FALSE(chart.blocks[12].bypassed);
    EXPECT_FALSE(chart.blocks[HighPassSlot].bypassed);

    // Clearing the bypass takes effect on the next PlaceHandle and SumTotal. SumTotal removes the
    // BypassedTotalSlot curve only while it exists, so a second call adds no RemovePlot.
    plot.SetBypassedSection(0);
    plot.PlaceHandle(2, 4.0F, kHandlePeqBand);
    plot.SumTotal(4);
    EXPECT_FALSE(chart.blocks[2].bypassed);
    EXPECT_EQ(chart.curves.count(BypassedTotalSlot), 0u);
    const auto removes = std::count(chart.calls.begin(), chart.calls.end(), "RemovePlot");
    plot.SumTotal(4);
    EXPECT_EQ(std::count(chart.calls.begin(), chart.calls.end(), "RemovePlot"), removes) << "removed once";
    // All of slots 0 to 32 are summed again, now including the peaks placed in slots 2 and 12.
    EXPECT_NEAR(plot.Values(TotalSlot)[500], 3.0 + 2.0 + 100.0 + plot.Values(31)[500] + plot.Values(2)[500] +
                                               plot.Values(12)[500], 1e-9);
}

// A band or crossover drawn flat is a bypassed one: its handle reads as inactive.
TEST(Plot, FlatBandsAndCrossoversHaveBypassedHandles) {
    RecordingChart chart;
    Plot plot(&chart);
    // FilterCode::Flat marks a handle bypassed whatever its y. A 0 dB Peak draws flat too but
    // stays active. A crossover of slope 0 is bypassed; slope 10 is not.
    plot.SetFilter(3, 0.0, 800, 2.0, FilterCode::Flat);
    plot.PlaceHandle(3, -5.0F, kHandlePeqBand);
    plot.SetFilter(4, 0.0, 800, 2.0, FilterCode::Peak);  // a 0 dB peak is active, though flat
    plot.PlaceHandle(4, 0.0F, kHandlePeqBand);
    plot.BuildCrossoverCurve(false, 0, 8000.0);  // slope 0: bypassed
    EXPECT_TRUE(chart.blocks[3].bypassed);
    EXPECT_FALSE(chart.blocks[4].bypassed);
    EXPECT_TRUE(chart.blocks[LowPassSlot].bypassed);
    plot.BuildCrossoverCurve(false, 10, 8000.0);
    EXPECT_FALSE(chart.blocks[LowPassSlot].bypassed);
    // Dimming black still gives grey 53, 53, 53, so a dimmed dark curve stays visible.
    EXPECT_EQ(Dimmed(Rgb{0, 0, 0}), (Rgb{53, 53, 53}));  // dark colours stay visible
}

TEST(Plot, PhaseTotalsWrapAtMostTwiceEachWay) {
    struct Case {
        double sum, shown;
    };
    // In phase mode the total wraps by 36 into the range -18 to 18, at most twice. -60 becomes
    // -24, then 12. -100 stops at -28 after its two steps. 18 and -18 stay as they are, and -18.5
    // becomes 17.5. In magnitude mode the sum stays raw.
    const Case cases[] = {{-60, 12},  {-100, -28}, {25, -11},   {60, -12}, {100, 28}, {18, 18},
                          {-18, -18}, {-18.5, 17.5}, {54.5, -17.5}, {-40, -4}, {5, 5}};
    for (bool phase : {true, false}) {
        for (const Case c : cases) {
            Plot plot;
            plot.SetPhaseMode(phase);
            // The sum is split over slots 3 and 31, so the wrap applies to the total, not to each
            // slot.
            plot.SetValues(3, Constant(c.sum / 2));
            plot.SetValues(31, Constant(c.sum / 2));
            plot.SumTotal(0);
            EXPECT_DOUBLE_EQ(plot.Values(TotalSlot)[1000], phase ? c.shown : c.sum) << c.sum;
        }
    }
}

// The chart id of a slot's curve is the slot number, so RemoveSlotCurve(4) removes what
// DrawSlot(4) drew.
TEST(Plot, DrawSlotAndRemoveSlotCurveUseTheSlotNumberAsId) {
    RecordingChart chart;
    Plot plot(&chart);
    plot.SetFilter(4, 3, 200, 1, FilterCode::Peak);
    plot.DrawSlot(4, colour::Teal);
    ASSERT_EQ(chart.curves.count(4), 1u);
    EXPECT_EQ(chart.curves[4].colour, colour::Teal);
    EXPECT_EQ(chart.curves[4].values[1234], plot.Values(4)[1234]);
    plot.RemoveSlotCurve(4);
    EXPECT_EQ(chart.curves.count(4), 0u);
}

// PlaceHandle draws the block at the slot's index, with y the gain it is passed and x GridPosition
// of the slot's frequency. The colour depends on the slot: slots 2 and 16 share Fuchsia. The
// filter parameters come from the slot's curve.
TEST(Plot, HandlesSitAtTheBandAndCarryItsParameters) {
    struct Case {
        int slot;
        Rgb colour;
    };
    for (const Case c : {Case{0, colour::Red}, Case{2, colour::Fuchsia}, Case{8, colour::Teal},
                         Case{16, colour::Fuchsia}, Case{31, colour::Aqua}, Case{32, colour::Lime}}) {
        RecordingChart chart;
        Plot plot(&chart);
        plot.SetFilter(c.slot, -4.5, 2500, 2.2, FilterCode::LowShelf);
        plot.PlaceHandle(c.slot, -4.5F, kHandlePeqBand);
        ASSERT_EQ(chart.blocks.count(c.slot), 1u);
        const auto& b = chart.blocks[c.slot];
        EXPECT_EQ(b.y, -4.5);
        EXPECT_DOUBLE_EQ(b.x, GridPosition(2500));
        EXPECT_EQ(b.colour, c.colour) << c.slot;
        EXPECT_FALSE(b.hidden);
        EXPECT_EQ(b.kind, kHandlePeqBand);
        EXPECT_EQ(b.frequency, 2500.0);
        EXPECT_EQ(b.gain, -4.5);
        EXPECT_EQ(b.q, 2.2);
        EXPECT_EQ(b.code, static_cast<int>(FilterCode::LowShelf));
    }
}

TEST(Plot, BandParametersShowTextFillAndDisplayOrOnlySwitchOff) {
    RecordingChart chart;
    Plot plot(&chart);
    plot.SetFilter(0, 6, 1000, 1.4, FilterCode::Peak);
    plot.SetFilter(3, -3, 150, 0.7, FilterCode::HighShelf);
    // When switched on, ShowBandParameters calls DrawParam, DrawCurveFill and SetCurveDisplay, in
    // that order. The frequency and the fill come from the slot's curve, and the q is compared
    // within float precision.
    plot.ShowBandParameters(2, 3, -3.0F, 0.7F, true);
    EXPECT_EQ(chart.calls, (std::vector<std::string>{"DrawParam", "DrawCurveFill", "SetCurveDisplay"}));
    ASSERT_EQ(chart.params.size(), 1u);
    EXPECT_EQ(chart.params[0].kind, 2);
    EXPECT_EQ(chart.params[0].gain, -3.0);
    EXPECT_DOUBLE_EQ(chart.params[0].x, GridPosition(150));
    EXPECT_EQ(chart.params[0].frequency, 150.0F);
    EXPECT_NEAR(chart.params[0].q, 0.7, 1e-6);
    EXPECT_EQ(chart.params[0].colour, colour::Yellow);
    EXPECT_EQ(chart.fills[0].size(), static_cast<std::size_t>(kGridSize));
    EXPECT_EQ(chart.fills[0][3000], plot.Values(3)[3000]);
    EXPECT_EQ(chart.displays, std::vector<bool>{true});

    // The negative slot falls back to slot 0: its 1000 Hz frequency and its curve are used.
    plot.ShowBandParameters(kParamHighPass, -7, 0, 0, true);  // negative slot: slot 0
    EXPECT_EQ(chart.params.back().frequency, 1000.0F);
    EXPECT_EQ(chart.fills.back()[2624], plot.Values(0)[2624]);

    // The call list is cleared so that only the next call is checked: switching off sends only
    // SetCurveDisplay(false).
    chart.calls.clear();
    plot.ShowBandParameters(2, 3, 0, 0, false);
    EXPECT_EQ(chart.calls, std::vector<std::string>{"SetCurveDisplay"});
    EXPECT_EQ(chart.displays.back(), false);
}

// With no chart every call still runs, and the values are still computed: the total at 1 kHz is
// the +6 dB peak.
TEST(Plot, WorksWithoutAChart) {
    Plot plot;
    plot.SetFilter(0, 6, 1000, 1, FilterCode::Peak);
    plot.PlaceHandle(0, 6, kHandlePeqBand);
    plot.ShowBandParameters(0, 0, 6, 1, true);
    plot.DrawSlot(0, colour::Red);
    plot.RemoveSlotCurve(0);
    EXPECT_TRUE(plot.BuildCrossoverCurve(true, 8, 100));
    plot.SumTotal(0);
    EXPECT_NEAR(plot.Values(TotalSlot)[static_cast<std::size_t>(std::lround(GridPosition(1000)))], 6.0, 0.01);
}

TEST(Plot, CopiedValuesArePaddedAndSummed) {
    Plot plot;
    // A short vector fills only its first points and the rest reads 0, so the total at index 1 is
    // exactly slot 1's 2.0.
    plot.SetValues(1, std::vector<double>{1.0, 2.0, 3.0});
    const auto v = plot.Values(1);
    EXPECT_EQ(v[2], 3.0);
    EXPECT_EQ(v[3], 0.0);
    EXPECT_EQ(v[kGridSize - 1], 0.0);
    plot.SumTotal(0);
    EXPECT_EQ(plot.Values(TotalSlot)[1], 2.0);
}

}  // namespace
