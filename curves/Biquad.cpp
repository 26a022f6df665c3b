/*
 * Turns a filter code and its parameters into biquad coefficients normalised to a0 = 1, and picks
 * the phase fix-ups for each code. DesignBiquad computes the prewarped K once. Peak and shelves go
 * to helpers that choose a boost or cut branch by the gain's sign. The fixed-shape codes fill a
 * section inline, each divided by its own a0 term. PhaseFixupFor does not look at coefficients;
 * only the code and, for shelves, the gain's sign decide its flags.
 */
#include "curves/Biquad.h"

#include <cmath>
#include <numbers>

#include "curves/Grid.h"

namespace merida::curves {
namespace {

// Second-order peak and shelves: the classic DAFX designs with sqrt(2) replaced by 1/Q and
// sqrt(2V) by sqrt(V)/Q. Gain exactly 0 takes the boost branch, where V = 1 makes the
// numerator equal the denominator (a flat curve).
Biquad Peak(double K, double Q, double gain) {
    // V is the linear size of |gain|, so +6 dB and -6 dB both give V = 10^0.3, about 2; the branch
    // below decides whether it lifts or cuts.
    const double V = std::pow(10.0, std::fabs(gain) / 20.0);
    const double K2 = K * K;
    Biquad c;
    if (gain >= 0.0) {
        const double n = 1.0 + K / Q + K2;
        c.b0 = (1.0 + V * K / Q + K2) / n;
        c.b1 = 2.0 * (K2 - 1.0) / n;
        c.b2 = (1.0 - V * K / Q + K2) / n;
        c.a1 = c.b1;
        c.a2 = (1.0 - K / Q + K2) / n;
    } else {
        // The cut branch swaps the V terms between the boost's numerator and denominator, so a cut
        // of -g dB is the exact reciprocal of a boost of +g dB.
        const double n = 1.0 + V * K / Q + K2;
        c.b0 = (1.0 + K / Q + K2) / n;
        c.b1 = 2.0 * (K2 - 1.0) / n;
        c.b2 = (1.0 - K / Q + K2) / n;
        c.a1 = c.b1;
        c.a2 = (1.0 - V * K / Q + K2) / n;
    }
    return c;
}

// In the boost branch, DC (z = 1) gives 4VK^2 / 4K^2 = V and Nyquist (z = -1) gives 4 / 4 = 1, so
// the lows are lifted by V and the top stays at 0 dB.
Biquad LowShelf(double K, double Q, double gain) {
    const double V = std::pow(10.0, std::fabs(gain) / 20.0);
    const double sV = std::sqrt(V);
    const double K2 = K * K;
    Biquad c;
    if (gain >= 0.0) {
        const double n = 1.0 + K / Q + K2;
        c.b0 = (1.0 + sV * K / Q + V * K2) / n;
        c.b1 = 2.0 * (V * K2 - 1.0) / n;
        c.b2 = (1.0 - sV * K / Q + V * K2) / n;
        c.a1 = 2.0 * (K2 - 1.0) / n;
        c.a2 = (1.0 - K / Q + K2) / n;
    } else {
        // As with the peak, the cut swaps the boost's numerator and denominator, now normalised by
        // the former numerator's constant term.
        const double n = 1.0 + sV * K / Q + V * K2;
        c.b0 = (1.0 + K / Q + K2) / n;
        c.b1 = 2.0 * (K2 - 1.0) / n;
        c.b2 = (1.0 - K / Q + K2) / n;
        c.a1 = 2.0 * (V * K2 - 1.0) / n;
        c.a2 = (1.0 - sV * K / Q + V * K2) / n;
    }
    return c;
}

Biquad HighShelf(double K, double Q, double gain) {
    const double V = std::pow(10.0, std::fabs(gain) / 20.0);
    const double sV = std::sqrt(V);
    const double K2 = K * K;
    Biquad c;
    // Here DC gives 4K^2 / 4K^2 = 1 and Nyquist gives 4V / 4 = V, the mirror of the low shelf.
    if (gain >= 0.0) {
        const double n = 1.0 + K / Q + K2;
        c.b0 = (V + sV * K / Q + K2) / n;
        c.b1 = 2.0 * (K2 - V) / n;
        c.b2 = (V - sV * K / Q + K2) / n;
        c.a1 = 2.0 * (K2 - 1.0) / n;
        c.a2 = (1.0 - K / Q + K2) / n;
    } else {
        // The cut branch normalises numerator and denominator separately, as the unit does.
        const double d1 = V + sV * K / Q + K2;
        // d2 equals d1 / V, so dividing the numerator by d1 and the denominator by d2 still gives
        // the exact reciprocal of the boost of the same |gain|, with a0 = 1.
        const double d2 = 1.0 + std::sqrt(1.0 / V) * K / Q + K2 / V;
        c.b0 = (1.0 + K / Q + K2) / d1;
        c.b1 = 2.0 * (K2 - 1.0) / d1;
        c.b2 = (1.0 - K / Q + K2) / d1;
        c.a1 = 2.0 * (K2 / V - 1.0) / d2;
        c.a2 = (1.0 - std::sqrt(1.0 / V) * K / Q + K2 / V) / d2;
    }
    return c;
}

}  // namespace

std::optional<Biquad> DesignBiquad(const FilterParams& p) {
    // Example: freq 24000 gives K = tan(pi / 4) = 1; as freq nears half the rate, K grows without
    // bound.
    const double K = std::tan(std::numbers::pi * p.freq / kSampleRate);
    const double K2 = K * K;
    const double Q = p.q;
    const double c1 = p.c1;
    const double c2 = p.c2;
    // Starts as the identity section (b0 = 1, the rest 0), which Flat returns as it stands.
    Biquad c;
    switch (p.code) {
    case FilterCode::Peak: return Peak(K, Q, p.gain);
    case FilterCode::LowShelf: return LowShelf(K, Q, p.gain);
    case FilterCode::HighShelf: return HighShelf(K, Q, p.gain);
    case FilterCode::HighPass2: {
        // The numerator sums to 1 - 2 + 1 = 0 at z = 1, so DC is fully cut.
        const double n = 1.0 + K / Q + K2;
        c.b0 = 1.0 / n;
        c.b1 = -2.0 / n;
        c.b2 = 1.0 / n;
        c.a1 = 2.0 * (K2 - 1.0) / n;
        c.a2 = (1.0 - K / Q + K2) / n;
        return c;
    }
    case FilterCode::LowPass2: {
        // With K = 1 and Q = 0.5: n = 4, b = 0.25, 0.5, 0.25, a1 = 0, a2 = 0, and the DC gain (b0
        // + b1 + b2) / (1 + a1 + a2) is 1.
        const double n = 1.0 + K / Q + K2;
        c.b0 = K2 / n;
        c.b1 = 2.0 * K2 / n;
        c.b2 = K2 / n;
        c.a1 = 2.0 * (K2 - 1.0) / n;
        c.a2 = (1.0 - K / Q + K2) / n;
        return c;
    }
    case FilterCode::BandPass: {
        // Normalised by Q times the usual a0; b1 = 0 with b2 = -b0 puts zeros at both DC and
        // Nyquist.
        const double n = K + Q + Q * K2;
        c.b0 = 2.0 * K / n;
        c.b1 = 0.0;
        c.b2 = -c.b0;
        c.a1 = 2.0 * Q * (K2 - 1.0) / n;
        c.a2 = (Q - K + Q * K2) / n;
        return c;
    }
    case FilterCode::AllPass1:
        // H(z) = (b0 - z^-1) / (1 - b0 z^-1) has magnitude 1 at every frequency and equals -1 at
        // DC.
        c.b0 = (1.0 - K) / (1.0 + K);
        c.b1 = -1.0;
        c.b2 = 0.0;
        c.a1 = -c.b0;
        c.a2 = 0.0;
        return c;
    case FilterCode::LowPass1:
        // At DC the numerator 2K / (1 + K) equals the denominator 1 + (K - 1) / (1 + K), so the
        // gain is 1.
        c.b0 = K / (1.0 + K);
        c.b1 = c.b0;
        c.b2 = 0.0;
        c.a1 = (K - 1.0) / (1.0 + K);
        c.a2 = 0.0;
        return c;
    case FilterCode::HighPass1:
        // Zero at DC; at Nyquist (b0 - b1) / (1 - a1) = -1.
        c.b0 = -1.0 / (1.0 + K);
        c.b1 = 1.0 / (1.0 + K);
        c.b2 = 0.0;
        c.a1 = (K - 1.0) / (1.0 + K);
        c.a2 = 0.0;
        return c;
    case FilterCode::Flat: return c;
    case FilterCode::LowPassSection1: {
        // m = K / c1 makes this LowPass1 with K divided by c1, so c1 = 1 gives the same
        // coefficients.
        const double m = K / c1;
        const double n = m + 1.0;
        c.b0 = m / n;
        c.b1 = m / n;
        c.b2 = 0.0;
        c.a1 = (m - 1.0) / n;
        c.a2 = 0.0;
        return c;
    }
    case FilterCode::LowPassSection2: {
        // LowPass2 with c1 in place of 1 / Q.
        const double n = c1 * K + 1.0 + K2;
        c.b0 = K2 / n;
        c.b1 = 2.0 * K2 / n;
        c.b2 = K2 / n;
        c.a1 = 2.0 * (K2 - 1.0) / n;
        c.a2 = (1.0 - c1 * K + K2) / n;
        return c;
    }
    case FilterCode::LowPassSection2General: {
        // The bilinear image divided through by c2, which is LowPassSection2 with c1 / c2 for c1
        // and K^2 / c2 for K^2; c2 = 1 gives LowPassSection2 exactly.
        const double n = (c1 / c2) * K + 1.0 + K2 / c2;
        c.b0 = K2 / c2 / n;
        c.b1 = 2.0 * K2 / c2 / n;
        c.b2 = K2 / c2 / n;
        c.a1 = 2.0 * (K2 / c2 - 1.0) / n;
        c.a2 = (1.0 - (c1 / c2) * K + K2 / c2) / n;
        return c;
    }
    case FilterCode::HighPassSection1: {
        // Unlike HighPass1, the gain at Nyquist is +1: (b0 - b1) / (1 - a1) = (2 / n) / (2 / n).
        const double n = c1 * K + 1.0;
        c.b0 = 1.0 / n;
        c.b1 = -1.0 / n;
        c.b2 = 0.0;
        c.a1 = (c1 * K - 1.0) / n;
        c.a2 = 0.0;
        return c;
    }
    case FilterCode::HighPassSection2: {
        // HighPass2 with c1 in place of 1 / Q.
        const double n = c1 * K + 1.0 + K2;
        c.b0 = 1.0 / n;
        c.b1 = -2.0 / n;
        c.b2 = 1.0 / n;
        c.a1 = 2.0 * (K2 - 1.0) / n;
        c.a2 = (1.0 - c1 * K + K2) / n;
        return c;
    }
    case FilterCode::HighPassSection2General: {
        // With c2 = 1 this gives the same coefficients as HighPassSection2.
        const double n = c1 * K + 1.0 + c2 * K2;
        c.b0 = 1.0 / n;
        c.b1 = -2.0 / n;
        c.b2 = 1.0 / n;
        c.a1 = 2.0 * (c2 * K2 - 1.0) / n;
        c.a2 = (1.0 - c1 * K + c2 * K2) / n;
        return c;
    }
    case FilterCode::AllPass2: {
        // The numerator is the denominator reversed (b0 = a2, b1 = a1, b2 = 1), which keeps the
        // magnitude at 1 at every frequency.
        const double n = 1.0 + K / Q + K2;
        c.b0 = (1.0 - K / Q + K2) / n;
        c.b1 = (2.0 * K2 - 2.0) / n;
        c.b2 = (1.0 + K / Q + K2) / n;
        c.a1 = c.b1;
        c.a2 = c.b0;
        return c;
    }
    // None, and any int outside the enumerators, reach the nullopt below because the switch has no
    // default.
    case FilterCode::None: break;
    }
    return std::nullopt;
}

PhaseFixup PhaseFixupFor(FilterCode code, double gainDb) {
    // All flags start false, so Peak, BandPass, Flat, LowPassSection1, HighPassSection1 and None
    // keep the raw arc tangent phase.
    PhaseFixup f;
    switch (code) {
    case FilterCode::HighPass2:
    case FilterCode::AllPass1:
    case FilterCode::HighPass1:
    case FilterCode::HighPassSection2:
    case FilterCode::HighPassSection2General: f.addWhenNegative = true; break;
    case FilterCode::LowPass2:
    case FilterCode::LowPass1:
    case FilterCode::LowPassSection2:
    case FilterCode::LowPassSection2General: f.subtractWhenPositive = true; break;
    case FilterCode::AllPass2:
        f.subtractWhenPositive = true;
        f.addAboveF0 = true;
        break;
    case FilterCode::LowShelf:
        // Shelves follow the gain's sign: a low-shelf boost subtracts and a cut adds, a high shelf
        // the reverse; at exactly 0 dB neither flag is set.
        f.subtractWhenPositive = gainDb > 0.0;
        f.addWhenNegative = gainDb < 0.0;
        break;
    case FilterCode::HighShelf:
        f.addWhenNegative = gainDb > 0.0;
        f.subtractWhenPositive = gainDb < 0.0;
        break;
    default: break;
    }
    return f;
}

}  // namespace merida::curves
