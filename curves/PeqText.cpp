#include "curves/PeqText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/Scales.h"
#include "model/TypedNumber.h"

namespace merida::curves {

namespace {

static_assert(kBandFreqPositionMin == kMinFreqIndex - kFreqIndex1kHz);
static_assert(kBandFreqPositionMax == kMaxFreqIndex - kFreqIndex1kHz);
static_assert(kBandQIndexMax == kMaxQIndex);
static_assert(kBandDefaultQIndex == kDefaultQIndex);
static_assert(kBandGainPositionLimit == kEqGainZero);

constexpr double kMaxGainDb = 12.0;

int Clamp(long long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : static_cast<int>(v); }
int ClampFreq(long long v) { return Clamp(v, kBandFreqPositionMin, kBandFreqPositionMax); }
int ClampGain(long long v) { return Clamp(v, -kBandGainPositionLimit, kBandGainPositionLimit); }

// Truncation toward zero into a range wide enough for any clamp that follows; NaN gives 0.
long long Trunc(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 1e15;
    if (v > kLimit) return static_cast<long long>(kLimit);
    if (v < -kLimit) return -static_cast<long long>(kLimit);
    return static_cast<long long>(std::trunc(v));
}

// printf("%W.Pf") without the process locale: the decimal point is always '.'.
std::string Fixed(double v, int precision, std::size_t width = 0) {
    std::array<char, 64> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, precision);
    if (ec != std::errc{}) return {};
    std::string text(buffer.data(), end);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::size_t Count(std::string_view text, char c) {
    std::size_t n = 0;
    for (char t : text) n += t == c ? 1 : 0;
    return n;
}

bool OnlyFrom(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// Drops the last `n` characters once for every one of `suffixes`, in order, that occurs
// anywhere in the text (not only at its end): "1khz" loses "hz" and keeps the "k".
void DropFor(std::string& text, std::initializer_list<std::string_view> suffixes, std::size_t n, bool* found = nullptr) {
    for (std::string_view s : suffixes) {
        if (!Contains(text, s)) continue;
        text.resize(text.size() >= n ? text.size() - n : 0);
        if (found != nullptr) *found = true;
    }
}

// The number at the start of the text: an optional '-', digits, and a '.' with digits.
// Reading stops at the first character that cannot continue it; no digits read as 0. A
// number too large for a double reads as the largest one.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    std::string number;
    if (i < text.size() && text[i] == '-') number += text[i++];
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
            number += c;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    if (number.back() == '.') number.pop_back();
    if (number.front() == '.') number.insert(0, 1, '0');
    if (number.size() > 1 && number[0] == '-' && number[1] == '.') number.insert(1, 1, '0');
    double v = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too small reads as zero, too large as the largest finite value.
        const bool tiny = number.find_first_of("123456789") > number.find('.');
        v = tiny ? 0.0 : std::numeric_limits<double>::max();
        if (number[0] == '-') v = -v;
    } else if (ec != std::errc{}) {
        return 0.0;
    }
    return v;
}

// "", ".", "0", a character outside `allowed` or a second '.'.
bool PlainNumberInvalid(std::string_view text, std::string_view allowed) {
    return text.empty() || text == "." || text == "0" || !OnlyFrom(text, allowed) || Count(text, '.') > 1;
}

}  // namespace

double BandFrequencyHz(int position) { return FreqIndexToHz(ClampFreq(position) + kFreqIndex1kHz); }

double BandQ(int qIndex) { return QIndexToQ(qIndex); }

double BandGainDb(int position) { return static_cast<double>(position) * 0.1; }

int BandFrequencyPosition(double hz) {
    if (!(hz > 0.0) || !std::isfinite(hz)) return kBandFreqPositionMin;
    const double k = std::log(hz * 0.001) / std::log(kFreqStepRatio);
    // The rule works on the two-decimal text of k: its whole part, and one step away from
    // zero when the first decimal digit is above 5.
    const std::string text = Fixed(k, 2);
    const std::size_t point = text.find('.');
    if (point == std::string::npos || point + 1 >= text.size()) return kBandFreqPositionMin;
    long long whole = 0;
    std::from_chars(text.data() + (text[0] == '-' ? 1 : 0), text.data() + point, whole);
    const bool negative = text[0] == '-';
    if (text[point + 1] > '5') ++whole;
    return ClampFreq(negative ? -whole : whole);
}

int BandQIndex(double qIndex) { return Clamp(Trunc(qIndex), 0, kBandQIndexMax); }

int BandGainPositionTruncated(double db) { return ClampGain(Trunc(db * 10.0)); }

int BandGainPositionRounded(double db) {
    const long long m = Trunc(db * 100.0);
    long long position = m / 10;
    const long long remainder = m - 10 * position;
    // Symmetric: a gain of -5.7 computed as -5.69999... must come back to -57, as +5.7
    // computed as 5.69999... comes back to 57.
    if (remainder > 5) ++position;
    if (remainder < -5) --position;
    return ClampGain(position);
}

std::string BandFrequencyText(int position) {
    const double hz = BandFrequencyHz(position);
    if (hz >= 1000.0) return Fixed(hz / 1000.0, 2, 4) + "KHz";
    return Fixed(hz, 1, 4) + "Hz";
}

std::string BandQText(int qIndex) { return Fixed(BandQ(qIndex), 2); }

std::string BandGainText(double db) { return Fixed(db, 1) + "dB"; }

std::optional<int> ReadTypedFrequency(std::string_view typed) {
    std::string text = CommaAsDecimalPoint(typed);
    DropFor(text, {"HZ", "Hz", "hZ", "hz"}, 2);
    bool kilo = false;
    DropFor(text, {"k", "K"}, 1, &kilo);
    if (PlainNumberInvalid(text, "0123456789.")) return std::nullopt;
    double v = LeadingNumber(text);
    if (kilo) v *= 1000.0;
    // A number that reads as zero has no logarithm: the lowest index.
    const int index = HzToFreqIndex(v);
    return Clamp(index, kMinFreqIndex, kMaxFreqIndex) - kFreqIndex1kHz;
}

std::optional<int> ReadTypedQ(std::string_view typed) {
    const std::string text = CommaAsDecimalPoint(typed);
    if (PlainNumberInvalid(text, "0123456789.")) return std::nullopt;
    double v = LeadingNumber(text);
    if (v > kMaxQ) v = kMaxQ;
    if (v <= kMinQ) v = kMinQ;
    return Clamp(QToQIndex(v), 0, kBandQIndexMax);
}

std::optional<int> ReadTypedGain(std::string_view typed) {
    std::string text = CommaAsDecimalPoint(typed);
    DropFor(text, {"DB", "Db", "dB", "db"}, 2);
    if (text.empty() || text == "-" || text == "." || !OnlyFrom(text, "0123456789.-") || Count(text, '.') > 1 ||
        Count(text, '-') > 1)
        return std::nullopt;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        if (point + 1 >= text.size()) return std::nullopt;
        text.resize(point + 2);  // one decimal, not rounded
    }
    double v = LeadingNumber(text);
    if (v < -kMaxGainDb) v = -kMaxGainDb;
    if (v > kMaxGainDb) v = kMaxGainDb;
    // Through single precision: 1.9 * 10 is 18.999... in double but 19 in float.
    const float tenths = static_cast<float>(v * 10.0);
    return ClampGain(Trunc(static_cast<double>(tenths)));
}

}  // namespace merida::curves
