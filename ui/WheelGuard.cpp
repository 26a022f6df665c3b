#include "ui/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace merida {

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {
    if (qApp != nullptr) qApp->installEventFilter(this);
}

WheelGuard::~WheelGuard() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

QWidget* WheelGuard::GuardedControl(QWidget* widget) {
    // The widget itself or what holds it two levels up (a spin box's edit, a list box's
    // view and its viewport).
    for (int level = 0; widget != nullptr && level < 3; ++level, widget = widget->parentWidget()) {
        // A scroll bar scrolls; it changes nothing on the unit.
        if (qobject_cast<QScrollBar*>(widget) != nullptr) return nullptr;
        if (qobject_cast<QAbstractSlider*>(widget) != nullptr || qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
            qobject_cast<QComboBox*>(widget) != nullptr)
            return widget;
    }
    return nullptr;
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // The wheel must not hand the focus over either (spin boxes take it by default).
        if (GuardedControl(widget) == widget && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        break;
    case QEvent::Wheel: {
        QWidget* control = GuardedControl(widget);
        if (control == nullptr) break;
        // An open list box's popup scrolls as it always does.
        if (control->window() != widget->window()) break;
        // The control its window gives the keys to (also while another window is active).
        QWidget* focused = control->window()->focusWidget();
        if (focused == control || control->isAncestorOf(focused)) break;
        event->ignore();
        return true;
    }
    default: break;
    }
    return false;
}

}  // namespace merida
