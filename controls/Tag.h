#pragma once
// A control's Tag: the integer a handler reads to know which channel, page or item the
// sender stands for, so that one handler serves every control of a kind. Kept as the
// dynamic property "Tag"; a control without one reads as -1.

#include <QObject>
#include <QVariant>

namespace merida {

inline int Tag(const QObject* object) {
    if (object == nullptr) return -1;
    bool ok = false;
    const int value = object->property("Tag").toInt(&ok);
    return ok ? value : -1;
}

inline void SetTag(QObject* object, int tag) { object->setProperty("Tag", tag); }

}  // namespace merida
