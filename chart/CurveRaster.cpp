#include "chart/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace merida::chart {

std::span<const DevicePoint> Runs::Run(std::size_t r) const {
    const std::size_t begin = starts[r];
    const std::size_t end = r + 1 < starts.size() ? starts[r + 1] : points.size();
    return std::span<const DevicePoint>(points).subspan(begin, end - begin);
}

void MapCurve(std::span<const double> xs, std::span<const double> ys, const PlotMapping& mapping, double scale,
              Runs& out) {
    out.clear();
    const std::size_t count = xs.empty() ? ys.size() : std::min(xs.size(), ys.size());
    out.points.reserve(count);
    const double w = mapping.x.extent() * scale;
    const double h = mapping.y.extent() * scale;
    bool open = false;  // whether the next near point continues the current run
    for (std::size_t i = 0; i < count; ++i) {
        const double xv = xs.empty() ? static_cast<double>(i) : xs[i];
        const double sx = mapping.ScreenX(xv) * scale;
        const double sy = mapping.ScreenY(ys[i]) * scale;
        if (!std::isfinite(sx) || !std::isfinite(sy)) {
            open = false;
            continue;
        }
        const DevicePoint p{static_cast<double>(TruncPixel(sx)), static_cast<double>(TruncPixel(sy))};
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
            std::size_t lo = i, hi = i, j = i;
            for (; j < run.size() && run[j].x == column; ++j) {
                if (run[j].y < run[lo].y) lo = j;
                if (run[j].y > run[hi].y) hi = j;
            }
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
    lo.assign(n, std::numeric_limits<float>::infinity());
    hi.assign(n, -std::numeric_limits<float>::infinity());
}

std::pair<int, int> ColumnSpans::Rows(int column, int height) const {
    const auto c = static_cast<std::size_t>(column);
    if (!(lo[c] <= hi[c])) return {0, -1};
    const double first = std::ceil(static_cast<double>(lo[c]) - 0.5);
    const double last = std::floor(static_cast<double>(hi[c]) - 0.5);
    return {static_cast<int>(std::max(first, 0.0)), static_cast<int>(std::min(last, height - 1.0))};
}

namespace {

// The band {a + t * d + s * n : t in [0, 1], |s| <= 1} of one segment (n the normal scaled
// to half the pen width), cut by each column centre line it reaches.
void Segment(DevicePoint a, DevicePoint b, double halfWidth, ColumnSpans& out) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return;
    const double nx = -dy / length * halfWidth;
    const double ny = dx / length * halfWidth;
    const double xMin = std::min(a.x, b.x) - std::fabs(nx);
    const double xMax = std::max(a.x, b.x) + std::fabs(nx);
    const int width = out.width();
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
        if (nx != 0.0) {
            take(0.0, rx / nx);
            take(1.0, (rx - dx) / nx);
        }
        if (dx != 0.0) {
            take((rx + nx) / dx, -1.0);
            take((rx - nx) / dx, 1.0);
        }
        if (yLo > yHi) continue;
        auto& lo = out.lo[static_cast<std::size_t>(c)];
        auto& hi = out.hi[static_cast<std::size_t>(c)];
        lo = std::min(lo, static_cast<float>(yLo));
        hi = std::max(hi, static_cast<float>(yHi));
    }
}

}  // namespace

void StrokeSpans(const Runs& runs, double penWidth, ColumnSpans& out) {
    const double halfWidth = penWidth / 2.0;
    for (std::size_t r = 0; r < runs.RunCount(); ++r) {
        const auto run = runs.Run(r);
        // A single point draws nothing, as in a polyline.
        for (std::size_t i = 1; i < run.size(); ++i) Segment(run[i - 1], run[i], halfWidth, out);
    }
}

}  // namespace merida::chart
