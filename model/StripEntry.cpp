#include "model/StripEntry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/TypedNumber.h"

namespace merida {

namespace {

constexpr int kLineMargin = 90;  // the picture's width and the line's ends
constexpr int kMaxDashes = 132;

// Drops n characters from the end once for every form that occurs anywhere in s.
template <std::size_t N>
void DropSuffixForms(std::string& s, const std::array<std::string_view, N>& forms, std::size_t n) {
    for (std::string_view form : forms) {
        if (s.find(form) == std::string::npos) continue;
        s.resize(s.size() >= n ? s.size() - n : 0);
    }
}

std::string WithoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != ' ') out.push_back(c);
    }
    return out;
}

// The whole string as a number; nullopt if any of it is left over (a ',' or a second sign).
std::optional<double> ReadNumber(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> ParseDelayEntry(std::string_view text, DelayUnit unit) {
    std::string s = CommaAsDecimalPoint(text);
    switch (unit) {
    case DelayUnit::Ms:
        DropSuffixForms(s, std::array<std::string_view, 4>{"ms", "Ms", "mS", "MS"}, 2);
        break;
    case DelayUnit::M:
        DropSuffixForms(s, std::array<std::string_view, 2>{"m", "M"}, 1);
        break;
    case DelayUnit::Ft:
        DropSuffixForms(s, std::array<std::string_view, 4>{"ft", "Ft", "fT", "FT"}, 2);
        break;
    }
    if (s.empty() || s.find_first_not_of("0123456789. ") != std::string::npos) return std::nullopt;
    const std::optional<double> value = ReadNumber(WithoutSpaces(s));
    if (!value) return std::nullopt;
    // Far beyond the range still means the range's end (the sample conversion gives up
    // outside the int range).
    const double bounded = std::min(*value, 1.0e6);
    return kDelayRange.Clamp(DelayToSamples(bounded, unit));
}

namespace {

// A typed level on the strips' scale, limited to -60 ... maxTenths / 10 dB.
std::optional<int> ParseLevelEntry(std::string_view text, long long maxTenths) {
    std::string s = CommaAsDecimalPoint(text);
    DropSuffixForms(s, std::array<std::string_view, 4>{"dB", "DB", "db", "Db"}, 2);
    if (s.empty() || s == "-" || s == ".") return std::nullopt;
    if (s.find_first_not_of("0123456789.-+ ") != std::string::npos) return std::nullopt;
    if (std::count(s.begin(), s.end(), '.') > 1 || std::count(s.begin(), s.end(), '-') > 1) return std::nullopt;
    s = WithoutSpaces(s);
    if (const std::size_t dot = s.find('.'); dot != std::string::npos) {
        if (dot + 1 >= s.size() || s[dot + 1] < '0' || s[dot + 1] > '9') return std::nullopt;
        s.resize(dot + 2);
    }
    const std::optional<double> value = ReadNumber(s);
    if (!value) return std::nullopt;
    // One decimal at most is left, so tenths are exact after rounding.
    long long tenths = std::llround(std::clamp(*value, -1000.0, 1000.0) * 10.0);
    if (tenths < -200) {
        const long long magnitude = -tenths;
        const long long decimal = magnitude % 10;
        tenths = -(magnitude - decimal + (decimal >= 5 ? 5 : 0));
    }
    tenths = std::clamp(tenths, -600LL, maxTenths);
    int v = static_cast<int>(tenths);
    if (v < -200) v = (v + 200) / 5 - 200;
    return v;
}

}  // namespace

std::optional<int> ParseMixEntry(std::string_view text) { return ParseLevelEntry(text, 0); }

std::optional<int> ParseGainEntry(std::string_view text) { return ParseLevelEntry(text, 120); }

int SpeakerLeft(int samples, int lineWidth) {
    const long long span = std::max(lineWidth - kLineMargin, 0);
    return static_cast<int>(static_cast<long long>(kDelayRange.Clamp(samples)) * span / kMaxDelay) + 40;
}

int DelayForDrag(int x, int lineWidth) {
    const int span = lineWidth - kLineMargin;
    if (span <= 0) return 0;
    const long long at = std::min(x, lineWidth - 75) - 15;
    return kDelayRange.Clamp(at * kMaxDelay / span);
}

int DelayLineDashes(int left) { return std::clamp((left - 40) / 6, 0, kMaxDashes); }

}  // namespace merida
