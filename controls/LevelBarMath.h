#pragma once
// The arithmetic of a segmented level bar, free of any widget so that tests reach it
// without drawing. Segments are numbered 0 ... count - 1 from the top; the top ones form
// the first zone (red by default), then the second and the third (bottom) zone. A bar
// lights its bottom segments.

#include <cmath>
#include <cstdint>

namespace merida::levelbar {

enum class Zone : std::uint8_t { First, Second, Third };

// Segments per zone; negative counts read as 0.
struct Zones {
    int first = 1;
    int second = 1;
    int third = 3;

    constexpr int Count() const { return Pos(first) + Pos(second) + Pos(third); }
    // Zone of segment `k` counted from the top (k outside the bar reads as the third zone).
    constexpr Zone ZoneOf(int k) const {
        if (k >= 0 && k < Pos(first)) return Zone::First;
        if (k >= Pos(first) && k < Pos(first) + Pos(second)) return Zone::Second;
        return Zone::Third;
    }

private:
    static constexpr int Pos(int v) { return v < 0 ? 0 : v; }
};

// A requested position brought into min ... max (min wins when the two cross).
constexpr int ClampPosition(int requested, int min, int max) {
    int p = requested > max ? max : requested;
    return p < min ? min : p;
}

// How many bottom segments a stored `position` lights: trunc(position / (max / count))
// with a single-precision divisor, at most `count`; a request at or above `max` lights one
// more while any is left (so the top segment lights at full scale even where the division
// falls just short). A bar without segments, or a `max` that leaves no divisor, lights
// all at full scale and none below it.
inline int LitSegments(int position, int requested, int max, int count) {
    if (count <= 0) return 0;
    const float divisor = static_cast<float>(max) / static_cast<float>(count);
    if (!(divisor > 0.0F)) return requested >= max ? count : 0;
    const double ratio = std::trunc(static_cast<double>(position) / static_cast<double>(divisor));
    int lit = ratio <= 0.0 ? 0 : ratio >= count ? count : static_cast<int>(ratio);
    if (requested >= max && lit < count) ++lit;
    return lit;
}

// Vertical extent of segment k in a bar `height` pixels high: each is height / count + 2
// pixels (integer division) so that neighbours overlap and no gap shows; the first pixel
// row is hidden (top -1).
struct SegmentSpan {
    int top = 0;
    int height = 0;
};
inline SegmentSpan SegmentGeometry(int k, int count, int height) {
    if (count <= 0) return {};
    const double step = static_cast<double>(height) / count;
    return {static_cast<int>(std::trunc(step * k)) - 1, height / count + 2};
}

}  // namespace merida::levelbar
