#pragma once
// An XY plot for transfer curves: input level across, output level up, both in dB
// (-100 ... +20 by default). Curve 0 is a polyline through the given points, curve 1 a
// single marker point. Styled like the response chart: black background, grey grid every
// 10 dB, labels every 20 dB (40 when the plot is small).
//
// Background, grid and labels are drawn once per size and device pixel ratio and kept;
// a new curve only redraws the lines on top, in one paint.

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

#include "controls/XYPlotMath.h"

namespace merida {

class DynamicsPlot : public QWidget {
    Q_OBJECT
public:
    explicit DynamicsPlot(QWidget* parent = nullptr);

    void SetXRange(double min, double max);
    void SetYRange(double min, double max);
    xyplot::Range XRange() const { return x_; }
    xyplot::Range YRange() const { return y_; }

    // Curve 0: replaces the previous points (copied).
    void SetCurve(std::span<const xyplot::Point> points);
    std::span<const xyplot::Point> Curve() const { return curve_; }
    // Curve 1: one marker point, or none.
    void SetMarker(xyplot::Point p);
    void ClearMarker();
    std::optional<xyplot::Point> Marker() const { return marker_; }

    // Axis titles (the owner's language texts); empty shows none.
    void SetAxisTitles(const QString& x, const QString& y);

    void SetCurveColor(const QColor& c);
    void SetMarkerColor(const QColor& c);
    QColor CurveColor() const { return curveColor_; }
    QColor MarkerColor() const { return markerColor_; }

    // Where values land on the widget, for the owner's mouse handling and for tests.
    QRect PlotArea() const;
    QPointF ToPixel(xyplot::Point value) const;

    QSize sizeHint() const override { return {360, 240}; }
    QSize minimumSizeHint() const override { return {120, 90}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void DrawStatic(QPainter& painter) const;
    void Invalidate();

    xyplot::Range x_;
    xyplot::Range y_;
    std::vector<xyplot::Point> curve_;
    std::optional<xyplot::Point> marker_;
    QString xTitle_;
    QString yTitle_;
    QColor curveColor_{255, 255, 0};
    QColor markerColor_{255, 0, 0};
    // The static layer and what it was drawn for.
    mutable QPixmap cache_;
    mutable QSize cacheSize_;
    mutable qreal cacheRatio_ = 0.0;
};

}  // namespace merida
