#pragma once
// Evaluating a biquad on the frequency grid, and the sums of curves.
//
// These are the hot loops behind every chart redraw. The squared magnitudes and the phase
// terms of A = 1 + a1 e^{-jw} + a2 e^{-j2w} and B = b0 + b1 e^{-jw} + b2 e^{-j2w} are
// evaluated as short polynomials on precomputed grid terms, and the logarithm and arc
// tangent by vectorisable approximations; the result stays within 1e-5 dB and 1e-5 phase
// units of a direct double-precision evaluation at every point for every filter the
// editor can set (tests hold it to 0.001). On x86-64 the loops are also built for AVX2 and
// chosen at run time.
//
// Magnitude values are -20 log10(|A| / |B|) dB, limited to the double range (about
// +-3083 dB instead of an infinity when a response is exactly 0 or infinite); NaN stays NaN.
// Phase values are -atan(y / x) * 18/pi with x = Re(conj(A) B), y = -Im(conj(A) B): the
// single-argument arc tangent, -9 ... +9 units, then the code's fix-up.

#include <span>

#include "curves/Biquad.h"
#include "curves/Grid.h"

namespace merida::curves {

// out.size() must be kGridSize.
void EvaluateMagnitude(const Biquad& c, std::span<double, kGridSize> out);
void EvaluatePhase(const Biquad& c, const PhaseFixup& fixup, double f0Hz, std::span<double, kGridSize> out);

// out = the sum of the curves, added in the order given (0 when there are none). Exactly
// what adding them one by one gives, with fewer passes over memory. Each pointer is the
// start of kGridSize values.
void SumCurves(std::span<double, kGridSize> out, std::span<const double* const> curves);
// Folds a summed phase into -18 ... +18 with at most two 36-unit steps either way (a total
// beyond -90 or +90 units stays outside the chart, as the unit's editor always drew it).
void WrapPhase(std::span<double, kGridSize> values);

}  // namespace merida::curves
