#pragma once
// Text that must read on its background: the WCAG contrast ratio, and a colour kept
// recognisable while it is brought up to a contrast.

#include <QColor>

namespace merida {

// The WCAG contrast ratio of two colours (1 ... 21).
double Contrast(const QColor& a, const QColor& b);
// `colour` as text on `background`: itself where it reaches `minimum` contrast, else mixed
// toward white (on a dark background; black on a light one) until it does, so a channel's
// or band's colour still reads as that colour.
QColor ReadableOn(const QColor& colour, const QColor& background, double minimum = 4.5);

}  // namespace merida
