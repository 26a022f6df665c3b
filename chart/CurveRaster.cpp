/*
 * Turns a curve into pixels in three steps, called in this order: MapCurve converts data points to
 * truncated device pixels and splits them into runs at non-finite or far points; ReduceColumns
 * thins each stretch of a run within one pixel column to at most four points; StrokeSpans widens
 * the result into per-column row spans of a pen. Runs carries one flat point list between the
 * steps, and its start indices mark where each run begins. FillCoverage stands apart: it takes
 * unrounded points and yields the anti-aliased area between a curve and a level.
 */
#include "chart/CurveRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace merida::chart {

std::span<const DevicePoint> Runs::Run(std::size_t r) const {
    const std::size_t begin = starts[r];
    // The last run has no following start, so it ends at the end of the point list. r must be
    // below RunCount().
    const std::size_t end = r + 1 < starts.size() ? starts[r + 1] : points.size();
    return std::span<const DevicePoint>(points).subspan(begin, end - begin);
}

void MapCurve(std::span<const double> xs, std::span<const double> ys, const PlotMapping& mapping, double scale,
              Runs& out) {
    out.clear();
    // With xs empty the points are numbered by index and every ys value is used; otherwise the
    // shorter list sets the count.
    const std::size_t count = xs.empty() ? ys.size() : std::min(xs.size(), ys.size());
    out.points.reserve(count);
    const double w = mapping.x.extent() * scale;
    const double h = mapping.y.extent() * scale;
    bool open = false;  // whether the next near point continues the current run
    const bool linear = mapping.x.IsLinear() && mapping.y.IsLinear();
    // When both axes are linear, each point maps as pixel = value * scale + offset, with both
    // factors already in device pixels. Log axes go through AxisMap::ToPixel instead.
    const double ax = mapping.x.LinearScale() * scale, bx = mapping.x.LinearOffset() * scale;
    const double ay = mapping.y.LinearScale() * scale, by = mapping.y.LinearOffset() * scale;
    for (std::size_t i = 0; i < count; ++i) {
        const double xv = xs.empty() ? static_cast<double>(i) : xs[i];
        const double sx = linear ? xv * ax + bx : mapping.ScreenX(xv) * scale;
        const double sy = linear ? ys[i] * ay + by : mapping.ScreenY(ys[i]) * scale;
        // A NaN or infinite pixel drops the point and closes the run, so the next finite point
        // starts a new run and no line bridges the gap.
        if (!std::isfinite(sx) || !std::isfinite(sy)) {
            open = false;
            continue;
        }
        const DevicePoint p{static_cast<double>(TruncPixel(sx)), static_cast<double>(TruncPixel(sy))};
        // The far test uses the unrounded pixel. A far point starts its own run but leaves open
        // set, so the point after it joins that run. Example with w = 100: sx = 350 is far, sx =
        // 299 is not.
        const bool far = sx < -2.0 * w || sx >= 3.0 * w || sy < -2.0 * h || sy >= 3.0 * h;
        if (far || !open) out.starts.push_back(out.points.size());
        out.points.push_back(p);
        open = true;
    }
}

void ReduceColumns(const Runs& in, Runs& out) {
    out.clear();
    out.points.reserve(in.points.size());
    for (std::size_t r = 0; r < in.RunCount(); ++r) {
        const auto run = in.Run(r);
        out.starts.push_back(out.points.size());
        std::size_t i = 0;
        while (i < run.size()) {
            const double column = run[i].x;
            // lo and hi keep the first index of the lowest and of the highest y, because only a
            // strictly smaller or larger value replaces them.
            std::size_t lo = i, hi = i, j = i;
            for (; j < run.size() && run[j].x == column; ++j) {
                if (run[j].y < run[lo].y) lo = j;
                if (run[j].y > run[hi].y) hi = j;
            }
            // The points are emitted in index order, so the polyline still visits them as the run
            // did. Example: ys 10, 3, 8, 12 in one column give indices 0, 1, 3, 3, which become
            // points 10, 3, 12 once the repeat is dropped.
            const std::size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
            for (const std::size_t k : keep) {
                // A point equal to the one before it adds no line.
                if (out.points.size() > out.starts.back() && out.points.back() == run[k]) continue;
                out.points.push_back(run[k]);
            }
            i = j;
        }
    }
}

void ColumnSpans::Reset(int width) {
    const auto n = static_cast<std::size_t>(std::max(0, width));
    // Infinity in lo and minus infinity in hi mark a column uncovered until a segment reaches it.
    // A negative width gives no columns.
    lo.assign(n, std::numeric_limits<float>::infinity());
    hi.assign(n, -std::numeric_limits<float>::infinity());
}

std::pair<int, int> ColumnSpans::Rows(int column, int height) const {
    const auto c = static_cast<std::size_t>(column);
    // This test catches both an untouched column and NaN bounds. column must lie in 0 ... width()
    // - 1, because it is not checked.
    if (!(lo[c] <= hi[c])) return {0, -1};
    const double first = std::ceil(static_cast<double>(lo[c]) - 0.5);
    const double last = std::floor(static_cast<double>(hi[c]) - 0.5);
    const double bottom = height - 1.0;
    // Example: lo = 2.3 and hi = 5.5 give rows ceil(1.8) = 2 to floor(5.0) = 5. A span wholly
    // above or below the page clamps to first > last.
    return {static_cast<int>(std::clamp(first, 0.0, bottom + 1.0)), static_cast<int>(std::clamp(last, -1.0, bottom))};
}

namespace {

// The band {a + t * d + s * n : t in [0, 1], |s| <= 1} of one segment (n the normal scaled
// to half the pen width), cut by each column centre line it reaches.
void Segment(DevicePoint a, DevicePoint b, double halfWidth, ColumnSpans& out) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx == 0.0) {
        // Vertical (most segments once a curve is reduced): a pen-wide box, no ends.
        if (dy == 0.0) return;
        // These are the columns whose centre c + 0.5 lies within halfWidth of a.x. With a.x = 10
        // and halfWidth = 2.5, that is ceil(7) = 7 to floor(12) = 12.
        const int c0 = std::max(0, static_cast<int>(std::ceil(a.x - halfWidth - 0.5)));
        const int c1 = std::min(out.width() - 1, static_cast<int>(std::floor(a.x + halfWidth - 0.5)));
        const auto yLo = static_cast<float>(std::min(a.y, b.y));
        const auto yHi = static_cast<float>(std::max(a.y, b.y));
        for (int c = c0; c <= c1; ++c) {
            auto& lo = out.lo[static_cast<std::size_t>(c)];
            auto& hi = out.hi[static_cast<std::size_t>(c)];
            lo = std::min(lo, yLo);
            hi = std::max(hi, yHi);
        }
        return;
    }
    const double length = std::sqrt(dx * dx + dy * dy);
    // n is perpendicular to the segment and has length halfWidth, so s = -1 and s = 1 are the
    // band's two long edges.
    const double nx = -dy / length * halfWidth;
    const double ny = dx / length * halfWidth;
    const double xMin = std::min(a.x, b.x) - std::fabs(nx);
    const double xMax = std::max(a.x, b.x) + std::fabs(nx);
    const int width = out.width();
    // The x extent of the band, widened by the horizontal part of n, bounds the columns whose
    // centre it can reach; these are then clipped to the page.
    const int c0 = std::max(0, static_cast<int>(std::ceil(xMin - 0.5)));
    const int c1 = std::min(width - 1, static_cast<int>(std::floor(xMax - 0.5)));
    constexpr double kEps = 1e-9;
    for (int c = c0; c <= c1; ++c) {
        const double rx = c + 0.5 - a.x;  // t * dx + s * nx = rx
        double yLo = std::numeric_limits<double>::infinity();
        double yHi = -yLo;
        auto take = [&](double t, double s) {
            if (t < -kEps || t > 1.0 + kEps || s < -1.0 - kEps || s > 1.0 + kEps) return;
            const double y = a.y + t * dy + s * ny;
            yLo = std::min(yLo, y);
            yHi = std::max(yHi, y);
        };
        // The column centre line meets the band's outline on an end (t = 0 or t = 1) or on an edge
        // (s = -1 or s = 1). Each crossing is solved from rx and kept only when its other
        // parameter is in range; the lowest and highest kept y bound the cut. Example: (0, 10) to
        // (4, 10) with halfWidth 1 has nx = 0, so only the edges count, and column 0 gets y 9 and
        // 11, which cover rows 9 and 10.
        if (nx != 0.0) {
            take(0.0, rx / nx);
            take(1.0, (rx - dx) / nx);
        }
        if (dx != 0.0) {
            take((rx + nx) / dx, -1.0);
            take((rx - nx) / dx, 1.0);
        }
        // The centre line passed beside the band, as can happen near a slanted corner.
        if (yLo > yHi) continue;
        auto& lo = out.lo[static_cast<std::size_t>(c)];
        auto& hi = out.hi[static_cast<std::size_t>(c)];
        lo = std::min(lo, static_cast<float>(yLo));
        hi = std::max(hi, static_cast<float>(yHi));
    }
}

}  // namespace

// New spans are added to whatever out already holds, so several curves can share one ColumnSpans.
// out must first be Reset to the page width, which also clips the columns.
void StrokeSpans(const Runs& runs, double penWidth, ColumnSpans& out) {
    const double halfWidth = penWidth / 2.0;
    for (std::size_t r = 0; r < runs.RunCount(); ++r) {
        const auto run = runs.Run(r);
        // A single point draws nothing, as in a polyline.
        for (std::size_t i = 1; i < run.size(); ++i) Segment(run[i - 1], run[i], halfWidth, out);
    }
}

}  // namespace merida::chart

namespace merida::chart {

void FillCoverage(std::span<const DevicePoint> curve, double level, int width, int height, FillArea& out) {
    out.columns.clear();
    out.partial.clear();
    if (curve.size() < 2 || width <= 0 || height <= 0) return;
    constexpr int kSamples = 4;
    const double first = curve.front().x;
    const double last = curve.back().x;
    if (!(first <= last)) return;  // NaN, or not in rising x
    // Columns run from the one holding the first point to the one holding the last, clipped to the
    // page. A curve wholly off the page leaves c0 > c1, so the loop does nothing.
    const int c0 = static_cast<int>(std::clamp(std::floor(first), 0.0, static_cast<double>(width)));
    const int c1 = static_cast<int>(std::clamp(std::ceil(last), -1.0, width - 1.0));
    const double limit = 4.0 * height;  // far values change nothing on the page
    level = std::clamp(level, -limit, limit);
    std::size_t seg = 0;  // segment [seg, seg + 1] holding the current sample
    for (int c = c0; c <= c1; ++c) {
        std::array<double, kSamples> lo{}, hi{};
        int samples = 0;
        for (int s = 0; s < kSamples; ++s) {
            // The four samples sit at c + 0.125, 0.375, 0.625 and 0.875. Samples outside the
            // curve's x range are skipped but still count in the divisor, which softens the fill
            // at its left and right ends.
            const double x = c + (s + 0.5) / kSamples;
            if (x < first || x > last) continue;
            while (seg + 2 < curve.size() && curve[seg + 1].x < x) ++seg;
            const DevicePoint a = curve[seg];
            const DevicePoint b = curve[seg + 1];
            // Two points at one x form a vertical step, and the later point b is taken.
            const double t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 1.0;
            double y = a.y + t * (b.y - a.y);
            // A non-finite y is placed at the limit, far below the page, because rows grow
            // downward.
            y = std::isfinite(y) ? std::clamp(y, -limit, limit) : limit;
            lo[static_cast<std::size_t>(samples)] = std::min(y, level);
            hi[static_cast<std::size_t>(samples)] = std::max(y, level);
            ++samples;
        }
        if (samples == 0) continue;
        double loMin = lo[0], loMax = lo[0], hiMin = hi[0], hiMax = hi[0];
        for (int s = 1; s < samples; ++s) {
            const auto i = static_cast<std::size_t>(s);
            loMin = std::min(loMin, lo[i]);
            loMax = std::max(loMax, lo[i]);
            hiMin = std::min(hiMin, hi[i]);
            hiMax = std::max(hiMax, hi[i]);
        }
        // Whole rows: inside the band for every sample.
        const int fullTop = std::clamp(static_cast<int>(std::ceil(loMax)), 0, height);
        // Row r spans [r, r + 1], so it is whole when loMax <= r and r + 1 <= hiMin. Example:
        // every sample with lo = 2.25 and hi = 6.5 gives full rows 3 ... 5.
        const int fullBottom = std::clamp(static_cast<int>(std::floor(hiMin)), fullTop, height);
        FillColumn col{c, fullTop, fullBottom, out.partial.size(), 0};
        auto partialRows = [&](int r0, int r1) {
            for (int r = std::max(r0, 0); r < std::min(r1, height); ++r) {
                double covered = 0.0;
                for (int s = 0; s < samples; ++s) {
                    const auto i = static_cast<std::size_t>(s);
                    covered += std::max(0.0, std::min(hi[i], r + 1.0) - std::max(lo[i], static_cast<double>(r)));
                }
                const auto coverage = static_cast<float>(covered / kSamples);
                if (coverage > 0.0F) out.partial.push_back({r, coverage});
            }
        };
        // These are the edge rows above and below the full block. In the example, row 2 is covered
        // 0.75 by each sample, giving 0.75, and row 6 gets 0.5.
        if (fullTop < fullBottom) {
            partialRows(static_cast<int>(std::floor(loMin)), fullTop);
            partialRows(fullBottom, static_cast<int>(std::ceil(hiMax)));
        } else {
            partialRows(static_cast<int>(std::floor(loMin)), static_cast<int>(std::ceil(hiMax)));
            // With no whole row, the full range is set empty at 0 ... 0 and every touched row is
            // partial.
            col.fullTop = col.fullBottom = 0;
        }
        col.partialEnd = out.partial.size();
        // Columns with nothing covered are left out, so out.columns can skip columns. Within a
        // column, the partial rows are stored in rising row order.
        if (col.fullTop < col.fullBottom || col.partialBegin < col.partialEnd) out.columns.push_back(col);
    }
}

}  // namespace merida::chart
