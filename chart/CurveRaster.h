#pragma once
// Drawing a 4096-point curve with a wide pen costs far more than the pixels it reaches:
// at 1018 pixels across, about four points share every pixel column. These functions map
// a curve to device pixels, keep per column only what the pixels can show (the first,
// lowest, highest and last point of each run of points in one column), and turn the
// result into per-column spans of a wide pen, which the chart fills straight into its
// image. A pixel comparison against a plain wide-pen polyline of every point shows no
// visible difference (tests/chart).

#include <cstddef>
#include <span>
#include <vector>

#include "chart/ChartMaths.h"

namespace merida::chart {

struct DevicePoint {
    double x;
    double y;
    constexpr bool operator==(const DevicePoint&) const = default;
};

// A curve as polylines ("runs") of whole device pixels.
struct Runs {
    std::vector<DevicePoint> points;
    std::vector<std::size_t> starts;  // index of each run's first point; runs end where the next starts
    void clear() {
        points.clear();
        starts.clear();
    }
    std::size_t RunCount() const { return starts.size(); }
    std::span<const DevicePoint> Run(std::size_t r) const;
};

// Maps curve points (x in grid units, y in data units; xs empty means X = 0, 1, 2, ...) to
// device pixels of a plot page of `width` x `height` device pixels, `scale` device pixels
// per plot pixel, truncated toward zero. As on the chart's full drawing, a point whose
// pixel lies outside [-2W, 3W) x [-2H, 3H) only moves the pen: it ends the run and starts
// the next one, so the line from it to the following point is drawn and the line to it is
// not. A non-finite value ends the run and is not part of any run. Far coordinates are
// kept within +-kFarPixel.
void MapCurve(std::span<const double> xs, std::span<const double> ys, const PlotMapping& mapping, double scale,
              Runs& out);

// Keeps, of each stretch of consecutive points in one pixel column, the first, the lowest,
// the highest and the last (in their order, each once). With whole-pixel points the lines
// through a column cover the same pixels before and after.
void ReduceColumns(const Runs& in, Runs& out);

// The pixels a pen of `penWidth` device pixels reaches, per device column 0 ... width - 1:
// the band of half the pen width on either side of every segment, sampled at the column's
// centre line (x + 0.5). A pixel row r is covered when its centre r + 0.5 lies in
// [lo, hi]. Joins are the union of the segments' bands; runs end flat.
struct ColumnSpans {
    std::vector<float> lo;
    std::vector<float> hi;
    void Reset(int width);
    int width() const { return static_cast<int>(lo.size()); }
    bool Covered(int column) const { return lo[static_cast<std::size_t>(column)] <= hi[static_cast<std::size_t>(column)]; }
    // First and last covered row of a column, clipped to 0 ... height - 1; first > last
    // when none.
    std::pair<int, int> Rows(int column, int height) const;
};
void StrokeSpans(const Runs& runs, double penWidth, ColumnSpans& out);

// The anti-aliased area between a curve and a horizontal level (a band's translucent
// fill), per device column: rows fullTop ... fullBottom - 1 are wholly covered, and the
// partial pixels at the edges carry their coverage (0 ... 1, the mean of four sub-column
// samples of the exact overlap). `curve` holds unrounded device points in rising x;
// columns outside its x range stay empty.
struct FillPixel {
    int row;
    float coverage;
};
struct FillColumn {
    int column;
    int fullTop, fullBottom;
    std::size_t partialBegin, partialEnd;  // into FillArea::partial
};
struct FillArea {
    std::vector<FillColumn> columns;
    std::vector<FillPixel> partial;
};
void FillCoverage(std::span<const DevicePoint> curve, double level, int width, int height, FillArea& out);

}  // namespace merida::chart
