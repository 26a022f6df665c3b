/*
 * Geometry for keeping chart texts apart. LabelPlacer holds the page and a growing list of taken
 * rectangles, seeded with the keep-clear areas. Each Place call picks one candidate and appends
 * it, so the order of calls decides which text gets the better spot. The candidate builders
 * produce ordered lists around a handle or read-out, and RowLabelLefts spreads one row of labels
 * horizontally with forward and backward passes.
 */
#include "chart/LabelPlacement.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace merida::chart {

namespace {

// Half the handle's pen and the light outline under it (kBlockPenWidth + 2), rounded up.
constexpr int kGlyphReach = (kBlockPenWidth + 2 + 1) / 2;
// Gaps between a text and the handle it belongs to.
constexpr int kSideGap = 2;
// Horizontal distance from the handle's x to the side candidates of a read-out.
constexpr int kReadoutSide = 12;
// Horizontal offset of the corner candidates from the handle, also used in the lower corners' top.
constexpr int kReadoutCorner = 10;
constexpr int kReadoutAbove = 28;  // a read-out's bottom above the handle: clear of its number
// A read-out below the handle starts this far under its y.
constexpr int kReadoutBelow = 20;
// Extra stacked positions per side beyond the basic read-out candidates.
constexpr int kStackRows = 3;

// Edges may lie on the page's edges.
bool Inside(const Rect& r, const Rect& page) {
    return r.left >= page.left && r.top >= page.top && r.right <= page.right && r.bottom <= page.bottom;
}

}  // namespace

// Separate or merely touching rectangles give a zero or negative width or height, hence 0.
int OverlapArea(const Rect& a, const Rect& b) {
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

Rect MoveInside(Rect r, const Rect& page) {
    // Back from the far edge first, then onto the near one: a rectangle too large for the
    // page ends on its left or top edge.
    auto shift = [](int lo, int hi, int pageLo, int pageHi) {
        // For example, on page 0 ... 100 a span 90 ... 120 gets d = -20 and ends at 70 ... 100. A
        // span 10 ... 160 gets d = -60, then lo would be -50, so d becomes -10 and the span ends
        // at 0 ... 150.
        int d = hi > pageHi ? pageHi - hi : 0;
        if (lo + d < pageLo) d = pageLo - lo;
        return d;
    };
    const int dx = shift(r.left, r.right, page.left, page.right);
    const int dy = shift(r.top, r.bottom, page.top, page.bottom);
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

LabelPlacer::LabelPlacer(Rect page, std::vector<Rect> keepClear) : page_(page), taken_(std::move(keepClear)) {}

// Sums the area shared with every taken rectangle, so a region covered by two taken rectangles
// counts twice.
int LabelPlacer::Overlap(const Rect& r) const {
    int area = 0;
    for (const Rect& t : taken_) area += OverlapArea(r, t);
    return area;
}

// Two passes. The first accepts a candidate only as given, fully inside the page and touching
// nothing. The second moves every candidate inside and keeps the smallest total overlap. The
// strict < keeps the first of equal ones, and the maximum start ensures some candidate is always
// chosen.
Rect LabelPlacer::Place(std::span<const Rect> candidates) {
    if (candidates.empty()) return {};
    for (const Rect& c : candidates) {
        if (Inside(c, page_) && Overlap(c) == 0) {
            taken_.push_back(c);
            return c;
        }
    }
    Rect best{};
    int bestArea = std::numeric_limits<int>::max();
    for (const Rect& c : candidates) {
        const Rect moved = MoveInside(c, page_);
        const int area = Overlap(moved);
        if (area < bestArea) {
            best = moved;
            bestArea = area;
        }
    }
    taken_.push_back(best);
    return best;
}

Rect DrawnGlyph(const BlockGlyph& g) {
    // The box is grown by kGlyphReach on all four sides.
    return {g.box.left - kGlyphReach, g.box.top - kGlyphReach, g.box.right + kGlyphReach, g.box.bottom + kGlyphReach};
}

std::vector<Rect> HandleLabelCandidates(const BlockGlyph& g, int x, int y, Size label) {
    const Rect glyph = DrawnGlyph(g);
    // The label's usual spot, offset from the handle by the glyph's own label offsets.
    const Rect own = MakeRect(x + g.labelDx, y + g.labelDy, label);
    // The top that centres the label vertically on the handle's y, used by the right and left
    // candidates.
    const int middle = y - label.height / 2;
    return {
        own,
        MakeRect(glyph.right + kSideGap, middle, label),
        MakeRect(glyph.left - kSideGap - label.width, middle, label),
        MakeRect(own.left, glyph.bottom + kSideGap, label),
        MakeRect(own.left, own.top - label.height, label),
        MakeRect(own.left, own.top - 2 * label.height, label),
    };
}

// Fourteen candidates in total: eight fixed ones, then three stacked rows on each side. The
// corners above have their bottoms kReadoutAbove over y, and the corners below start
// kReadoutCorner + 2 under y.
std::vector<Rect> ReadoutCandidates(Size box, int x, int y, bool above, int firstDy) {
    const Rect own = MakeRect(x + kParamTextDx, y + firstDy, box);
    const Rect over = MakeRect(x + kParamTextDx, y - kReadoutAbove - box.height, box);
    const Rect under = MakeRect(x + kParamTextDx, y + kReadoutBelow, box);
    const int middle = y - box.height / 2;
    const int right = x + kReadoutCorner;
    const int left = x - kReadoutCorner - box.width;
    const int cornerTop = y - kReadoutAbove - box.height;
    const int cornerBottom = y + kReadoutCorner + 2;
    std::vector<Rect> out{
        own,
        above ? under : over,
        MakeRect(x + kReadoutSide, middle, box),
        MakeRect(x - kReadoutSide - box.width, middle, box),
        MakeRect(right, cornerTop, box),
        MakeRect(left, cornerTop, box),
        MakeRect(right, cornerBottom, box),
        MakeRect(left, cornerBottom, box),
    };
    // Then further out on either side, a read-out's height at a time: where several bands
    // crowd (the show-all texts), their read-outs stack.
    const int step = box.height + kSideGap;
    // `first` is the side the read-out prefers (over when `above`) and is stacked first; both
    // sides move away from the handle, upward for over and downward for under.
    const Rect first = above ? over : under;
    const Rect second = above ? under : over;
    for (int k = 1; k <= kStackRows; ++k) {
        const int away = above ? -k * step : k * step;
        out.push_back({first.left, first.top + away, first.right, first.bottom + away});
    }
    for (int k = 1; k <= kStackRows; ++k) {
        const int away = above ? k * step : -k * step;
        out.push_back({second.left, second.top + away, second.right, second.bottom + away});
    }
    return out;
}

// Only the first min(centres, widths) labels are placed. Each label starts centred. A forward pass
// pushes it right of rowLeft and of its left neighbour plus gap. A backward pass pulls it left so
// it ends before rowRight or its right neighbour minus gap. A final forward pass lets the left end
// and the order win when the row is too short. For example, centres 10 and 20, widths 10, gap 2
// and row 0 ... 100 start at 5 and 15; the second is pushed to 17, and the result is 5 and 17.
std::vector<int> RowLabelLefts(std::span<const int> centres, std::span<const int> widths, int gap, int rowLeft,
                               int rowRight) {
    const std::size_t n = std::min(centres.size(), widths.size());
    std::vector<int> lefts(n);
    for (std::size_t i = 0; i < n; ++i) lefts[i] = centres[i] - widths[i] / 2;
    auto leftLimit = [&](std::size_t i) { return i == 0 ? rowLeft : lefts[i - 1] + widths[i - 1] + gap; };
    for (std::size_t i = 0; i < n; ++i) lefts[i] = std::max(lefts[i], leftLimit(i));
    for (std::size_t k = n; k-- > 0;) {
        const int limit = k + 1 == n ? rowRight - widths[k] : lefts[k + 1] - gap - widths[k];
        lefts[k] = std::min(lefts[k], limit);
    }
    for (std::size_t i = 0; i < n; ++i) lefts[i] = std::max(lefts[i], leftLimit(i));
    return lefts;
}

}  // namespace merida::chart
