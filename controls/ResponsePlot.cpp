/*
 * Draws a response chart of curves, numbered handles, parameter read-outs, a text overlay and a
 * shaded band into two cached images. static_ holds the background, grid, axes, labels and titles,
 * and frame_ is a copy of it with curves, handles, read-outs and the fill drawn on top.
 * StaticChanged invalidates both images and FrameChanged only the second; EnsureFrame rebuilds
 * what is stale at the next paint or Render. LayoutChanged recomputes the layout and the
 * data-to-pixel mapping from the size, fonts and ranges, and RecheckRanges calls it only when the
 * repaired ranges actually change. Setters repaint through Shown only while autoRedraw_ is set,
 * and mouse input leaves as signals carrying floored widget coordinates.
 */
#include "controls/ResponsePlot.h"

#include "controls/CurveColour.h"
#include "curves/Tables.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace merida {

namespace {

// The widest of the Y-label probe texts in a font and label format. Measured once per
// process for each (key), not once per chart: the window has eighteen charts with the
// same fonts, and each measurement shapes two hundred texts. GUI thread only.
int YProbeWidth(const QString& key, const QFontMetrics& label, chart::FloatFormat format, int precision, int digits) {
    // The cache lives for the whole process and is never cleared; the caller builds the key from
    // the font key, the label format and the precision and digit counts.
    static QHash<QString, int> widths;
    if (const auto it = widths.constFind(key); it != widths.constEnd()) return *it;
    int width = 0;
    // The width is the widest advance over all probe texts, so an empty probe list gives 0.
    for (const std::string& t : chart::YLabelWidthProbes(format, precision, digits))
        width = std::max(width, label.horizontalAdvance(QString::fromStdString(t)));
    widths.insert(key, width);
    return width;
}

// Fill under the selected band: grey 128 at alpha 30.
const QColor kFillColour(128, 128, 128, 30);
// The chart's texts are sized in points on a 96 pixel-per-inch grid: its pixel geometry
// (text offsets around a handle) is fixed, so its fonts must not follow the screen's DPI.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The pixel size is at least 1, so a zero or negative request still yields a usable font.
QFont PixelFont(const QString& family, int pixels) {
    QFont f(family);
    f.setPixelSize(std::max(1, pixels));
    return f;
}

// Rounds to the nearest device pixel: 250 logical pixels at ratio 1.25 give 312.5, which lround
// makes 313.
int DeviceLength(double logical, qreal dpr) { return static_cast<int>(std::lround(logical * dpr)); }

// A bypassed handle: its colour dimmed the way the response model dims a bypassed section's
// curve, a thin pen, no fill and a grey label (7:1 on black).
QColor DimmedColour(QColor c) {
    // Only the red, green and blue of c pass through curves::Dimmed.
    const curves::Rgb d = curves::Dimmed({static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                                          static_cast<std::uint8_t>(c.blue())});
    return ToQColor(d);
}
const QColor kBypassedLabel(150, 150, 150);
constexpr double kBypassedPenWidth = 2.0;

}  // namespace

// The single-argument form is the magnitude chart.
ResponsePlot::ResponsePlot(QWidget* parent) : ResponsePlot(chart::ParamTextStyle::Magnitude, parent) {}

ResponsePlot::ResponsePlot(chart::ParamTextStyle style, QWidget* parent)
    : QWidget(parent), paramStyle_(style) {
    const QString family = font().family();
    // The fonts are set before the layout is first computed, because LayoutChanged measures the
    // axis label font.
    plotTitleFont_ = {PixelFont(family, 11), QColor(0, 255, 0)};
    axisTitleFont_ = {PixelFont(family, 11), QColor(0, 255, 0)};
    axisLabelFont_ = {PixelFont(family, 11), QColor(255, 255, 0)};
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted from the frame
    setMouseTracking(true);                 // hover moves reach the owner too
    // The size is set first so that the first layout is computed for 500 by 250 pixels.
    resize(500, 250);
    RecheckRanges();
    // RecheckRanges relayouts only when the ranges differ from the stored ones, so the layout is
    // computed here unconditionally.
    LayoutChanged();
}

ResponsePlot::~ResponsePlot() = default;

// The phase chart differs only in how its parameter read-outs are worded.
PhasePlot::PhasePlot(QWidget* parent) : ResponsePlot(chart::ParamTextStyle::Phase, parent) {}

void ResponsePlot::ApplyEditorProperties() {
    const bool redraw = autoRedraw_;
    // Repainting is off while the batch of settings is applied, so the setters below queue no
    // repaint of their own; the flag is restored before the single relayout and repaint at the
    // end.
    autoRedraw_ = false;
    // Auto-scaling is cleared before SetXYMinMax, so the recheck it triggers takes the fixed
    // ranges instead of the curves' extent.
    xAutoScale_ = yAutoScale_ = false;
    SetXYMinMax(966.0, 3840.0, -18.0, 18.0);
    // Assigned directly rather than through its setter; the LayoutChanged below invalidates the
    // static picture anyway.
    sampleRate_ = SampleRate::n96000;
    yLabel_ = "dB";
    // Tahoma at 11 pixels where the system has it; Qt substitutes a sans font otherwise.
    const QFont tahoma = PixelFont("Tahoma", 11);
    plotTitleFont_.font = tahoma;
    axisTitleFont_.font = tahoma;
    axisLabelFont_ = {tahoma, QColor(180, 180, 180)};  // the system's active-border grey
    autoRedraw_ = redraw;
    // The fonts went straight into the fields, so the metrics behind the layout must be measured
    // again here.
    LayoutChanged();
    Shown();
}

// ---- Curves ---------------------------------------------------------------------------------

ResponsePlot::Curve* ResponsePlot::Find(int id) {
    // A linear search that returns the first match; StoreCurve reuses an existing id, so each id
    // occurs at most once.
    const auto it = std::find_if(curves_.begin(), curves_.end(), [id](const Curve& c) { return c.id == id; });
    return it == curves_.end() ? nullptr : &*it;
}

const ResponsePlot::Curve* ResponsePlot::Find(int id) const {
    const auto it = std::find_if(curves_.begin(), curves_.end(), [id](const Curve& c) { return c.id == id; });
    return it == curves_.end() ? nullptr : &*it;
}

void ResponsePlot::StoreCurve(int id, QColor colour, int style, std::vector<double> xs, std::vector<double> ys) {
    // For an id already stored only its points are replaced; its colour and style are kept, and
    // changing those takes SetPlotColor or SetPlotStyle.
    Curve* c = Find(id);
    if (c == nullptr) {
        // New curves go to the front, so DrawCurves draws the newest first and the oldest on top.
        // The pointer is taken only after the insert, which may move every element.
        curves_.insert(curves_.begin(), Curve{});
        c = &curves_.front();
        c->id = id;
        c->colour = colour;
        c->style = style;
    }
    c->xs = std::move(xs);
    c->ys = std::move(ys);
    // A zero scale marks the curve's cached stroke as stale, so DrawCurves strokes it again.
    c->spansScale = 0.0;
    CurvesChanged();
}

void ResponsePlot::FFTDraw(std::span<const double> values, int id, curves::Rgb colour, int style) {
    FFTDraw(values, id, ToQColor(colour), style);
}

void ResponsePlot::FFTDraw(std::span<const double> values, int id, QColor colour, int style) {
    // A curve without x values places each value at its index, as GetPlotX and RecheckRanges also
    // assume.
    StoreCurve(id, colour, style, {}, std::vector<double>(values.begin(), values.end()));
}

void ResponsePlot::FFTDraw(std::span<const double> xs, std::span<const double> ys, int id, QColor colour,
                                int style) {
    // The two sequences are cut to the shorter one: 5 x values and 3 y values give 3 points.
    const std::size_t n = std::min(xs.size(), ys.size());
    StoreCurve(id, colour, style, std::vector<double>(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n)),
               std::vector<double>(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n)));
}

void ResponsePlot::FFTDraw(std::span<const double> ys, double firstX, double lastX, int id, QColor colour,
                                int style) {
    std::vector<double> xs(ys.size());
    // Evenly spaced: 3 values from 100 to 300 give a step of 100 and points at 100, 200 and 300. A
    // single value sits at firstX, and no values give an empty curve.
    const double step = ys.size() > 1 ? (lastX - firstX) / static_cast<double>(ys.size() - 1) : 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = firstX + static_cast<double>(i) * step;
    StoreCurve(id, colour, style, std::move(xs), std::vector<double>(ys.begin(), ys.end()));
}

bool ResponsePlot::RemovePlot(int id) {
    const auto it = std::find_if(curves_.begin(), curves_.end(), [id](const Curve& c) { return c.id == id; });
    // An unknown id changes nothing and requests no redraw.
    if (it == curves_.end()) return false;
    curves_.erase(it);
    CurvesChanged();
    return true;
}

void ResponsePlot::ClearPlot() {
    curves_.clear();
    CurvesChanged();
}

bool ResponsePlot::SetPlotColor(int id, QColor colour) {
    Curve* c = Find(id);
    if (c == nullptr) return false;
    c->colour = colour;
    // A colour change leaves the cached stroke valid, so only the frame is invalidated.
    FrameChanged();
    Shown();
    return true;
}

std::optional<QColor> ResponsePlot::GetPlotColor(int id) const {
    const Curve* c = Find(id);
    if (c == nullptr) return std::nullopt;
    return c->colour;
}

bool ResponsePlot::SetPlotStyle(int id, int style) {
    Curve* c = Find(id);
    if (c == nullptr) return false;
    // The style chooses lines, squares or both in DrawCurves; a curve never stroked still has a
    // zero scale and gets its stroke on the first line draw.
    c->style = style;
    FrameChanged();
    Shown();
    return true;
}

std::optional<int> ResponsePlot::GetPlotStyle(int id) const {
    const Curve* c = Find(id);
    if (c == nullptr) return std::nullopt;
    return c->style;
}

int ResponsePlot::GetPlotNumPoints(int id) const {
    const Curve* c = Find(id);
    // The count is of y values, the same for index-placed and explicitly placed curves.
    return c == nullptr ? 0 : static_cast<int>(c->ys.size());
}

std::vector<double> ResponsePlot::GetPlotX(int id) const {
    const Curve* c = Find(id);
    if (c == nullptr) return {};
    if (!c->xs.empty()) return c->xs;
    // An index-placed curve reports the indices 0 ... n - 1 as its x values.
    std::vector<double> xs(c->ys.size());
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
    return xs;
}

std::vector<double> ResponsePlot::GetPlotY(int id) const {
    const Curve* c = Find(id);
    return c == nullptr ? std::vector<double>{} : c->ys;
}

std::vector<int> ResponsePlot::PlotIds() const {
    std::vector<int> ids;
    // The ids come in drawing order, newest first.
    for (const Curve& c : curves_) ids.push_back(c.id);
    return ids;
}

void ResponsePlot::CurvesChanged() {
    // A fixed range does not depend on the data, so ranges are rechecked only under auto-scaling.
    // Nothing here requests a repaint.
    if (xAutoScale_ || yAutoScale_) RecheckRanges();
    FrameChanged();
}

// ---- Ranges and layout ------------------------------------------------------------------------

void ResponsePlot::RecheckRanges() {
    // Each axis starts from its set values and is replaced by the data's extent only when that
    // axis auto-scales.
    chart::Range x = xSet_;
    chart::Range y = ySet_;
    if (xAutoScale_ || yAutoScale_) {
        std::vector<std::vector<double>> xsAll;
        std::vector<std::span<const double>> xSpans, ySpans;
        for (const Curve& c : curves_) {
            if (c.xs.empty() && !c.ys.empty()) {
                // An index-placed curve contributes just its two extreme indices, 0 and n - 1;
                // xsAll owns these pairs and must outlive the AutoRange calls that read them.
                xsAll.push_back({0.0, static_cast<double>(c.ys.size() - 1)});
                xSpans.emplace_back(xsAll.back());
            } else {
                // A curve with neither x nor y values contributes an empty span.
                xSpans.emplace_back(c.xs);
            }
            ySpans.emplace_back(c.ys);
        }
        if (xAutoScale_) x = chart::AutoRange(xSpans);
        if (yAutoScale_) y = chart::AutoRange(ySpans);
    }
    x = chart::RepairRange(x, xFormat_, chart::kLogMinFactorX);
    y = chart::RepairRange(y, yFormat_, chart::kLogMinFactorY);
    // When neither range changes the layout, the mapping and both cached images are kept.
    if (x == xRange_ && y == yRange_) return;
    xRange_ = x;
    yRange_ = y;
    LayoutChanged();
}

void ResponsePlot::LayoutChanged() {
    const QFontMetrics label(axisLabelFont_.font);
    // The key also takes the larger of the X and Y precisions and digit counts, so charts whose
    // labels share font, format, precision and digits share one measurement.
    const QString key = axisLabelFont_.font.key() + QString::number(static_cast<int>(xLabelFormat_)) + "/" +
                        QString::number(std::max(xLabelPrecision_, yLabelPrecision_)) + "/" +
                        QString::number(std::max(xLabelDigits_, yLabelDigits_));
    chart::LayoutInput in;
    in.width = width();
    in.height = height();
    in.showXLabel = showXLabel_;
    in.showYLabel = showYLabel_;
    in.showXTitle = showXTitle_;
    in.showYTitle = showYTitle_;
    in.showPlotTitle = showPlotTitle_;
    in.xLabelTextHeight = label.height();
    in.yLabelTextWidth = YProbeWidth(key, label, xLabelFormat_, std::max(xLabelPrecision_, yLabelPrecision_),
                                     std::max(xLabelDigits_, yLabelDigits_));
    in.xTitleTextHeight = QFontMetrics(axisTitleFont_.font).height();
    in.yTitleTextHeight = in.xTitleTextHeight;
    in.plotTitleTextHeight = QFontMetrics(plotTitleFont_.font).height();
    layout_ = chart::ComputeLayout(in);
    // The recorded size lets SyncLayout tell whether the widget was resized since this layout.
    layoutSize_ = size();
    // The mapping works in plot-page pixels, with the origin at the plot's top-left corner.
    mapping_ = chart::MakeMapping(xRange_, xFormat_, yRange_, yFormat_, layout_.plot.width(), layout_.plot.height());
    PlaceBlocks();
    // Every curve's stroke must be redone, since the mapping or the page width may have changed.
    for (Curve& c : curves_) c.spansScale = 0.0;
    // Both images are invalidated, but no repaint is requested here.
    StaticChanged();
}

void ResponsePlot::PlaceBlocks() {
    for (Block& b : blocks_) {
        // Each handle is placed again from its stored data coordinates, so a position set directly
        // through SetBlockPosition does not survive a relayout.
        b.screenX = mapping_.ScreenX(b.x);
        b.screenY = mapping_.ScreenY(b.y);
        b.pixelX = chart::TruncPixel(b.screenX);
        b.pixelY = chart::TruncPixel(b.screenY);
    }
}

// The static picture is kept; only the copy with curves and overlays is rebuilt.
void ResponsePlot::FrameChanged() { frameValid_ = false; }

void ResponsePlot::StaticChanged() {
    staticValid_ = false;
    frameValid_ = false;
}

void ResponsePlot::Shown() {
    // With automatic redraw off the owner repaints through Redraw, RedrawScreen or
    // UpdateCurvePage.
    if (autoRedraw_) update();
}

void ResponsePlot::SyncLayout() const {
    // A hidden widget gets its resize event only when shown; the layout follows the size
    // at once, so that positions read before the first paint are right.
    if (layoutSize_ != size()) const_cast<ResponsePlot*>(this)->LayoutChanged();
}

int ResponsePlot::GetPlotWidth() const {
    SyncLayout();
    return layout_.plot.width();
}

int ResponsePlot::GetPlotHeight() const {
    SyncLayout();
    return layout_.plot.height();
}

QRect ResponsePlot::PlotRect() const {
    SyncLayout();
    const chart::Rect& r = layout_.plot;
    return QRect(r.left, r.top, r.width(), r.height());
}

const chart::PlotMapping& ResponsePlot::Mapping() const {
    SyncLayout();
    return mapping_;
}

// ---- Handles ----------------------------------------------------------------------------------

void ResponsePlot::DrawBlock(double y, double x, curves::Rgb colour, int index, bool hidden, int kind) {
    DrawBlock(y, x, ToQColor(colour), index, hidden, kind);
}

void ResponsePlot::DrawBlock(double y, double x, QColor colour, int index, bool hidden, int kind) {
    // Indices outside the handle table are ignored.
    if (!chart::IsBlock(index)) return;
    // The layout is brought up to the current size first, so the position is mapped for the size
    // the widget has now.
    SyncLayout();
    Block& b = blocks_[static_cast<std::size_t>(index)];
    b.x = x;
    b.y = y;
    b.colour = colour;
    b.hidden = hidden;
    b.kind = kind;
    // The data coordinates stored above are what PlaceBlocks maps again after a relayout; note
    // that the arguments come as y before x.
    SetBlockPosition(mapping_.ScreenX(x), mapping_.ScreenY(y), index);
}

void ResponsePlot::SetBlockBypassed(int index, bool bypassed) {
    // Setting the state a handle already has does nothing, so no frame rebuild and no read-out
    // recomputation happen.
    if (!chart::IsBlock(index) || blocks_[static_cast<std::size_t>(index)].bypassed == bypassed) return;
    blocks_[static_cast<std::size_t>(index)].bypassed = bypassed;
    FrameChanged();
    // The accessible read-out carries the bypassed word, so it is refreshed at once.
    UpdateAccessibleText();
}

bool ResponsePlot::IsBlockBypassed(int index) const {
    return chart::IsBlock(index) && blocks_[static_cast<std::size_t>(index)].bypassed;
}

void ResponsePlot::SetBlockParameter(int index, double frequency, double gain, double q, int code) {
    if (!chart::IsBlock(index)) return;
    Block& b = blocks_[static_cast<std::size_t>(index)];
    b.frequency = frequency;
    b.gain = gain;
    b.q = q;
    b.code = code;
    // The accessible read-out picks these values up at the next frame build in EnsureFrame.
    FrameChanged();
}

QPoint ResponsePlot::GetBlockPos(int index) const {
    // An index outside the table gives the point (0, 0).
    if (!chart::IsBlock(index)) return {};
    SyncLayout();
    const Block& b = blocks_[static_cast<std::size_t>(index)];
    return {b.pixelX, b.pixelY};
}

// The coordinates are plot-page pixels. The stored data coordinates stay as they were, so the next
// relayout moves the handle back to its mapped data position.
void ResponsePlot::SetBlockPosition(double screenX, double screenY, int index) {
    if (!chart::IsBlock(index)) return;
    Block& b = blocks_[static_cast<std::size_t>(index)];
    b.screenX = screenX;
    b.screenY = screenY;
    b.pixelX = chart::TruncPixel(screenX);
    b.pixelY = chart::TruncPixel(screenY);
    FrameChanged();
}

void ResponsePlot::SetBlockAccessibleName(int index, const QString& name) {
    if (!chart::IsBlock(index)) return;
    blocks_[static_cast<std::size_t>(index)].accessibleName = name;
    UpdateAccessibleText();
}

void ResponsePlot::SetBypassedWord(const QString& word) {
    // An empty word, or one made only of spaces, leaves bypassed handles unmarked in the read-out.
    bypassedWord_ = word.trimmed();
    UpdateAccessibleText();
}

// ---- Read-outs and overlays ---------------------------------------------------------------------

void ResponsePlot::DrawParam(int kind, double gain, double x, float frequency, double q, curves::Rgb colour) {
    DrawParam(kind, gain, x, frequency, q, ToQColor(colour));
}

void ResponsePlot::DrawParam(int kind, double gain, double x, float frequency, double q, QColor colour) {
    // The read-out is drawn only while SetCurveDisplay has it on.
    param_.kind = kind;
    param_.gain = gain;
    param_.x = x;
    param_.frequency = frequency;
    param_.q = q;
    param_.colour = colour;
    FrameChanged();
}

void ResponsePlot::ShowParam(int kind, double gain, double x, float frequency, double q, QColor colour) {
    // Draws straight onto the current frame without storing the parameters, so the next frame
    // rebuild erases this text and Readout never reports it. The frame's own ratio is reused when
    // one has been built.
    EnsureFrame(frameDpr_ > 0.0 ? frameDpr_ : devicePixelRatioF());
    QPainter p(&frame_);
    p.translate(layout_.plot.left, layout_.plot.top);
    // The text is clipped to the plot page, in plot-page coordinates.
    p.setClipRect(0, 0, layout_.plot.width(), layout_.plot.height());
    DrawParamText(p, kind, gain, x, frequency, q, colour);
    p.end();
    update();
}

void ResponsePlot::DrawCurveFill(int kind, std::span<const double> values) {
    // The kind is shared with the read-out set by DrawParam, so a fill also changes that
    // read-out's wording and its fill baseline.
    param_.kind = kind;
    // Value i of the fill sits at x = i on the chart.
    param_.fill.assign(values.begin(), values.end());
    FrameChanged();
}

void ResponsePlot::SetCurveDisplay(bool on) {
    // One switch controls both the selected read-out and the fill.
    param_.on = on;
    FrameChanged();
}

void ResponsePlot::SetParameterDisplay(bool on) {
    showAll_ = on;
    FrameChanged();
    Shown();
}

void ResponsePlot::DrawTextA(int x, int y, int size, QColor colour, const QString& fontName,
                                  const QString& text) {
    // The widget's size at the time of the call is recorded, so that TextOverlayAt can scale the
    // position when the chart is later resized.
    text_ = {x, y, size, QWidget::size(), colour, fontName, text};
    FrameChanged();
    // This repaints whatever autoRedraw_ says.
    update();
}

QPoint ResponsePlot::TextOverlayAt() const {
    // With no recorded size the position is used as given.
    if (text_.forSize.width() <= 0 || text_.forSize.height() <= 0) return {text_.x, text_.y};
    // The position scales with the size: x 100 recorded at width 500 becomes 200 at width 1000.
    // The products are taken in long long so that they cannot overflow int.
    return {static_cast<int>(static_cast<long long>(text_.x) * width() / text_.forSize.width()),
            static_cast<int>(static_cast<long long>(text_.y) * height() / text_.forSize.height())};
}

// Repaints from the cached images without invalidating them.
void ResponsePlot::UpdateCurvePage() { update(); }

void ResponsePlot::Redraw() {
    // Forces both images to be rebuilt and repaints even while automatic redraw is off.
    StaticChanged();
    update();
}

void ResponsePlot::RedrawScreen() { update(); }

QString ResponsePlot::Readout() const {
    QStringList parts;
    // The parts are the overlay text, the selected read-out while it is on, and then one part per
    // handle; they are joined by semicolons.
    if (!text_.text.isEmpty()) parts << text_.text;
    auto lines = [&](int kind, double gain, double frequency, double q) {
        QStringList t;
        for (const auto& l : chart::ParamText(paramStyle_, kind, gain, frequency, q))
            t << QString::fromStdString(l.text).trimmed();
        return t.join(' ');
    };
    if (param_.on) parts << lines(param_.kind, param_.gain, param_.frequency, param_.q);
    for (const Block& b : blocks_) {
        // Only the hidden flag excludes a handle here; unlike BlockShown, a handle off the page is
        // still reported.
        if (b.hidden || b.accessibleName.isEmpty()) continue;
        // Handle kind 1 takes the read-out kind that ShowAllKind gives for its code; kind 3 takes
        // read-out kind 5 and every other kind takes 6.
        const int kind = b.kind == 1 ? chart::ShowAllKind(b.code) : (b.kind == 3 ? 5 : 6);
        QString part = b.accessibleName + ": " + lines(kind, b.gain, b.frequency, b.q);
        if (b.bypassed && !bypassedWord_.isEmpty()) part += ' ' + bypassedWord_;
        parts << part;
    }
    return parts.join("; ");
}

void ResponsePlot::UpdateAccessibleText() {
    const QString text = Readout();
    // This runs at every frame build, so the description is set only when its text changes.
    if (text == readout_) return;
    readout_ = text;
    setAccessibleDescription(text);
}

// ---- Properties ---------------------------------------------------------------------------------

template <class T>
void ResponsePlot::Set(T& field, const T& value, Effect effect) {
    // The value is stored without comparing it, so setting the same value again still invalidates
    // and may repaint.
    field = value;
    switch (effect) {
    case Effect::Static: StaticChanged(); break;
    case Effect::Layout: LayoutChanged(); break;
    // A range edit relayouts only if the repaired range changes.
    case Effect::Ranges: RecheckRanges(); break;
    }
    Shown();
}

// These properties touch only the static picture: colours, grid, ticks, Y label format and titles.
void ResponsePlot::SetAxisColor(QColor v) { Set(axisColor_, v, Effect::Static); }
void ResponsePlot::SetGridColor(QColor v) { Set(gridColor_, v, Effect::Static); }
void ResponsePlot::SetBackgroundColor(QColor v) { Set(background_, v, Effect::Static); }
void ResponsePlot::SetAxisStyle(AxisStyle v) { Set(axisStyle_, v, Effect::Static); }
void ResponsePlot::SetYLabelScale(double v) { Set(yLabelScale_, v, Effect::Static); }
void ResponsePlot::SetYLabelPrecision(int v) { Set(yLabelPrecision_, v, Effect::Static); }
void ResponsePlot::SetYLabelDigits(int v) { Set(yLabelDigits_, v, Effect::Static); }
void ResponsePlot::SetYLabelFormat(FloatFormat v) { Set(yLabelFormat_, v, Effect::Static); }
void ResponsePlot::SetShowVertGrid(bool v) { Set(showVertGrid_, v, Effect::Static); }
void ResponsePlot::SetShowHorzGrid(bool v) { Set(showHorzGrid_, v, Effect::Static); }
void ResponsePlot::SetShowVertTicks(bool v) { Set(showVertTicks_, v, Effect::Static); }
void ResponsePlot::SetShowHorzTicks(bool v) { Set(showHorzTicks_, v, Effect::Static); }
void ResponsePlot::SetXTitle(const QString& v) { Set(xTitle_, v, Effect::Static); }
void ResponsePlot::SetYTitle(const QString& v) { Set(yTitle_, v, Effect::Static); }
void ResponsePlot::SetYLabel(const QString& v) { Set(yLabel_, v, Effect::Static); }
void ResponsePlot::SetPlotTitle(const QString& v) { Set(plotTitle_, v, Effect::Static); }
void ResponsePlot::SetFFTNuimber(FFTNumber v) { Set(fftNumber_, v, Effect::Static); }
void ResponsePlot::SetSampleRate(SampleRate v) { Set(sampleRate_, v, Effect::Static); }
// These properties change how much room labels and titles take, or the font metrics, so the layout
// is recomputed.
void ResponsePlot::SetShowXLabel(bool v) { Set(showXLabel_, v, Effect::Layout); }
void ResponsePlot::SetShowYLabel(bool v) { Set(showYLabel_, v, Effect::Layout); }
void ResponsePlot::SetShowXTitle(bool v) { Set(showXTitle_, v, Effect::Layout); }
void ResponsePlot::SetShowYTitle(bool v) { Set(showYTitle_, v, Effect::Layout); }
void ResponsePlot::SetShowPlotTitle(bool v) { Set(showPlotTitle_, v, Effect::Layout); }
void ResponsePlot::SetXLabelPrecision(int v) { Set(xLabelPrecision_, v, Effect::Layout); }
void ResponsePlot::SetXLabelDigits(int v) { Set(xLabelDigits_, v, Effect::Layout); }
void ResponsePlot::SetXLabelFormat(FloatFormat v) { Set(xLabelFormat_, v, Effect::Layout); }
void ResponsePlot::SetPlotTitleFont(const ChartFont& v) { Set(plotTitleFont_, v, Effect::Layout); }
void ResponsePlot::SetAxisTitleFont(const ChartFont& v) { Set(axisTitleFont_, v, Effect::Layout); }
void ResponsePlot::SetAxisLabelFont(const ChartFont& v) { Set(axisLabelFont_, v, Effect::Layout); }
// These go through RecheckRanges; a set minimum or maximum is ignored while its axis auto-scales.
void ResponsePlot::SetXAutoScale(bool v) { Set(xAutoScale_, v, Effect::Ranges); }
void ResponsePlot::SetYAutoScale(bool v) { Set(yAutoScale_, v, Effect::Ranges); }
void ResponsePlot::SetXMin(double v) { Set(xSet_.min, v, Effect::Ranges); }
void ResponsePlot::SetXMax(double v) { Set(xSet_.max, v, Effect::Ranges); }
void ResponsePlot::SetYMin(double v) { Set(ySet_.min, v, Effect::Ranges); }
void ResponsePlot::SetYMax(double v) { Set(ySet_.max, v, Effect::Ranges); }

void ResponsePlot::SetXAxisFormat(AxisFormat f) {
    xFormat_ = f;
    // The mapping depends on the format even when the repaired ranges come out unchanged, so the
    // relayout below is unconditional.
    RecheckRanges();
    LayoutChanged();
    Shown();
}

void ResponsePlot::SetYAxisFormat(AxisFormat f) {
    yFormat_ = f;
    RecheckRanges();
    LayoutChanged();
    Shown();
}

void ResponsePlot::SetXYMinMax(double xMin, double xMax, double yMin, double yMax) {
    // Both axes change before a single recheck, so there is at most one relayout.
    xSet_ = {xMin, xMax};
    ySet_ = {yMin, yMax};
    RecheckRanges();
    Shown();
}

void ResponsePlot::SetPointSize(int v) {
    // Limited to 1 ... 10; the squares drawn are twice this value on a side.
    pointSize_ = std::clamp(v, 1, 10);
    FrameChanged();
    Shown();
}

void ResponsePlot::SetLineSize(int v) {
    lineSize_ = std::max(1, v);
    // Line width is part of the cached stroke, so every curve is stroked again.
    for (Curve& c : curves_) c.spansScale = 0.0;
    FrameChanged();
    Shown();
}

void ResponsePlot::SetVertTickLength(int v) {
    // Negative lengths become 0, and so do negative grid counts in the setters below.
    vertTickLength_ = std::max(0, v);
    StaticChanged();
    Shown();
}

void ResponsePlot::SetHorzTickLength(int v) {
    horzTickLength_ = std::max(0, v);
    StaticChanged();
    Shown();
}

void ResponsePlot::SetNumVertGrid(int v) {
    numVertGrid_ = std::max(0, v);
    StaticChanged();
    Shown();
}

void ResponsePlot::SetNumHorzGrid(int v) {
    numHorzGrid_ = std::max(0, v);
    StaticChanged();
    Shown();
}

// ---- Drawing --------------------------------------------------------------------------------------

QFont ResponsePlot::PointFont(const QString& family, int points) const {
    // Converts points to pixels on a 96 pixel-per-inch grid, so 8 points give 10.67 and then 11
    // pixels. An empty family takes the axis label font's.
    return PixelFont(family.isEmpty() ? axisLabelFont_.font.family() : family,
                     static_cast<int>(std::lround(points * kPixelsPerPoint)));
}

QImage ResponsePlot::Render(qreal devicePixelRatio) {
    // QImage shares its data, so the caller's copy stays intact when the frame is later drawn
    // again.
    EnsureFrame(devicePixelRatio);
    return frame_;
}

void ResponsePlot::EnsureFrame(qreal dpr) {
    // A zero or negative ratio is treated as 1.
    if (dpr <= 0.0) dpr = 1.0;
    SyncLayout();
    const QSize device(DeviceLength(width(), dpr), DeviceLength(height(), dpr));
    // The static picture is drawn again when it is invalid, when the pixel ratio changes, or when
    // the widget's device size changes; each of these also makes the frame stale.
    if (!staticValid_ || staticDpr_ != dpr || static_.size() != device) {
        static_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        static_.setDevicePixelRatio(dpr);
        DrawStatic(static_);
        staticDpr_ = dpr;
        staticValid_ = true;
        frameValid_ = false;
    }
    if (frameValid_ && frameDpr_ == dpr) return;
    // The buffer is reused when it has the right size and is not shared. A frame still shared with
    // a Render result gets a fresh image, so the copy below cannot overwrite the caller's picture.
    if (frame_.size() != static_.size() || !frame_.isDetached()) frame_ = QImage(static_.size(), static_.format());
    frame_.setDevicePixelRatio(dpr);
    // A raw copy of the whole buffer needs the same size and format, which the line above ensures.
    // DrawCurves and DrawFill then write premultiplied 32-bit pixels into the frame directly.
    std::memcpy(frame_.bits(), static_.constBits(), static_cast<std::size_t>(static_.sizeInBytes()));
    // The curves go first, then handles, labels, the text overlay and the selected read-out, with
    // the fill last.
    DrawCurves(frame_, dpr);
    {
        QPainter p(&frame_);
        DrawOverlays(p);
    }
    if (param_.on) DrawFill(frame_, dpr);  // after the read-out, as the last overlay
    frameDpr_ = dpr;
    frameValid_ = true;
    // The accessible read-out is refreshed at every frame build.
    UpdateAccessibleText();
}

void ResponsePlot::DrawStatic(QImage& image) const {
    // The whole image takes the background first, so an empty plot area still yields a filled
    // picture.
    image.fill(background_);
    const chart::Rect& pr = layout_.plot;
    if (pr.empty()) return;
    QPainter p(&image);
    const double w = pr.width();
    const double h = pr.height();
    // Axis-aligned lines as one-pixel rectangles: exact pixels at every device pixel ratio.
    auto hline = [&](double y, double x0, double x1, QColor c) { p.fillRect(QRectF(x0, y, x1 - x0, 1.0), c); };
    auto vline = [&](double x, double y0, double y1, QColor c) { p.fillRect(QRectF(x, y0, 1.0, y1 - y0), c); };

    p.save();
    // Grid, ticks and axes are drawn in plot-page coordinates and clipped to the page.
    p.translate(pr.left, pr.top);
    p.setClipRect(QRectF(0, 0, w, h));
    const auto horzValues = chart::HorzGridValues(yRange_, numHorzGrid_);
    const int fullScale = chart::FullScaleIndex(fftNumber_);
    const double topHz = chart::TopFrequency(sampleRate_);
    std::vector<chart::VertGridLine> vertLines;
    if (xFormat_ == AxisFormat::Linear) {
        // On a linear X axis the vertical lines come from the FFT size and the sample rate, not
        // from the X range.
        vertLines = chart::VertGridLines(fullScale, topHz);
    } else {
        // Log X: the decades of the range and their steps.
        for (double d = std::pow(10.0, std::floor(std::log10(xRange_.min))); d <= xRange_.max; d *= 10.0)
            for (int j = 1; j <= 9; ++j) vertLines.push_back({j * d, j * d, j == 1});
    }
    if (showHorzGrid_)
        for (const double v : horzValues) hline(chart::TruncPixel(mapping_.ScreenY(v)), 0, w, gridColor_);
    if (showVertGrid_)
        for (const auto& line : vertLines) {
            const int x = chart::TruncPixel(mapping_.ScreenX(line.x));
            // Decade lines take the axis colour and the others the grid colour; x values outside
            // the page are skipped. The horizontal lines rely on the clip instead.
            if (x >= 0 && x < w) vline(x, 0, h, line.decade ? axisColor_ : gridColor_);
        }
    if (showHorzTicks_ && horzTickLength_ > 0)
        for (const double v : horzValues) hline(chart::TruncPixel(mapping_.ScreenY(v)), 0, horzTickLength_, axisColor_);
    if (showVertTicks_)
        for (const auto& line : vertLines) {
            const int x = chart::TruncPixel(mapping_.ScreenX(line.x));
            // The vertical ticks rise from the bottom edge, vertTickLength_ + 2 pixels long.
            if (x >= 0 && x < w) vline(x, h - vertTickLength_ - 2, h, axisColor_);
        }
    // Box draws all four edges, Centered draws the zero lines and CenteredBox draws both.
    const bool box = axisStyle_ == AxisStyle::Box || axisStyle_ == AxisStyle::CenteredBox;
    const bool centred = axisStyle_ == AxisStyle::Centered || axisStyle_ == AxisStyle::CenteredBox;
    if (box) {
        hline(0, 0, w, axisColor_);
        hline(h - 1, 0, w, axisColor_);
        vline(0, 0, h, axisColor_);
        vline(w - 1, 0, h, axisColor_);
    }
    if (centred) {
        // No zero line is drawn for an axis whose range is a single value.
        if (yRange_.max != yRange_.min) hline(chart::TruncPixel(mapping_.ScreenY(0.0)), 0, w, axisColor_);
        if (xRange_.max != xRange_.min) vline(chart::TruncPixel(mapping_.ScreenX(0.0)), 0, h, axisColor_);
    }
    // Even with no axis style the left and bottom edges are drawn.
    if (axisStyle_ == AxisStyle::None) {
        vline(0, 0, h, axisColor_);
        hline(h - 1, 0, w, axisColor_);
    }
    p.restore();

    // The labels and titles are drawn after the restore, in widget coordinates.
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics label(axisLabelFont_.font);
    p.setFont(axisLabelFont_.font);
    p.setPen(axisLabelFont_.colour);
    if (layout_.showXLabel) {
        const chart::Rect& r = layout_.xLabels;
        p.save();
        p.setClipRect(QRect(r.left, r.top, r.width(), r.height()));
        for (const auto& l : chart::XLabels(width(), fullScale, topHz, xLabelFormat_, xLabelPrecision_, xLabelDigits_)) {
            const QString text = QString::fromStdString(l.text);
            // Each X label is centred on its mapped x, shifted by the label strip's left edge; its
            // baseline sits one pixel below the strip's top.
            const int x = r.left + chart::TruncPixel(mapping_.ScreenX(l.x)) - label.horizontalAdvance(text) / 2;
            p.drawText(x, r.top + 1 + label.ascent(), text);
        }
        p.restore();
    }
    if (layout_.showYLabel) {
        const chart::Rect& r = layout_.yLabels;
        p.save();
        p.setClipRect(QRect(r.left, r.top, r.width(), r.height()));
        for (const auto& l : chart::YLabels(yRange_, numHorzGrid_, yLabelScale_, yLabelFormat_, yLabelPrecision_,
                                            yLabelDigits_, yLabel_.toStdString())) {
            const QString text = QString::fromStdString(l.text);
            int top = 0;
            // Top labels sit at the strip's top, Bottom labels end at the pixel row of the range's
            // minimum, and Centre labels are centred on their value's row.
            switch (l.anchor) {
            case chart::YLabel::Anchor::Top: top = 0; break;
            case chart::YLabel::Anchor::Bottom: top = chart::TruncPixel(mapping_.ScreenY(yRange_.min)) - label.height(); break;
            case chart::YLabel::Anchor::Centre: top = chart::TruncPixel(mapping_.ScreenY(l.value)) - label.height() / 2; break;
            }
            // The Y labels are right-aligned two pixels inside the strip's right edge.
            p.drawText(r.right - 2 - label.horizontalAdvance(text), r.top + top + label.ascent(), text);
        }
        p.restore();
    }
    if (layout_.showPlotTitle) {
        p.setFont(plotTitleFont_.font);
        p.setPen(plotTitleFont_.colour);
        // The plot title is centred over the plot's width, from the widget's top to the bottom of
        // the title area.
        p.drawText(QRect(pr.left, 0, pr.width(), layout_.plotTitle.bottom), Qt::AlignCenter, plotTitle_);
    }
    if (layout_.showXTitle) {
        const chart::Rect& r = layout_.xTitle;
        p.setFont(axisTitleFont_.font);
        p.setPen(axisTitleFont_.colour);
        p.drawText(QRect(r.left, r.top, r.width(), r.height()), Qt::AlignCenter, xTitle_);
    }
    if (layout_.showYTitle) {
        const chart::Rect& r = layout_.yTitle;
        p.save();
        p.setFont(axisTitleFont_.font);
        p.setPen(axisTitleFont_.colour);
        // Rotating about the strip's bottom-left corner, with width and height swapped, makes the
        // title read bottom to top and centred in its strip.
        p.translate(r.left, r.bottom);
        p.rotate(-90);
        p.drawText(QRect(0, 0, r.height(), r.width()), Qt::AlignCenter, yTitle_);
        p.restore();
    }
}

void ResponsePlot::DrawCurves(QImage& image, qreal dpr) {
    const chart::Rect& pr = layout_.plot;
    if (pr.empty()) return;
    // All offsets and sizes are in device pixels, since the lines are written as raw pixels.
    const int ox = DeviceLength(pr.left, dpr);
    const int oy = DeviceLength(pr.top, dpr);
    const int pageW = DeviceLength(pr.width(), dpr);
    const int pageH = DeviceLength(pr.height(), dpr);
    const int imageW = image.width();
    const int imageH = image.height();
    // The stride counts pixels per row, not bytes.
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    // Head to tail: the newest curve first, the oldest on top.
    for (Curve& c : curves_) {
        // Styles 0, 3 and up, and negative styles draw lines; styles 1 to 4 draw squares, so
        // styles 3 and 4 get both.
        const bool line = c.style == 0 || c.style >= 3 || c.style < 0;
        const bool squares = c.style >= 1 && c.style <= 4;
        if (line) {
            // The stroke is rebuilt when the pixel ratio or the page width changes, or when a zero
            // scale marks it stale; runs_ and reduced_ are scratch buffers shared by all curves.
            if (c.spansScale != dpr || c.spans.width() != pageW) {
                chart::MapCurve(c.xs, c.ys, mapping_, dpr, runs_);
                chart::ReduceColumns(runs_, reduced_);
                c.spans.Reset(pageW);
                chart::StrokeSpans(reduced_, lineSize_ * dpr, c.spans);
                c.spansScale = dpr;
            }
            // Line pixels are overwritten, not blended, with the premultiplied colour, so a
            // translucent curve colour replaces what lies under it.
            const QRgb colour = qPremultiply(c.colour.rgba());
            const int first = std::max(0, -ox);
            // Only columns that land inside the image are visited, since rounding can make the
            // page reach past the image's edge.
            const int last = std::min(pageW, imageW - ox);
            for (int col = first; col < last; ++col) {
                if (!c.spans.Covered(col)) continue;
                const auto [r0, r1] = c.spans.Rows(col, pageH);
                // Rows gives an inclusive row range relative to the page; r0 > r1 means the column
                // has nothing to draw.
                if (r0 > r1) continue;
                const int y0 = std::max(0, oy + r0);
                const int y1 = std::min(imageH - 1, oy + r1);
                QRgb* px = bits + static_cast<qsizetype>(y0) * stride + (ox + col);
                for (int y = y0; y <= y1; ++y, px += stride) *px = colour;
            }
        }
        if (squares) {
            QPainter p(&image);
            // Squares go through QPainter in logical coordinates, so their size follows the pixel
            // ratio.
            p.translate(pr.left, pr.top);
            p.setClipRect(0, 0, pr.width(), pr.height());
            p.setPen(QPen(c.colour, 1));
            // Styles 1 and 3 draw filled squares; styles 2 and 4 are filled with the background,
            // so they look hollow.
            p.setBrush(c.style == 1 || c.style == 3 ? c.colour : background_);
            const double w = pr.width();
            const double h = pr.height();
            for (std::size_t i = 0; i < c.ys.size(); ++i) {
                const double sx = mapping_.ScreenX(c.xs.empty() ? static_cast<double>(i) : c.xs[i]);
                const double sy = mapping_.ScreenY(c.ys[i]);
                // Points more than a square's half-size off the page are skipped; NaN coordinates
                // fail every comparison and are skipped too.
                if (!(sx >= -pointSize_ && sx < w + pointSize_ && sy >= -pointSize_ && sy < h + pointSize_)) continue;
                const int x = chart::TruncPixel(sx);
                const int y = chart::TruncPixel(sy);
                // The square is centred on the point: pointSize 3 gives a 6 by 6 square at x - 3,
                // y - 3.
                p.drawRect(QRect(x - pointSize_, y - pointSize_, 2 * pointSize_, 2 * pointSize_));
            }
        }
    }
}

void ResponsePlot::DrawOverlays(QPainter& p) const {
    const chart::Rect& pr = layout_.plot;
    if (pr.empty()) return;
    // The label and read-out places are computed once and shared by the handles and the selected
    // read-out.
    const TextPlaces places = TextLayout();
    p.translate(pr.left, pr.top);
    p.setClipRect(0, 0, pr.width(), pr.height());
    DrawBlocks(p, places);
    if (!text_.text.isEmpty()) {
        const QFont f = PointFont(text_.fontName, text_.size);
        p.setFont(f);
        p.setPen(text_.colour);
        const QPoint at = TextOverlayAt();
        // The overlay point is the text's top-left corner, so the baseline is one ascent below it.
        p.drawText(at.x(), at.y() + QFontMetrics(f).ascent(), text_.text);
    }
    if (param_.on)
        DrawParamLines(p, chart::ParamText(paramStyle_, param_.kind, param_.gain, param_.frequency, param_.q),
                       places.readout, param_.colour);
}

bool ResponsePlot::BlockShown(int index) const {
    constexpr int kReach = 40;  // glyph and label around a handle
    // The index is not checked here, so callers pass only 0 ... kBlockCount - 1.
    const Block& b = blocks_[static_cast<std::size_t>(index)];
    // A hidden handle, or one more than kReach pixels off the page on any side, is not drawn.
    return !b.hidden && b.pixelX >= -kReach && b.pixelX <= layout_.plot.width() + kReach && b.pixelY >= -kReach &&
           b.pixelY <= layout_.plot.height() + kReach;
}

chart::Size ResponsePlot::ParamBoxSize(const std::vector<chart::ParamLine>& lines) const {
    if (lines.empty()) return {};
    const QFontMetrics fm(PointFont({}, chart::kParamTextSize));
    int width = 0;
    for (const auto& line : lines) width = std::max(width, fm.horizontalAdvance(QString::fromStdString(line.text)));
    // The width is that of the widest line, and the height runs from the first line's offset to
    // the last one's plus a line height: offsets 0 and 24 with a height of 15 give 39.
    return {width, lines.back().dy - lines.front().dy + fm.height()};
}

// Handles' glyphs are kept clear; then, in this order, each shown block's label (by index),
// the selected band's read-out and the show-all read-outs take the first free place of
// their candidates.
ResponsePlot::TextPlaces ResponsePlot::TextLayout() const {
    SyncLayout();
    TextPlaces places;
    // Places are in plot-page coordinates; an empty page places nothing.
    const chart::Rect page{0, 0, layout_.plot.width(), layout_.plot.height()};
    if (page.empty()) return places;
    std::vector<chart::Rect> glyphs;
    // Every shown handle's glyph is registered before any label is placed, so no label covers any
    // handle, including those placed later.
    for (int i = 0; i < chart::kBlockCount; ++i) {
        if (!BlockShown(i)) continue;
        const Block& b = blocks_[static_cast<std::size_t>(i)];
        glyphs.push_back(chart::DrawnGlyph(chart::BlockShape(b.kind, i, b.pixelX, b.pixelY)));
    }
    chart::LabelPlacer placer(page, std::move(glyphs));
    for (int i = 0; i < chart::kBlockCount; ++i) {
        if (!BlockShown(i)) continue;
        const Block& b = blocks_[static_cast<std::size_t>(i)];
        const chart::BlockGlyph g = chart::BlockShape(b.kind, i, b.pixelX, b.pixelY);
        // Digits and capitals: the ink ends at the baseline, and a label's default place
        // ends there, just clear of its handle.
        const QFontMetrics fm(PointFont({}, g.labelSize));
        const chart::Size size{fm.horizontalAdvance(QString::fromStdString(g.label)), fm.ascent()};
        // The placer remembers each place it hands out, so a label placed earlier keeps its spot
        // and later ones move around it.
        places.label[static_cast<std::size_t>(i)] = placer.Place(chart::HandleLabelCandidates(g, b.pixelX, b.pixelY, size));
    }
    auto readout = [&](int kind, double gain, double frequency, double q, int x, int y) {
        const auto lines = chart::ParamText(paramStyle_, kind, gain, frequency, q);
        // Without lines nothing is placed and the read-out gets an empty rectangle.
        if (lines.empty()) return chart::Rect{};
        return placer.Place(chart::ReadoutCandidates(ParamBoxSize(lines), x, y, lines.front().dy < 0, lines.front().dy));
    };
    if (param_.on) {
        places.readout = readout(param_.kind, param_.gain, param_.frequency, param_.q,
                                 chart::TruncPixel(mapping_.ScreenX(param_.x)), chart::TruncPixel(mapping_.ScreenY(param_.gain)));
    }
    if (showAll_) {
        for (int i = 0; i < chart::kBlockCount; ++i) {
            const Block& b = blocks_[static_cast<std::size_t>(i)];
            // Only kind 1 handles get a show-all read-out, and a handle exactly at the selected
            // band's point is skipped so that its values are not shown twice.
            if (!BlockShown(i) || b.kind != 1 || (b.x == param_.x && b.y == param_.gain)) continue;
            places.showAll[static_cast<std::size_t>(i)] =
                readout(chart::ShowAllKind(b.code), b.gain, b.frequency, b.q, chart::TruncPixel(mapping_.ScreenX(b.x)),
                        chart::TruncPixel(mapping_.ScreenY(b.gain)));
        }
    }
    return places;
}

void ResponsePlot::DrawBlocks(QPainter& p, const TextPlaces& places) const {
    // Handles are drawn in index order, so a higher index lands on top.
    for (int i = 0; i < chart::kBlockCount; ++i) {
        if (!BlockShown(i)) continue;
        const Block& b = blocks_[static_cast<std::size_t>(i)];
        const chart::BlockGlyph g = chart::BlockShape(b.kind, i, b.pixelX, b.pixelY);
        const QRect box(g.box.left, g.box.top, g.box.width(), g.box.height());
        auto shape = [&] {
            if (g.ellipse)
                p.drawEllipse(box);
            else
                p.drawRect(box);
        };
        if (b.bypassed) {
            // Hollow and dimmed: a filter the unit does not apply now.
            p.setPen(QPen(DimmedColour(b.colour), kBypassedPenWidth));
            p.setBrush(Qt::NoBrush);
            shape();
        } else {
            // A light outline under the handle's own colour: navy, maroon or purple handles
            // would otherwise vanish on the black page.
            p.setPen(QPen(QColor(255, 255, 255, 150), chart::kBlockPenWidth + 2));
            p.setBrush(Qt::NoBrush);
            shape();
            p.setPen(QPen(b.colour, chart::kBlockPenWidth));
            p.setBrush(QBrush(b.colour, Qt::CrossPattern));
            shape();
        }
        const QFont f = PointFont({}, g.labelSize);
        p.setFont(f);
        p.setPen(b.bypassed ? kBypassedLabel : QColor(Qt::white));
        const chart::Rect& at = places.label[static_cast<std::size_t>(i)];
        // The label's place comes from TextLayout, and its baseline is one ascent below the
        // place's top.
        p.drawText(at.left, at.top + QFontMetrics(f).ascent(), QString::fromStdString(g.label));
        const chart::Rect& all = places.showAll[static_cast<std::size_t>(i)];
        // A handle's show-all read-out is drawn right after the handle, in white.
        if (!all.empty())
            DrawParamLines(p, chart::ParamText(paramStyle_, chart::ShowAllKind(b.code), b.gain, b.frequency, b.q), all,
                           Qt::white);
    }
}

void ResponsePlot::DrawParamLines(QPainter& p, const std::vector<chart::ParamLine>& lines,
                                       const chart::Rect& box, QColor colour) const {
    if (lines.empty()) return;
    const QFont f = PointFont({}, chart::kParamTextSize);
    const int ascent = QFontMetrics(f).ascent();
    p.setFont(f);
    p.setPen(colour);
    for (const auto& line : lines)
        p.drawText(box.left, box.top + line.dy - lines.front().dy + ascent, QString::fromStdString(line.text));
}

void ResponsePlot::DrawParamText(QPainter& p, int kind, double gain, double x, double frequency, double q,
                                      QColor colour) const {
    // An unplaced read-out anchored at the point plus kParamTextDx, with each line at its own
    // offset; it does not avoid handles or labels.
    const int sx = chart::TruncPixel(mapping_.ScreenX(x));
    const int sy = chart::TruncPixel(mapping_.ScreenY(gain));
    const QFont f = PointFont({}, chart::kParamTextSize);
    const int ascent = QFontMetrics(f).ascent();
    p.setFont(f);
    p.setPen(colour);
    for (const auto& line : chart::ParamText(paramStyle_, kind, gain, frequency, q))
        p.drawText(sx + chart::kParamTextDx, sy + line.dy + ascent, QString::fromStdString(line.text));
}

void ResponsePlot::DrawFill(QImage& image, qreal dpr) {
    const chart::Rect& pr = layout_.plot;
    if (param_.fill.empty() || pr.empty()) return;
    const int ox = DeviceLength(pr.left, dpr);
    const int oy = DeviceLength(pr.top, dpr);
    const int pageW = DeviceLength(pr.width(), dpr);
    const int pageH = DeviceLength(pr.height(), dpr);
    // The band's values in device pixels; of the points beyond the page only the nearest
    // one on either side matters.
    fillPoints_.clear();
    const std::size_t n = param_.fill.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = mapping_.ScreenX(static_cast<double>(i)) * dpr;
        if (x < -1.0 && i + 1 < n && mapping_.ScreenX(static_cast<double>(i + 1)) * dpr < -1.0) continue;
        fillPoints_.push_back({x, mapping_.ScreenY(param_.fill[i]) * dpr});
        if (x > pageW + 1.0) break;
    }
    // The band is filled between the fill values and this baseline level, in device pixels.
    const double level = mapping_.ScreenY(chart::FillBaseline(param_.kind, yRange_)) * dpr;
    chart::FillCoverage(fillPoints_, level, pageW, pageH, fillArea_);

    // Premultiplied source over the frame, scaled by each pixel's coverage.
    const QRgb src = qPremultiply(kFillColour.rgba());
    // Grey 128 at alpha 30 premultiplies to 15 per colour channel.
    const int sa = qAlpha(src), sr = qRed(src), sg = qGreen(src), sb = qBlue(src);
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    auto blend = [&](int column, int row, int coverage256) {
        const int x = ox + column;
        const int y = oy + row;
        // Pixels outside the image are skipped.
        if (x < 0 || x >= image.width() || y < 0 || y >= image.height()) return;
        QRgb& d = bits[static_cast<qsizetype>(y) * stride + x];
        // Source-over scaled by coverage: d * (1 - a * c) + s * c. At full coverage a red value of
        // 255 becomes 15 + 255 * 57600 / 65280 = 240.
        const int inv = 255 * 256 - sa * coverage256;  // (1 - a * c), scaled by 255 * 256
        auto mix = [&](int s, int dv) { return (s * coverage256 * 255 + dv * inv) / (255 * 256); };
        d = qRgba(mix(sr, qRed(d)), mix(sg, qGreen(d)), mix(sb, qBlue(d)), mix(sa, qAlpha(d)));
    };
    for (const auto& col : fillArea_.columns) {
        // Rows fullTop ... fullBottom - 1 are fully covered; the partial entries carry coverage
        // from 0 to 1, scaled to 256.
        for (int r = col.fullTop; r < col.fullBottom; ++r) blend(col.column, r, 256);
        for (std::size_t i = col.partialBegin; i < col.partialEnd; ++i)
            blend(col.column, fillArea_.partial[i].row, static_cast<int>(std::lround(fillArea_.partial[i].coverage * 256.0F)));
    }
}

// ---- Events ---------------------------------------------------------------------------------------

void ResponsePlot::hideEvent(QHideEvent* event) {
    // A hidden chart keeps its content but not its pictures (a megabyte each): they are drawn
    // again when it is next painted, and every page's charts would otherwise stay resident
    // once the page had been visited.
    static_ = QImage();
    frame_ = QImage();
    // With both flags cleared and the images empty, the next EnsureFrame draws both pictures anew.
    staticValid_ = false;
    frameValid_ = false;
    QWidget::hideEvent(event);
}

void ResponsePlot::paintEvent(QPaintEvent* /*event*/) {
    EnsureFrame(devicePixelRatioF());
    QPainter p(this);
    // The hover text is drawn after the cached frame and is never stored in it, so changing it
    // costs only a repaint.
    p.drawImage(QPoint(0, 0), frame_);
    if (!hover_.isEmpty() && !layout_.plot.empty()) {
        const QFont f = PointFont(axisLabelFont_.font.family(), chart::kParamTextSize);
        p.setFont(f);
        p.setPen(axisLabelFont_.colour);
        // The hover text is right-aligned six pixels inside the plot's right edge, two pixels
        // below its top.
        const QRect corner(layout_.plot.left, layout_.plot.top + 2, layout_.plot.width() - 6, QFontMetrics(f).height());
        p.drawText(corner, Qt::AlignRight | Qt::AlignVCenter, hover_);
    }
}

void ResponsePlot::SetHoverText(const QString& text) {
    if (text == hover_) return;
    hover_ = text;
    // This repaints whatever autoRedraw_ says.
    update();
}

void ResponsePlot::leaveEvent(QEvent* event) {
    // Leaving the widget clears the hover text.
    SetHoverText(QString());
    QWidget::leaveEvent(event);
}

void ResponsePlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChanged();
}

void ResponsePlot::mousePressEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    // Coordinates are floored, not truncated: -0.5 becomes -1 rather than 0. Press and release
    // pass the single button that acted.
    emit MouseDown(this, e->button(), e->modifiers(), static_cast<int>(std::floor(at.x())),
                   static_cast<int>(std::floor(at.y())));
}

void ResponsePlot::mouseMoveEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    // Moves pass every button held, which may be none, since mouse tracking is on.
    emit MouseMove(this, e->buttons(), e->modifiers(), static_cast<int>(std::floor(at.x())),
                   static_cast<int>(std::floor(at.y())));
}

void ResponsePlot::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    emit MouseUp(this, e->button(), e->modifiers(), static_cast<int>(std::floor(at.x())),
                 static_cast<int>(std::floor(at.y())));
}

void ResponsePlot::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPointF at = e->position();
    emit MouseDoubleClick(this, e->button(), e->modifiers(), static_cast<int>(std::floor(at.x())),
                          static_cast<int>(std::floor(at.y())));
}

void ResponsePlot::wheelEvent(QWheelEvent* e) {
    const QPointF at = e->position();
    // Only the vertical wheel delta is passed on; the event is accepted so that it does not reach
    // the parent.
    emit MouseWheel(this, e->angleDelta().y(), e->modifiers(), static_cast<int>(std::floor(at.x())),
                    static_cast<int>(std::floor(at.y())));
    e->accept();
}

}  // namespace merida
