// Filling a channel's curves from the parameter model and from a band editor.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordingChart.h"
#include "curves/CurveAssembly.h"
#include "curves/Tables.h"
#include "model/UnitModel.h"
#include "model/Scales.h"

using namespace merida;
using namespace merida::curves;

namespace {

double At(const Plot& plot, int slot, double hz) {
    return plot.Values(slot)[static_cast<std::size_t>(std::lround(GridPosition(hz)))];
}

constexpr int kOut3 = 6;

TEST(CurveAssembly, DefaultChannelIsFlatWithEveryHandleInPlace) {
    UnitModel model;
    RecordingChart chart;
    Plot plot(&chart);
    RefreshChannelCurves(plot, kOut3, model);
    for (double v : plot.Values(TotalSlot)) ASSERT_EQ(v, 0.0);
    const int defaultIndices[] = {31, 63, 95, 127, 158, 190, 222, 253, 285};
    for (int b = 0; b < 9; ++b) {
        ASSERT_EQ(chart.blocks.count(b), 1u) << b;
        EXPECT_DOUBLE_EQ(chart.blocks[b].frequency, FreqIndexToHz(defaultIndices[b]));
        EXPECT_EQ(chart.blocks[b].kind, kHandlePeqBand);
        EXPECT_EQ(chart.blocks[b].y, 0.0);
        EXPECT_DOUBLE_EQ(chart.blocks[b].q, 3.0);
    }
    EXPECT_EQ(chart.blocks.count(9), 0u);
    EXPECT_DOUBLE_EQ(chart.blocks[HighPassSlot].frequency, FreqIndexToHz(0));
    EXPECT_DOUBLE_EQ(chart.blocks[LowPassSlot].frequency, FreqIndexToHz(300));
    EXPECT_EQ(chart.curves[TotalSlot].colour, colour::Yellow);  // output 3
}

// An input's total is what the unit does: its graphic EQ is part of it, unless bypassed.
TEST(CurveAssembly, AnInputsTotalHoldsItsGraphicEq) {
    UnitModel model;
    constexpr int kInB = 1;
    constexpr int k1kHz = 17;  // the 1 kHz band of the graphic EQ
    ASSERT_DOUBLE_EQ(GeqCentres[k1kHz], 1000.0);
    model.SetGeqBand(kInB, k1kHz, 186);  // +6.6 dB
    Plot plot;
    RefreshChannelCurves(plot, kInB, model);
    EXPECT_NEAR(At(plot, TotalSlot, 1000.0), 6.6, 0.05);
    EXPECT_NEAR(At(plot, GeqTotalSlot, 1000.0), 6.6, 0.05);
    model.SetGeqBypass(0x2);
    RefreshChannelCurves(plot, kInB, model);
    EXPECT_NEAR(At(plot, TotalSlot, 1000.0), 0.0, 1e-9);
    // Outputs have no graphic EQ; an output's plot keeps slot 30 flat.
    Plot output;
    RefreshChannelCurves(output, kOut3, model);
    EXPECT_TRUE(output.Curve(GeqTotalSlot)->zero);
}

// The EQ bypass leaves the PEQ out of the total (an input keeps its graphic EQ, every
// channel its crossovers) and draws the bands' handles as bypassed.
TEST(CurveAssembly, EqBypassLeavesThePeqOutOfTheTotal) {
    UnitModel model;
    constexpr int kInB = 1;
    model.SetGeqBand(kInB, 17, 186);                      // +6.6 dB at 1 kHz
    model.SetPeqBand(kInB, 0, {60, 170, 35, 0}, false);   // -6 dB at 1 kHz
    model.SetPeqBand(kOut3, 0, {180, 170, 35, 0}, false); // +6 dB at 1 kHz
    model.SetHighPass(kOut3, 70, 8);                      // BW 24 at 100 Hz
    for (const int ch : {kInB, kOut3}) {
        RecordingChart chart;
        Plot plot(&chart);
        RefreshChannelCurves(plot, ch, model);
        const double withEq = At(plot, TotalSlot, 1000.0);
        model.SetEqBypass(ch, 1 << SideIndex(ch));
        RefreshChannelCurves(plot, ch, model);
        const double expected = ch == kInB ? At(plot, GeqTotalSlot, 1000.0) : At(plot, HighPassSlot, 1000.0);
        EXPECT_NEAR(At(plot, TotalSlot, 1000.0), expected, 1e-9) << ch;
        EXPECT_NEAR(At(plot, TotalSlot, 50.0), At(plot, GeqTotalSlot, 50.0) + At(plot, HighPassSlot, 50.0), 1e-9);
        EXPECT_NEAR(chart.curves[BypassedTotalSlot].values[static_cast<std::size_t>(std::lround(GridPosition(1000.0)))],
                    withEq, 1e-9) << ch;
        EXPECT_TRUE(chart.blocks[0].bypassed);
        // Off again, through the bypass alone.
        model.SetEqBypass(ch, 0);
        RefreshEqBypass(plot, ch, model);
        EXPECT_NEAR(At(plot, TotalSlot, 1000.0), withEq, 1e-9) << ch;
        EXPECT_FALSE(chart.blocks[0].bypassed);
        EXPECT_EQ(chart.curves.count(BypassedTotalSlot), 0u);
    }
}

TEST(CurveAssembly, BandsFromTheModelWithTheirBypass) {
    UnitModel model;
    model.SetPeqBand(kOut3, 0, {180, 170, 10, 0}, false);  // Peak +6 dB, 1 kHz, Q 0.71
    model.SetPeqBand(kOut3, 1, {60, 140, 35, 2}, true);    // bypassed high shelf -6 dB
    model.SetPeqBand(kOut3, 2, {150, 200, 35, 3}, false);  // LP -6dB at 2 kHz (gain unused)
    for (bool phase : {false, true}) {
        RecordingChart chart;
        Plot plot(&chart);
        plot.SetPhaseMode(phase);
        RefreshPeqCurves(plot, kOut3, ModelPeqBands(model, kOut3));

        const FilterCurve& peak = *plot.Curve(0);
        EXPECT_EQ(peak.code, FilterCode::Peak);
        EXPECT_DOUBLE_EQ(peak.gain, 6.0);
        EXPECT_DOUBLE_EQ(peak.freq, 1000.0);
        EXPECT_DOUBLE_EQ(peak.q, 0.71);

        const FilterCurve& bypassed = *plot.Curve(1);
        EXPECT_EQ(bypassed.code, FilterCode::Flat);
        EXPECT_EQ(bypassed.gain, 0.0);
        for (double v : bypassed.values()) ASSERT_EQ(v, 0.0);
        // The handle keeps the band's gain; in the phase view it stands on its (flat) curve.
        EXPECT_DOUBLE_EQ(chart.blocks[1].y, phase ? 0.0 : -6.0);

        EXPECT_EQ(plot.Curve(2)->code, FilterCode::LowPass1);
        if (!phase) {
            EXPECT_NEAR(At(plot, TotalSlot, 1000), 6.0 + At(plot, 2, 1000), 0.01);
            EXPECT_NEAR(At(plot, 2, FreqIndexToHz(200)), -3.01, 0.02);
        }
    }
}

TEST(CurveAssembly, CorruptStoredValuesDrawSomethingSane) {
    UnitModel model;
    model.SetPeqBand(kOut3, 0, {180, 170, 35, 9}, false);      // type 9: no filter
    model.SetPeqBand(kOut3, 1, {180, 170, 35, 200}, false);    // type far outside the list
    model.SetPeqBand(kOut3, 2, {999, 5000, 200, 0}, false);    // gain, frequency, Q out of range
    model.SetHighPass(kOut3, 65535, 99);                       // slope outside the list
    model.SetLowPass(kOut3, 400, 8);                           // frequency beyond index 300
    RecordingChart chart;
    Plot plot(&chart);
    RefreshChannelCurves(plot, kOut3, model);
    for (int slot : {0, 1, HighPassSlot}) {
        for (double v : plot.Values(slot)) ASSERT_EQ(v, 0.0) << slot;
    }
    const FilterCurve& band = *plot.Curve(2);
    EXPECT_DOUBLE_EQ(band.gain, 12.0);
    EXPECT_DOUBLE_EQ(band.freq, FreqIndexToHz(300));
    EXPECT_DOUBLE_EQ(band.q, 128.0);
    EXPECT_DOUBLE_EQ(plot.Curve(LowPassSlot)->freq, FreqIndexToHz(300));
    for (double v : plot.Values(TotalSlot)) ASSERT_TRUE(std::isfinite(v));
}

// The window's band editor feeds RefreshPeqCurves directly.
struct EditorBands final : PeqBandSource {
    std::vector<BandSetting> bands;
    int BandCount() const override { return static_cast<int>(bands.size()); }
    BandSetting Band(int band) const override { return bands[static_cast<std::size_t>(band)]; }
};

TEST(CurveAssembly, BandEditorSourceFillsOnlyBandSlots) {
    EditorBands editor;
    editor.bands.resize(40, BandSetting{3.0, 500.0, 2.0, 0, false});
    Plot plot;
    plot.BuildCrossoverCurve(true, 8, 100);
    const double highPassBefore = plot.Values(HighPassSlot)[500];
    RefreshPeqCurves(plot, 0, editor);
    EXPECT_EQ(plot.Curve(30)->code, FilterCode::Peak);
    EXPECT_EQ(plot.Curve(HighPassSlot)->code, FilterCode::HighPassSection2);
    EXPECT_EQ(plot.Values(HighPassSlot)[500], highPassBefore);
    EXPECT_NEAR(At(plot, TotalSlot, 500), 31 * 3.0, 0.05);
}

// The band editor's type list, by its labels.
TEST(CurveAssembly, EveryPeqTypeDrawsItsFilter) {
    const FilterCode expected[] = {
        FilterCode::Peak,      // "Peak"
        FilterCode::LowShelf,  // "Low Shelf"
        FilterCode::HighShelf, // "High Shelf"
        FilterCode::LowPass1,  // "LP -6dB"
        FilterCode::LowPass2,  // "LP -12dB"
        FilterCode::HighPass1, // "HP -6dB"
        FilterCode::HighPass2, // "HP -12dB"
        FilterCode::AllPass1,  // "Allpass1"
        FilterCode::AllPass2,  // "Allpass2"
    };
    EditorBands editor;
    for (int type = 0; type < 9; ++type) editor.bands.push_back({4.0, 700.0, 0.71, type, false});
    Plot plot;
    RefreshPeqCurves(plot, 0, editor);
    for (int type = 0; type < 9; ++type) EXPECT_EQ(plot.Curve(type)->code, expected[type]) << type;
    EXPECT_EQ(PeqCode(9), FilterCode::None);
    EXPECT_EQ(PeqCode(-1), FilterCode::None);
}

TEST(CurveAssembly, GraphicEqFromTheModel) {
    UnitModel model;
    model.SetGeqBand(2, 17, 180);  // input C, 1 kHz band +6 dB
    model.SetGeqBand(2, 0, 90);    // 20 Hz band -3 dB
    RecordingChart chart;
    Plot plot(&chart);
    RefreshGeqCurves(plot, kFirstGeqPlot + 2, model);
    const FilterCurve& band = *plot.Curve(17);
    EXPECT_EQ(band.code, FilterCode::Peak);
    EXPECT_EQ(band.freq, 1000.0);
    EXPECT_EQ(band.q, 8.65);
    EXPECT_DOUBLE_EQ(band.gain, 6.0);
    EXPECT_EQ(plot.Curve(5)->freq, 63.0);
    EXPECT_NEAR(At(plot, TotalSlot, 1000), 6.0, 0.02);
    EXPECT_NEAR(At(plot, TotalSlot, 20), -3.0, 0.05);
    EXPECT_NEAR(At(plot, TotalSlot, 5000), 0.0, 0.01);
    EXPECT_EQ(chart.curves[TotalSlot].colour, colour::Teal);  // GEQ chart of input C
    EXPECT_EQ(chart.pageUpdates, 1);

    for (int notGeq : {kFirstGeqPlot - 1, kFirstGeqPlot + 4, 0}) {
        RecordingChart other;
        Plot untouched(&other);
        RefreshGeqCurves(untouched, notGeq, model);
        EXPECT_TRUE(other.calls.empty()) << notGeq;
    }
}

TEST(CurveAssembly, CrossoversFromTheModel) {
    UnitModel model;
    model.SetHighPass(1, 170, 8);   // input B: BW 24 high-pass at 1 kHz
    model.SetLowPass(1, 200, 20);   // LR 48 low-pass at about 2 kHz
    RecordingChart chart;
    Plot plot(&chart);
    RefreshHighPassCurve(plot, 1, model);
    RefreshLowPassCurve(plot, 1, model);
    EXPECT_EQ(plot.Curve(HighPassSlot)->code, FilterCode::HighPassSection2);
    EXPECT_DOUBLE_EQ(plot.Curve(HighPassSlot)->freq, 1000.0);
    EXPECT_EQ(plot.Curve(LowPassSlot)->code, FilterCode::LowPassSection2);
    EXPECT_DOUBLE_EQ(plot.Curve(LowPassSlot)->freq, FreqIndexToHz(200));
    EXPECT_NEAR(At(plot, TotalSlot, 500), -24.1, 0.2);
    EXPECT_EQ(chart.curves[TotalSlot].colour, colour::Olive);  // input B

    Plot untouched;
    RefreshHighPassCurve(untouched, 12, model);  // not a channel
    EXPECT_EQ(untouched.Curve(HighPassSlot)->code, FilterCode::HighShelf);
}

}  // namespace
