#pragma once
// Filter codes and their digital biquad designs.
//
// Every filter is one section H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2),
// designed with the bilinear transform at 96 kHz and prewarped at its own frequency:
// K = tan(pi * f0 / 96000), V = 10^(|gain| / 20). The formulas are the unit's own, so the
// drawn curves match what the DSP does; do not "improve" them (codes 7 and 9 are the negated
// textbook forms, and the phase fix-ups below rely on that).
//
// Nothing is validated: f0 is expected in 1 ... 47999 Hz, Q > 0 and section coefficients
// > 0 (the callers take them from the value scales and the design tables). Out-of-range
// values give non-finite coefficients, never undefined behaviour.

#include <optional>

namespace merida::curves {

enum class FilterCode : int {
    None = 0,  // no filter: PEQ type index 9 and unknown stored types; drawn flat
    Peak = 1,
    LowShelf = 2,
    HighShelf = 3,
    HighPass2 = 4,
    LowPass2 = 5,
    BandPass = 6,  // peak gain 2 (+6 dB); no caller uses it
    AllPass1 = 7,
    LowPass1 = 8,
    HighPass1 = 9,
    Flat = 10,
    LowPassSection1 = 11,          // analogue 1 / (1 + c1 s)
    LowPassSection2 = 12,          // analogue 1 / (s^2 + c1 s + 1)
    LowPassSection2General = 13,   // analogue 1 / (c2 s^2 + c1 s + 1)
    HighPassSection1 = 14,         // analogue s / (s + c1)
    HighPassSection2 = 15,         // analogue s^2 / (s^2 + c1 s + 1)
    HighPassSection2General = 16,  // analogue s^2 / (s^2 + c1 s + c2)
    AllPass2 = 17,
};

constexpr bool IsKnownCode(FilterCode code) {
    const int c = static_cast<int>(code);
    return c >= 1 && c <= 17;
}

// Coefficients normalised to a0 = 1.
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    // True when numerator and denominator are equal: the response is exactly 0 dB and
    // 0 phase (before fix-ups) at every frequency.
    bool IsIdentity() const { return b0 == 1.0 && b1 == a1 && b2 == a2; }
};

// What a filter needs: its code and parameters. c1, c2 are 32-bit as in the design tables.
struct FilterParams {
    FilterCode code = FilterCode::HighShelf;
    double freq = 1000.0;  // Hz
    double gain = 0.0;     // dB; peak and shelves only (0 dB takes the boost branch)
    double q = 0.4;
    float c1 = 0.0F;  // crossover sections only
    float c2 = 0.0F;
};

// The coefficient set for a code, or nothing for a code outside 1 ... 17.
std::optional<Biquad> DesignBiquad(const FilterParams& p);

// How a code's single-argument arc tangent phase (-9 ... +9 units) is unfolded to the
// filter's real phase range, in units where 18 = 180 degrees.
struct PhaseFixup {
    bool addWhenNegative = false;     // if phi < 0: phi += 18
    bool subtractWhenPositive = false;  // if phi > 0: phi -= 18
    bool addAboveF0 = false;          // then, independently, phi += 18 where f > f0
};
PhaseFixup PhaseFixupFor(FilterCode code, double gainDb);

}  // namespace merida::curves
