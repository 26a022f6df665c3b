#pragma once
// A curve's or handle's colour (curves::Rgb) as Qt draws it.

#include <QColor>

#include "curves/ResponseChart.h"

namespace merida {

inline QColor ToQColor(curves::Rgb c) { return QColor(c.r, c.g, c.b); }

}  // namespace merida
