#pragma once
// WheelGuard: the mouse wheel changes a slider, a spin box or a list box only while that
// control has the keyboard focus (a click or Tab gives it). Over a control without the
// focus the wheel does nothing to it, so scrolling across a page never changes the unit.
// One filter for the whole application; controls that handle the wheel themselves (the
// response chart's Q over a selected handle) are not sliders, spin boxes or list boxes and
// keep their wheel.

#include <QObject>

class QWidget;

namespace merida {

class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Watches every widget of the application for its lifetime.
    explicit WheelGuard(QObject* parent = nullptr);
    ~WheelGuard() override;

    // The control a wheel event over `widget` would change (the spin box that owns an edit,
    // the list box that owns its view), or nullptr when it is no such control.
    static QWidget* GuardedControl(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace merida
