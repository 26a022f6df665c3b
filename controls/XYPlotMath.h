#pragma once
// Value-to-pixel mapping and ticks of an XY plot, free of any widget so that tests reach
// them without drawing.

#include <cmath>
#include <vector>

namespace merida::xyplot {

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// An axis range; Repaired() makes it usable whatever was set.
struct Range {
    double min = -100.0;
    double max = 20.0;

    // Swapped when reversed, widened by one unit around the value when empty, the default
    // when not finite: a plot never divides by zero.
    Range Repaired() const {
        if (!std::isfinite(min) || !std::isfinite(max)) return {};
        if (min == max) return {min - 1.0, max + 1.0};
        if (min > max) return {max, min};
        return *this;
    }
    double Span() const { return max - min; }
};

// The plot area in pixels (left, top, width, height).
struct Area {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Pixel of a value: X grows to the right, Y up (larger values nearer the top).
inline Point ToPixel(Point value, Range x, Range y, Area area) {
    const Range rx = x.Repaired();
    const Range ry = y.Repaired();
    return {area.left + (value.x - rx.min) / rx.Span() * area.width,
            area.top + (ry.max - value.y) / ry.Span() * area.height};
}

// The multiples of `step` inside the range, ascending (none for a step that is not
// positive or would give more than 1000 ticks).
inline std::vector<double> Ticks(Range range, double step) {
    const Range r = range.Repaired();
    std::vector<double> ticks;
    if (!(step > 0.0) || r.Span() / step > 1000.0) return ticks;
    for (double v = std::ceil(r.min / step - 1e-9) * step; v <= r.max + step * 1e-9; v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

// The smallest label step from `steps` (ascending) whose labels, `labelSize` pixels
// each, stay `gap` pixels apart along an axis of `length` pixels; the largest otherwise.
inline double LabelStep(Range range, double length, double labelSize, double gap, const std::vector<double>& steps) {
    const double span = range.Repaired().Span();
    for (double s : steps)
        if (length * s / span >= labelSize + gap) return s;
    return steps.empty() ? span : steps.back();
}

}  // namespace merida::xyplot
