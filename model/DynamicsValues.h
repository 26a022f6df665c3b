#pragma once
// Typed values and transfer curves of the gate, compressor and limiter editors.
//
// The Parse... functions read what a user typed into a dynamics text field and return the
// control position to set, or nullopt when the text is refused (the field then shows the
// current value again). They never throw and accept any text: a suffix ("dB", "ms") is
// dropped, out-of-range numbers are limited, absurdly long digit runs saturate.
//
// Curves are built from stored record words, which may come from a file or a unit: every
// word is limited to its control's range first, so a curve is always drawable.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "model/Scales.h"

namespace merida {

// ---- Typed values -------------------------------------------------------------------------

// Threshold control position (stored - 180, 0.5 dB per step): the typed dB value taken
// toward zero to a multiple of 0.5, limited to -90 ... +20 dB, i.e. -180 ... 40. The caller
// limits it further to its slider (a gate stops at 0 dB). "-12.7" -> -25, "3.3" -> 6.
std::optional<int> ParseThresholdPosition(std::string_view text);
// Time in ms: the leading whole number, limited to range.min + 1 ... range.max + 1 for a
// slider of `range` (which shows position + 1 ms). "12.9" -> 12.
std::optional<int> ParseTimeMs(std::string_view text, StepRange sliderRange);
// Ratio position 0-15: the first step whose ratio is not below the typed number ("Limit"
// counts as 20.1, larger numbers give it too). "1:4" and "4" -> 9, "2.2" -> 6, "30" -> 15;
// "2:4" is refused (a ratio is always "1:" something).
std::optional<int> ParseRatio(std::string_view text);
// Knee in whole dB, limited to 0-12. "7.9" -> 7, "-3" -> 0.
std::optional<int> ParseKnee(std::string_view text);

// ---- Ratio values -------------------------------------------------------------------------

// The ratio of each ratio position; "Limit" (15) reads as 20.1 when typed values are placed.
extern const std::array<double, kRatioCount> kRatioValues;

// ---- Transfer curves ----------------------------------------------------------------------

// Input level across, output level up, both in dB (-100 ... +20 on the plots).
struct CurvePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const CurvePoint&) const = default;
};

struct TransferCurve {
    std::array<CurvePoint, 4> points{};
    std::size_t count = 0;   // points used
    CurvePoint marker;       // the threshold mark, just beside the knee

    std::span<const CurvePoint> Points() const { return {points.data(), count}; }
};

// Gate: the 1:1 line down to the threshold, then straight down.
TransferCurve GateCurve(int storedThreshold);
// Compressor: 1:1 below threshold - knee, the ratio above threshold + knee (flat for Limit).
TransferCurve CompCurve(int storedThreshold, int knee, int ratio);
// Limiter: 1:1 below threshold - knee, flat at the threshold above threshold + knee.
TransferCurve LimitCurve(int storedThreshold, int knee);
// The construction step's curves: a gate at -90 dB and a 1:1 line.
TransferCurve DefaultGateCurve();
TransferCurve UnityCurve();

}  // namespace merida
