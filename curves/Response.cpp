#include "curves/Response.h"

#include "curves/FastMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

// Run-time dispatch between a baseline x86-64 build and an AVX2/FMA build of the loops.
// Compiling the whole program for AVX2 would drop older machines; the grid loops are the
// only place where the wider vectors pay.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define MERIDA_CURVES_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define MERIDA_CURVES_CLONES
#endif

// How the evaluation stays cheap and exact enough.
//
// On z = e^{jw}, with s = sin^2(w/2) and c = cos^2(w/2) = 1 - s, a second-order polynomial
// B(z) = b0 + b1 z^-1 + b2 z^-2 has
//     |B|^2 = sigma^2 - 4 s (b1 (b0 + b2) + 4 b0 b2) + 16 b0 b2 s^2,   sigma = b0 + b1 + b2
//           = delta^2 + 4 c (b1 (b0 + b2) - 4 b0 b2) + 16 b0 b2 c^2,   delta = b0 - b1 + b2,
// so a magnitude point costs two short polynomials, a division and a logarithm instead of
// two complex sums, square roots and log10. Written in s, the polynomial keeps full relative
// accuracy where the filter has zeros or poles near DC (sigma ~ 0: high-passes, low
// resonances); written in c, near Nyquist (delta ~ 0: the low-pass zeros at z = -1). Each
// polynomial takes the form whose constant term is the smaller. The three coefficients are
// formed in extended precision, because b1 (b0 + b2) + 4 b0 b2 cancels almost completely
// for a high-Q section at low frequency.
//
// For the phase, with a0 = 1 and C_d = sum of a_k b_l over l - k = d:
//     x = Re(conj(A) B) = C0 + X1 cos w + X2 cos 2w,            X_d = C_d + C_-d,
//     y = A_im B_re - A_re B_im = sin w (Y1 + 2 Y2 cos w),       Y_d = C_d - C_-d
// again as polynomials in s or c (cos w = 1 - 2s = 2c - 1, cos 2w = 1 - 8s + 8s^2 =
// 1 - 8c + 8c^2).

namespace merida::curves {
namespace {

constexpr std::size_t N = kGridSize;
using Wide = long double;

// p0 + x (p1 + x p2) with x = sin^2(w/2) or cos^2(w/2).
struct Quadratic {
    double p0 = 0.0, p1 = 0.0, p2 = 0.0;
    bool inCos = false;  // x is cos^2(w/2)
};

// Chooses the end at which the polynomial is smaller (its constant term there).
Quadratic Pick(Wide s0, Wide s1, Wide s2, Wide c0, Wide c1, Wide c2) {
    if (std::fabs(s0) <= std::fabs(c0)) {
        return {static_cast<double>(s0), static_cast<double>(s1), static_cast<double>(s2), false};
    }
    return {static_cast<double>(c0), static_cast<double>(c1), static_cast<double>(c2), true};
}

Quadratic PowerPolynomial(Wide b0, Wide b1, Wide b2) {
    const Wide sigma = b0 + b1 + b2;
    const Wide delta = b0 - b1 + b2;
    const Wide cross = b1 * (b0 + b2);
    const Wide ends = 4 * b0 * b2;
    return Pick(sigma * sigma, -4 * (cross + ends), 16 * b0 * b2, delta * delta, 4 * (cross - ends), 16 * b0 * b2);
}

struct PhaseTerms {
    Quadratic x;  // Re(conj(A) B)
    Quadratic y;  // y / sin w, linear (p2 = 0)
};

PhaseTerms PhasePolynomials(const Biquad& c) {
    const Wide b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    const Wide C1 = b1 + a1 * b2;
    const Wide Cm1 = a1 * b0 + a2 * b1;
    const Wide C2 = b2;
    const Wide Cm2 = a2 * b0;
    const Wide X1 = C1 + Cm1, X2 = C2 + Cm2;
    const Wide Y1 = C1 - Cm1, Y2 = C2 - Cm2;
    // The constant terms are x at DC and at Nyquist, A(1) B(1) and A(-1) B(-1). Formed as
    // those products they keep their relative accuracy; summed from the C_d they would
    // carry an error of the size of the C_d, which swamps x near a low, sharp resonance.
    const Wide atDc = (1 + a1 + a2) * (b0 + b1 + b2);
    const Wide atNyquist = (1 - a1 + a2) * (b0 - b1 + b2);
    PhaseTerms t;
    t.x = Pick(atDc, -(2 * X1 + 8 * X2), 8 * X2, atNyquist, 2 * X1 - 8 * X2, 8 * X2);
    t.y = Pick(Y1 + 2 * Y2, -4 * Y2, 0, Y1 - 2 * Y2, 4 * Y2, 0);
    return t;
}

const double* Basis(const FrequencyGrid& g, const Quadratic& q) {
    return q.inCos ? g.cosHalfSq.data() : g.sinHalfSq.data();
}

// atan(y / x) without library calls. r = min(|x|,|y|) / max(|x|,|y|) in [0, 1]; atan(r) by
// r times a degree-9 polynomial in r^2 fitted at Chebyshev nodes (error below 2e-9 rad);
// the octant and sign are restored from |y| > |x| and the signs of x and y, including signed
// zeros, so x = 0 gives +-pi/2 and x = y = 0 gives NaN exactly as atan(y / x) does.
inline double FastAtanOfRatio(double y, double x) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double lo = ax < ay ? ax : ay;
    const double hi = ax < ay ? ay : ax;
    const double r = lo / hi;
    const double u = r * r;
    double p = -0.0017437011058063945;
    p = p * u + 0.010680719272022543;
    p = p * u - 0.030717508571092365;
    p = p * u + 0.05746355750292196;
    p = p * u - 0.08372063927021714;
    p = p * u + 0.10940198957542897;
    p = p * u - 0.1426157367871131;
    p = p * u + 0.19998230640205575;
    p = p * u - 0.3333328229550385;
    p = p * u + 0.999999997546019;
    double a = r * p;
    a = ay > ax ? std::numbers::pi / 2 - a : a;
    constexpr std::uint64_t kSign = 0x8000000000000000ULL;
    const std::uint64_t sign = (std::bit_cast<std::uint64_t>(x) ^ std::bit_cast<std::uint64_t>(y)) & kSign;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) | sign);
}

MERIDA_CURVES_CLONES
void MagnitudeLoop(const double* __restrict xn, const double* __restrict xd, Quadratic num, Quadratic den,
                   double* __restrict out) {
    constexpr double kDbPerNeper = 10.0 / std::numbers::ln10;  // 10 log10 of a power ratio
    for (std::size_t i = 0; i < N; ++i) {
        const double b = num.p0 + xn[i] * (num.p1 + xn[i] * num.p2);
        const double a = den.p0 + xd[i] * (den.p1 + xd[i] * den.p2);
        out[i] = kDbPerNeper * FastLn(b / a);
    }
}

MERIDA_CURVES_CLONES
void PhaseLoop(const double* __restrict xs, const double* __restrict ys, const double* __restrict sinw,
               Quadratic px, Quadratic py, double* __restrict out) {
    for (std::size_t i = 0; i < N; ++i) {
        const double x = px.p0 + xs[i] * (px.p1 + xs[i] * px.p2);
        const double y = sinw[i] * (py.p0 + ys[i] * py.p1);
        out[i] = -FastAtanOfRatio(y, x) * kPhaseScale;
    }
}

// Four curves per pass; the sum is formed left to right, as adding them one at a time.
MERIDA_CURVES_CLONES
void SetSum4(double* __restrict out, const double* __restrict p0, const double* __restrict p1,
             const double* __restrict p2, const double* __restrict p3) {
    for (std::size_t i = 0; i < N; ++i) out[i] = p0[i] + p1[i] + p2[i] + p3[i];
}

MERIDA_CURVES_CLONES
void AddSum4(double* __restrict out, const double* __restrict p0, const double* __restrict p1,
             const double* __restrict p2, const double* __restrict p3) {
    for (std::size_t i = 0; i < N; ++i) out[i] = out[i] + p0[i] + p1[i] + p2[i] + p3[i];
}

// Pads a group of fewer than four curves: adding an exact 0 changes no sum.
alignas(64) const std::array<double, N> kZeros{};

}  // namespace

void EvaluateMagnitude(const Biquad& c, std::span<double, kGridSize> out) {
    const FrequencyGrid& g = Grid();
    const Quadratic num = PowerPolynomial(c.b0, c.b1, c.b2);
    const Quadratic den = PowerPolynomial(1.0, c.a1, c.a2);
    MagnitudeLoop(Basis(g, num), Basis(g, den), num, den, out.data());
}

void EvaluatePhase(const Biquad& c, const PhaseFixup& fixup, double f0Hz, std::span<double, kGridSize> out) {
    const FrequencyGrid& g = Grid();
    const PhaseTerms t = PhasePolynomials(c);
    PhaseLoop(Basis(g, t.x), Basis(g, t.y), g.sinOmega.data(), t.x, t.y, out.data());
    if (fixup.addWhenNegative) {
        for (double& v : out) v = v < 0.0 ? v + kPhaseFullScale : v;
    }
    if (fixup.subtractWhenPositive) {
        for (double& v : out) v = v > 0.0 ? v - kPhaseFullScale : v;
    }
    if (fixup.addAboveF0) {
        // The grid rises monotonically: every point from the first one above f0 on.
        const auto first = std::upper_bound(g.freq.begin(), g.freq.end(), f0Hz);
        const auto from = static_cast<std::size_t>(first - g.freq.begin());
        for (std::size_t i = from; i < N; ++i) out[i] += kPhaseFullScale;
    }
}

void SumCurves(std::span<double, kGridSize> out, std::span<const double* const> curves) {
    if (curves.empty()) {
        std::fill(out.begin(), out.end(), 0.0);
        return;
    }
    for (std::size_t first = 0; first < curves.size(); first += 4) {
        std::array<const double*, 4> p{kZeros.data(), kZeros.data(), kZeros.data(), kZeros.data()};
        for (std::size_t k = 0; k < 4 && first + k < curves.size(); ++k) p[k] = curves[first + k];
        if (first == 0) {
            SetSum4(out.data(), p[0], p[1], p[2], p[3]);
        } else {
            AddSum4(out.data(), p[0], p[1], p[2], p[3]);
        }
    }
}

void WrapPhase(std::span<double, kGridSize> values) {
    constexpr double kTurn = 2.0 * kPhaseFullScale;
    for (double& v : values) {
        double t = v;
        t = t > kPhaseFullScale ? t - kTurn : t;
        t = t > kPhaseFullScale ? t - kTurn : t;
        t = t < -kPhaseFullScale ? t + kTurn : t;
        t = t < -kPhaseFullScale ? t + kTurn : t;
        v = t;
    }
}

}  // namespace merida::curves
