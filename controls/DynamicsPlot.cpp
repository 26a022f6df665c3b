/*
 * Draws a transfer-curve plot in two layers: a cached pixmap holding background, dotted grid,
 * frame, tick labels and axis titles, and a live layer with the polyline and marker painted over
 * it on every paint. Setters that change ranges or titles call Invalidate(), which clears the
 * cache size so the next paint rebuilds the pixmap; curve, marker and colour setters only schedule
 * a repaint. PlotArea() and ToPixel() serve both layers and the owner, so grid, curve and mouse
 * positions agree.
 */
#include "controls/DynamicsPlot.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace merida {

namespace {

const QColor kBackground(0, 0, 0);
const QColor kGrid(56, 56, 56);
const QColor kZeroGrid(96, 96, 96);
const QColor kFrame(128, 128, 128);
const QColor kLabel(190, 190, 190);
constexpr double kGridStep = 10.0;
constexpr int kTopMargin = 8;
constexpr int kRightMargin = 14;
constexpr int kTickLength = 3;

// Labels are whole numbers, rounded half away from zero: -12.6 and -12.5 both show as -13.
QString Label(double v) { return QString::number(static_cast<int>(std::lround(v))); }

}  // namespace

DynamicsPlot::DynamicsPlot(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    // One point smaller than the inherited font, but never below 7 pt: 9 pt becomes 8, and 7.5
    // becomes 7.
    f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1.0));
    setFont(f);
}

void DynamicsPlot::SetXRange(double min, double max) {
    // The Repaired() form of the range is stored; the static layer is rebuilt because grid and
    // labels depend on it.
    x_ = xyplot::Range{min, max}.Repaired();
    Invalidate();
}

void DynamicsPlot::SetYRange(double min, double max) {
    y_ = xyplot::Range{min, max}.Repaired();
    Invalidate();
}

void DynamicsPlot::SetCurve(std::span<const xyplot::Point> points) {
    curve_.assign(points.begin(), points.end());
    update();
}

void DynamicsPlot::SetMarker(xyplot::Point p) {
    marker_ = p;
    update();
}

void DynamicsPlot::ClearMarker() {
    marker_.reset();
    update();
}

void DynamicsPlot::SetAxisTitles(const QString& x, const QString& y) {
    // Unchanged titles keep the cached layer; a title that appears or vanishes also moves the plot
    // area's margins.
    if (x == xTitle_ && y == yTitle_) return;
    xTitle_ = x;
    yTitle_ = y;
    Invalidate();
}

void DynamicsPlot::SetCurveColor(const QColor& c) {
    curveColor_ = c;
    update();
}

void DynamicsPlot::SetMarkerColor(const QColor& c) {
    markerColor_ = c;
    update();
}

void DynamicsPlot::Invalidate() {
    cacheSize_ = QSize();
    update();
}

void DynamicsPlot::changeEvent(QEvent* event) {
    // Font and style changes alter label metrics and so PlotArea(); clearing cacheSize_ makes the
    // next paint redraw the static layer.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) cacheSize_ = QSize();
    QWidget::changeEvent(event);
}

void DynamicsPlot::hideEvent(QHideEvent* event) {
    // A hidden plot keeps its curve but not its picture: it is drawn again when next shown.
    cache_ = QPixmap();
    cacheSize_ = QSize();
    QWidget::hideEvent(event);
}

QRect DynamicsPlot::PlotArea() const {
    const QFontMetrics fm(font());
    // The left margin reserves room for the widest expected y label, -100dB, plus the tick, a
    // 4-pixel gap and, with a y title, one more text line for the rotated title.
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("-100dB"));
    const int left = labelWidth + kTickLength + 4 + (yTitle_.isEmpty() ? 0 : fm.height() + 2);
    // The bottom margin holds one text line for the x labels under the ticks, and another for the
    // x title when there is one.
    const int bottom = fm.height() + kTickLength + 2 + (xTitle_.isEmpty() ? 0 : fm.height() + 2);
    // Width and height are kept at least 1, so a tiny widget still yields a valid rectangle.
    return QRect(left, kTopMargin, std::max(1, width() - left - kRightMargin),
                 std::max(1, height() - kTopMargin - bottom));
}

QPointF DynamicsPlot::ToPixel(xyplot::Point value) const {
    const QRect a = PlotArea();
    // Pixel centres: a value at the left edge lands on column a.left() + 0.5 ... of the frame
    // line, so width - 1 spans the frame.
    const xyplot::Point p = xyplot::ToPixel(
        value, x_, y_, {a.left() + 0.5, a.top() + 0.5, a.width() - 1.0, a.height() - 1.0});
    return {p.x, p.y};
}

void DynamicsPlot::DrawStatic(QPainter& painter) const {
    const QRect a = PlotArea();
    painter.fillRect(rect(), kBackground);
    // The cache is a pixmap, whose painter starts with the application's font: the labels
    // are measured in the plot's own (smaller) font and must be drawn in it.
    painter.setFont(font());
    const QFontMetrics fm(font());

    // Grid every 10 dB; the 0 dB lines a little brighter.
    for (double v : xyplot::Ticks(x_, kGridStep)) {
        // Only x is used here; y_.min is just a value inside the y range.
        const double px = ToPixel({v, y_.min}).x();
        painter.setPen(QPen(v == 0.0 ? kZeroGrid : kGrid, 1, Qt::DotLine));
        painter.drawLine(QPointF(px, a.top() + 0.5), QPointF(px, a.bottom() + 0.5));
    }
    for (double v : xyplot::Ticks(y_, kGridStep)) {
        const double py = ToPixel({x_.min, v}).y();
        painter.setPen(QPen(v == 0.0 ? kZeroGrid : kGrid, 1, Qt::DotLine));
        painter.drawLine(QPointF(a.left() + 0.5, py), QPointF(a.right() + 0.5, py));
    }
    painter.setPen(kFrame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(a).adjusted(0.5, 0.5, -0.5, -0.5));

    // Labels; their step grows on a small plot so that they never overlap.
    const std::vector<double> steps{20.0, 40.0, 60.0};
    const double labelWidth = fm.horizontalAdvance(QStringLiteral("-100dB"));
    const double xStep = xyplot::LabelStep(x_, a.width(), labelWidth, 6.0, steps);
    const double yStep = xyplot::LabelStep(y_, a.height(), fm.height(), 4.0, steps);
    painter.setPen(kLabel);
    for (double v : xyplot::Ticks(x_, xStep)) {
        const double px = ToPixel({v, y_.min}).x();
        painter.drawLine(QPointF(px, a.bottom() + 1.0), QPointF(px, a.bottom() + 1.0 + kTickLength));
        const QString text = Label(v) + QStringLiteral("dB");
        const int w = fm.horizontalAdvance(text);
        // Clamped so the first and last labels stay inside the widget instead of being cut off at
        // its edges.
        const double tx = std::clamp(px - w / 2.0, 0.0, static_cast<double>(width() - w));
        painter.drawText(QPointF(tx, a.bottom() + 2 + kTickLength + fm.ascent()), text);
    }
    for (double v : xyplot::Ticks(y_, yStep)) {
        const double py = ToPixel({x_.min, v}).y();
        painter.drawLine(QPointF(a.left() - 1.0 - kTickLength, py), QPointF(a.left() - 1.0, py));
        const QString text = Label(v) + QStringLiteral("dB");
        const int w = fm.horizontalAdvance(text);
        // Vertically centred on the tick, but clamped so the text neither rises above the top nor
        // drops below the bottom of the widget.
        const double ty = std::clamp(py + (fm.ascent() - fm.descent()) / 2.0, static_cast<double>(fm.ascent()),
                                     static_cast<double>(height() - fm.descent()));
        // The label's right end sits two pixels left of the tick.
        painter.drawText(QPointF(a.left() - 2 - kTickLength - w, ty), text);
    }
    if (!xTitle_.isEmpty())
        painter.drawText(QRect(a.left(), height() - fm.height() - 1, a.width(), fm.height()), Qt::AlignCenter, xTitle_);
    if (!yTitle_.isEmpty()) {
        painter.save();
        // The origin moves to the left margin at the plot's vertical centre and turns a quarter
        // turn counter-clockwise, so the title reads bottom to top, centred on the plot.
        painter.translate(1 + fm.ascent(), a.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-a.height() / 2, -fm.ascent(), a.height(), fm.height()), Qt::AlignCenter, yTitle_);
        painter.restore();
    }
}

void DynamicsPlot::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    // The pixmap is rebuilt when the size or device pixel ratio has changed, or after hideEvent()
    // freed it; sizing it size() * ratio with that ratio set keeps it sharp on high-density
    // screens.
    if (cacheSize_ != size() || cacheRatio_ != ratio || cache_.isNull()) {
        cache_ = QPixmap(size() * ratio);
        cache_.setDevicePixelRatio(ratio);
        QPainter p(&cache_);
        DrawStatic(p);
        cacheSize_ = size();
        cacheRatio_ = ratio;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, cache_);

    const QRect a = PlotArea();
    // Clipping one pixel inside the frame keeps the curve and marker off the frame and margins;
    // points outside the ranges are cut off.
    painter.setClipRect(a.adjusted(1, 1, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing);
    // A curve of zero or one point draws no line.
    if (curve_.size() >= 2) {
        QPainterPath path(ToPixel(curve_.front()));
        for (std::size_t i = 1; i < curve_.size(); ++i) path.lineTo(ToPixel(curve_[i]));
        painter.setPen(QPen(curveColor_, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    if (marker_) {
        painter.setPen(QPen(Qt::white, 1.0));
        painter.setBrush(markerColor_);
        // The marker is a dot of radius 4 pixels with a white outline.
        painter.drawEllipse(ToPixel(*marker_), 4.0, 4.0);
    }
}

}  // namespace merida
