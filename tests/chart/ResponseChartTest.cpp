// The response chart control, rendered offscreen: what a user sees and what its owner
// receives.
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "chart/ChartMaths.h"
#include "chart/CurveRaster.h"
#include "controls/ResponsePlot.h"
#include "curves/Grid.h"
#include "curves/Plot.h"
#include "curves/Tables.h"

using merida::ResponsePlot;
namespace chart = merida::chart;
namespace curves = merida::curves;

namespace {

// The page background; pixels that nothing paints read as this.
const QColor kBlack(0, 0, 0);

// A channel chart as the editor builds it: 1070 x 255, editor properties.
struct ChannelChart : ::testing::Test {
    ResponsePlot chart;
    // Every test starts from the editor's properties at 1070 x 255.
    ChannelChart() {
        chart.ApplyEditorProperties();
        chart.resize(1070, 255);
    }
    // Control pixel of a data point (grid units, dB), by the chart's own mapping.
    QPoint At(double x, double db) {
        // Uses the chart's own mapping and truncation, then adds the page's origin, so a probe
        // lands on the pixel the chart paints for that data point.
        const QRect plot = chart.PlotRect();
        return {plot.left() + chart::TruncPixel(chart.Mapping().ScreenX(x)),
                plot.top() + chart::TruncPixel(chart.Mapping().ScreenY(db))};
    }
    static QColor Pixel(const QImage& image, QPoint p, qreal dpr = 1.0) {
        // Scales control pixels to device pixels for images rendered above a ratio of 1.
        return image.pixelColor(static_cast<int>(p.x() * dpr), static_cast<int>(p.y() * dpr));
    }
    // Pixels of exactly this colour within a control rectangle.
    static int Count(const QImage& image, QRect r, QColor c) {
        int n = 0;
        // Clipping to the image keeps the loops from reading outside it.
        r = r.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == c ? 1 : 0;
        return n;
    }
    // Pixels of this colour, also where anti-aliased text blends it over the black.
    static int CountLike(const QImage& image, QRect r, QColor c) {
        int n = 0;
        r = r.intersected(image.rect());
        // k is the pixel's brightness relative to the colour's brightest channel. With label grey
        // 180, (120, 120, 120) gives k ≈ 0.67, and 0.67 · 180 = 120 matches. (90, 90, 90) gives k
        // = 0.5 and is rejected.
        const int top = std::max({c.red(), c.green(), c.blue()});
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                const double k = std::max({p.red(), p.green(), p.blue()}) / static_cast<double>(top);
                n += k > 0.5 && std::abs(p.red() - k * c.red()) < 40 && std::abs(p.green() - k * c.green()) < 40 &&
                             std::abs(p.blue() - k * c.blue()) < 40
                         ? 1
                         : 0;
            }
        return n;
    }
    // 4096 points, one for each grid unit by index.
    static std::vector<double> Flat(double db) { return std::vector<double>(4096, db); }
};

}  // namespace

TEST_F(ChannelChart, EmptyChartDrawsGridAxisAndLabelsOnly) {
    const QImage image = chart.Render(1.0);
    const QRect plot = chart.PlotRect();
    // The page ends at 1060 and starts at row 10, as in the layout test.
    EXPECT_EQ(plot.left() + plot.width(), 1060);
    EXPECT_EQ(plot.top(), 10);
    // Inside the plot page: background, grid and axis colours only.
    const QColor grid(0, 72, 0), axis(0, 140, 0);
    int gridPixels = 0, axisPixels = 0;
    // Any anti-aliased or stray colour inside the page fails at once.
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ASSERT_TRUE(c == kBlack || c == grid || c == axis) << x << "," << y << " " << c.name().toStdString();
            gridPixels += c == grid ? 1 : 0;
            axisPixels += c == axis ? 1 : 0;
        }
    EXPECT_GT(gridPixels, 1000);
    EXPECT_GT(axisPixels, 1000);
    // The 0 dB line is the centred axis.
    EXPECT_EQ(Pixel(image, At(2000, 0)), axis);
    // Labels in the strips left of and below the plot.
    const QRect below(plot.left(), plot.bottom() + 1, plot.width(), 255 - plot.bottom() - 1);
    const QRect left(0, plot.top(), plot.left(), plot.height());
    const QColor label(180, 180, 180);
    EXPECT_GT(CountLike(image, below, label), 50);
    EXPECT_GT(CountLike(image, left, label), 50);
}

TEST_F(ChannelChart, CurveListAddReplaceRemove) {
    chart.FFTDraw(Flat(6), 1, QColor(Qt::red), 0);
    chart.FFTDraw(Flat(-6), 2, QColor(Qt::green), 0);
    // A new id goes to the head of the list.
    EXPECT_EQ(chart.PlotIds(), (std::vector<int>{2, 1}));  // newest at the head
    // Replacing keeps the colour and style even when others are passed.
    chart.FFTDraw(Flat(3), 1, QColor(Qt::blue), 4);
    EXPECT_EQ(chart.GetPlotColor(1), QColor(Qt::red));
    EXPECT_EQ(chart.GetPlotStyle(1), 0);
    EXPECT_EQ(chart.GetPlotY(1), Flat(3));
    EXPECT_EQ(chart.PlotIds(), (std::vector<int>{2, 1}));
    QImage image = chart.Render(1.0);
    EXPECT_EQ(Pixel(image, At(2000, 3)), QColor(Qt::red));
    EXPECT_EQ(Pixel(image, At(2000, -6)), QColor(Qt::green));

    // An unknown id: false, and nothing drawn differs.
    EXPECT_FALSE(chart.RemovePlot(77));
    EXPECT_EQ(chart.Render(1.0), image);
    EXPECT_TRUE(chart.RemovePlot(1));
    image = chart.Render(1.0);
    EXPECT_NE(Pixel(image, At(2000, 3)), QColor(Qt::red));
    // A removed id reports zero points.
    EXPECT_EQ(chart.GetPlotNumPoints(1), 0);

    // Explicit and evenly spaced X values.
    const std::vector<double> xs{1000, 3000};
    const std::vector<double> ys{9, 9};
    chart.FFTDraw(xs, ys, 5, QColor(Qt::cyan), 0);
    // Three values spread evenly from 1000 to 3000 give X values 1000, 2000 and 3000.
    chart.FFTDraw(std::vector<double>{-9, -9, -9}, 1000.0, 3000.0, 6, QColor(Qt::magenta), 0);
    EXPECT_EQ(chart.GetPlotX(6), (std::vector<double>{1000, 2000, 3000}));
    image = chart.Render(1.0);
    EXPECT_EQ(Pixel(image, At(2000, 9)), QColor(Qt::cyan));
    EXPECT_EQ(Pixel(image, At(2000, -9)), QColor(Qt::magenta));
    // The line stops at the last point, x = 3000.
    EXPECT_NE(Pixel(image, At(3500, 9)), QColor(Qt::cyan));  // past the last point
}

TEST_F(ChannelChart, FourOrTenXLabelsByWidth) {
    // "50Hz" is the sixth label: only a chart at least 800 pixels wide shows it.
    auto labelPixelsAt50Hz = [&](int width) {
        chart.resize(width, 255);
        const QImage image = chart.Render(1.0);
        const QRect plot = chart.PlotRect();
        // A 12-column window centred on the 50 Hz column in the X label strip.
        const int x = At(chart::FrequencyToX(50, 4096, 48000), 0).x();
        return CountLike(image, QRect(x - 6, plot.bottom() + 1, 12, 255 - plot.bottom() - 1), QColor(180, 180, 180));
    };
    EXPECT_GT(labelPixelsAt50Hz(1070), 5);
    // 530 pixels is below the 800-pixel threshold, so only four labels are drawn.
    EXPECT_EQ(labelPixelsAt50Hz(530), 0);
}

TEST_F(ChannelChart, EqualRangeRepairedAndPhaseView) {
    // Equal bounds are repaired to 5 ... 6, as RepairRange does for linear ranges.
    chart.SetYMax(5);
    chart.SetYMin(5);
    EXPECT_EQ(chart.YMin(), 5);
    EXPECT_EQ(chart.YMax(), 6);
    EXPECT_FALSE(chart.Render(1.0).isNull());

    // Phase view: grid every 4.5 units (45 degrees), labels +180 ... -180.
    chart.SetYMax(18);
    chart.SetYMin(-18);
    chart.SetNumHorzGrid(7);
    chart.SetYLabelScale(10);
    chart.SetYLabel("");
    const QImage image = chart.Render(1.0);
    const QColor grid(0, 72, 0);
    for (int i = 1; i <= 7; ++i) {
        const double v = -18 + 4.5 * i;
        const QColor expected = v == 0 ? QColor(0, 140, 0) : grid;  // 0 is the axis line
        EXPECT_EQ(Pixel(image, At(1500, v)), expected) << v;
    }
    // 6 is not a line in the phase view, whose lines lie at multiples of 4.5.
    EXPECT_NE(Pixel(image, At(1500, 6)), grid);
}

TEST_F(ChannelChart, ReadoutAboveOrBelowTheHandleByGainSign) {
    const double x = curves::GridPosition(1500);
    const QColor yellow(255, 255, 0);
    // Positive gain puts the read-out below the handle, and zero or negative gain puts it above,
    // as ParamText's dy values give.
    for (const double gain : {6.0, -6.0, 0.0}) {
        chart.DrawParam(0, gain, x, 1500.0F, 1.41, yellow);
        chart.SetCurveDisplay(true);
        const QImage image = chart.Render(1.0);
        const QPoint p = At(x, gain);
        // Each window is 70 x 72 pixels and ends 3 pixels short of the handle's row.
        const int above = CountLike(image, QRect(p.x() - 25, p.y() - 75, 70, 72), yellow);
        const int below = CountLike(image, QRect(p.x() - 25, p.y() + 4, 70, 72), yellow);
        if (gain > 0) {
            EXPECT_EQ(above, 0) << gain;
            EXPECT_GT(below, 40) << gain;
        } else {
            EXPECT_GT(above, 40) << gain;
            EXPECT_EQ(below, 0) << gain;
        }
    }
    // The last DrawParam had gain 0; its lines are joined by spaces.
    EXPECT_EQ(chart.Readout(), "Q:1.41 1.50KHz 0.0dB");
    chart.DrawParam(3, -3, curves::GridPosition(999), 999.0F, 0.7, yellow);
    // Kind 3 shows the frequency alone.
    EXPECT_EQ(chart.Readout(), "999.0Hz");
    chart.SetCurveDisplay(false);
    // Turning the curve display off empties the read-out and removes its text from the page.
    EXPECT_EQ(chart.Readout(), "");
    EXPECT_EQ(CountLike(chart.Render(1.0), chart.PlotRect(), yellow), 0);
}

TEST_F(ChannelChart, HandleDrawnAtItsBlockPosition) {
    const double x = curves::GridPosition(1000);
    chart.DrawBlock(6.0, x, QColor(Qt::red), 0, false, 1);
    chart.DrawBlock(0.0, curves::GridPosition(100), QColor(Qt::cyan), 31, false, 3);
    chart.DrawBlock(-6.0, curves::GridPosition(300), QColor(Qt::blue), 2, true, 1);  // hidden
    // GetBlockPos is relative to the plot page; the tests add PlotRect's top-left for control
    // pixels.
    const QPoint pos = chart.GetBlockPos(0);
    EXPECT_EQ(pos, QPoint(chart::TruncPixel(chart.Mapping().ScreenX(x)), chart::TruncPixel(chart.Mapping().ScreenY(6))));
    const QImage image = chart.Render(1.0);
    const QPoint origin = chart.PlotRect().topLeft();
    // The circle's pen lies 3 pixels from the centre, matching BlockShape's 6 x 6 box.
    EXPECT_EQ(Pixel(image, origin + pos + QPoint(3, 0)), QColor(Qt::red));  // the ring's pen
    EXPECT_EQ(Pixel(image, origin + chart.GetBlockPos(31) + QPoint(-3, 0)), QColor(Qt::cyan));
    // The hidden block paints nothing in the 17 x 17 square around it.
    EXPECT_EQ(Count(image, QRect(origin + chart.GetBlockPos(2) - QPoint(8, 8), QSize(17, 17)), QColor(Qt::blue)), 0);
    // The number above the circle and "HPF" above the square, in white.
    EXPECT_GT(CountLike(image, QRect(origin + pos + QPoint(-4, -24), QSize(14, 16)), QColor(Qt::white)), 5);
    EXPECT_GT(CountLike(image, QRect(origin + chart.GetBlockPos(31) + QPoint(-9, -21), QSize(24, 14)), QColor(Qt::white)),
              5);

    // A resize moves the handle with its data position.
    chart.resize(530, 255);
    // The position is recomputed from the stored data X with the new mapping.
    EXPECT_EQ(chart.GetBlockPos(0).x(), chart::TruncPixel(chart.Mapping().ScreenX(x)));
    EXPECT_LT(chart.GetBlockPos(0).x(), pos.x());

    // Indexes outside 0 ... 49 are ignored.
    chart.DrawBlock(0, 0, QColor(Qt::red), 50, false, 1);
    chart.SetBlockPosition(1, 1, -1);
    EXPECT_EQ(chart.GetBlockPos(50), QPoint());
}

TEST_F(ChannelChart, BypassOverlay) {
    // A 200 x 60 area at page offset (400, 90), around where the text is drawn.
    const QRect area(chart.PlotRect().topLeft() + QPoint(400, 90), QSize(200, 60));
    const QColor red(255, 0, 0);
    EXPECT_EQ(Count(chart.Render(1.0), area, red), 0);
    chart.DrawTextA(420, 100, 24, red, "Arial", "BYPASS");
    EXPECT_GT(Count(chart.Render(1.0), area, red), 150);
    // The text also becomes the read-out.
    EXPECT_EQ(chart.Readout(), "BYPASS");
}

TEST_F(ChannelChart, FillUnderTheSelectedBand) {
    std::vector<double> band(4096);
    // A 10 dB bell centred on grid 2625. At 2600 it is 10 · exp(−(25 / 120)²) ≈ 9.58 dB, so 4 dB
    // lies inside the fill and 13 dB lies above it.
    for (int i = 0; i < 4096; ++i) band[static_cast<std::size_t>(i)] = 10.0 * std::exp(-std::pow((i - 2625) / 120.0, 2));
    chart.DrawParam(0, 10, 3500, 1000.0F, 2.0, QColor(255, 255, 0));  // its text well away
    chart.DrawCurveFill(0, band);
    chart.SetCurveDisplay(true);
    const QImage image = chart.Render(1.0);
    // Between the curve and 0 dB: a faint grey over black; outside it: untouched.
    // (2600: beside the 1 kHz grid line.)
    const QColor inside = Pixel(image, At(2600, 4));
    EXPECT_GT(inside.red(), 5);
    EXPECT_LT(inside.red(), 40);
    // Equal red and green show that the fill is grey.
    EXPECT_EQ(inside.red(), inside.green());
    EXPECT_EQ(Pixel(image, At(2600, 13)), kBlack);
    EXPECT_EQ(Pixel(image, At(2600, -4)), kBlack);
    chart.SetCurveDisplay(false);
    // The fill goes when the curve display is turned off.
    EXPECT_EQ(Pixel(chart.Render(1.0), At(2600, 4)), kBlack);
}

TEST_F(ChannelChart, ShowAllAddsOtherBandsReadouts) {
    chart.DrawBlock(3.0, curves::GridPosition(200), QColor(Qt::red), 0, false, 1);
    chart.SetBlockParameter(0, 200, 3.0, 0.7, 1);
    // A +3 dB handle's read-out goes below it, starting 20 pixels down, so the area begins 18 rows
    // under the handle.
    const QRect area(At(curves::GridPosition(200), 3) + QPoint(-22, 18), QSize(60, 45));
    EXPECT_EQ(CountLike(chart.Render(1.0), area, QColor(Qt::white)), 0);
    chart.SetParameterDisplay(true);
    EXPECT_GT(CountLike(chart.Render(1.0), area, QColor(Qt::white)), 40);
}

TEST_F(ChannelChart, CrispAtTwiceTheDevicePixelRatio) {
    chart.FFTDraw(Flat(6), 1, QColor(Qt::red), 0);
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage image = chart.Render(dpr);
        EXPECT_EQ(image.size(), QSize(1070, 255) * dpr);
        // The pen is two pixels wide at 1x and four device pixels at 2x, nothing blurred.
        const QPoint at = At(2000, 6);
        int rows = 0;
        // The rows within 4 control pixels of the curve's row, scaled to device pixels.
        for (int y = static_cast<int>((at.y() - 4) * dpr); y <= static_cast<int>((at.y() + 4) * dpr); ++y) {
            const QColor c = image.pixelColor(static_cast<int>(at.x() * dpr), y);
            if (c == QColor(Qt::red)) ++rows;
            else EXPECT_TRUE(c == kBlack || c.green() > 0) << c.name().toStdString();
        }
        // Exactly 2 · dpr red rows in that column.
        EXPECT_EQ(rows, static_cast<int>(2 * dpr));
    }
}

TEST_F(ChannelChart, PlotDrivesTheChart) {
    // A Plot given the chart draws into it.
    curves::Plot plot(&chart);
    plot.SetFilter(0, 6.0, 1000.0, 1.41, curves::FilterCode::Peak);
    plot.PlaceHandle(0, 6.0F, curves::kHandlePeqBand);
    plot.SumTotal(4);
    const QColor total(255, 0, 0);  // output 1's total
    // At 0 dB the total passes through grid 1200, well below the 1 kHz band.
    EXPECT_EQ(Pixel(chart.Render(1.0), At(1200, 0)), total);
    // Only the total is listed among the chart's curves.
    EXPECT_EQ(chart.PlotIds(), (std::vector<int>{curves::TotalSlot}));
    plot.ShowBandParameters(0, 0, 6.0F, 1.41F, true);
    chart.SetBlockAccessibleName(0, "Out1 PEQ band 1");
    chart.Render(1.0);
    EXPECT_EQ(chart.GetBlockPos(0).x(), chart::TruncPixel(chart.Mapping().ScreenX(curves::GridPosition(1000))));
    // The description is the read-out, then each named block's name and values.
    EXPECT_EQ(chart.accessibleDescription(),
              "Q:1.41 1.00KHz 6.0dB; Out1 PEQ band 1: Q:1.41 1.00KHz 6.0dB");
}

TEST_F(ChannelChart, MousePressOnAHandleReachesTheOwner) {
    chart.DrawBlock(-6.0, curves::GridPosition(2000), QColor(Qt::yellow), 1, false, 1);
    chart.DrawBlock(0.0, curves::GridPosition(80), QColor(Qt::cyan), 31, false, 3);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Every signal carries the chart, the button, the modifiers and control-pixel x and y, in that
    // order.
    QSignalSpy down(&chart, &ResponsePlot::MouseDown);
    QSignalSpy up(&chart, &ResponsePlot::MouseUp);
    QSignalSpy move(&chart, &ResponsePlot::MouseMove);
    const QPoint handle = chart.PlotRect().topLeft() + chart.GetBlockPos(1);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::ShiftModifier, handle);
    QTest::mouseMove(&chart, handle + QPoint(20, -10));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, handle + QPoint(20, -10));
    ASSERT_EQ(down.size(), 1);
    const QList<QVariant> args = down.front();
    EXPECT_EQ(args[0].value<ResponsePlot*>(), &chart);
    EXPECT_EQ(args[1].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(args[2].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(QPoint(args[3].toInt(), args[4].toInt()), handle);
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(QPoint(up.front()[3].toInt(), up.front()[4].toInt()), handle + QPoint(20, -10));
    EXPECT_GE(move.size(), 1);
    QSignalSpy doubleClick(&chart, &ResponsePlot::MouseDoubleClick);
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, handle);
    ASSERT_EQ(doubleClick.size(), 1);
    EXPECT_EQ(QPoint(doubleClick.front()[3].toInt(), doubleClick.front()[4].toInt()), handle);

    // The owner finds the handle from the raised position with the chart's own origin.
    std::vector<chart::HandleTarget> handles(chart::kBlockCount);
    // The crossover at 80 Hz lies in another column, so only band 1 is under the press.
    handles[1] = {true, chart.GetBlockPos(1).x(), -6.0};
    handles[31] = {true, chart.GetBlockPos(31).x(), 0.0};
    // The signal carries control pixels, so the page's origin is subtracted before PressedHandle.
    const QPoint plotPixel = QPoint(args[3].toInt(), args[4].toInt()) - chart.PlotRect().topLeft();
    EXPECT_EQ(chart::PressedHandle(handles, 9, plotPixel.x(), plotPixel.y(), chart.GetPlotHeight(),
                                   {chart.YMin(), chart.YMax()}),
              1);
    chart.hide();
}

// Each curve is drawn from its per-column spans instead of a wide-pen polyline through
// every point. Compare with exactly that polyline, drawn by QPainter over the same
// background: every pixel that differs must be an edge moved by one pixel (a pixel of its
// colour next to it in the other image), and few may differ. The raster engine's joins
// add one pixel at some steps of a shallow line; nothing else differs.
TEST_F(ChannelChart, ReducedDrawingMatchesTheFullDrawing) {
    std::vector<std::vector<double>> curveValues;
    const QColor colours[] = {Qt::red, Qt::yellow, Qt::magenta, Qt::cyan, Qt::green, Qt::blue,
                              QColor(166, 202, 240), QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 0, 0),
                              QColor(255, 251, 240), QColor(128, 128, 0)};
    // With no chart the Plot only computes values.
    curves::Plot plot(nullptr);
    for (int band = 0; band < 12; ++band) {
        // Twelve bands from 30 Hz rise by a factor of 1.8 each, up to about 19.3 kHz for band 11.
        // They alternate between +9 and −9 dB, and Q rises from 0.5.
        const double f = 30.0 * std::pow(1.8, band);
        plot.SetFilter(band, band % 2 ? -9.0 : 9.0, f, 0.5 + band, band == 11 ? curves::FilterCode::HighPass2
                                                                              : curves::FilterCode::Peak);
        const auto v = plot.Values(band);
        curveValues.emplace_back(v.begin(), v.end());
    }
    curveValues[3][2000] = 400.0;  // a point far off the page only moves the pen
    for (const qreal dpr : {1.0, 2.0}) {
        // The empty chart at this ratio is the base for the reference image.
        const QImage background = chart.Render(dpr);
        for (int i = 0; i < 12; ++i) chart.FFTDraw(curveValues[static_cast<std::size_t>(i)], i, colours[i], 0);
        const QImage reduced = chart.Render(dpr);
        // Removing the curves lets the next ratio start from an empty chart.
        for (int i = 0; i < 12; ++i) chart.RemovePlot(i);

        QImage full = background.copy();
        full.setDevicePixelRatio(1.0);  // the reference is drawn in device pixels
        {
            QPainter p(&full);
            p.resetTransform();
            const QRect page = chart.PlotRect();
            // The page's origin is rounded to device pixels so both images share it.
            p.translate(std::round(page.left() * dpr), std::round(page.top() * dpr));
            p.setClipRect(0, 0, qRound(page.width() * dpr), qRound(page.height() * dpr));
            // Drawn in the order of the list: the newest (11) first.
            for (int i = 11; i >= 0; --i) {
                chart::Runs runs;
                chart::MapCurve({}, curveValues[static_cast<std::size_t>(i)], chart.Mapping(), dpr, runs);
                p.setPen(QPen(colours[i], 2.0 * dpr));
                for (std::size_t r = 0; r < runs.RunCount(); ++r) {
                    QPolygonF line;
                    for (const auto& pt : runs.Run(r)) line << QPointF(pt.x, pt.y);
                    p.drawPolyline(line);
                }
            }
        }
        // curvePixels counts the reference's changes from the background. shifted counts differing
        // pixels that have no matching neighbour.
        int curvePixels = 0, differing = 0, shifted = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QRgb a = full.pixel(x, y), b = reduced.pixel(x, y);
                curvePixels += a != background.pixel(x, y) ? 1 : 0;
                if (a == b) continue;
                ++differing;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const QPoint q(x + dx, y + dy);
                        if (!full.rect().contains(q)) continue;
                        // A difference counts as a one-pixel edge shift when either image has the
                        // other's colour within the 3 x 3 neighbourhood.
                        near = full.pixel(q) == b || reduced.pixel(q) == a;
                    }
                shifted += near ? 0 : 1;
            }
        // Setting this environment variable saves both images for inspection.
        if (qEnvironmentVariableIsSet("MERIDA_DUMP")) {
            full.save(QString("/tmp/full%1.png").arg(dpr));
            reduced.save(QString("/tmp/reduced%1.png").arg(dpr));
        }
        // At least 10000 curve pixels per unit of ratio squared, so the comparison covers real
        // drawing.
        EXPECT_GT(curvePixels, static_cast<int>(10000 * dpr * dpr));
        EXPECT_LT(differing, curvePixels * 8 / 100) << "dpr " << dpr;
        std::printf("dpr %.0f: %d of %d curve pixels differ, all by one pixel at an edge\n", dpr, differing,
                    curvePixels);
        EXPECT_EQ(shifted, 0) << "dpr " << dpr;
    }
}

TEST(PhaseChart, ReadoutKindsOfThePhaseVariant) {
    merida::PhasePlot phase;
    ResponsePlot magnitude;
    for (ResponsePlot* c : {static_cast<ResponsePlot*>(&phase), &magnitude}) {
        c->DrawParam(3, -2.0, 2000, 1500.0F, 0.71, QColor(Qt::yellow));
        c->SetCurveDisplay(true);
    }
    // The same kind 3 read-out shows Q and frequency in the phase variant but only the frequency
    // in the magnitude chart, matching the ParamText rows.
    EXPECT_EQ(phase.Readout(), "Q:0.71 1.50KHz");
    EXPECT_EQ(magnitude.Readout(), "1.50KHz");
}

TEST(DefaultChart, AutoScaleFollowsTheCurvesAndClampsSettings) {
    ResponsePlot chart;  // defaults: auto-scale on both axes, 500 x 250
    EXPECT_EQ(chart.size(), QSize(500, 250));
    EXPECT_EQ(chart.YMin(), -1);  // no curve: -1 ... 1
    EXPECT_EQ(chart.YMax(), 1);
    std::vector<double> values(100);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = -3.0 + 0.12 * static_cast<double>(i);
    chart.FFTDraw(values, 1, QColor(Qt::red), 0);
    // Auto-scale takes −3 ... −3 + 0.12 · 99 = 8.88 from the data, and X runs over the indexes 0
    // ... 99.
    EXPECT_DOUBLE_EQ(chart.YMin(), -3);
    EXPECT_DOUBLE_EQ(chart.YMax(), values.back());
    EXPECT_EQ(chart.XMin(), 0);
    EXPECT_EQ(chart.XMax(), 99);
    chart.RemovePlot(1);
    // With no curves left, the range falls back to −1 ... 1.
    EXPECT_EQ(chart.YMax(), 1);

    chart.SetPointSize(40);
    // Point size is limited to 1 ... 10, and grid count and tick length are kept at 0 or more.
    EXPECT_EQ(chart.PointSize(), 10);
    chart.SetPointSize(0);
    EXPECT_EQ(chart.PointSize(), 1);
    chart.SetNumHorzGrid(-2);
    EXPECT_EQ(chart.NumHorzGrid(), 0);
    chart.SetVertTickLength(-1);
    EXPECT_EQ(chart.VertTickLength(), 0);
    EXPECT_FALSE(chart.Render(1.0).isNull());
}

TEST_F(ChannelChart, AxisStyles) {
    const QColor axis(0, 140, 0);
    const QRect plot = chart.PlotRect();
    // Probes: right edge, top edge, left edge, bottom edge, the 0 dB line; away from the
    // vertical grid lines (x at grid 1450) and from the horizontal ones.
    const int x = At(1450, 0).x();
    const int y = At(1450, 9).y();
    struct Case {
        chart::AxisStyle style;
        bool right, top, left, bottom, zero;
    } cases[] = {
        {chart::AxisStyle::Box, true, true, true, true, false},
        {chart::AxisStyle::Centered, false, false, false, false, true},
        {chart::AxisStyle::CenteredBox, true, true, true, true, true},
        {chart::AxisStyle::None, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        chart.SetAxisStyle(c.style);
        const QImage image = chart.Render(1.0);
        const auto style = static_cast<int>(c.style);
        EXPECT_EQ(image.pixelColor(plot.right(), y) == axis, c.right) << style;
        EXPECT_EQ(image.pixelColor(x, plot.top()) == axis, c.top) << style;
        EXPECT_EQ(image.pixelColor(plot.left(), y) == axis, c.left) << style;
        EXPECT_EQ(image.pixelColor(x, plot.bottom()) == axis, c.bottom) << style;
        EXPECT_EQ(image.pixelColor(x, At(1450, 0).y()) == axis, c.zero) << style;
    }
}

TEST_F(ChannelChart, PointStylesDrawSquares) {
    const std::vector<double> xs{1500, 2500};
    const std::vector<double> ys{6, 6};
    // Style 1 draws filled squares and no line.
    chart.FFTDraw(xs, ys, 1, QColor(Qt::red), 1);  // filled squares, no line
    chart.SetPointSize(3);
    QImage image = chart.Render(1.0);
    EXPECT_EQ(Pixel(image, At(1500, 6) + QPoint(1, 1)), QColor(Qt::red));
    EXPECT_NE(Pixel(image, At(2000, 6)), QColor(Qt::red));  // no line between
    chart.SetPlotStyle(1, 4);  // line with hollow squares
    image = chart.Render(1.0);
    EXPECT_EQ(Pixel(image, At(2000, 6)), QColor(Qt::red));
    // A size-3 hollow square has its edge 3 pixels out and black at 2 pixels in.
    EXPECT_EQ(Pixel(image, At(1500, 6) + QPoint(-2, -2)), kBlack);  // hollow inside
    EXPECT_EQ(Pixel(image, At(1500, 6) + QPoint(-3, -2)), QColor(Qt::red));
}
