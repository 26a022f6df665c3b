#pragma once
// A segmented LED-style level bar. Three zones from the top (by default 1 red, 1 yellow and
// 3 green segments), each with a dark and a lit colour; a position lights the bottom
// segments (see levelbar::LitSegments). A single-segment bar with Max 1 serves as an
// indicator lamp.
//
// A position change repaints only the segments whose colour changes, and setting the
// position a bar already shows costs a comparison: a meter frame updates hundreds of bars
// three times a second. The bar exposes its position to accessibility clients as a
// progress bar value.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QWidget>

class QTimer;

#include <array>
#include <vector>

#include "controls/LevelBarMath.h"

namespace merida {

class LevelBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Min READ Min WRITE SetMin)

public:
    // Default colours (dark then lit, per zone from the top).
    static inline const QColor kMaroon{128, 0, 0};
    static inline const QColor kOlive{128, 128, 0};
    static inline const QColor kGreen{0, 128, 0};
    static inline const QColor kRed{255, 0, 0};
    static inline const QColor kYellow{255, 255, 0};
    static inline const QColor kLime{0, 255, 0};
    // The compressor and limiter lamps' second zone: dark brown, lit orange.
    static inline const QColor kLampDark{0x9B, 0x4E, 0x00};
    static inline const QColor kLampLit{0xFF, 0xA3, 0x46};

    explicit LevelBar(QWidget* parent = nullptr);

    // Dark colours: every dark segment of the zone takes the new colour at once.
    QColor FirstColor() const { return dark_[0]; }
    QColor SecondColor() const { return dark_[1]; }
    QColor ThirdColor() const { return dark_[2]; }
    void SetFirstColor(const QColor& c) { SetDark(levelbar::Zone::First, c); }
    void SetSecondColor(const QColor& c) { SetDark(levelbar::Zone::Second, c); }
    void SetThirdColor(const QColor& c) { SetDark(levelbar::Zone::Third, c); }
    // Lit colours: the lit segments of the zone take the new colour at once.
    QColor FirstLitColor() const { return lit_[0]; }
    QColor SecondLitColor() const { return lit_[1]; }
    QColor ThirdLitColor() const { return lit_[2]; }
    void SetFirstLitColor(const QColor& c) { SetLit(levelbar::Zone::First, c); }
    void SetSecondLitColor(const QColor& c) { SetLit(levelbar::Zone::Second, c); }
    void SetThirdLitColor(const QColor& c) { SetLit(levelbar::Zone::Third, c); }

    // Segments per zone (negative reads as 0); a change rebuilds the segments.
    int FirstNum() const { return zones_.first; }
    int SecondNum() const { return zones_.second; }
    int ThirdNum() const { return zones_.third; }
    void SetFirstNum(int n);
    void SetSecondNum(int n);
    void SetThirdNum(int n);
    // Convenience for owners that set all three at once (one rebuild).
    void SetZones(int first, int second, int third);

    int Position() const { return position_; }
    int Max() const { return max_; }
    int Min() const { return min_; }
    // Clamped to Min ... Max; the same value again does nothing.
    void SetPosition(int p);
    void SetMax(int max);
    void SetMin(int min);

    // What is on screen, for the owner's tests and for accessibility: k counts from the
    // top (shape k + 1); out-of-range k gives an invalid colour and an empty rectangle.
    int SegmentCount() const { return static_cast<int>(segments_.size()); }
    int LitCount() const { return litCount_; }
    QColor SegmentColor(int k) const;
    QRect SegmentRect(int k) const;

    QSize sizeHint() const override { return {14, 132}; }

    // Peak hold and clip mark (bars of more than one segment). The highest lit count shows
    // as a tick; kPeakHoldMs after it was last reached, or after the level fell below it,
    // the tick falls back to what is lit then, whether positions keep coming or not. The
    // clip mark on the top segment is the owner's: it says the signal clipped, which a
    // position cannot tell (full scale on the bar is not full scale of the signal).
    static constexpr int kPeakHoldMs = 1500;
    int PeakCount() const { return peak_; }
    bool IsPeakHeld() const;
    bool Clipped() const { return clipped_; }
    void ReleasePeak();  // the end of the hold
    void SetClipMark(bool on);
    void ClearClip() { SetClipMark(false); }
    // A meter reset: no tick, no clip mark (the position is the caller's).
    void ResetMarks();

signals:
    // A click: the owner clears the clip mark of every copy of the channel.
    void clicked();


protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Segment {
        levelbar::Zone zone = levelbar::Zone::Third;
        bool lit = false;
        int top = 0;
        int height = 0;
    };

    void Rebuild();
    void EnsureLayout() const;
    void ApplyLit(int lit);
    void SetDark(levelbar::Zone zone, const QColor& c);
    void SetLit(levelbar::Zone zone, const QColor& c);
    void SetZoneColour(levelbar::Zone zone, const QColor& c, bool lit);
    void UpdateSegments(int first, int last);
    void NotifyValue();
    void TrackPeak(int previousLit);
    void UpdateSegment(int k) { UpdateSegments(k, k); }

    std::array<QColor, 3> dark_{kMaroon, kOlive, kGreen};
    std::array<QColor, 3> lit_{kRed, kYellow, kLime};
    levelbar::Zones zones_;
    mutable std::vector<Segment> segments_;
    mutable QSize laidOutFor_;
    int position_ = 0;
    int min_ = 0;
    int max_ = 100;
    int litCount_ = 0;
    int peak_ = 0;
    bool clipped_ = false;
    QTimer* peakHold_ = nullptr;
};

}  // namespace merida
