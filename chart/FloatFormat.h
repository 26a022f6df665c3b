#pragma once
// Number texts of the chart: the axis labels' float formats (general, exponent, fixed,
// number, currency, with a precision in significant digits and a digit count) and the
// fixed formats of a band's parameter read-out.

#include <string>

namespace merida::chart {

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

// Formats like the axis labels of the chart:
// - General: the shortest text with at most `precision` significant digits, no trailing
//   zeros; scientific ("3.1416E-100", the exponent at least `digits` digits, 0 ... 4) when
//   the integer part has more than `precision` digits or |value| < 0.00001.
// - Exponent: "d.ddddE+ddd" with `precision` significant digits.
// - Fixed: `digits` decimals (0 ... 18); scientific as General when the integer part has
//   more than `precision` digits. Number: Fixed with "," between thousands.
//   Currency: Number with a "$" in front ("($1.00)" when negative).
// Precision is taken in 1 ... 17, digits in 0 ... 18 (0 ... 4 for exponents). Infinity
// and NaN read "INF", "-INF" and "NAN".
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits);

// A band's read-out: "999.0Hz" below 1000 Hz, "1.50KHz" from 1000 Hz; "Q:1.41"; "-6.0dB".
std::string FormatParamFrequency(double hz);
std::string FormatParamQ(double q);
std::string FormatParamGain(double db);

}  // namespace merida::chart
