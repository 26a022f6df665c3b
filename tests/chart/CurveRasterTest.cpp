// Curve mapping, column reduction and wide-pen spans.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart/CurveRaster.h"

using namespace merida::chart;

namespace {

// A plot page where data units are pixels: X 0 ... 100, Y 0 ... 50 (Y up).
PlotMapping PixelMapping() { return MakeMapping({0, 100}, AxisFormat::Linear, {0, 50}, AxisFormat::Linear, 100, 50); }

std::vector<std::vector<DevicePoint>> RunsOf(const Runs& r) {
    std::vector<std::vector<DevicePoint>> out;
    for (std::size_t i = 0; i < r.RunCount(); ++i) out.emplace_back(r.Run(i).begin(), r.Run(i).end());
    return out;
}

}  // namespace

TEST(CurveRaster, MapTruncatesAndSplitsAtFarAndInvalidPoints) {
    const PlotMapping m = PixelMapping();
    // y = 50 - value; x = index.
    const std::vector<double> ys{10.7, 20, 1000, 30, std::nan(""), 40, 41};
    Runs runs;
    MapCurve({}, ys, m, 1.0, runs);
    using P = DevicePoint;
    // The far point (y = -950 < -2H) starts a run: the line to it is not drawn, the line
    // from it is; the NaN ends a run and is dropped.
    EXPECT_EQ(RunsOf(runs), (std::vector<std::vector<P>>{{{0, 39}, {1, 30}}, {{2, -950}, {3, 20}}, {{5, 10}, {6, 9}}}));

    // Explicit X values, scale 2 (HiDPI): device pixels, truncated after scaling.
    const std::vector<double> xs{0.3, 10.26};
    const std::vector<double> y2{0.0, 49.9};
    MapCurve(xs, y2, m, 2.0, runs);
    EXPECT_EQ(RunsOf(runs), (std::vector<std::vector<P>>{{{0, 100}, {20, 0}}}));
}

TEST(CurveRaster, FarEdgesFollowTheFullDrawingRule) {
    const PlotMapping m = PixelMapping();  // W = 100, H = 50
    // x = -200 is exactly -2W (kept), 300 = 3W is far.
    const std::vector<double> xs{-200, -201, 299, 300};
    const std::vector<double> ys{25, 25, 25, 25};
    Runs runs;
    MapCurve(xs, ys, m, 1.0, runs);
    ASSERT_EQ(runs.RunCount(), 3u);
    EXPECT_EQ(runs.Run(1).size(), 2u);  // -201 starts a run, 299 continues it
    EXPECT_EQ(runs.Run(2)[0].x, 300);
}

TEST(CurveRaster, ReductionKeepsFirstLowHighLastPerColumn) {
    Runs in;
    in.starts = {0};
    in.points = {{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 4}, {1, 6}, {2, 3}, {3, 3}, {3, 3}};
    Runs out;
    ReduceColumns(in, out);
    using P = DevicePoint;
    EXPECT_EQ(RunsOf(out), (std::vector<std::vector<P>>{{{0, 5}, {0, 9}, {0, 1}, {0, 4}, {1, 4}, {1, 6}, {2, 3}, {3, 3}}}));
    in.points = {{0, 5}, {0, 6}, {0, 2}, {0, 7}, {0, 3}, {0, 5}};  // six points, four kept
    ReduceColumns(in, out);
    EXPECT_EQ(RunsOf(out), (std::vector<std::vector<P>>{{{0, 5}, {0, 2}, {0, 7}, {0, 5}}}));
}

TEST(CurveRaster, ReductionCoversTheSamePixels) {
    // A dense, wiggly curve crossing the page, with points far off it: the reduced runs
    // must give the wide pen exactly the same spans as every point.
    const PlotMapping m = MakeMapping({966, 3840}, AxisFormat::Linear, {-18, 18}, AxisFormat::Linear, 1018, 235);
    std::vector<double> ys(4096);
    for (std::size_t i = 0; i < ys.size(); ++i) {
        const double t = static_cast<double>(i);
        ys[i] = 12 * std::sin(t / 150.0) + 3 * std::sin(t * 0.9) - (i < 1200 ? (1200 - t) * 0.2 : 0.0);
    }
    ys[2000] = 500;  // far above the page
    for (const double scale : {1.0, 2.0}) {
        Runs full, reduced;
        MapCurve({}, ys, m, scale, full);
        ReduceColumns(full, reduced);
        for (const double pen : {1.0, 2.0 * scale}) {
            ColumnSpans a, b;
            a.Reset(static_cast<int>(1018 * scale));
            b.Reset(static_cast<int>(1018 * scale));
            StrokeSpans(full, pen, a);
            StrokeSpans(reduced, pen, b);
            for (int c = 0; c < a.width(); ++c)
                ASSERT_EQ(a.Rows(c, 10000), b.Rows(c, 10000)) << "column " << c << " pen " << pen;
        }
    }
}

TEST(CurveRaster, WidePenSpans) {
    Runs runs;
    runs.starts = {0};
    ColumnSpans s;
    // Horizontal line at y = 10 from x = 2 to 6, pen 2: rows 9 and 10 in columns 2 ... 5.
    runs.points = {{2, 10}, {6, 10}};
    s.Reset(10);
    StrokeSpans(runs, 2.0, s);
    EXPECT_FALSE(s.Covered(1));
    for (int c = 2; c <= 5; ++c) EXPECT_EQ(s.Rows(c, 50), (std::pair{9, 10})) << c;
    EXPECT_FALSE(s.Covered(6));
    // Vertical line x = 4 from y = 3 to 8: columns 3 and 4, rows 3 ... 7.
    runs.points = {{4, 3}, {4, 8}};
    s.Reset(10);
    StrokeSpans(runs, 2.0, s);
    EXPECT_EQ(s.Rows(3, 50), (std::pair{3, 7}));
    EXPECT_EQ(s.Rows(4, 50), (std::pair{3, 7}));
    EXPECT_FALSE(s.Covered(2));
    EXPECT_FALSE(s.Covered(5));
    // Rows are clipped to the page; columns outside the page are never written.
    runs.points = {{-5, -20}, {20, 80}};
    s.Reset(10);
    StrokeSpans(runs, 2.0, s);
    const auto rows = s.Rows(9, 50);
    EXPECT_GE(rows.first, 0);
    EXPECT_LE(rows.second, 49);
    EXPECT_EQ(s.width(), 10);
}

TEST(CurveRaster, FillCoverageBetweenCurveAndLevel) {
    FillArea area;
    // A flat curve at y = 10.5 over columns 0 ... 4, level 20: rows 11 ... 19 whole, row 10
    // half covered.
    const std::vector<DevicePoint> flat{{-3, 10.5}, {5, 10.5}};
    FillCoverage(flat, 20.0, 5, 50, area);
    ASSERT_EQ(area.columns.size(), 5u);
    for (const auto& c : area.columns) {
        EXPECT_EQ(c.fullTop, 11);
        EXPECT_EQ(c.fullBottom, 20);
        ASSERT_EQ(c.partialEnd - c.partialBegin, 1u);
        EXPECT_EQ(area.partial[c.partialBegin].row, 10);
        EXPECT_FLOAT_EQ(area.partial[c.partialBegin].coverage, 0.5F);
    }
    // Below the level (a cut) fills between level and curve; rows clip to the page.
    const std::vector<DevicePoint> cut{{0, 80}, {2, 80}};
    FillCoverage(cut, 45.5, 10, 50, area);
    ASSERT_EQ(area.columns.size(), 2u);  // columns 0 and 1: the curve ends at x = 2
    EXPECT_EQ(area.columns[0].fullTop, 46);
    EXPECT_EQ(area.columns[0].fullBottom, 50);
    // A rising edge inside one column: coverage is the mean over four sub-columns.
    const std::vector<DevicePoint> ramp{{0, 4}, {1, 0}};
    FillCoverage(ramp, 4.0, 1, 10, area);
    ASSERT_EQ(area.columns.size(), 1u);
    float total = 0.0F;
    for (std::size_t i = area.columns[0].partialBegin; i < area.columns[0].partialEnd; ++i)
        total += area.partial[i].coverage;
    total += static_cast<float>(area.columns[0].fullBottom - area.columns[0].fullTop);
    EXPECT_FLOAT_EQ(total, 2.0F);  // the triangle's area
    // Non-finite and huge values stay within the page.
    const std::vector<DevicePoint> wild{{0, -1e300}, {3, std::numeric_limits<double>::quiet_NaN()}};
    FillCoverage(wild, 5.0, 3, 20, area);
    for (const auto& c : area.columns) {
        EXPECT_GE(c.fullTop, 0);
        EXPECT_LE(c.fullBottom, 20);
    }
    const std::vector<DevicePoint> farAway{{-1e300, 3}, {1e300, 3}};
    FillCoverage(farAway, 5.0, 3, 20, area);
    EXPECT_EQ(area.columns.size(), 3u);
}
