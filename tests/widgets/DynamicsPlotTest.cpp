// The transfer-curve plot offscreen: where the curve and the marker land.

#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "controls/DynamicsPlot.h"

namespace merida {
namespace {

// Near a point: some pixel within `radius` has (close to) the colour.
bool ColourNear(const QImage& image, QPointF at, const QColor& colour, int radius = 1) {
    // Scans the square of (2·radius+1)² pixels centred on the rounded point, so radius 0 tests
    // only that one pixel and radius 1 tests a 3×3 block.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(static_cast<int>(std::lround(at.x())) + dx, static_cast<int>(std::lround(at.y())) + dy);
            // Pixels that fall outside the image are skipped, so a point near an edge is tested
            // against fewer pixels and never read out of bounds.
            if (!image.rect().contains(p)) continue;
            const QColor c = image.pixelColor(p);
            // A pixel matches when each of red, green and blue differs by less than 24; alpha is
            // ignored, which leaves room for antialiased edges blending the colour with the black
            // background.
            if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                return true;
        }
    return false;
}

TEST(DynamicsPlot, AxesSpanMinus100To20AndMapIntoTheArea) {
    DynamicsPlot plot;
    plot.resize(360, 240);
    EXPECT_EQ(plot.XRange().min, -100.0);
    EXPECT_EQ(plot.YRange().max, 20.0);
    const QRect a = plot.PlotArea();
    EXPECT_GT(a.left(), 20) << "room for the dB labels";
    // Both axes run from -100 to 20, and y grows downward in pixels: (-100, -100) lands on the
    // area's bottom-left corner and (20, 20) on its top-right, each within a pixel.
    EXPECT_NEAR(plot.ToPixel({-100.0, -100.0}).x(), a.left(), 1.0);
    EXPECT_NEAR(plot.ToPixel({-100.0, -100.0}).y(), a.bottom(), 1.0);
    EXPECT_NEAR(plot.ToPixel({20.0, 20.0}).x(), a.right(), 1.0);
    EXPECT_NEAR(plot.ToPixel({20.0, 20.0}).y(), a.top(), 1.0);
    // Min equal to max gives a zero span; after setting it, min must again be strictly below max.
    plot.SetYRange(5.0, 5.0);
    EXPECT_LT(plot.YRange().min, plot.YRange().max) << "an empty range is repaired";
}

TEST(DynamicsPlot, GateCurveAndMarkerAreWhereTheirValuesAre) {
    DynamicsPlot plot;
    plot.resize(360, 240);
    const double t = -40.0;
    // A gate transfer curve: 1:1 from 20 dB down to the threshold t = -40, then a vertical drop at
    // t to -100.
    const std::array<xyplot::Point, 3> gate{{{20.0, 20.0}, {t, t}, {t, -100.0}}};
    plot.SetCurve(gate);
    plot.SetMarker({t + 0.2, t - 0.4});
    const QImage image = plot.grab().toImage();

    EXPECT_TRUE(ColourNear(image, plot.ToPixel({t + 0.2, t - 0.4}), plot.MarkerColor(), 0)) << "marker";
    EXPECT_TRUE(ColourNear(image, plot.ToPixel({-10.0, -10.0}), plot.CurveColor())) << "on the 1:1 part";
    EXPECT_TRUE(ColourNear(image, plot.ToPixel({t, -80.0}), plot.CurveColor())) << "on the vertical drop";
    // (-80, -20) is far from both parts of the curve, so no pixel in the 5×5 block around it may
    // carry the curve colour.
    EXPECT_FALSE(ColourNear(image, plot.ToPixel({-80.0, -20.0}), plot.CurveColor(), 2)) << "off the curve";
    // An exact comparison with no tolerance: a point away from the curve and the marker must be
    // pure black.
    EXPECT_EQ(image.pixelColor(plot.ToPixel({-75.0, -15.0}).toPoint()), QColor(Qt::black)) << "black background";
    // (2, 2) lies outside the plot area, in the label margin, so the whole widget is filled black,
    // not only the area.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));

    plot.ClearMarker();
    // A fresh grab is needed; `image` still holds the picture taken before the marker was cleared.
    const QImage cleared = plot.grab().toImage();
    EXPECT_FALSE(ColourNear(cleared, plot.ToPixel({t + 0.2, t - 0.4}), plot.MarkerColor(), 0));
}

// The axis labels are drawn in the plot's own font, the one their places are measured in:
// the last one ("20dB") stands whole inside the plot's right edge and the row of labels is
// one line of that font high.
TEST(DynamicsPlot, AxisLabelsAreWholeInThePlotsFont) {
    DynamicsPlot plot;
    plot.resize(530, 230);
    QFont f = plot.font();
    f.setPixelSize(9);
    plot.setFont(f);
    const QImage image = plot.grab().toImage();
    const QRect a = plot.PlotArea();
    // The label band starts 5 pixels below the area's bottom edge so that tick marks are not
    // counted as label pixels.
    const int bandTop = a.bottom() + 5;  // below the ticks
    int right = -1, top = image.height(), bottom = -1;
    for (int y = bandTop; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Against the black background, any pixel with red of 60 or more is counted as label
            // ink; the band's right, top and bottom extents are collected.
            if (image.pixelColor(x, y).red() < 60) continue;
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no labels";
    // Ink in the last column would mean the "20dB" label runs into the edge and is cut off.
    EXPECT_LT(right, image.width() - 1) << "the last label reaches the edge: clipped";
    // The ink rows may be no taller than one line of the 9-pixel font, so the labels must be drawn
    // in the font that was measured.
    EXPECT_LE(bottom - top + 1, QFontMetrics(f).height());
}

TEST(DynamicsPlot, DrawsAtTwiceThePixelDensity) {
    DynamicsPlot plot;
    plot.resize(300, 200);
    const std::array<xyplot::Point, 2> line{{{-100.0, -100.0}, {20.0, 20.0}}};
    plot.SetCurve(line);
    plot.SetMarker({0.0, 0.0});
    // The image is twice the widget size and has a device pixel ratio of 2. `render` draws in
    // logical coordinates, so every `ToPixel` result is doubled before pixels are looked up.
    QImage image(plot.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    plot.render(&image);
    const QPointF m = plot.ToPixel({0.0, 0.0}) * 2.0;
    EXPECT_TRUE(ColourNear(image, m, plot.MarkerColor(), 1));
    EXPECT_TRUE(ColourNear(image, plot.ToPixel({-50.0, -50.0}) * 2.0, plot.CurveColor(), 1));
}

}  // namespace
}  // namespace merida
