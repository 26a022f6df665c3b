/*
 * Turns doubles into the chart's number texts. FloatToStrF rounds the value once to significant
 * digits through Round, then builds the text by format: scientific text from Scientific, fixed
 * decimals from "%f" with optional thousands grouping by Group and a dollar wrapper, or the
 * general shortest form made from the rounded digits. The band read-out formatters are thin
 * wrappers over Printf with fixed widths and unit suffixes.
 */
#include "chart/FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace merida::chart {
namespace {

// With a non-negative `decimals` it is passed as the "*" precision argument before `value`;
// otherwise the format must take `value` alone. snprintf returns the untruncated length, so the
// copy is capped at 511 characters, and an encoding error (negative result) gives an empty string.
std::string Printf(const char* format, double value, int decimals = -1) {
    char buffer[512];
    const int n = decimals < 0 ? std::snprintf(buffer, sizeof buffer, format, value)
                               : std::snprintf(buffer, sizeof buffer, format, decimals, value);
    if (n < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, static_cast<int>(sizeof buffer) - 1)));
}

// value rounded to `precision` significant digits, as its digits and decimal exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zero, at least one digit; "0" for zero
    int exponent = 0;    // value = 0.d1d2d3... * 10^(exponent + 1)
};

// "%.*e" with precision - 1 decimals yields exactly `precision` significant digits. For example,
// 3.14159 at precision 3 prints "3.14e+00", giving digits "314" and exponent 0. Rounding can
// carry: 9.99 at precision 2 prints "1.0e+01", giving digits "10" and exponent 1.
Decimal Round(double value, int precision) {
    Decimal d;
    // -0.0 compares equal to 0.0, so negative zero comes out unsigned.
    d.negative = std::signbit(value) && value != 0.0;
    if (value == 0.0) {
        d.digits = "0";
        return d;
    }
    // The magnitude is formatted, so the digit loop sees no minus sign; it skips only the '.'.
    const std::string e = Printf("%.*e", std::fabs(value), precision - 1);
    const auto ePos = e.find('e');
    for (std::size_t i = 0; i < ePos; ++i)
        if (e[i] >= '0' && e[i] <= '9') d.digits.push_back(e[i]);
    d.exponent = std::atoi(e.c_str() + ePos + 1);
    return d;
}

// At least one digit is kept: "100" becomes "1" and "0" stays "0".
std::string TrimZeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

// The point is written only when more than one digit remains, and the exponent sign is always
// written. For example, digits "314", exponent -100 and exponentDigits 2 give "3.14E-100". With
// exponentDigits 0 the exponent is unpadded, as in "E+0".
std::string Scientific(const Decimal& d, std::string mantissaDigits, int exponentDigits) {
    std::string out = d.negative ? "-" : "";
    out += mantissaDigits.substr(0, 1);
    if (mantissaDigits.size() > 1) out.append(1, '.').append(mantissaDigits, 1);
    out += d.exponent < 0 ? "E-" : "E+";
    std::string exp = std::to_string(std::abs(d.exponent));
    while (static_cast<int>(exp.size()) < exponentDigits) exp.insert(exp.begin(), '0');
    return out + exp;
}

// Commas go every three digits from the right of the integer part, so "-1234567.50" becomes
// "-1,234,567.50". The loop stops before position 0, so "123" gets no comma; text without a '.'
// keeps an empty fraction.
std::string Group(const std::string& fixedText) {
    const bool negative = !fixedText.empty() && fixedText[0] == '-';
    const std::string body = negative ? fixedText.substr(1) : fixedText;
    const auto dot = body.find('.');
    std::string integer = body.substr(0, dot);
    const std::string rest = dot == std::string::npos ? "" : body.substr(dot);
    for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3)
        integer.insert(static_cast<std::size_t>(i), 1, ',');
    return (negative ? "-" : "") + integer + rest;
}

}  // namespace

std::string FloatToStrF(double value, FloatFormat format, int precision, int digits) {
    // NaN and infinity are caught first, since snprintf would spell them in its own lower-case
    // way.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    precision = std::clamp(precision, 1, 17);
    digits = std::clamp(digits, 0, 18);
    const int exponentDigits = std::min(digits, 4);
    const Decimal d = Round(value, precision);
    // The integer part of the rounded value has exponent + 1 digits. For example, 123456 at
    // precision 5 rounds to exponent 5, and 6 > 5 makes it too wide. A negative exponent is never
    // too wide.
    const bool tooWide = d.exponent + 1 > precision;

    switch (format) {
    case FloatFormat::Exponent:
        // Exponent keeps all `precision` digits, trailing zeros included.
        return Scientific(d, d.digits, exponentDigits);
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        if (tooWide) return Scientific(d, TrimZeros(d.digits), exponentDigits);
        // The fixed formats print the unrounded value with `digits` decimals; only the too-wide
        // check uses the rounding.
        std::string text = Printf("%.*f", value, digits);
        // Text made only of '-', '0' and '.' is a zero after rounding, so -0.001 at two decimals
        // reads "0.00".
        if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) {
            if (!text.empty() && text[0] == '-') text.erase(0, 1);  // no "-0.00"
        }
        if (format == FloatFormat::Fixed) return text;
        text = Group(text);
        if (format == FloatFormat::Number) return text;
        const bool negative = !text.empty() && text[0] == '-';
        std::string out = negative ? "($" : "$";
        // Skipping the minus turns "-1,234.50" into "($1,234.50)".
        out.append(text, negative ? 1 : 0);
        if (negative) out += ')';
        return out;
    }
    case FloatFormat::General:
    default: {
        if (value == 0.0) return "0";
        // The small-value test uses the unrounded value, so anything below 0.00001 in magnitude
        // goes scientific whatever the precision.
        if (tooWide || std::fabs(value) < 0.00001) return Scientific(d, TrimZeros(d.digits), exponentDigits);
        const std::string mantissa = TrimZeros(d.digits);
        std::string out = d.negative ? "-" : "";
        // For example, mantissa "12" with exponent 3 pads to "1200", giving "1200" with no point;
        // mantissa "31416" with exponent 0 gives "3.1416".
        if (d.exponent >= 0) {
            const auto intDigits = static_cast<std::size_t>(d.exponent + 1);
            std::string padded = mantissa;
            if (padded.size() < intDigits) padded.append(intDigits - padded.size(), '0');
            out += padded.substr(0, intDigits);
            if (padded.size() > intDigits) out.append(1, '.').append(padded, intDigits);
        } else {
            // -exponent - 1 zeros follow "0.": mantissa "25" with exponent -3 gives "0.0025".
            out.append("0.").append(static_cast<std::size_t>(-d.exponent - 1), '0').append(mantissa);
        }
        return out;
    }
    }
}

std::string FormatParamFrequency(double hz) {
    // The width 4 pads short values with leading spaces, as in " 5.0Hz"; from 1000 Hz on the value
    // is shown in kilohertz with two decimals, so 1500 gives "1.50KHz".
    if (hz < 1000.0) return Printf("%4.1f", hz) + "Hz";
    return Printf("%4.2f", hz * 0.001) + "KHz";
}

std::string FormatParamQ(double q) { return std::string("Q:").append(Printf("%4.2f", q)); }

std::string FormatParamGain(double db) { return Printf("%4.1f", db) + "dB"; }

}  // namespace merida::chart
