#pragma once
// The response chart's geometry, without drawing: axis ranges and their repair, the map
// between data values and plot-page pixels, grid lines, axis labels, the page layout,
// handle glyphs and read-out texts, handle hit-testing and turning a drag into a grid
// position, a frequency and a gain. The chart control draws what these functions say;
// its owner uses the same functions to read the mouse.
//
// Units: X is in grid units (the response model's 4096-point log-frequency grid, so a
// frequency f lies at log10(f) / log10(F) * G), Y in dB (or phase units). Plot-page
// pixels run from (0, 0) at the top left; a mapped value becomes a pixel by truncation
// toward zero (TruncPixel).

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/FloatFormat.h"

namespace merida::chart {

enum class AxisFormat { Linear, Log };
enum class AxisStyle { Box, Centered, CenteredBox, None };

// ---- Ranges ---------------------------------------------------------------------------

struct Range {
    double min = 0.0;
    double max = 1.0;
    constexpr bool operator==(const Range&) const = default;
};

// Log axes: a non-positive maximum becomes 10, a non-positive minimum maximum * factor
// (kLogMinFactorX, kLogMinFactorY). Then an empty range is widened: maximum = minimum * 10
// (log) or minimum + 1 (linear); where + 1 is lost in rounding (|minimum| > 2^53) the
// range is made |minimum| wide. Non-finite bounds become the defaults -1 ... 1 (linear)
// or 1 ... 10 (log). The result never maps by a division by zero.
inline constexpr double kLogMinFactorX = 0.1;
inline constexpr double kLogMinFactorY = 0.01;
Range RepairRange(Range range, AxisFormat format, double logMinFactor);

// Ranges over all points of all curves for auto-scale; -1 ... 1 when there are none.
// Non-finite points are ignored.
Range AutoRange(std::span<const std::span<const double>> curves);

// ---- Mapping --------------------------------------------------------------------------

// One axis: value <-> pixel over `extent` pixels. Y axes are inverted (the minimum at the
// bottom). Log axes map log10 of the value; a non-positive value maps like minimum * 0.1.
// The range must be repaired (RepairRange) first.
class AxisMap {
public:
    AxisMap() = default;
    AxisMap(Range range, AxisFormat format, double extent, bool inverted);
    double ToPixel(double value) const;
    double FromPixel(double pixel) const;
    Range range() const { return range_; }
    double extent() const { return extent_; }
    // A linear axis as pixel = value * scale + offset (for loops over many points).
    bool IsLinear() const { return format_ == AxisFormat::Linear; }
    double LinearScale() const { return (inverted_ ? -extent_ : extent_) / span_; }
    double LinearOffset() const { return inverted_ ? extent_ + extent_ * lo_ / span_ : -extent_ * lo_ / span_; }

private:
    double Unit(double value) const;
    Range range_;
    AxisFormat format_ = AxisFormat::Linear;
    double extent_ = 0.0;
    bool inverted_ = false;
    double lo_ = 0.0, span_ = 1.0;  // in axis units (log10 for Log)
};

struct PlotMapping {
    AxisMap x;
    AxisMap y;
    double ScreenX(double value) const { return x.ToPixel(value); }
    double ScreenY(double value) const { return y.ToPixel(value); }
    double PlotX(double pixel) const { return x.FromPixel(pixel); }
    double PlotY(double pixel) const { return y.FromPixel(pixel); }
};
PlotMapping MakeMapping(Range x, AxisFormat xFormat, Range y, AxisFormat yFormat, double width, double height);

// A mapped value as a whole pixel: truncated toward zero, saturated to +-kFarPixel (a NaN
// gives -kFarPixel), so that no conversion overflows.
inline constexpr int kFarPixel = 1 << 24;
inline int TruncPixel(double value) {
    if (value != value) return -kFarPixel;  // NaN
    if (value >= kFarPixel) return kFarPixel;
    if (value <= -kFarPixel) return -kFarPixel;
    return static_cast<int>(value);
}

// ---- Frequencies ----------------------------------------------------------------------

enum class FFTNumber { n256, n512, n1024, n2048, n4096 };
enum class SampleRate { n48000, n96000, n192000 };
// G = 2^ordinal * 256 and F = (ordinal + 1) * 24000: 4096 and 48000 Hz on the editor's charts.
int FullScaleIndex(FFTNumber n);
double TopFrequency(SampleRate rate);
// X = log10(f) / log10(F) * G and back.
double FrequencyToX(double hz, int fullScale, double topHz);
double XToFrequency(double x, int fullScale, double topHz);

// ---- Grid, ticks and labels -------------------------------------------------------------

// Horizontal grid values min + i * (max - min) / (n + 1), i = 1 ... n (n < 0 taken as 0).
std::vector<double> HorzGridValues(Range y, int numHorzGrid);

// Vertical grid: every j * 10^d Hz, d = 1 ... 14, j = 1 ... 9; decades (j = 1) are drawn in
// the axis colour.
struct VertGridLine {
    double frequency;
    double x;  // grid units
    bool decade;
};
std::vector<VertGridLine> VertGridLines(int fullScale, double topHz);

// X labels: 10 when the control is at least 800 pixels wide, else 4; at 20, 100, 1000,
// 10000, 20000, 50, 200, 500, 2000, 5000 Hz in this order. "20Hz", "1KHz".
struct XLabel {
    double frequency;
    double x;  // grid units
    std::string text;
};
inline constexpr int kWideChartWidth = 800;
std::vector<XLabel> XLabels(int controlWidth, int fullScale, double topHz, FloatFormat format, int precision,
                            int digits);

// Y labels, top to bottom: the maximum (anchored at the page top, always signed), the even
// grid lines i = 2, 4, ... (centred on their line, "+" when positive), the minimum
// (anchored so that its box ends at the bottom edge). Texts are value * scale in the label
// format followed by `unit`: +18dB ... -18dB; +180 ... -180 in the phase view.
struct YLabel {
    enum class Anchor { Top, Centre, Bottom };
    double value;  // data units (before scale)
    Anchor anchor;
    std::string text;
};
std::vector<YLabel> YLabels(Range y, int numHorzGrid, double labelScale, FloatFormat format, int precision,
                            int digits, std::string_view unit);

// ---- Layout -----------------------------------------------------------------------------

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool operator==(const Rect&) const = default;
};

// Text metrics the layout needs, measured by the caller in the chart's fonts.
struct LayoutInput {
    int width = 0, height = 0;  // control
    bool showXLabel = true, showYLabel = true;
    bool showXTitle = false, showYTitle = false, showPlotTitle = false;
    int xLabelTextHeight = 0;  // of the formatted XMin, axis-label font
    int yLabelTextWidth = 0;   // widest of YLabelWidthProbes, axis-label font
    int xTitleTextHeight = 0, yTitleTextHeight = 0, plotTitleTextHeight = 0;
};
struct Layout {
    Rect plot, xLabels, xTitle, yLabels, yTitle, plotTitle, rightMargin;
    // What stays shown after a page too small for it was hidden.
    bool showXLabel = false, showYLabel = false, showXTitle = false, showYTitle = false, showPlotTitle = false;
};
inline constexpr int kRightMargin = 10;
inline constexpr int kTopMargin = 10;
// The pages: plot (L, T)-(W - 10, b), labels below and left of it, titles outside them.
// Labels and titles that do not fit are hidden; a control too small for any plot gets an
// empty plot rectangle.
Layout ComputeLayout(LayoutInput in);
// The texts whose widest one sets the Y-label strip: pi * 10^k, k = -100 ... 100.
std::vector<std::string> YLabelWidthProbes(FloatFormat format, int precision, int digits);

// ---- Handles and read-outs ----------------------------------------------------------------

inline constexpr int kBlockCount = 50;
constexpr bool IsBlock(int index) { return index >= 0 && index < kBlockCount; }

// A handle's glyph around its pixel (x, y): kind 0 numbered square, 1 numbered circle,
// 2 square "LPF", 3 square "HPF" (any other kind draws as 0). The label's top-left corner
// is (x + labelDx, y + labelDy); its size in points.
struct BlockGlyph {
    Rect box;
    bool ellipse = false;
    std::string label;
    int labelSize = 11;
    int labelDx = 0, labelDy = 0;
};
inline constexpr int kBlockPenWidth = 5;
BlockGlyph BlockShape(int kind, int index, int x, int y);

// Which kinds show the frequency alone: 3, 5, 7 on the magnitude chart, 5, 10, 11 on the
// phase chart (which shows Q and frequency for 3, 4 and 6).
enum class ParamTextStyle { Magnitude, Phase };
struct ParamLine {
    int dy;  // text top relative to the band's pixel y; x is always band x - 20
    std::string text;
};
inline constexpr int kParamTextDx = -20;
inline constexpr int kParamTextSize = 8;
// Texts stand above the point when gain <= 0, below it otherwise.
std::vector<ParamLine> ParamText(ParamTextStyle style, int kind, double gain, double frequency, double q);
// The show-all read-out's kind for a band's filter code: 5 for code 7, 6 for 17, else code - 1.
int ShowAllKind(int code);

// The fill under a selected band closes along this level (data units): the 0 dB line for
// peaks and shelves (kinds 0 ... 2), the bottom edge for the others.
double FillBaseline(int kind, Range y);

// ---- Mouse --------------------------------------------------------------------------------

// Where the editor's mouse handling takes the plot page to start, in control pixels, when it
// does not ask the chart (the chart reports its real origin).
inline constexpr int kEditorPlotLeft = 42;
inline constexpr int kEditorPlotTop = 7;

// One handle as the mouse sees it: its pixel column within the plot page (GetBlockPos) and
// its gain (0 for crossover handles).
struct HandleTarget {
    bool present = false;
    int pixelX = 0;
    double gain = 0.0;
};
// Hit test of one handle at plot-page pixel (px, py), plot page height `height` and Y
// range `y`. v is the pointer's level read downwards, v = py / height * (max - min) + min,
// truncated toward zero after the scaling in the press test; the handle's level is
// g' = -gain, and v gains 1 when g' > 0. A hit is |px * scale - pixelX * scale| < 5 and
// |v - g'| < 2.
bool HandleHit(const HandleTarget& handle, double px, double py, double height, Range y, bool pressTest,
               double scale = 1.0);
// The press search: handles 35 ... 0 in this order; a hit selects the handle, and a hit on
// a handle without a band button (index >= bandCount) ends the search, so among band
// handles the lowest number wins and a crossover handle wins over any band. -1 for none.
inline constexpr int kFirstPressTested = 35;
int PressedHandle(std::span<const HandleTarget> handles, int bandCount, double px, double py, double height,
                  Range y);

// A drag at plot-page pixel (px, py): the grid position under the pointer, its frequency
// (not yet snapped to the unit's frequency steps) and the gain under the pointer, limited
// to -12 ... +12 dB and cut toward zero to 0.1 dB, in tenths (EQ gain steps are 120 + it).
struct DragPoint {
    double gridX;
    double frequency;  // Hz
    int gainTenths;
};
inline constexpr double kDragGainLimit = 12.0;
DragPoint DragAt(const PlotMapping& mapping, double px, double py, int fullScale, double topHz);

}  // namespace merida::chart
