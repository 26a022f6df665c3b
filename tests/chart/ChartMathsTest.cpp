// Chart geometry: ranges, mapping, grid, labels, layout, read-outs, mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart/ChartMaths.h"

using namespace merida::chart;

namespace {

// An X span of 2874 grid units and a Y span of 36 dB. On EditorMapping's default page one dB is
// 235 / 36 ≈ 6.53 pixels and one grid unit is 1018 / 2874 ≈ 0.354 pixels.
constexpr Range kEditorX{966.0, 3840.0};
constexpr Range kEditorY{-18.0, 18.0};

// Linear on both axes. The width and height are plot-page pixels; tests that need another page
// size pass their own.
PlotMapping EditorMapping(double w = 1018, double h = 235) {
    return MakeMapping(kEditorX, AxisFormat::Linear, kEditorY, AxisFormat::Linear, w, h);
}

}  // namespace

TEST(FloatFormat, Table) {
    struct Case {
        double value;
        FloatFormat format;
        int precision, digits;
        const char* text;
    } cases[] = {
        {20, FloatFormat::General, 4, 4, "20"},
        {1, FloatFormat::General, 4, 4, "1"},
        {0.5, FloatFormat::General, 4, 4, "0.5"},
        {-18, FloatFormat::General, 5, 4, "-18"},
        {180, FloatFormat::General, 5, 4, "180"},
        {0, FloatFormat::General, 5, 4, "0"},
        {3.14159265, FloatFormat::General, 5, 4, "3.1416"},
        {31415.9265, FloatFormat::General, 5, 4, "31416"},
        {314159.265, FloatFormat::General, 5, 4, "3.1416E+0005"},
        {3.14159265e-100, FloatFormat::General, 5, 4, "3.1416E-0100"},
        {3.14159265e-5, FloatFormat::General, 5, 4, "0.000031416"},
        {3.14159265e-6, FloatFormat::General, 5, 2, "3.1416E-06"},
        {1e20, FloatFormat::General, 5, 0, "1E+20"},
        {2.5, FloatFormat::Exponent, 4, 2, "2.500E+00"},
        {-6, FloatFormat::Fixed, 5, 1, "-6.0"},
        {-0.04, FloatFormat::Fixed, 5, 1, "0.0"},
        {1234567.891, FloatFormat::Number, 15, 2, "1,234,567.89"},
        {-1234.5, FloatFormat::Currency, 15, 2, "($1,234.50)"},
        {std::numeric_limits<double>::quiet_NaN(), FloatFormat::General, 5, 4, "NAN"},
        {-std::numeric_limits<double>::infinity(), FloatFormat::Fixed, 5, 4, "-INF"},
    };
    // Streaming the value names the failing row, since the texts alone would not.
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text) << c.value;
}

// From 1000 Hz up, frequencies switch to KHz with two decimals, so 20159.5 rounds to 20.16. Below
// that they keep one decimal, and a single integer digit is padded with a leading space.
TEST(FloatFormat, ParameterTexts) {
    EXPECT_EQ(FormatParamFrequency(1500), "1.50KHz");
    EXPECT_EQ(FormatParamFrequency(999), "999.0Hz");
    EXPECT_EQ(FormatParamFrequency(1000), "1.00KHz");
    EXPECT_EQ(FormatParamFrequency(19.7), "19.7Hz");
    EXPECT_EQ(FormatParamFrequency(5), " 5.0Hz");
    EXPECT_EQ(FormatParamFrequency(20159.5), "20.16KHz");
    EXPECT_EQ(FormatParamQ(1.41421), "Q:1.41");
    EXPECT_EQ(FormatParamGain(-6), "-6.0dB");
    EXPECT_EQ(FormatParamGain(12), "12.0dB");
}

// Equal linear bounds widen by one unit. Non-positive log bounds are replaced by positive ones,
// and NaN falls back to -1 ... 1. The factor argument shapes the log results.
TEST(Range, Repair) {
    struct Case {
        Range in;
        AxisFormat format;
        double factor;
        Range out;
    } cases[] = {
        {{-18, 18}, AxisFormat::Linear, kLogMinFactorY, {-18, 18}},
        {{5, 5}, AxisFormat::Linear, kLogMinFactorY, {5, 6}},  // equal range: 1 unit wide
        {{-3, -3}, AxisFormat::Linear, kLogMinFactorX, {-3, -2}},
        {{5, 5}, AxisFormat::Log, kLogMinFactorX, {5, 50}},
        {{-1, -5}, AxisFormat::Log, kLogMinFactorX, {1, 10}},  // non-positive bounds
        {{0, 100}, AxisFormat::Log, kLogMinFactorY, {1, 100}},
        {{0, 0}, AxisFormat::Log, kLogMinFactorY, {0.1, 10}},
        {{1e300, 1e300}, AxisFormat::Linear, kLogMinFactorY, {1e300, 2e300}},  // + 1 lost in rounding
        {{std::nan(""), 3}, AxisFormat::Linear, kLogMinFactorY, {-1, 1}},
    };
    // Each case is checked at both ends and for non-zero width.
    for (const Case& c : cases) {
        const Range r = RepairRange(c.in, c.format, c.factor);
        EXPECT_DOUBLE_EQ(r.min, c.out.min) << c.in.min << " " << c.in.max;
        EXPECT_DOUBLE_EQ(r.max, c.out.max) << c.in.min << " " << c.in.max;
        // In the 1e300 row adding one unit is lost in rounding; the expected 2e300 shows that the
        // repair still separates the bounds.
        EXPECT_NE(r.min, r.max);
    }
}

// Only finite values count, so the NaN and the infinity are skipped and the range is -4 ... 9
// across both series. With no series at all the result is the -1 ... 1 default.
TEST(Range, AutoScaleSkipsNonFiniteAndDefaultsWhenEmpty) {
    const std::vector<double> a{1, -4, std::nan(""), 2};
    const std::vector<double> b{9, std::numeric_limits<double>::infinity()};
    const std::span<const double> both[] = {a, b};
    EXPECT_EQ(AutoRange(both), (Range{-4, 9}));
    EXPECT_EQ(AutoRange({}), (Range{-1, 1}));
}

// X grows to the right and Y is inverted: +18 dB is row 0, -18 dB is row 235, and 0 dB is 235 / 2
// = 117.5. PlotX and PlotY must invert the mapping to within 1e-9.
TEST(Mapping, EditorChartEdgesAndInverse) {
    const PlotMapping m = EditorMapping();
    EXPECT_DOUBLE_EQ(m.ScreenX(966), 0);
    EXPECT_DOUBLE_EQ(m.ScreenX(3840), 1018);
    EXPECT_DOUBLE_EQ(m.ScreenY(18), 0);
    EXPECT_DOUBLE_EQ(m.ScreenY(-18), 235);
    EXPECT_DOUBLE_EQ(m.ScreenY(0), 117.5);
    for (const double px : {0.0, 17.25, 509.0, 1017.9}) EXPECT_NEAR(m.ScreenX(m.PlotX(px)), px, 1e-9);
    for (const double py : {0.0, 100.5, 235.0}) EXPECT_NEAR(m.ScreenY(m.PlotY(py)), py, 1e-9);
    // Pixels truncate toward zero, also left of the page.
    EXPECT_EQ(TruncPixel(117.5), 117);
    // Truncation is toward zero, so -0.7 becomes 0 and not -1.
    EXPECT_EQ(TruncPixel(-0.7), 0);
    EXPECT_EQ(TruncPixel(-1.5), -1);
    // Values beyond the int range clamp to kFarPixel, and NaN clamps to its negative.
    EXPECT_EQ(TruncPixel(1e300), kFarPixel);
    EXPECT_EQ(TruncPixel(std::nan("")), -kFarPixel);
}

// Each decade gets an equal share: 10 ... 1000 over 200 pixels puts 100 at pixel 100, and 1 ...
// 100 over 100 pixels puts 10 at row 50.
TEST(Mapping, LogAxes) {
    const PlotMapping m = MakeMapping({10, 1000}, AxisFormat::Log, {1, 100}, AxisFormat::Log, 200, 100);
    EXPECT_DOUBLE_EQ(m.ScreenX(100), 100);
    EXPECT_DOUBLE_EQ(m.ScreenY(10), 50);
    EXPECT_DOUBLE_EQ(m.ScreenX(-5), m.ScreenX(1));  // non-positive as min * 0.1
    // The log inverse returns the data value 100 for pixel 100.
    EXPECT_NEAR(m.PlotX(100), 100, 1e-9);
    // An unrepaired empty range still maps without dividing by zero.
    const AxisMap broken({3, 3}, AxisFormat::Linear, 100, false);
    EXPECT_TRUE(std::isfinite(broken.ToPixel(7)));
}

TEST(Grid, HorizontalLinesMagnitudeAndPhase) {
    const auto magnitude = HorzGridValues(kEditorY, 11);
    ASSERT_EQ(magnitude.size(), 11u);
    EXPECT_DOUBLE_EQ(magnitude[0], -15);
    EXPECT_DOUBLE_EQ(magnitude[5], 0);
    // Phase view: 7 lines, every 4.5 units (45 degrees).
    const auto phase = HorzGridValues(kEditorY, 7);
    ASSERT_EQ(phase.size(), 7u);
    // Seven lines step by 36 / 8 = 4.5.
    for (std::size_t i = 0; i < phase.size(); ++i) EXPECT_DOUBLE_EQ(phase[i], -18 + 4.5 * static_cast<double>(i + 1));
    // A negative count gives no lines.
    EXPECT_TRUE(HorzGridValues(kEditorY, -3).empty());
}

// Each decade has nine lines (10, 20, ..., 90), and only the first is marked as a decade, so 100
// Hz is index 9 and 1 kHz is index 18. The expected x shows that the grid position is 4096 ·
// log10(f) / log10(48000) for this FFT size and sample rate.
TEST(Grid, VerticalLinesAtDecadesAndSteps) {
    const auto lines = VertGridLines(FullScaleIndex(FFTNumber::n4096), TopFrequency(SampleRate::n96000));
    ASSERT_EQ(lines.size(), 14u * 9u);
    EXPECT_DOUBLE_EQ(lines[0].frequency, 10);
    EXPECT_TRUE(lines[0].decade);
    EXPECT_FALSE(lines[1].decade);
    EXPECT_DOUBLE_EQ(lines[9].frequency, 100);
    EXPECT_TRUE(lines[9].decade);
    EXPECT_NEAR(lines[18].x, 4096 * 3 / std::log10(48000.0), 1e-9);  // 1 kHz
}

// Below 800 pixels of control width four labels are made. From 800 up ten are made, and the six
// extra are appended after the first four rather than sorted by frequency.
TEST(Labels, FourOrTenXLabelsByControlWidth) {
    const int g = FullScaleIndex(FFTNumber::n4096);
    const double f = TopFrequency(SampleRate::n96000);
    auto texts = [&](int width) {
        std::vector<std::string> t;
        for (const auto& l : XLabels(width, g, f, FloatFormat::General, 4, 4)) t.push_back(l.text);
        return t;
    };
    EXPECT_EQ(texts(530), (std::vector<std::string>{"20Hz", "100Hz", "1KHz", "10KHz"}));
    EXPECT_EQ(texts(799).size(), 4u);
    EXPECT_EQ(texts(800).size(), 10u);
    EXPECT_EQ(texts(1070), (std::vector<std::string>{"20Hz", "100Hz", "1KHz", "10KHz", "20KHz", "50Hz", "200Hz",
                                                     "500Hz", "2KHz", "5KHz"}));
    const auto labels = XLabels(1070, g, f, FloatFormat::General, 4, 4);
    // The 1 kHz label shares the x of the 1 kHz grid line.
    EXPECT_NEAR(labels[2].x, 4096 * 3 / std::log10(48000.0), 1e-9);
}

// Labels run from the top down and include both edges. Positive values get "+" and zero gets no
// sign.
TEST(Labels, YLabelsMagnitudePhaseAndSmallGrids) {
    auto texts = [](Range y, int n, double scale, const char* unit) {
        std::vector<std::string> t;
        for (const auto& l : YLabels(y, n, scale, FloatFormat::General, 5, 4, unit)) t.push_back(l.text);
        return t;
    };
    // With 11 lines every second line gets a label, at 6 dB steps.
    EXPECT_EQ(texts(kEditorY, 11, 1.0, "dB"),
              (std::vector<std::string>{"+18dB", "+12dB", "+6dB", "0dB", "-6dB", "-12dB", "-18dB"}));
    // Seven lines at 4.5 units, labelled every second line and multiplied by the scale of 10: 9
    // becomes +90.
    EXPECT_EQ(texts(kEditorY, 7, 10.0, ""), (std::vector<std::string>{"+180", "+90", "0", "-90", "-180"}));
    // Fewer than two grid lines: only the edges; a negative top reads without "+-".
    EXPECT_EQ(texts(kEditorY, 1, 1.0, "dB"), (std::vector<std::string>{"+18dB", "-18dB"}));
    EXPECT_EQ(texts({-30, -10}, 0, 1.0, "dB"), (std::vector<std::string>{"-10dB", "-30dB"}));
    const auto labels = YLabels(kEditorY, 11, 1.0, FloatFormat::General, 5, 4, "dB");
    // The top label hangs below its line, the bottom one sits above it, and inner ones centre on
    // their line.
    EXPECT_EQ(labels.front().anchor, YLabel::Anchor::Top);
    EXPECT_EQ(labels[3].anchor, YLabel::Anchor::Centre);
    EXPECT_DOUBLE_EQ(labels[3].value, 0);
    EXPECT_EQ(labels.back().anchor, YLabel::Anchor::Bottom);
}

// A 1070 x 255 control with 13-pixel X label text and 68-pixel Y label text.
TEST(Layout, PagesAroundThePlot) {
    LayoutInput in;
    in.width = 1070;
    in.height = 255;
    in.xLabelTextHeight = 13;
    in.yLabelTextWidth = 68;
    const Layout l = ComputeLayout(in);
    // The plot ends 10 pixels short of the right edge and starts 10 below the top.
    EXPECT_EQ(l.plot, (Rect{42, 10, 1060, 239}));  // 255 - 1.2 * 13 = 239.4, truncated
    // The X label strip runs from the plot's bottom to the control's bottom under the plot's
    // columns.
    EXPECT_EQ(l.xLabels, (Rect{42, 239, 1060, 255}));
    EXPECT_EQ(l.yLabels, (Rect{0, 10, 42, 255}));
    EXPECT_EQ(l.rightMargin, (Rect{1060, 0, 1070, 255}));
    EXPECT_TRUE(l.showXLabel && l.showYLabel);
}

// Each 12-pixel title takes a 24-pixel band. The plot title moves the plot's top to 24 and the Y
// title takes 24 columns on the left. The X title takes 24 rows at the bottom, below the 1.2 × 10
// = 12 rows of X labels.
TEST(Layout, TitlesAndHiding) {
    LayoutInput in;
    in.width = 500;
    in.height = 250;
    in.xLabelTextHeight = 10;
    in.yLabelTextWidth = 70;
    in.showXTitle = in.showYTitle = in.showPlotTitle = true;
    in.xTitleTextHeight = in.yTitleTextHeight = in.plotTitleTextHeight = 12;
    Layout l = ComputeLayout(in);
    EXPECT_EQ(l.plot, (Rect{44 + 24, 24, 490, 250 - 12 - 24}));
    EXPECT_EQ(l.yTitle, (Rect{0, 24, 24, 250}));
    EXPECT_EQ(l.xTitle, (Rect{68, 226, 490, 250}));

    // Too low for labels and titles: they go, the plot keeps the height.
    in.height = 40;
    // At 40 pixels of height the plot keeps everything from kTopMargin down.
    l = ComputeLayout(in);
    EXPECT_FALSE(l.showXLabel || l.showXTitle || l.showPlotTitle);
    EXPECT_EQ(l.plot.top, kTopMargin);
    EXPECT_EQ(l.plot.bottom, 40);
    // Too narrow for the Y labels: the plot starts 30 pixels left of the control.
    in.height = 250;
    in.width = 40;
    l = ComputeLayout(in);
    EXPECT_FALSE(l.showYLabel || l.showYTitle);
    EXPECT_EQ(l.plot.left, -30);
    // Nothing fits.
    in.width = 0;
    in.height = 5;
    // Zero width and 5 pixels of height leave an empty plot rectangle.
    EXPECT_TRUE(ComputeLayout(in).plot.empty());
}

// 201 texts, one for each power of ten from -100 to +100, in ascending order and in the given
// format, precision and digits.
TEST(Layout, YLabelProbesCoverAllDecades) {
    const auto probes = YLabelWidthProbes(FloatFormat::General, 5, 4);
    ASSERT_EQ(probes.size(), 201u);
    EXPECT_EQ(probes[100], "3.1416");
    EXPECT_EQ(probes[0], "3.1416E-0100");
}

// Gain above zero puts the lines below the handle, starting at dy 20 and stepping 13. Zero or
// negative gain puts them above at dy -69, -56 and -43, where a lone frequency line takes -43 and
// two lines take the first two. The kind decides which lines appear, and the phase style picks
// different lines for the same kind.
TEST(Readout, TextAboveOrBelowByGainSign) {
    struct Case {
        ParamTextStyle style;
        int kind;
        double gain;
        std::vector<int> offsets;
    } cases[] = {
        {ParamTextStyle::Magnitude, 0, 6, {20, 33, 46}},  // +6 dB: below the handle
        {ParamTextStyle::Magnitude, 0, -6, {-69, -56, -43}},
        {ParamTextStyle::Magnitude, 0, 0, {-69, -56, -43}},  // 0 dB: above
        {ParamTextStyle::Magnitude, 2, 3, {20, 33, 46}},
        {ParamTextStyle::Magnitude, 3, 0, {-43}},  // frequency alone
        {ParamTextStyle::Magnitude, 5, 1, {20}},
        {ParamTextStyle::Magnitude, 7, 0, {-43}},
        {ParamTextStyle::Magnitude, 6, 0, {-69, -56}},  // Q and frequency
        {ParamTextStyle::Magnitude, 8, 2, {20, 33}},
        {ParamTextStyle::Phase, 3, 0, {-69, -56}},
        {ParamTextStyle::Phase, 10, 0, {-43}},
        {ParamTextStyle::Phase, 11, 4, {20}},
    };
    for (const Case& c : cases) {
        // Every case formats 1500 Hz and Q 1.41 with its own kind and gain.
        const auto lines = ParamText(c.style, c.kind, c.gain, 1500, 1.41);
        std::vector<int> offsets;
        for (const auto& l : lines) offsets.push_back(l.dy);
        EXPECT_EQ(offsets, c.offsets) << "kind " << c.kind << " gain " << c.gain;
    }
    // Lines come in the order Q, frequency, gain, whatever side they are on.
    const auto peak = ParamText(ParamTextStyle::Magnitude, 0, -6, 1500, 1.41);
    EXPECT_EQ(peak[0].text, "Q:1.41");
    EXPECT_EQ(peak[1].text, "1.50KHz");
    EXPECT_EQ(peak[2].text, "-6.0dB");
    // 999 Hz stays below the KHz switch.
    EXPECT_EQ(ParamText(ParamTextStyle::Magnitude, 3, 0, 999, 0)[0].text, "999.0Hz");
}

TEST(Readout, ShowAllKindsBlocksAndFill) {
    // These rows fix how kinds passed in are turned into the kinds the read-out uses.
    EXPECT_EQ(ShowAllKind(7), 5);
    EXPECT_EQ(ShowAllKind(17), 6);
    EXPECT_EQ(ShowAllKind(1), 0);
    EXPECT_EQ(ShowAllKind(9), 8);

    // Kind 1 is a 6 x 6 circle centred on (100, 50). Its label is the index plus one, 23 pixels
    // above.
    const BlockGlyph band = BlockShape(1, 4, 100, 50);
    EXPECT_EQ(band.box, (Rect{97, 47, 103, 53}));
    EXPECT_TRUE(band.ellipse);
    EXPECT_EQ(band.label, "5");
    EXPECT_EQ(band.labelDy, -23);
    // Kinds 2 and 3 draw squares labelled LPF and HPF in size 8 text.
    const BlockGlyph lpf = BlockShape(2, 32, 10, 10);
    EXPECT_FALSE(lpf.ellipse);
    EXPECT_EQ(lpf.label, "LPF");
    EXPECT_EQ(lpf.labelSize, 8);
    EXPECT_EQ(BlockShape(3, 31, 0, 0).label, "HPF");
    EXPECT_EQ(BlockShape(99, 0, 0, 0).label, "1");  // unknown kind: a numbered square

    // Kinds 0 and 1 fill down to 0 dB, and kind 4 fills to the range's bottom edge.
    EXPECT_DOUBLE_EQ(FillBaseline(0, kEditorY), 0);
    EXPECT_DOUBLE_EQ(FillBaseline(1, kEditorY), 0);
    EXPECT_DOUBLE_EQ(FillBaseline(4, kEditorY), -18);
}

// Handle y is h · (18 − gain) / 36, so +6 dB gives 78.3. A press hits within 4 columns: 304 hits
// and 305 misses. Sixteen rows are 16 · 36 / 235 ≈ 2.45 dB.
TEST(Mouse, HandleHitWindow) {
    const double h = 235;
    // +6 dB band at pixel column 300: handle y = 235 * 12 / 36 = 78.3.
    const HandleTarget boost{true, 300, 6.0};
    EXPECT_TRUE(HandleHit(boost, 300, 78, h, kEditorY, true));
    EXPECT_TRUE(HandleHit(boost, 304, 78, h, kEditorY, true));
    EXPECT_FALSE(HandleHit(boost, 305, 78, h, kEditorY, true));
    EXPECT_FALSE(HandleHit(boost, 300, 78 + 16, h, kEditorY, true));  // > 2 dB away
    // -6 dB band: handle y = 156.7; the press test truncates and adds 1.
    const HandleTarget cut{true, 300, -6.0};
    // 156.7 truncates to 156 and adds 1, giving 157.
    EXPECT_TRUE(HandleHit(cut, 300, 157, h, kEditorY, true));
    EXPECT_FALSE(HandleHit(cut, 300, 78, h, kEditorY, true));
    // A default HandleTarget is never hit.
    EXPECT_FALSE(HandleHit(HandleTarget{}, 300, 157, h, kEditorY, true));
    // Hover with the 1.5 scale narrows the window.
    EXPECT_TRUE(HandleHit(boost, 303, 78, h, kEditorY, false, 1.0));
    EXPECT_FALSE(HandleHit(boost, 304, 78, h, kEditorY, false, 1.5));
}

// Row 117 is the 0 dB row, truncated from 117.5. Slot 31 is a crossover handle, an HPF according
// to BlockShape.
TEST(Mouse, PressSearchOrder) {
    std::vector<HandleTarget> handles(50);
    handles[0] = {true, 100, 0.0};
    handles[2] = {true, 102, 0.0};
    handles[31] = {true, 400, 0.0};
    const double h = 235;
    // Overlapping bands: the lowest number wins.
    EXPECT_EQ(PressedHandle(handles, 9, 101, 117, h, kEditorY), 0);
    EXPECT_EQ(PressedHandle(handles, 9, 400, 117, h, kEditorY), 31);
    EXPECT_EQ(PressedHandle(handles, 9, 700, 117, h, kEditorY), -1);
    // A crossover handle over a band: the crossover wins and ends the search.
    handles[31].pixelX = 101;
    EXPECT_EQ(PressedHandle(handles, 9, 101, 117, h, kEditorY), 31);
    // Fewer handles than tested: no read past the end.
    EXPECT_EQ(PressedHandle(std::span(handles).first(3), 9, 101, 117, h, kEditorY), 0);
}

// gridX is PlotX of the column, and gain is kept in tenths of a dB, cut toward zero and limited to
// ±12 dB. Column 509 gives 966 + 509 · 2874 / 1018 = 2403.
TEST(Mouse, DragToGridFrequencyAndGainTenths) {
    const PlotMapping m = EditorMapping();
    const int g = FullScaleIndex(FFTNumber::n4096);
    const double top = TopFrequency(SampleRate::n96000);
    struct Case {
        double px, py;
        double gridX;
        int tenths;
    } cases[] = {
        {0, 117.5, 966, 0},
        {1018, 0, 3840, 120},       // +18 dB limited to +12
        {509, 235, 2403, -120},     // -18 dB limited to -12
        {509, 78.333333333, 2403, 60},
        {509, 117.5 + 235.0 / 36.0 * 0.55, 2403, -5},  // -0.55 dB cut toward zero
    };
    for (const Case& c : cases) {
        // The frequency follows the grid position as 48000^(gridX / 4096).
        const DragPoint d = DragAt(m, c.px, c.py, g, top);
        EXPECT_NEAR(d.gridX, c.gridX, 1e-9) << c.px;
        EXPECT_EQ(d.gainTenths, c.tenths) << c.py;
        EXPECT_NEAR(d.frequency, std::pow(48000.0, d.gridX / 4096.0), 1e-9 * d.frequency);
    }
    // Going from frequency to column and back recovers 1 kHz to within 1e-6 Hz.
    EXPECT_NEAR(DragAt(m, m.ScreenX(FrequencyToX(1000, g, top)), 0, g, top).frequency, 1000, 1e-6);
}
