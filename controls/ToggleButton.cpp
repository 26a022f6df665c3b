/*
 * Sets up a checkable button that takes no keyboard focus and shows its caption colour through the
 * palette's ButtonText role, white until changed.
 */
#include "controls/ToggleButton.h"

#include <QPalette>

namespace merida {

ToggleButton::ToggleButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    SetCaptionColor(Qt::white);
}

void ToggleButton::SetCaptionColor(const QColor& color) {
    captionColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
}

}  // namespace merida
