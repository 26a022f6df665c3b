/*
 * Paints by passing a painter and the widget's full rectangle to the owner's callback.
 */
#include "controls/TPaintBox.h"

#include <QPainter>

namespace merida {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent* /*event*/) {
    if (!paint_) return;
    QPainter painter(this);
    paint_(painter, rect());
}

}  // namespace merida
