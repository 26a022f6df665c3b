/*
 * Pure arithmetic behind the response chart, with no widget involved. Ranges are first repaired or
 * derived from the curves, then AxisMap turns values into pixels on linear or log axes, with y
 * inverted. Frequencies map to a grid x that is logarithmic from 1 Hz (x 0) up to the top
 * frequency (the full-scale index). The grid, the tick labels and a layout that drops title and
 * label rows or columns until the plot fits all build on that grid. The same mapping serves handle
 * glyphs, parameter read-outs, press hit-tests and the conversion of a drag point into a frequency
 * and gain in tenths of a dB.
 */
#include "chart/ChartMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace merida::chart {

// ---- Ranges ---------------------------------------------------------------------------

Range RepairRange(Range r, AxisFormat format, double logMinFactor) {
    const bool log = format == AxisFormat::Log;
    // A NaN or infinite bound resets the whole range to a default for the axis kind.
    if (!std::isfinite(r.min) || !std::isfinite(r.max)) r = log ? Range{1.0, 10.0} : Range{-1.0, 1.0};
    // A log axis needs positive bounds. For example, max 0 becomes 10, and min -5 then becomes 10
    // * logMinFactor.
    if (log) {
        if (r.max <= 0.0) r.max = 10.0;
        if (r.min <= 0.0) r.min = r.max * logMinFactor;
    }
    // Equal bounds are widened. A linear 3..3 becomes 3..4, and a log 5..5 becomes 5..50. For min
    // 1e308, both widenings overflow, so the range ends as 5e307..1e308.
    if (r.max == r.min) {
        r.max = log ? r.min * 10.0 : r.min + 1.0;
        // min + 1 == min for |min| beyond 2^53, and min * 10 overflows near the top.
        if (r.max == r.min || !std::isfinite(r.max)) r.max = r.min + std::max(1.0, std::fabs(r.min));
        if (!std::isfinite(r.max)) {
            r.max = r.min;
            r.min = r.max / 2.0;
        }
    }
    return r;
}

Range AutoRange(std::span<const std::span<const double>> curves) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto c : curves)
        for (const double v : c)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    // lo > hi only when no finite value was seen, including when there are no curves at all.
    if (lo > hi) return {-1.0, 1.0};
    return {lo, hi};
}

// ---- Mapping --------------------------------------------------------------------------

AxisMap::AxisMap(Range range, AxisFormat format, double extent, bool inverted)
    : range_(range), format_(format), extent_(extent), inverted_(inverted) {
    // A log axis works in decades: 20..20000 gives lo_ 1.301 and span_ 3.
    if (format_ == AxisFormat::Log) {
        lo_ = std::log10(range_.min);
        span_ = std::log10(range_.max) - lo_;
    } else {
        lo_ = range_.min;
        span_ = range_.max - range_.min;
    }
    if (span_ == 0.0 || !std::isfinite(span_)) span_ = 1.0;  // unrepaired range: no division by zero
}

double AxisMap::Unit(double value) const {
    if (format_ == AxisFormat::Linear) return value;
    // A non-positive value on a log axis is placed one decade below the range minimum. With
    // 20..20000 over 300 px, it lands at -100 px.
    return value > 0.0 ? std::log10(value) : std::log10(range_.min * 0.1);
}

double AxisMap::ToPixel(double value) const {
    const double t = extent_ * (Unit(value) - lo_) / span_;
    // y maps are built inverted so larger values sit higher. For linear -10..10 over 200 px, the
    // value 5 gives t 150 and pixel 50.
    return inverted_ ? extent_ - t : t;
}

double AxisMap::FromPixel(double pixel) const {
    // A zero extent would divide by zero, so the range minimum is returned.
    if (extent_ == 0.0) return range_.min;
    const double t = (inverted_ ? extent_ - pixel : pixel) / extent_;
    const double u = lo_ + t * span_;
    return format_ == AxisFormat::Log ? std::pow(10.0, u) : u;
}

PlotMapping MakeMapping(Range x, AxisFormat xFormat, Range y, AxisFormat yFormat, double width, double height) {
    return {AxisMap(x, xFormat, width, false), AxisMap(y, yFormat, height, true)};
}

// ---- Frequencies ----------------------------------------------------------------------

int FullScaleIndex(FFTNumber n) { return 256 << static_cast<int>(n); }

// An underlying enum value of 0 gives 24000 Hz, and a value of 1 gives 48000 Hz.
double TopFrequency(SampleRate rate) { return (static_cast<int>(rate) + 1) * 24000.0; }

// 1 Hz maps to 0 and topHz to fullScale. With a top of 24000 Hz and a full scale of 256, 1000 Hz
// gives 3 / 4.380 * 256 ≈ 175.3.
double FrequencyToX(double hz, int fullScale, double topHz) { return std::log10(hz) / std::log10(topHz) * fullScale; }

double XToFrequency(double x, int fullScale, double topHz) {
    return std::pow(10.0, std::log10(topHz) * x / fullScale);
}

// ---- Grid, ticks and labels -------------------------------------------------------------

std::vector<double> HorzGridValues(Range y, int numHorzGrid) {
    std::vector<double> out;
    const int n = std::max(0, numHorzGrid);
    out.reserve(static_cast<std::size_t>(n));
    // The n lines split the range into n + 1 equal steps and exclude both ends. For -20..20 with n
    // 3, the lines are at -10, 0 and 10. A negative count yields no lines.
    for (int i = 1; i <= n; ++i) out.push_back(y.min + i * (y.max - y.min) / (n + 1));
    return out;
}

std::vector<VertGridLine> VertGridLines(int fullScale, double topHz) {
    std::vector<VertGridLine> out;
    double decade = 10.0;
    // There are always 126 lines (nine per decade from 10 Hz), whatever topHz is; lines above
    // topHz get x beyond fullScale. The flag marks each decade start.
    for (int d = 1; d <= 14; ++d, decade *= 10.0)
        for (int j = 1; j <= 9; ++j) {
            const double f = j * decade;
            out.push_back({f, FrequencyToX(f, fullScale, topHz), j == 1});
        }
    return out;
}

std::vector<XLabel> XLabels(int controlWidth, int fullScale, double topHz, FloatFormat format, int precision,
                            int digits) {
    // The first four entries form the narrow set; wide charts also get 20 kHz and the 50..5000 Hz
    // values.
    static constexpr std::array<double, 10> kFrequencies{20, 100, 1000, 10000, 20000, 50, 200, 500, 2000, 5000};
    const std::size_t count = controlWidth >= kWideChartWidth ? 10 : 4;
    std::vector<XLabel> out;
    for (std::size_t i = 0; i < count; ++i) {
        const double f = kFrequencies[i];
        // From 1000 Hz on, the value is scaled to kHz, so 2000 Hz is formatted as 2 with the KHz
        // suffix.
        std::string text = f < 1000.0 ? FloatToStrF(f, format, precision, digits) + "Hz"
                                      : FloatToStrF(f * 0.001, format, precision, digits) + "KHz";
        out.push_back({f, FrequencyToX(f, fullScale, topHz), std::move(text)});
    }
    return out;
}

std::vector<YLabel> YLabels(Range y, int numHorzGrid, double labelScale, FloatFormat format, int precision,
                            int digits, std::string_view unit) {
    auto text = [&](double value, bool forceSign) {
        std::string t = FloatToStrF(value * labelScale, format, precision, digits);
        const bool positive = value * labelScale > 0.0;
        // A '+' is added for positive scaled values, and always for the top label, unless the text
        // already begins with '-'. A top of 0 therefore shows +0.
        if ((forceSign || positive) && (t.empty() || t[0] != '-')) t.insert(t.begin(), '+');
        return t + std::string(unit);
    };
    std::vector<YLabel> out;
    out.push_back({y.max, YLabel::Anchor::Top, text(y.max, true)});
    // Every second grid line; never past the last line (a chart with fewer than two lines
    // would otherwise label points off the grid).
    const int n = std::max(0, numHorzGrid);
    for (int i = 2; i <= n; i += 2) {
        const double v = y.min + i * (y.max - y.min) / (n + 1);
        out.push_back({v, YLabel::Anchor::Centre, text(v, false)});
        if (i >= n - 1) break;
    }
    // Top to bottom for a normal (max > min) range.
    std::reverse(out.begin() + 1, out.end());
    out.push_back({y.min, YLabel::Anchor::Bottom, text(y.min, false)});
    return out;
}

// ---- Layout -----------------------------------------------------------------------------

Layout ComputeLayout(LayoutInput in) {
    // Each retry clears display flags, and the else branch returns, so the loop ends after at most
    // three passes.
    for (;;) {
        int b = in.height;
        // The x labels take 1.2 line heights: a height of 300 with 15 px text gives a plot bottom
        // of 282.
        if (in.showXLabel) b = static_cast<int>(in.height - 1.2 * in.xLabelTextHeight);
        int a = in.height;
        if (in.showXTitle) {
            a -= 2 * in.xTitleTextHeight;
            b -= 2 * in.xTitleTextHeight;
        }
        // Without y labels, the plot starts at -30.
        int left = in.showYLabel ? in.yLabelTextWidth - 26 : -30;
        int tw = 0;
        if (in.showYTitle) {
            tw = 2 * in.yTitleTextHeight;
            left += tw;
        }
        const int top = in.showPlotTitle ? 2 * in.plotTitleTextHeight : kTopMargin;
        const int right = in.width - kRightMargin;
        const bool heightFits = top < b;
        const bool widthFits = left < in.width;
        if (heightFits && widthFits) {
            Layout l;
            l.plot = {left, top, right, b};
            l.xLabels = {left, b, right, a};
            l.xTitle = {left, a, right, in.height};
            l.yLabels = {tw, top, left, in.height};
            l.yTitle = {0, top, tw, in.height};
            l.plotTitle = {0, 0, right, top};
            l.rightMargin = {right, 0, in.width, in.height};
            l.showXLabel = in.showXLabel;
            l.showYLabel = in.showYLabel;
            l.showXTitle = in.showXTitle;
            l.showYTitle = in.showYTitle;
            l.showPlotTitle = in.showPlotTitle;
            return l;
        }
        const bool canHideRows = in.showPlotTitle || in.showXLabel || in.showXTitle;
        const bool canHideColumns = in.showYLabel || in.showYTitle;
        // Rows are dropped, all at once, before columns are touched. When neither drop can help,
        // an empty Layout is returned.
        if (!heightFits && canHideRows) {
            in.showPlotTitle = in.showXLabel = in.showXTitle = false;
        } else if (!widthFits && canHideColumns) {
            in.showYLabel = in.showYTitle = false;
        } else {
            return Layout{};  // too small for any plot
        }
    }
}

std::vector<std::string> YLabelWidthProbes(FloatFormat format, int precision, int digits) {
    std::vector<std::string> out;
    out.reserve(201);
    // One probe per power of ten from 1e-100 to 1e100, each carrying pi's digits, formatted as the
    // labels will be.
    for (int k = -100; k <= 100; ++k)
        out.push_back(FloatToStrF(std::pow(10.0, k) * 3.141592653589793, format, precision, digits));
    return out;
}

// ---- Handles and read-outs ----------------------------------------------------------------

BlockGlyph BlockShape(int kind, int index, int x, int y) {
    BlockGlyph g;
    // The box spans 3 px to each side of the handle centre.
    g.box = {x - 3, y - 3, x + 3, y + 3};
    switch (kind) {
    case 2:
    case 3:
        g.label = kind == 2 ? "LPF" : "HPF";
        g.labelSize = 8;
        g.labelDx = -8;
        g.labelDy = -20;
        break;
    default:
        g.ellipse = kind == 1;
        g.label = std::to_string(index + 1);
        g.labelSize = 11;
        g.labelDx = -3;
        g.labelDy = -23;
        break;
    }
    return g;
}

std::vector<ParamLine> ParamText(ParamTextStyle style, int kind, double gain, double frequency, double q) {
    enum class Shape { QFreqGain, Freq, QFreq };
    Shape shape = Shape::QFreq;
    // Kinds 0..2 show Q, frequency and gain. Frequency alone is shown for kinds 3, 5 and 7 in
    // Magnitude style, and for 5, 10 and 11 otherwise. Every other kind, negative ones included,
    // shows Q and frequency.
    if (kind >= 0 && kind <= 2) {
        shape = Shape::QFreqGain;
    } else if (style == ParamTextStyle::Magnitude) {
        if (kind == 3 || kind == 5 || kind == 7) shape = Shape::Freq;
    } else if (kind == 5 || kind == 10 || kind == 11) {
        shape = Shape::Freq;
    }
    // At gain ≤ 0 the lines sit above the handle: gain -3 gives offsets -69, -56 and -43.
    const bool above = gain <= 0.0;
    std::vector<ParamLine> out;
    switch (shape) {
    case Shape::QFreqGain:
        out.push_back({above ? -69 : 20, FormatParamQ(q)});
        out.push_back({above ? -56 : 33, FormatParamFrequency(frequency)});
        out.push_back({above ? -43 : 46, FormatParamGain(gain)});
        break;
    case Shape::Freq:
        out.push_back({above ? -43 : 20, FormatParamFrequency(frequency)});
        break;
    case Shape::QFreq:
        out.push_back({above ? -69 : 20, FormatParamQ(q)});
        out.push_back({above ? -56 : 33, FormatParamFrequency(frequency)});
        break;
    }
    return out;
}

int ShowAllKind(int code) {
    if (code == 7) return 5;
    if (code == 17) return 6;
    // Code 3 gives kind 2.
    return code - 1;
}

// Kinds up to 2 are filled from 0 dB; other kinds are filled from the bottom of the range.
double FillBaseline(int kind, Range y) { return kind <= 2 ? 0.0 : y.min; }

// ---- Mouse --------------------------------------------------------------------------------

bool HandleHit(const HandleTarget& handle, double px, double py, double height, Range y, bool pressTest,
               double scale) {
    if (!handle.present || height <= 0.0) return false;
    const double level = -handle.gain;
    // The pixel row is turned into a value growing downward from y.min and compared with the
    // negated gain. For -20..20 over 400 px, a gain of +6 is hit at py 140 (v -6 against level
    // -6). A horizontal hit needs under 5 scaled px.
    double v = py / height * (y.max - y.min);
    if (pressTest) v = std::trunc(v);
    v += y.min;
    if (level > 0.0) v += 1.0;
    return std::fabs(px * scale - handle.pixelX * scale) < 5.0 && std::fabs(v - level) < 2.0;
}

int PressedHandle(std::span<const HandleTarget> handles, int bandCount, double px, double py, double height,
                  Range y) {
    int selected = -1;
    // The scan runs downward from kFirstPressTested, or from the last handle. A hit at an index ≥
    // bandCount wins at once. Among bands the lowest hit index wins: with bandCount 4 and hits on
    // 3 and 1, the result is 1. No handles or no hit gives -1.
    const int first = std::min(kFirstPressTested, static_cast<int>(handles.size()) - 1);
    for (int h = first; h >= 0; --h) {
        if (!HandleHit(handles[static_cast<std::size_t>(h)], px, py, height, y, true)) continue;
        selected = h;
        if (h >= bandCount) break;
    }
    return selected;
}

DragPoint DragAt(const PlotMapping& mapping, double px, double py, int fullScale, double topHz) {
    DragPoint d{};
    d.gridX = mapping.PlotX(px);
    d.frequency = XToFrequency(d.gridX, fullScale, topHz);
    double db = mapping.PlotY(py);
    // NaN becomes 0 before the clamp to ±kDragGainLimit.
    if (!std::isfinite(db)) db = 0.0;
    db = std::clamp(db, -kDragGainLimit, kDragGainLimit);
    // Truncates toward zero after a tiny nudge away from it, so 2.3 gives 23 even if db*10 falls
    // just under 23. A value of -4.75 gives -47.
    d.gainTenths = static_cast<int>(std::trunc(db * 10.0 + (db >= 0 ? 1e-9 : -1e-9)));
    return d;
}

}  // namespace merida::chart
