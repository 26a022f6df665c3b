// The level bar offscreen: colours by position, what is repainted, layout and
// accessibility.

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "controls/LevelBar.h"

namespace merida {
namespace {

// Records the rectangles of the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    // The paint region is accumulated across events, and returning false lets every paint event
    // still reach the bar.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;
};

// An input bar as the channel strips use it: 1 red, 2 yellow, 6 green segments, Max 9.
std::unique_ptr<LevelBar> InputBar() {
    // The bar has no parent, so it is a top-level widget owned only by the returned pointer.
    auto bar = std::make_unique<LevelBar>();
    bar->SetZones(1, 2, 6);
    bar->SetMax(9);
    return bar;
}

TEST(LevelBar, DefaultsOfTheControl) {
    const LevelBar bar;
    // A default bar is 14 × 132 pixels with 5 segments over 0 to 100 and position 0; segment 0 is
    // the dark red.
    EXPECT_EQ(bar.size(), QSize(14, 132));
    EXPECT_EQ(bar.SegmentCount(), 5);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.SegmentColor(0), LevelBar::kMaroon);
    EXPECT_EQ(bar.SegmentColor(1), LevelBar::kOlive);
    EXPECT_EQ(bar.SegmentColor(4), LevelBar::kGreen);
    // An index past the last segment gives an invalid colour, and a negative index gives an empty
    // rectangle.
    EXPECT_FALSE(bar.SegmentColor(5).isValid());
    EXPECT_TRUE(bar.SegmentRect(-1).isEmpty());
}

TEST(LevelBar, PositionLightsTheBottomSegments) {
    auto bar = InputBar();
    struct Case {
        int position;
        std::vector<QColor> colours;  // top to bottom
    };
    const QColor d1 = LevelBar::kMaroon, d2 = LevelBar::kOlive, d3 = LevelBar::kGreen;
    const QColor l1 = LevelBar::kRed, l2 = LevelBar::kYellow, l3 = LevelBar::kLime;
    // Colours run top to bottom, with d for dark and l for lit. Position 6 lights the six bottom
    // greens, 8 adds both yellows, and 42 is clamped to 9 and lights all.
    const Case cases[] = {
        {6, {d1, d2, d2, l3, l3, l3, l3, l3, l3}}, {8, {d1, l2, l2, l3, l3, l3, l3, l3, l3}},
        {9, {l1, l2, l2, l3, l3, l3, l3, l3, l3}}, {1, {d1, d2, d2, d3, d3, d3, d3, d3, l3}},
        {0, {d1, d2, d2, d3, d3, d3, d3, d3, d3}}, {42, {l1, l2, l2, l3, l3, l3, l3, l3, l3}},
    };
    for (const Case& c : cases) {
        bar->SetPosition(c.position);
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(bar->SegmentColor(k), c.colours[static_cast<std::size_t>(k)]) << c.position << " shape " << k + 1;
    }
    EXPECT_EQ(bar->Position(), 9) << "clamped to Max";
}

TEST(LevelBar, RenderedSegmentsShowTheirColours) {
    auto bar = InputBar();
    bar->SetPosition(8);
    const QImage image = bar->grab().toImage();
    for (int k = 0; k < 9; ++k) {
        const QPoint centre = bar->SegmentRect(k).center();
        // The centre of each segment shows its colour exactly, with no blending.
        EXPECT_EQ(image.pixelColor(centre), bar->SegmentColor(k)) << "shape " << k + 1;
    }
    // One black line between neighbours.
    const QRect second = bar->SegmentRect(1);
    // x = 7 is the middle column of the 14-wide bar, and segment 1's bottom row is the one black
    // outline it shares with segment 2.
    EXPECT_EQ(image.pixelColor(7, second.bottom()), QColor(Qt::black));
}

TEST(LevelBar, OnlySegmentsWhoseColourChangesAreRepainted) {
    auto bar = InputBar();
    // The bar must be shown and exposed for paint events to arrive. Position 6 is painted before
    // the recorder is installed, so its repaint is not recorded.
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    bar->SetPosition(6);
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    bar->installEventFilter(&recorder);

    bar->SetPosition(6);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.region.isEmpty()) << "the same position again paints nothing";

    // Going from 6 to 7 lit of 9 newly lights index 2, the third from the top. Only that rectangle
    // may be repainted, not the unchanged index 0 or 5.
    bar->SetPosition(7);  // shape 3 lights
    QCoreApplication::processEvents();
    const QRect changed = bar->SegmentRect(2);
    EXPECT_TRUE(recorder.region.contains(changed));
    EXPECT_FALSE(recorder.region.intersects(bar->SegmentRect(0)));
    EXPECT_FALSE(recorder.region.intersects(bar->SegmentRect(5)));

    recorder.region = QRegion();
    // A new lit colour for the Third zone repaints the lit green segments only; the dark red index
    // 0 is left alone.
    bar->SetThirdLitColor(QColor(0, 200, 255));  // lit green segments only
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.region.contains(bar->SegmentRect(8)));
    EXPECT_FALSE(recorder.region.intersects(bar->SegmentRect(0)));
    EXPECT_EQ(bar->SegmentColor(8), QColor(0, 200, 255));
    EXPECT_EQ(bar->SegmentColor(0), LevelBar::kMaroon);
}

TEST(LevelBar, LampUsesItsOwnColours) {
    LevelBar lamp;
    lamp.SetZones(0, 1, 0);
    lamp.SetMax(1);
    lamp.SetSecondColor(LevelBar::kLampDark);
    lamp.SetSecondLitColor(LevelBar::kLampLit);
    // The lamp's one segment sits in the Second zone, so the colours set for that zone are used
    // dark and lit.
    EXPECT_EQ(lamp.SegmentColor(0), LevelBar::kLampDark);
    lamp.SetPosition(1);
    EXPECT_EQ(lamp.SegmentColor(0), LevelBar::kLampLit);
    const QImage image = lamp.grab().toImage();
    EXPECT_EQ(image.pixelColor(lamp.SegmentRect(0).center()), LevelBar::kLampLit);
}

TEST(LevelBar, ChangedZonesAndRangeKeepShowingThePosition) {
    auto bar = InputBar();
    bar->SetPosition(5);
    bar->SetZones(1, 3, 4);  // the output layout, still Max 9
    EXPECT_EQ(bar->SegmentCount(), 8);
    // Position 5 over Max 9 with 8 segments lights trunc(5 / (9 / 8)) = 4.
    EXPECT_EQ(bar->LitCount(), 4);
    bar->SetMax(4);
    // Lowering Max to 4 clamps the position to 4, which is now full scale and lights all 8.
    EXPECT_EQ(bar->Position(), 4);
    EXPECT_EQ(bar->LitCount(), 8);
    bar->SetMax(0);
    bar->SetPosition(3);
    // With Max 0 any position is clamped to 0, and an empty range counts as full scale, so all 8
    // are lit.
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->LitCount(), 8) << "full scale of an empty range";
}

TEST(LevelBar, ResizeLaysTheSegmentsOutAgain) {
    auto bar = InputBar();
    bar->resize(20, 90);
    for (int k = 0; k < 9; ++k) {
        const levelbar::SegmentSpan span = levelbar::SegmentGeometry(k, 9, 90);
        // After a resize, each rectangle spans the full widget width and takes its top and height
        // from `SegmentGeometry` for the new height.
        EXPECT_EQ(bar->SegmentRect(k), QRect(0, span.top, 20, span.height)) << k;
    }
}

TEST(LevelBar, AccessibleAsAProgressBarWithItsValue) {
    auto bar = InputBar();
    bar->setAccessibleName(QStringLiteral("InA level"));
    bar->SetPosition(7);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar.get());
    ASSERT_NE(a, nullptr);
    // Accessibility reports the bar as a progress bar whose value text and value interface follow
    // the position live, from 0 to Max.
    EXPECT_EQ(a->role(), QAccessible::ProgressBar);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("InA level"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("7"));
    QAccessibleValueInterface* value = a->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 7);
    EXPECT_EQ(value->maximumValue().toInt(), 9);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    bar->SetPosition(2);
    EXPECT_EQ(value->currentValue().toInt(), 2);
}

}  // namespace
}  // namespace merida

namespace merida {
namespace {

TEST(LevelBar, PeakTickHoldsThenFallsBackAndClipMarkIsTheOwners) {
    auto bar = std::make_unique<LevelBar>();
    bar->SetZones(1, 2, 6);
    bar->SetMax(9);
    bar->resize(14, 132);
    bar->SetPosition(6);
    bar->SetPosition(2);
    // After 6 then 2, the peak stays at 6 and is marked held.
    EXPECT_EQ(bar->PeakCount(), 6);
    EXPECT_TRUE(bar->IsPeakHeld());
    // The tick is drawn in the lit colour of its zone on the dark segment of the peak.
    const QRect peak = bar->SegmentRect(9 - 6);
    QImage image = bar->grab().toImage();
    // The tick occupies the row just under the segment's top edge in lit lime, while the segment's
    // centre is dark green because position 2 no longer lights it.
    EXPECT_EQ(image.pixelColor(peak.left() + 5, peak.top() + 1), LevelBar::kLime);
    EXPECT_EQ(image.pixelColor(peak.center()), LevelBar::kGreen);
    bar->ReleasePeak();  // what the hold timer does
    // Releasing the peak drops it to the current position, 2, as the hold timer would.
    EXPECT_EQ(bar->PeakCount(), 2);
    image = bar->grab().toImage();
    EXPECT_EQ(image.pixelColor(peak.left() + 5, peak.top() + 1), LevelBar::kGreen);
    EXPECT_FALSE(bar->Clipped());

    // A tick whose hold ran out while the level stayed is held again once the level falls,
    // and falls back when that hold ends - no further position needed.
    bar->SetPosition(6);
    // A release while the level is still at 6 leaves the peak at 6. When the level then falls to
    // 1, the peak is held again, and the next release drops it to 1.
    bar->ReleasePeak();
    EXPECT_EQ(bar->PeakCount(), 6);
    bar->SetPosition(1);
    EXPECT_TRUE(bar->IsPeakHeld());
    bar->ReleasePeak();
    EXPECT_EQ(bar->PeakCount(), 1);
    // A reset takes the tick away at once.
    bar->SetPosition(7);
    bar->SetPosition(0);
    // `ResetMarks` clears the peak at once, without waiting for a release.
    bar->ResetMarks();
    EXPECT_EQ(bar->PeakCount(), 0);
    EXPECT_FALSE(bar->IsPeakHeld());

    // Full scale on the bar is not clipping: the mark is set by the owner only.
    QSignalSpy clicks(bar.get(), &LevelBar::clicked);
    // Reaching position 9 leaves the clip mark unset; only `SetClipMark` sets it.
    bar->SetPosition(9);
    bar->SetPosition(0);
    EXPECT_FALSE(bar->Clipped());
    bar->SetClipMark(true);
    EXPECT_TRUE(bar->Clipped());
    // The clip mark shows as white one pixel inside the left edge of the top segment, at its
    // vertical centre.
    EXPECT_EQ(bar->grab().toImage().pixelColor(bar->SegmentRect(0).left() + 1, bar->SegmentRect(0).center().y()),
              QColor(Qt::white));
    // A click clears the mark and emits `clicked` exactly once.
    QTest::mouseClick(bar.get(), Qt::LeftButton);
    EXPECT_FALSE(bar->Clipped());
    EXPECT_EQ(clicks.count(), 1);
    bar->SetClipMark(true);
    bar->ResetMarks();
    EXPECT_FALSE(bar->Clipped());

    // A lamp (one segment) has neither.
    LevelBar lamp;
    lamp.SetZones(0, 1, 0);
    lamp.SetMax(1);
    lamp.SetPosition(1);
    lamp.SetPosition(0);
    // A one-segment lamp keeps no peak and takes no clip mark, even after a position change and an
    // explicit `SetClipMark`.
    lamp.SetClipMark(true);
    EXPECT_EQ(lamp.PeakCount(), 0);
    EXPECT_FALSE(lamp.Clipped());
}

}  // namespace
}  // namespace merida
