/*
 * Turns a label into a clickable link or block: a press remembers whether it was the left button,
 * and the release emits clicked() only after a left press followed by a left release inside the
 * label. Enter and leave keep the hover flag, which picks the border colour once SetFramed() has
 * switched on the custom paint; unframed, it paints as a plain QLabel.
 */
#include "controls/ClickLabel.h"

#include <QMouseEvent>
#include <QPainter>

namespace merida {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::SetFramed(const QColor& fill, const QColor& border, const QColor& hoverBorder) {
    framed_ = true;
    fill_ = fill;
    border_ = border;
    hoverBorder_ = hoverBorder;
    update();
}

void ClickLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    if (framed_) update();
    QLabel::enterEvent(event);
}

void ClickLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    if (framed_) update();
    QLabel::leaveEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    if (!framed_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hovered_ ? hoverBorder_ : border_, 1));
    painter.setBrush(fill_);
    // Half-pixel insets put the one-pixel border on pixel centres, so no edge is clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(alignment()), text());
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the label cancels the click; pressed_ is cleared either way, so a release
    // with no press before it emits nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

}  // namespace merida
