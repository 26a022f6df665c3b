#include "controls/Legibility.h"

#include <algorithm>
#include <cmath>

namespace merida {

namespace {

double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double minimum) {
    const QColor toward = Luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 0; step <= 20; ++step) {
        const float t = static_cast<float>(step) / 20.0F;
        auto mix = [t](float from, float to) { return from + (to - from) * t; };
        const QColor mixed = QColor::fromRgbF(mix(colour.redF(), toward.redF()), mix(colour.greenF(), toward.greenF()),
                                              mix(colour.blueF(), toward.blueF()));
        if (Contrast(mixed, background) >= minimum) return mixed;
    }
    return toward;
}

}  // namespace merida
