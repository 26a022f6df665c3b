// Where the chart's texts go: the first free candidate inside the page, the least covered
// one otherwise; handle labels and read-outs start where they have always stood; a row of
// captions centred over its columns without overlap.
#include <gtest/gtest.h>

#include <vector>

#include "chart/LabelPlacement.h"

using namespace merida::chart;

namespace {

constexpr Rect kPage{0, 0, 200, 100};

}  // namespace

TEST(LabelPlacement, OverlapAndMoveInside) {
    EXPECT_EQ(OverlapArea({0, 0, 10, 10}, {5, 5, 20, 20}), 25);
    EXPECT_EQ(OverlapArea({0, 0, 10, 10}, {10, 0, 20, 10}), 0) << "touching edges do not meet";
    EXPECT_EQ(OverlapArea({0, 0, 10, 10}, {30, 30, 40, 40}), 0);
    struct Case {
        Rect in, out;
    } cases[] = {
        {{10, 10, 30, 20}, {10, 10, 30, 20}},     // inside: unchanged
        {{-5, 10, 15, 20}, {0, 10, 20, 20}},      // past the left edge
        {{190, 95, 220, 110}, {170, 85, 200, 100}},  // past the right and bottom edges
        {{-10, -10, 300, 5}, {0, 0, 310, 15}},    // wider than the page: on its left edge
    };
    for (const Case& c : cases) EXPECT_EQ(MoveInside(c.in, kPage), c.out) << c.in.left << "," << c.in.top;
}

TEST(LabelPlacement, FirstFreeCandidateElseTheLeastCovered) {
    const Rect handle{50, 50, 60, 60};
    struct Case {
        const char* what;
        std::vector<Rect> candidates;
        Rect expected;
    } cases[] = {
        {"the first when free", {{10, 10, 30, 20}, {100, 10, 120, 20}}, {10, 10, 30, 20}},
        {"past a kept-clear handle", {{45, 45, 65, 55}, {100, 10, 120, 20}}, {100, 10, 120, 20}},
        {"past the page's edge", {{-10, 10, 10, 20}, {100, 10, 120, 20}}, {100, 10, 120, 20}},
        {"none free: the least covered, inside", {{40, 40, 60, 60}, {55, 55, 75, 65}, {190, 95, 215, 105}},
         {175, 90, 200, 100}},
        {"none: nothing", {}, {}},
    };
    for (const Case& c : cases) {
        LabelPlacer placer(kPage, {handle});
        EXPECT_EQ(placer.Place(c.candidates), c.expected) << c.what;
    }
    // What is placed is kept clear of by the next text; the same inputs, the same places.
    for (int run = 0; run < 2; ++run) {
        LabelPlacer placer(kPage, {handle});
        const std::vector<Rect> same{{10, 10, 30, 20}, {10, 25, 30, 35}};
        EXPECT_EQ(placer.Place(same), (Rect{10, 10, 30, 20}));
        EXPECT_EQ(placer.Place(same), (Rect{10, 25, 30, 35}));
        EXPECT_EQ(placer.Taken().size(), 3u);
    }
}

TEST(LabelPlacement, HandleLabelsAndReadoutsStartWhereTheyAlwaysStood) {
    const BlockGlyph band = BlockShape(1, 6, 100, 50);
    const auto labels = HandleLabelCandidates(band, 100, 50, {8, 14});
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(labels[0], (Rect{97, 27, 105, 41}));  // "7" at (x - 3, y - 23)
    const Rect glyph = DrawnGlyph(band);
    for (const Rect& r : labels) EXPECT_EQ(OverlapArea(r, glyph), 0) << r.left << "," << r.top;

    // A cut band's read-out above it, a boost's below (the first line's dy), then the other
    // side; none of the places covers the handle.
    const auto cut = ReadoutCandidates({45, 37}, 100, 50, true, -69);
    EXPECT_EQ(cut[0], (Rect{80, -19, 125, 18}));
    EXPECT_GT(cut[1].top, 50);
    const auto boost = ReadoutCandidates({45, 37}, 100, 50, false, 20);
    EXPECT_EQ(boost[0], (Rect{80, 70, 125, 107}));
    EXPECT_LT(boost[1].bottom, 50);
    for (const auto* list : {&cut, &boost})
        for (const Rect& r : *list) EXPECT_EQ(OverlapArea(r, glyph), 0) << r.left << "," << r.top;
}

TEST(LabelPlacement, RowOfCaptionsCentredWithoutOverlap) {
    struct Case {
        const char* what;
        std::vector<int> centres, widths;
        int left, right;
        std::vector<int> expected;
    } cases[] = {
        {"room: centred", {20, 60, 100}, {20, 20, 20}, 0, 120, {10, 50, 90}},
        {"a wide one pushes its neighbour right", {20, 50}, {40, 20}, 0, 120, {0, 44}},
        {"kept inside the row's right end", {20, 110}, {20, 30}, 0, 120, {10, 90}},
        {"a crowded row spreads within its ends", {20, 40, 60}, {30, 30, 30}, 0, 100, {2, 36, 70}},
        {"too short: the left end and the order win", {10, 20}, {40, 40}, 0, 60, {0, 44}},
    };
    for (const Case& c : cases) EXPECT_EQ(RowLabelLefts(c.centres, c.widths, 4, c.left, c.right), c.expected) << c.what;
}
