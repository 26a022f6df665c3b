#pragma once
// The response chart: an X/Y line chart for 4096-point frequency responses (X in grid
// units, so the screen is logarithmic in frequency; Y in dB or phase units) with up to 50
// handles ("blocks"), the selected band's read-out and translucent fill, and one free text
// line ("BYPASS"). It implements the curves layer's ResponseChart, so a Plot draws on it
// directly, and holds no filter knowledge.
//
// Drawing: the background, grid, ticks, axis and labels are drawn once per size, device
// pixel ratio and settings into a cached image; curves and overlays go on top of a copy
// of it, and the finished frame reaches the screen in one paint, so that a curve update
// never flickers. Each curve is reduced to what the device pixels can show (per-column
// spans of the pen, chart/CurveRaster.h) and cached until its points or the mapping
// change. Everything is drawn in device pixels, crisp at any device pixel ratio.
//
// Updating: FFTDraw, RemovePlot, DrawBlock, DrawParam, DrawCurveFill, SetCurveDisplay
// change the chart without touching the screen; UpdateCurvePage shows the result (callers
// batch curve updates between two UpdateCurvePage calls). Property setters show their
// change at once when AutoRedraw is on.
//
// Mouse: the chart has no drag logic. Press, move, release, double-click and wheel are
// raised unchanged as signals in control pixels; the owner reads them with the chart's
// PlotRect and the functions of chart/ChartMaths.h.
//
// Indexes are checked: a block index outside 0 ... 49 is ignored (GetBlockPos answers
// (0, 0)); counts are the spans' sizes.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "chart/ChartMaths.h"
#include "chart/CurveRaster.h"
#include "chart/LabelPlacement.h"
#include "curves/ResponseChart.h"

namespace merida {

class ResponsePlot : public QWidget, public curves::ResponseChart {
    Q_OBJECT
public:
    using AxisStyle = chart::AxisStyle;
    using AxisFormat = chart::AxisFormat;
    using FloatFormat = chart::FloatFormat;
    using FFTNumber = chart::FFTNumber;
    using SampleRate = chart::SampleRate;

    // Plot styles: 0 line; 1 filled squares; 2 hollow squares; 3 line with filled
    // squares; 4 line with hollow squares. Other values draw as a line.
    static constexpr int kStyleLine = 0;

    explicit ResponsePlot(QWidget* parent = nullptr);
    ~ResponsePlot() override;

    // The values the editor's charts set over the defaults: X 966 ... 3840, no auto-scale,
    // 96 kHz, "dB", Tahoma 11 px fonts, light grey axis labels.
    void ApplyEditorProperties();

    // ---- Curves (ResponseChart) ----------------------------------------------------------
    void FFTDraw(std::span<const double> values, int id, curves::Rgb colour, int style) override;
    bool RemovePlot(int id) override;
    void DrawBlock(double y, double x, curves::Rgb colour, int index, bool hidden, int kind) override;
    void SetBlockBypassed(int index, bool bypassed) override;
    void SetBlockParameter(int index, double frequency, double gain, double q, int code) override;
    void DrawParam(int kind, double gain, double x, float frequency, double q, curves::Rgb colour) override;
    void DrawCurveFill(int kind, std::span<const double> values) override;
    void SetCurveDisplay(bool on) override;
    void UpdateCurvePage() override;

    // Adds or replaces curve `id`: X = 0, 1, ...; explicit X values (the shorter span
    // decides the count); or X evenly from firstX to lastX. A new id goes to the head of
    // the list with this colour and style; an existing one keeps its colour and style.
    void FFTDraw(std::span<const double> values, int id, QColor colour, int style);
    void FFTDraw(std::span<const double> xs, std::span<const double> ys, int id, QColor colour, int style);
    void FFTDraw(std::span<const double> ys, double firstX, double lastX, int id, QColor colour, int style);
    void ClearPlot();
    bool SetPlotColor(int id, QColor colour);
    std::optional<QColor> GetPlotColor(int id) const;
    bool SetPlotStyle(int id, int style);
    std::optional<int> GetPlotStyle(int id) const;
    int GetPlotNumPoints(int id) const;  // 0 for an unknown id
    std::vector<double> GetPlotX(int id) const;
    std::vector<double> GetPlotY(int id) const;
    // Ids from the head of the list (newest) to its tail (drawn last, on top).
    std::vector<int> PlotIds() const;

    // ---- Handles ---------------------------------------------------------------------------
    // Kind 0 numbered square, 1 numbered circle, 2 "LPF", 3 "HPF". Every block starts at
    // X = Y = 0 (far left of the editor's range), kind 0, black, shown, not bypassed. A
    // bypassed block is drawn hollow in a dimmed colour with a grey label.
    void DrawBlock(double y, double x, QColor colour, int index, bool hidden, int kind);
    // The block's position within the plot page, truncated to whole pixels.
    QPoint GetBlockPos(int index) const;
    void SetBlockPosition(double screenX, double screenY, int index);
    // A name for the block's read-out ("Out3 PEQ band 2"); blocks with a name are listed
    // in the chart's accessible description with their parameters.
    void SetBlockAccessibleName(int index, const QString& name);
    // The word that follows a bypassed block's parameters in that description ("Bypass").
    void SetBypassedWord(const QString& word);
    bool IsBlockBypassed(int index) const;

    // Where the texts of the current frame stand, in plot-page pixels: each shown block's
    // label, the selected band's read-out and the show-all read-outs. Texts are laid out so
    // that none covers a handle or another text where the plot has room
    // (chart/LabelPlacement.h). Empty rectangles for what is not shown.
    struct TextPlaces {
        std::array<chart::Rect, chart::kBlockCount> label{};
        std::array<chart::Rect, chart::kBlockCount> showAll{};
        chart::Rect readout{};
    };
    TextPlaces TextLayout() const;

    // ---- Read-outs and overlays -----------------------------------------------------------
    void DrawParam(int kind, double gain, double x, float frequency, double q, QColor colour);
    // Draws one band's read-out onto the current frame (gone with the next redraw).
    void ShowParam(int kind, double gain, double x, float frequency, double q, QColor colour);
    // Adds the read-out of every circle block (white) to later redraws.
    void SetParameterDisplay(bool on);
    // One text line at (x, y) in the plot page, size in points, transparent background.
    void DrawTextA(int x, int y, int size, QColor colour, const QString& fontName, const QString& text);
    // Where the overlay is drawn now (its place scaled with the chart since it was set) and
    // its font family.
    QPoint TextOverlayAt() const;
    QString TextOverlayFont() const { return text_.fontName; }
    // What the chart shows as text: the overlay, the selected band's read-out, named blocks.
    QString Readout() const;
    // A short read-out of what lies under the pointer, in the plot page's top-right corner;
    // drawn over the frame (no redraw of the curves) and cleared when the pointer leaves.
    void SetHoverText(const QString& text);
    const QString& HoverText() const { return hover_; }

    // ---- Geometry --------------------------------------------------------------------------
    int GetPlotWidth() const;
    int GetPlotHeight() const;
    // The plot page in control pixels (its left edge may lie left of the control).
    QRect PlotRect() const;
    const chart::PlotMapping& Mapping() const;

    // ---- Drawing ---------------------------------------------------------------------------
    void Redraw();        // rebuild everything and show it
    void RedrawScreen();  // show the current frame again
    // The control as it is shown, rendered at a device pixel ratio (tests, screenshots).
    QImage Render(qreal devicePixelRatio);

    // ---- Properties ------------------------------------------------------------------------
    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }
    QColor AxisColor() const { return axisColor_; }
    void SetAxisColor(QColor c);
    QColor GridColor() const { return gridColor_; }
    void SetGridColor(QColor c);
    QColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(QColor c);
    AxisStyle GetAxisStyle() const { return axisStyle_; }
    void SetAxisStyle(AxisStyle s);
    AxisFormat XAxisFormat() const { return xFormat_; }
    AxisFormat YAxisFormat() const { return yFormat_; }
    void SetXAxisFormat(AxisFormat f);
    void SetYAxisFormat(AxisFormat f);
    bool ShowXLabel() const { return showXLabel_; }
    bool ShowYLabel() const { return showYLabel_; }
    void SetShowXLabel(bool on);
    void SetShowYLabel(bool on);
    bool XAutoScale() const { return xAutoScale_; }
    bool YAutoScale() const { return yAutoScale_; }
    void SetXAutoScale(bool on);
    void SetYAutoScale(bool on);
    double YLabelScale() const { return yLabelScale_; }
    void SetYLabelScale(double s);
    double XMin() const { return xRange_.min; }
    double XMax() const { return xRange_.max; }
    double YMin() const { return yRange_.min; }
    double YMax() const { return yRange_.max; }
    void SetXMin(double v);
    void SetXMax(double v);
    void SetYMin(double v);
    void SetYMax(double v);
    void SetXYMinMax(double xMin, double xMax, double yMin, double yMax);
    int XLabelPrecision() const { return xLabelPrecision_; }
    int YLabelPrecision() const { return yLabelPrecision_; }
    int XLabelDigits() const { return xLabelDigits_; }
    int YLabelDigits() const { return yLabelDigits_; }
    FloatFormat XLabelFormat() const { return xLabelFormat_; }
    FloatFormat YLabelFormat() const { return yLabelFormat_; }
    void SetXLabelPrecision(int v);
    void SetYLabelPrecision(int v);
    void SetXLabelDigits(int v);
    void SetYLabelDigits(int v);
    void SetXLabelFormat(FloatFormat f);
    void SetYLabelFormat(FloatFormat f);
    int PointSize() const { return pointSize_; }
    void SetPointSize(int v);  // clamped to 1 ... 10
    int LineSize() const { return lineSize_; }
    void SetLineSize(int v);  // curve pen width in pixels, >= 1
    bool ShowVertGrid() const { return showVertGrid_; }
    bool ShowHorzGrid() const { return showHorzGrid_; }
    bool ShowVertTicks() const { return showVertTicks_; }
    bool ShowHorzTicks() const { return showHorzTicks_; }
    void SetShowVertGrid(bool on);
    void SetShowHorzGrid(bool on);
    void SetShowVertTicks(bool on);
    void SetShowHorzTicks(bool on);
    int VertTickLength() const { return vertTickLength_; }
    int HorzTickLength() const { return horzTickLength_; }
    void SetVertTickLength(int v);  // clamped to >= 0
    void SetHorzTickLength(int v);
    int NumVertGrid() const { return numVertGrid_; }
    int NumHorzGrid() const { return numHorzGrid_; }
    void SetNumVertGrid(int v);  // clamped to >= 0
    void SetNumHorzGrid(int v);
    bool ShowXTitle() const { return showXTitle_; }
    bool ShowYTitle() const { return showYTitle_; }
    bool ShowPlotTitle() const { return showPlotTitle_; }
    void SetShowXTitle(bool on);
    void SetShowYTitle(bool on);
    void SetShowPlotTitle(bool on);
    QString XTitle() const { return xTitle_; }
    QString YTitle() const { return yTitle_; }
    QString YLabel() const { return yLabel_; }
    QString PlotTitle() const { return plotTitle_; }
    void SetXTitle(const QString& t);
    void SetYTitle(const QString& t);
    void SetYLabel(const QString& t);
    void SetPlotTitle(const QString& t);
    // Fonts with their colours.
    struct ChartFont {
        QFont font;
        QColor colour;
    };
    const ChartFont& PlotTitleFont() const { return plotTitleFont_; }
    const ChartFont& AxisTitleFont() const { return axisTitleFont_; }
    const ChartFont& AxisLabelFont() const { return axisLabelFont_; }
    void SetPlotTitleFont(const ChartFont& f);
    void SetAxisTitleFont(const ChartFont& f);
    void SetAxisLabelFont(const ChartFont& f);
    FFTNumber FFTNuimber() const { return fftNumber_; }
    void SetFFTNuimber(FFTNumber n);
    SampleRate GetSampleRate() const { return sampleRate_; }
    void SetSampleRate(SampleRate r);
    chart::ParamTextStyle ParamStyle() const { return paramStyle_; }

    // Raises Changed.
    void Change() { emit Changed(); }

signals:
    void Changed();
    // Control pixels; the chart itself as sender, so one handler can serve every chart.
    void MouseDown(merida::ResponsePlot* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                   int y);
    void MouseMove(merida::ResponsePlot* sender, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
                   int y);
    void MouseUp(merida::ResponsePlot* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                 int y);
    void MouseDoubleClick(merida::ResponsePlot* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                          int x, int y);
    void MouseWheel(merida::ResponsePlot* sender, int delta, Qt::KeyboardModifiers shift, int x, int y);

protected:
    explicit ResponsePlot(chart::ParamTextStyle style, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Curve {
        int id = 0;
        QColor colour;
        int style = 0;
        std::vector<double> xs;  // empty: X = 0, 1, 2, ...
        std::vector<double> ys;
        chart::ColumnSpans spans;  // cached for spansScale
        double spansScale = 0.0;   // 0: not computed
    };
    struct Block {
        double x = 0.0, y = 0.0;      // data units
        double screenX = 0.0, screenY = 0.0;
        int pixelX = 0, pixelY = 0;   // truncated
        QColor colour{Qt::black};
        int kind = 0;
        bool hidden = false;
        bool bypassed = false;
        double frequency = 0.0, gain = 0.0, q = 0.0;
        int code = 0;
        QString accessibleName;
    };
    struct ParamDisplay {
        int kind = 0;
        double gain = 0.0, x = 0.0;
        float frequency = 0.0F;
        double q = 0.0;
        QColor colour{Qt::yellow};
        bool on = false;
        std::vector<double> fill;
    };
    struct TextOverlay {
        int x = 0, y = 0, size = 8;
        QSize forSize;  // the chart's size when it was placed: it keeps its place on resizes
        QColor colour{Qt::white};
        QString fontName;
        QString text;
    };

    // What a property change invalidates: the static layer, the layout, or the ranges
    // (and, through them, the layout).
    enum class Effect { Static, Layout, Ranges };
    template <class T>
    void Set(T& field, const T& value, Effect effect);
    Curve* Find(int id);
    const Curve* Find(int id) const;
    void StoreCurve(int id, QColor colour, int style, std::vector<double> xs, std::vector<double> ys);
    void CurvesChanged();
    void RecheckRanges();
    void PlaceBlocks();
    // Invalidation, cheapest first: the frame; the static layer; the layout and mapping.
    void FrameChanged();
    void StaticChanged();
    void LayoutChanged();
    void Shown();  // with AutoRedraw, schedule a paint
    void SyncLayout() const;
    void EnsureFrame(qreal dpr);
    void DrawStatic(QImage& image) const;
    void DrawCurves(QImage& image, qreal dpr);
    void DrawOverlays(QPainter& painter) const;
    void DrawBlocks(QPainter& painter, const TextPlaces& places) const;
    bool BlockShown(int index) const;
    // A read-out's lines drawn in their box (left-aligned, the lines' own spacing).
    void DrawParamLines(QPainter& painter, const std::vector<chart::ParamLine>& lines, const chart::Rect& box,
                        QColor colour) const;
    chart::Size ParamBoxSize(const std::vector<chart::ParamLine>& lines) const;
    void DrawParamText(QPainter& painter, int kind, double gain, double x, double frequency, double q,
                       QColor colour) const;
    void DrawFill(QImage& image, qreal dpr);
    void UpdateAccessibleText();
    QFont PointFont(const QString& family, int points) const;

    // Properties.
    bool autoRedraw_ = true;
    QColor axisColor_{0, 140, 0};
    QColor gridColor_{0, 72, 0};
    QColor background_{Qt::black};
    AxisStyle axisStyle_ = AxisStyle::CenteredBox;
    AxisFormat xFormat_ = AxisFormat::Linear, yFormat_ = AxisFormat::Linear;
    bool showXLabel_ = true, showYLabel_ = true;
    bool xAutoScale_ = true, yAutoScale_ = true;
    double yLabelScale_ = 1.0;
    chart::Range xSet_{1030.0, 4130.0}, ySet_{-18.0, 18.0};  // as set
    chart::Range xRange_{1030.0, 4130.0}, yRange_{-18.0, 18.0};  // repaired / auto-scaled
    int yLabelPrecision_ = 5, xLabelPrecision_ = 4;
    int xLabelDigits_ = 4, yLabelDigits_ = 4;
    FloatFormat xLabelFormat_ = FloatFormat::General, yLabelFormat_ = FloatFormat::General;
    int pointSize_ = 2;
    int lineSize_ = 2;
    bool showVertGrid_ = true, showHorzGrid_ = true, showVertTicks_ = true, showHorzTicks_ = true;
    int vertTickLength_ = 0, horzTickLength_ = 0;
    int numVertGrid_ = 10, numHorzGrid_ = 11;
    bool showXTitle_ = false, showYTitle_ = false, showPlotTitle_ = false;
    QString xTitle_{"Frequency "}, yTitle_{"dB"}, yLabel_{"dB"}, plotTitle_{"Frequency Response"};
    ChartFont plotTitleFont_, axisTitleFont_, axisLabelFont_;
    FFTNumber fftNumber_ = FFTNumber::n4096;
    SampleRate sampleRate_ = SampleRate::n48000;
    chart::ParamTextStyle paramStyle_ = chart::ParamTextStyle::Magnitude;

    // Content.
    std::vector<Curve> curves_;  // head (newest) first
    std::array<Block, chart::kBlockCount> blocks_{};
    ParamDisplay param_;
    bool showAll_ = false;
    TextOverlay text_;

    // Caches. The layout depends on the size, fonts, visibility flags and ranges.
    QSize layoutSize_{-1, -1};
    chart::Layout layout_;
    chart::PlotMapping mapping_;
    QImage static_;
    qreal staticDpr_ = 0.0;
    bool staticValid_ = false;
    QImage frame_;
    qreal frameDpr_ = 0.0;
    bool frameValid_ = false;
    chart::Runs runs_, reduced_;  // scratch
    std::vector<chart::DevicePoint> fillPoints_;
    chart::FillArea fillArea_;
    QString readout_;
    QString bypassedWord_;
    QString hover_;
};

// The same chart with the phase chart's read-out kinds (frequency alone for kinds 5, 10
// and 11; Q and frequency for 3, 4 and 6).
class PhasePlot : public ResponsePlot {
    Q_OBJECT
public:
    explicit PhasePlot(QWidget* parent = nullptr);
};

}  // namespace merida
