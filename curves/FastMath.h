#pragma once
// Arithmetic the response loops need without library calls, so that they vectorise: the
// chart's curves (curves/Response) and the measurement fit (measure/Fit) share it.

#include <bit>
#include <cstdint>
#include <limits>
#include <numbers>

namespace merida::curves {

// Natural logarithm for x > 0 without library calls, so the loops vectorise. x is first
// limited to the normal double range (the bit split needs a normal number); NaN stays NaN.
// x = 2^k * z with z in [sqrt(1/2), sqrt(2)); ln z = 2 atanh(t), t = (z - 1) / (z + 1),
// |t| <= 0.1716, with atanh(t) / t as a cubic in t^2 fitted at Chebyshev nodes: error below
// 3e-10 (1e-9 dB).
inline double FastLn(double x) {
    constexpr double kMin = std::numeric_limits<double>::min();
    constexpr double kMax = std::numeric_limits<double>::max();
    double xc = x < kMin ? kMin : x;
    xc = xc > kMax ? kMax : xc;
    // Adding (bits(1.0) - bits(sqrt(1/2))) carries into the exponent field exactly when the
    // mantissa is at least sqrt(1/2)'s, so the top 12 bits become k + 1023.
    constexpr std::uint64_t kOne = 0x3FF0000000000000ULL;
    constexpr std::uint64_t kSqrtHalf = 0x3FE6A09E667F3BCDULL;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(xc);
    const std::uint64_t shifted = bits + (kOne - kSqrtHalf);
    const std::uint64_t exponentField = shifted & 0xFFF0000000000000ULL;
    const double z = std::bit_cast<double>(bits - exponentField + kOne);
    // k + 1023 as a double without an int64 conversion (none exists before AVX-512):
    // place it in the low mantissa bits of 2^52.
    constexpr double kTwo52 = 4503599627370496.0;
    const double k = std::bit_cast<double>((shifted >> 52) | 0x4330000000000000ULL) - (kTwo52 + 1023.0);
    const double f = z - 1.0;
    const double t = f / (2.0 + f);
    const double u = t * t;
    const double p = 0.9999999993114527 + u * (0.3333340792718962 + u * (0.19987401835781657 + u * 0.14962726256807776));
    const double ln = k * std::numbers::ln2 + 2.0 * t * p;
    return x == x ? ln : x;
}

}  // namespace merida::curves
