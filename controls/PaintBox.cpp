/*
 * Runs the owner's paint callback on every paint, and paints nothing while no callback is set.
 */
#include "controls/PaintBox.h"

#include <QPainter>

namespace merida {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent* /*event*/) {
    if (!paint_) return;
    QPainter painter(this);
    paint_(painter, rect());
}

}  // namespace merida
