/*
 * Keeps a level meter's segments and repaints only what changes: Rebuild() recreates the segments
 * from the three zone counts, EnsureLayout() gives them pixel spans whenever the size differs from
 * the last layout, and ApplyLit() lights the highest-numbered segments and invalidates just the
 * span that flipped. SetPosition() clamps the value, relights, moves a peak tick held by a
 * single-shot timer and notifies accessibility clients. The peak tick and the clip mark on segment
 * 0 are painted over the segments. An accessibility factory, installed once per process, exposes
 * every bar as a read-only progress bar.
 */
#include "controls/LevelBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace merida {

namespace {

std::size_t ZoneIndex(levelbar::Zone z) { return static_cast<std::size_t>(z); }

// Screen readers and automation read a bar as a progress bar with its value and range.
class LevelBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit LevelBarAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(Bar()->Position());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Bar()->Position(); }
    void setCurrentValue(const QVariant& /*value*/) override {}  // a meter is read-only
    QVariant maximumValue() const override { return Bar()->Max(); }
    QVariant minimumValue() const override { return Bar()->Min(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const LevelBar* Bar() const { return static_cast<const LevelBar*>(object()); }
};

QAccessibleInterface* BarAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(LevelBar::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new LevelBarAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

LevelBar::LevelBar(QWidget* parent) : QWidget(parent) {
    // The function-local static runs the lambda once, so only the first bar built installs the
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(BarAccessibleFactory);
        return true;
    }();
    (void)installed;
    // Segments cover the whole bar and are drawn in full on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(sizeHint());
    Rebuild();
}

void LevelBar::SetFirstNum(int n) { SetZones(n, zones_.second, zones_.third); }
void LevelBar::SetSecondNum(int n) { SetZones(zones_.first, n, zones_.third); }
void LevelBar::SetThirdNum(int n) { SetZones(zones_.first, zones_.second, n); }

void LevelBar::SetZones(int first, int second, int third) {
    // Identical counts return early, so segments, lit state and layout are not rebuilt for
    // nothing.
    if (first == zones_.first && second == zones_.second && third == zones_.third) return;
    zones_ = {first, second, third};
    Rebuild();
}

void LevelBar::Rebuild() {
    const int n = zones_.Count();
    segments_.assign(static_cast<std::size_t>(n), Segment{});
    for (int k = 0; k < n; ++k) segments_[static_cast<std::size_t>(k)].zone = zones_.ZoneOf(k);
    // Clearing laidOutFor_ makes EnsureLayout() compute spans for the new segments before they are
    // painted.
    laidOutFor_ = QSize();
    litCount_ = 0;
    // New segments start dark; the stored position then lights them again, so a bar keeps
    // showing its value across a change of its zones.
    ApplyLit(levelbar::LitSegments(position_, position_, max_, n));
    update();
}

void LevelBar::EnsureLayout() const {
    // Spans are recomputed only when the size differs from the one last laid out; const getters
    // such as SegmentRect() rely on this.
    if (laidOutFor_ == size()) return;
    laidOutFor_ = size();
    const int n = static_cast<int>(segments_.size());
    for (int k = 0; k < n; ++k) {
        const levelbar::SegmentSpan span = levelbar::SegmentGeometry(k, n, height());
        segments_[static_cast<std::size_t>(k)].top = span.top;
        segments_[static_cast<std::size_t>(k)].height = span.height;
    }
}

void LevelBar::SetPosition(int p) {
    // The early return compares p with the clamped position_, so repeating an out-of-range value
    // is not skipped; the unclamped p is also passed to LitSegments.
    if (p == position_) return;
    position_ = levelbar::ClampPosition(p, min_, max_);
    // TrackPeak() uses the lit count before this change to tell whether the old tick showed above
    // the lit segments.
    const int previousLit = litCount_;
    ApplyLit(levelbar::LitSegments(position_, p, max_, SegmentCount()));
    TrackPeak(previousLit);
    NotifyValue();
}

void LevelBar::TrackPeak(int previousLit) {
    const int n = SegmentCount();
    // A bar of zero or one segment keeps no peak tick and creates no timer.
    if (n <= 1) return;
    if (peakHold_ == nullptr) {
        peakHold_ = new QTimer(this);
        peakHold_->setSingleShot(true);
        connect(peakHold_, &QTimer::timeout, this, &LevelBar::ReleasePeak);
    }
    // A lit count at or above the tick moves the tick to it and restarts the hold: with the tick
    // at 5 and 7 segments lit, the tick becomes 7 with a fresh kPeakHoldMs hold.
    if (litCount_ >= peak_ && litCount_ > 0) {
        const int old = peak_;
        peak_ = litCount_;
        // The old tick is gone; only where it showed above the lit segments is it repainted.
        if (old > previousLit && old != peak_ && old <= n) UpdateSegment(n - old);
        peakHold_->start(kPeakHoldMs);
    } else if (litCount_ < peak_ && !peakHold_->isActive()) {
        // The level fell below a tick whose hold had already run out: hold it from now.
        peakHold_->start(kPeakHoldMs);
    }
}

bool LevelBar::IsPeakHeld() const { return peakHold_ != nullptr && peakHold_->isActive(); }

void LevelBar::ReleasePeak() {
    if (peakHold_ != nullptr) peakHold_->stop();
    const int n = SegmentCount();
    const int old = peak_;
    // On release the tick drops to the current lit count, capped at the segment count; paint draws
    // it only above the lit segments, so it vanishes until the level falls.
    peak_ = std::min(litCount_, n);
    if (old > peak_ && old <= n) UpdateSegment(n - old);
}

void LevelBar::SetClipMark(bool on) {
    // A bar of zero or one segment never shows a clip mark.
    if (SegmentCount() <= 1) on = false;
    if (clipped_ == on) return;
    clipped_ = on;
    // The mark is drawn only on segment 0, so only that segment is repainted.
    UpdateSegment(0);
}

void LevelBar::ResetMarks() {
    if (peakHold_ != nullptr) peakHold_->stop();
    const int old = peak_;
    peak_ = std::min(litCount_, SegmentCount());
    if (old > peak_ && old <= SegmentCount()) UpdateSegment(SegmentCount() - old);
    ClearClip();
}

void LevelBar::mousePressEvent(QMouseEvent* event) {
    // The clip mark is cleared before clicked() is emitted, so handlers already see it reset.
    ClearClip();
    emit clicked();
    QWidget::mousePressEvent(event);
}

void LevelBar::SetMax(int max) {
    if (max == max_) return;
    max_ = max;
    // A new range reclamps the stored position and relights, without touching the peak tick or
    // notifying accessibility.
    position_ = levelbar::ClampPosition(position_, min_, max_);
    ApplyLit(levelbar::LitSegments(position_, position_, max_, SegmentCount()));
}

void LevelBar::SetMin(int min) {
    if (min == min_) return;
    min_ = min;
    position_ = levelbar::ClampPosition(position_, min_, max_);
    ApplyLit(levelbar::LitSegments(position_, position_, max_, SegmentCount()));
}

void LevelBar::ApplyLit(int lit) {
    litCount_ = lit;
    const int n = SegmentCount();
    int first = n;
    int last = -1;
    for (int k = 0; k < n; ++k) {
        Segment& s = segments_[static_cast<std::size_t>(k)];
        // The highest indices are lit: with n = 10 and lit = 3, segments 7, 8 and 9 light up.
        const bool want = k >= n - lit;
        if (s.lit == want) continue;
        s.lit = want;
        first = std::min(first, k);
        last = k;
    }
    // One update covers the first to last changed segment; when none changed, first > last and
    // nothing is repainted.
    UpdateSegments(first, last);
}

void LevelBar::UpdateSegments(int first, int last) {
    if (first > last) return;
    EnsureLayout();
    const Segment& a = segments_[static_cast<std::size_t>(first)];
    const Segment& b = segments_[static_cast<std::size_t>(last)];
    // The dirty rectangle runs from the first segment's top to the last one's bottom, across the
    // full width.
    update(QRect(0, a.top, width(), b.top + b.height - a.top));
}

void LevelBar::SetDark(levelbar::Zone zone, const QColor& c) { SetZoneColour(zone, c, false); }

void LevelBar::SetLit(levelbar::Zone zone, const QColor& c) { SetZoneColour(zone, c, true); }

void LevelBar::SetZoneColour(levelbar::Zone zone, const QColor& c, bool lit) {
    // lit_ and dark_ each hold one colour per zone, indexed by the zone's value.
    QColor& slot = (lit ? lit_ : dark_)[ZoneIndex(zone)];
    if (slot == c) return;
    slot = c;
    // Only the segments of that zone showing that state change colour.
    int first = SegmentCount();
    int last = -1;
    for (int k = 0; k < SegmentCount(); ++k) {
        const Segment& s = segments_[static_cast<std::size_t>(k)];
        if (s.zone != zone || s.lit != lit) continue;
        first = std::min(first, k);
        last = k;
    }
    UpdateSegments(first, last);
}

QColor LevelBar::SegmentColor(int k) const {
    // An index outside the segments gives an invalid QColor; SegmentRect() likewise gives an empty
    // rectangle.
    if (k < 0 || k >= SegmentCount()) return {};
    const Segment& s = segments_[static_cast<std::size_t>(k)];
    return s.lit ? lit_[ZoneIndex(s.zone)] : dark_[ZoneIndex(s.zone)];
}

QRect LevelBar::SegmentRect(int k) const {
    if (k < 0 || k >= SegmentCount()) return {};
    EnsureLayout();
    const Segment& s = segments_[static_cast<std::size_t>(k)];
    return {0, s.top, width(), s.height};
}

void LevelBar::resizeEvent(QResizeEvent* /*event*/) { EnsureLayout(); }

void LevelBar::paintEvent(QPaintEvent* event) {
    EnsureLayout();
    QPainter painter(this);
    const QRect dirty = event->rect();
    // The background shows only where no segment reaches (a bar without segments).
    if (segments_.empty()) painter.fillRect(dirty, Qt::black);
    // Each segment is a filled box with a black one-pixel outline; neighbours overlap by
    // two pixels, so one black line separates them.
    painter.setPen(Qt::black);
    for (int k = 0; k < SegmentCount(); ++k) {
        const QRect r = SegmentRect(k);
        if (!r.intersects(dirty)) continue;
        painter.setBrush(SegmentColor(k));
        // With a one-pixel pen, drawRect covers one pixel more than its rectangle, so shrinking by
        // one fills exactly r.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const int n = SegmentCount();
    // The peak tick shows only above the lit segments: a two-pixel strip along the top of segment
    // n - peak_, in that segment's zone lit colour.
    if (peak_ > litCount_ && peak_ <= n) {
        const int k = n - peak_;
        const QRect r = SegmentRect(k);
        if (r.intersects(dirty)) {
            painter.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 2),
                             lit_[ZoneIndex(segments_[static_cast<std::size_t>(k)].zone)]);
        }
    }
    if (clipped_ && n > 0 && SegmentRect(0).intersects(dirty)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::white);
        // The clip mark is a white frame drawn just inside segment 0's black outline.
        painter.drawRect(SegmentRect(0).adjusted(1, 1, -2, -2));
    }
    // Rows below the last segment (heights that do not divide evenly).
    const int bottom = segments_.empty() ? 0 : SegmentRect(SegmentCount() - 1).bottom() + 1;
    if (bottom < height()) painter.fillRect(QRect(0, bottom, width(), height() - bottom), Qt::black);
}

void LevelBar::NotifyValue() {
    // No event is built unless an accessibility client is active.
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
}

}  // namespace merida
