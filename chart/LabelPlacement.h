#pragma once
// Where the chart's texts go so that none covers another or a handle: the number (or "HPF",
// "LPF") beside each handle, the selected band's read-out, the show-all read-outs. Pure
// geometry in plot-page pixels; the chart measures the texts and draws where this says.
//
// Every text has a list of candidate places in order of preference, the first being where
// it has always stood. Texts are placed one after another in a fixed order, each taking the
// first candidate that lies inside the page and overlaps nothing placed or kept clear
// before it. Deterministic: the same inputs give the same places.

#include <span>
#include <vector>

#include "chart/ChartMaths.h"

namespace merida::chart {

struct Size {
    int width = 0;
    int height = 0;
};

inline constexpr Rect MakeRect(int left, int top, Size s) { return {left, top, left + s.width, top + s.height}; }
// The area two rectangles share (0 when they do not meet; touching edges do not meet).
int OverlapArea(const Rect& a, const Rect& b);
// The rectangle moved (not resized) so that it lies inside `page`; a rectangle larger than
// the page keeps its left or top edge on the page's.
Rect MoveInside(Rect r, const Rect& page);

class LabelPlacer {
public:
    // `keepClear`: what no text may cover (the handles' glyphs).
    LabelPlacer(Rect page, std::vector<Rect> keepClear);
    // The first candidate inside the page that overlaps nothing taken; when there is none,
    // the candidate (moved inside the page) with the smallest overlapped area, the first of
    // equals. The result is taken: later texts keep clear of it. No candidates: an empty
    // rectangle, nothing taken.
    Rect Place(std::span<const Rect> candidates);
    const std::vector<Rect>& Taken() const { return taken_; }

private:
    int Overlap(const Rect& r) const;
    Rect page_;
    std::vector<Rect> taken_;
};

// The glyph of a handle as drawn: its box grown by half the pen and the outline around it.
Rect DrawnGlyph(const BlockGlyph& g);

// Places for a handle's label of `label` size, the glyph's own place first; then right and
// left of the glyph, below it, and one and two rows higher.
std::vector<Rect> HandleLabelCandidates(const BlockGlyph& g, int x, int y, Size label);

// Places for a read-out box of `box` size around the handle at (x, y): first where its
// texts stand by ParamText (above the handle when `above`, else below, left edge at
// x + kParamTextDx; `firstDy` is the first line's dy), then the other side, right and left
// of the handle, the four corners, and up to three rows further out on either side.
std::vector<Rect> ReadoutCandidates(Size box, int x, int y, bool above, int firstDy);

// A row of labels `widths` wide, each centred on its column's `centres` (in order, left
// to right): their left edges, moved as little as the row needs so that they stay `gap`
// pixels apart and within rowLeft ... rowRight. A row too short for them all keeps the
// left end and the order, and the last labels overlap.
std::vector<int> RowLabelLefts(std::span<const int> centres, std::span<const int> widths, int gap, int rowLeft,
                               int rowRight);

}  // namespace merida::chart
