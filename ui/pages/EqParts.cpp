/*
 * Holds the rules a band edit follows (which Q index a band keeps, which key steps which panel
 * slider, the gain a drag sets) and the makers of named, tagged widgets. The rules depend only on
 * their arguments; each maker creates one widget under `parent`, sets its object name and tag, and
 * returns it.
 */
#include "ui/pages/EqParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "controls/Tag.h"

namespace merida::eq {

bool IsPeakLike(int type) { return type == 0 || type == 7 || type == 8; }

int QIndexAfterEdit(int type, int qIndex, int storedType, int storedQIndex) {
    const bool typeChanged = type != storedType;
    // A peak-like type keeps the editor's Q index, except when the type has just changed, when the
    // model's stored Q index comes back.
    if (IsPeakLike(type)) return typeChanged ? storedQIndex : qIndex;
    // A non-peak type that was just chosen starts at index 10. An unchanged one is capped at 35,
    // so an editor index of 50 becomes 35 and 20 stays 20.
    if (typeChanged) return kShelfStartQIndex;
    return std::min(qIndex, kShelfMaxQIndex);
}

std::optional<PanelKey> PanelKeyStep(int key) {
    switch (key) {
    case Qt::Key_Left: return PanelKey{PanelSlider::Frequency, -1};
    case Qt::Key_Right: return PanelKey{PanelSlider::Frequency, 1};
    case Qt::Key_Plus:
    case Qt::Key_Equal: return PanelKey{PanelSlider::Q, 1};
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return PanelKey{PanelSlider::Q, -1};
    case Qt::Key_Up: return PanelKey{PanelSlider::Gain, 1};
    case Qt::Key_Down: return PanelKey{PanelSlider::Gain, -1};
    default: return std::nullopt;
    }
}

int DragGainTenths(double py, double grabPy, int grabTenths, double height, chart::Range y) {
    const int limit = static_cast<int>(std::lround(chart::kDragGainLimit * 10.0));
    // With no usable height or no vertical movement, the grabbed gain is returned, only clamped.
    if (height <= 0.0 || py == grabPy) return std::clamp(grabTenths, -limit, limit);
    // Upward movement raises the gain. With height 200, a 30 dB range and the pointer 20 rows
    // above the grab, moved is 20/200*30*10 = 30 tenths, so a grab at 100 becomes 130 before the
    // clamp to ±limit.
    const double moved = (grabPy - py) / height * (y.max - y.min) * 10.0;
    if (!std::isfinite(moved)) return std::clamp(grabTenths, -limit, limit);
    return static_cast<int>(std::clamp(std::lround(grabTenths + moved), static_cast<long>(-limit), static_cast<long>(limit)));
}

QSlider* MakeSlider(const QString& name, int tag, int max, int page, QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, max);
    s->setPageStep(page);
    s->setSingleStep(1);
    SetTag(s, tag);
    return s;
}

QLineEdit* MakeText(const QString& name, int tag, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    SetTag(e, tag);
    return e;
}

QLabel* MakeCaption(const QString& name, int tag, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    SetTag(l, tag);
    return l;
}

QPushButton* MakeButton(const QString& name, int tag, bool checkable, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCheckable(checkable);
    SetTag(b, tag);
    return b;
}

QString FromStd(const std::string& s) { return QString::fromStdString(s).trimmed(); }

}  // namespace merida::eq
