#pragma once
// The response of a biquad evaluated the plain way, point by point with the standard
// library: A and B as complex sums, -20 log10(|A| / |B|), -atan(y / x) * 18/pi and the
// phase fix-ups. The fast evaluators are held against this.

#include <cmath>
#include <numbers>

#include "curves/Biquad.h"

namespace plain {

using merida::curves::Biquad;
using merida::curves::FilterCode;

inline double GridFrequency(int i) { return std::pow(10.0, i * std::log10(48000.0) / 4096.0); }
inline double Omega(double freqHz) { return std::numbers::pi * freqHz / 48000.0; }

struct Terms {
    double ar, ai, br, bi;
};
inline Terms Evaluate(const Biquad& c, double w) {
    return {1.0 + c.a1 * std::cos(-w) + c.a2 * std::cos(-2.0 * w), c.a1 * std::sin(-w) + c.a2 * std::sin(-2.0 * w),
            c.b0 + c.b1 * std::cos(-w) + c.b2 * std::cos(-2.0 * w), c.b1 * std::sin(-w) + c.b2 * std::sin(-2.0 * w)};
}

inline double MagnitudeDb(const Biquad& c, double freqHz) {
    const Terms t = Evaluate(c, Omega(freqHz));
    return -20.0 * std::log10(std::sqrt(t.ar * t.ar + t.ai * t.ai) / std::sqrt(t.br * t.br + t.bi * t.bi));
}

// Phase in units of 10 degrees, with the fix-up of `code`.
inline double PhaseUnits(const Biquad& c, FilterCode code, double gain, double f0, double freqHz) {
    const Terms t = Evaluate(c, Omega(freqHz));
    double p = -std::atan((t.ai * t.br - t.ar * t.bi) / (t.ar * t.br + t.ai * t.bi)) * (18.0 / std::numbers::pi);
    switch (code) {
    case FilterCode::HighPass2:
    case FilterCode::AllPass1:
    case FilterCode::HighPass1:
    case FilterCode::HighPassSection2:
    case FilterCode::HighPassSection2General:
        if (p < 0) p += 18;
        break;
    case FilterCode::LowPass2:
    case FilterCode::LowPass1:
    case FilterCode::LowPassSection2:
    case FilterCode::LowPassSection2General:
        if (p > 0) p -= 18;
        break;
    case FilterCode::AllPass2:
        if (p > 0) p -= 18;
        if (freqHz > f0) p += 18;
        break;
    case FilterCode::LowShelf:
        if (gain > 0 && p > 0) p -= 18;
        if (gain < 0 && p < 0) p += 18;
        break;
    case FilterCode::HighShelf:
        if (gain > 0 && p < 0) p += 18;
        if (gain < 0 && p > 0) p -= 18;
        break;
    default: break;
    }
    return p;
}

inline double Wrap(double t) {
    if (t > 18) {
        t -= 36;
        if (t > 18) t -= 36;
    } else if (t < -18) {
        t += 36;
        if (t < -18) t += 36;
    }
    return t;
}

}  // namespace plain
