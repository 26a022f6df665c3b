/*
 * Turns typed text into stored dynamics steps: threshold in half dB, times in ms, ratio steps and
 * knee. It also builds the transfer curves for gate, compressor and limiter. Each parser runs the
 * text through CommaAsDecimalPoint, drops a unit suffix, restricts the characters and accumulates
 * digits with saturation. The result is clamped, so numbers out of range snap to an end, while
 * malformed text yields nullopt. Each curve clamps the stored threshold, converts it to dB and is
 * built from at most four points through Make.
 */
#include "model/DynamicsValues.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "model/TypedNumber.h"

namespace merida {

// Indexed by ratio step; CompCurve does not divide by the value at kMaxRatio and draws a flat
// output there instead.
const std::array<double, kRatioCount> kRatioValues{1.0, 1.1, 1.3, 1.5, 1.7, 2.0, 2.5, 3.0,
                                                   3.5, 4.0, 5.0, 6.0, 8.0, 10.0, 20.0, 20.1};

namespace {

// The ratio steps in tenths, so that typed numbers compare exactly ("1.3" is no double).
constexpr std::array<long, kRatioCount> kRatioTenths{10, 11, 13, 15, 17, 20, 25, 30, 35, 40, 50, 60, 80, 100, 200, 201};

// Far beyond every range, small enough that nothing overflows.
constexpr long kSaturate = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool OnlyChars(std::string_view text, std::string_view allowed) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

// Every suffix spelling found anywhere in the text drops the text's last two characters,
// checked one after the other: "12dB" -> "12".
template <std::size_t N>
std::string DropSuffix(std::string_view text, const std::array<std::string_view, N>& spellings) {
    // With no spelling found the text comes back unchanged; every caller refuses an empty result.
    std::string s(text);
    for (std::string_view spelling : spellings) {
        if (s.find(spelling) != std::string::npos) s.resize(s.size() >= 2 ? s.size() - 2 : 0);
    }
    return s;
}

constexpr std::array<std::string_view, 4> kDbSpellings{"dB", "DB", "db", "Db"};
constexpr std::array<std::string_view, 4> kMsSpellings{"ms", "Ms", "mS", "MS"};

// A signed dB entry (threshold, knee): its whole part and first decimal digit.
struct DbEntry {
    bool negative = false;
    long whole = 0;
    int firstDecimal = 0;
};

std::optional<DbEntry> ReadDbEntry(std::string_view typed) {
    const std::string s = DropSuffix(CommaAsDecimalPoint(typed), kDbSpellings);
    if (s.empty() || s == "-" || s == ".") return std::nullopt;
    if (!OnlyChars(s, "0123456789.-+ ")) return std::nullopt;
    if (std::count(s.begin(), s.end(), '.') > 1 || std::count(s.begin(), s.end(), '-') > 1) return std::nullopt;
    // A dot must be followed by a digit: "3." is refused here, while "-.5" passes and reads as 0
    // with first decimal 5.
    if (const auto dot = s.find('.'); dot != std::string::npos && (dot + 1 >= s.size() || !IsDigit(s[dot + 1])))
        return std::nullopt;

    // The leading number: blanks, a sign, digits, a decimal part; the rest is ignored.
    DbEntry entry;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) entry.negative = s[i++] == '-';
    bool digits = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        // kSaturate caps the whole part, so "99999999" reads as 100000 and the later doubling and
        // clamping cannot overflow.
        entry.whole = std::min(entry.whole * 10 + (s[i] - '0'), kSaturate);
        digits = true;
    }
    if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
        entry.firstDecimal = s[i + 1] - '0';
        digits = true;
    }
    if (!digits) return std::nullopt;
    return entry;
}

}  // namespace

std::optional<int> ParseThresholdPosition(std::string_view text) {
    const auto entry = ReadDbEntry(text);
    if (!entry) return std::nullopt;
    // Toward zero to 0.5 dB: a first decimal of 5 or more keeps the half step.
    const long halves = entry->whole * 2 + (entry->firstDecimal >= 5 ? 1 : 0);
    // Example: "-12.7 dB" reads as 12 and 7, giving 25 half steps; that is negated to -25 and
    // clamped to the range offset by kThresholdOffset.
    return StepRange{-kThresholdOffset, kMaxDynThreshold - kThresholdOffset}.Clamp(entry->negative ? -halves : halves);
}

std::optional<int> ParseTimeMs(std::string_view text, StepRange sliderRange) {
    const std::string s = DropSuffix(CommaAsDecimalPoint(text), kMsSpellings);
    // Unlike dB entries, no sign is allowed, so a negative time is refused rather than clamped.
    if (s.empty() || !OnlyChars(s, "0123456789. ")) return std::nullopt;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    long ms = 0;
    bool digits = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        // Digits after the dot are never read: "2.9 ms" gives 2 and ".5" gives 0 before clamping.
        ms = std::min(ms * 10 + (s[i] - '0'), kSaturate);
        digits = true;
    }
    // ".5" is a number below one; a lone "." or "," is none.
    if (!digits && !(i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1]))) return std::nullopt;
    // The clamp range is the slider's shifted up by one, so a typed 0 becomes sliderRange.min + 1.
    return StepRange{sliderRange.min + 1, sliderRange.max + 1}.Clamp(ms);
}

std::optional<int> ParseRatio(std::string_view text) {
    const std::string s = DropSuffix(CommaAsDecimalPoint(text), kDbSpellings);
    if (s.empty() || s == ":" || s == ".") return std::nullopt;
    if (!OnlyChars(s, "0123456789:.")) return std::nullopt;
    const auto colons = std::count(s.begin(), s.end(), ':');
    if (colons > 1 || std::count(s.begin(), s.end(), '.') > 1) return std::nullopt;
    // With a colon the text must read "1:" followed by the ratio, as in "1:4"; "12:4" leaves ":4",
    // which the next check refuses.
    if (colons == 1 && s.front() != '1') return std::nullopt;
    const std::string_view number = colons == 1 ? std::string_view(s).substr(std::min<std::size_t>(2, s.size()))
                                                : std::string_view(s);
    if (number.empty() || number.back() == '.' || number.find(':') != std::string_view::npos) return std::nullopt;

    // The number in tenths, and whether anything non-zero follows the first decimal.
    long whole = 0;
    std::size_t i = 0;
    for (; i < number.size() && IsDigit(number[i]); ++i) whole = std::min(whole * 10 + (number[i] - '0'), kSaturate);
    long tenths = whole * 10;
    bool beyondTenths = false;
    if (i < number.size()) {  // number[i] is the '.', followed by at least one digit
        tenths += number[i + 1] - '0';
        for (std::size_t k = i + 2; k < number.size(); ++k) beyondTenths = beyondTenths || number[k] != '0';
    }
    for (int p = 0; p < kRatioCount; ++p) {
        const long step = kRatioTenths[static_cast<std::size_t>(p)];
        // Picks the first step not below the number: 4.0 matches the step of 40 tenths, while 4.05
        // and 4.5 both move up to 50 tenths.
        if (tenths < step || (tenths == step && !beyondTenths)) return p;
    }
    return kMaxRatio;
}

std::optional<int> ParseKnee(std::string_view text) {
    const auto entry = ReadDbEntry(text);
    if (!entry) return std::nullopt;
    // Only the whole part counts: "-3.9" gives -3 before clamping.
    return kKneeRange.Clamp(entry->negative ? -entry->whole : entry->whole);
}

namespace {

double ThresholdDb(int stored, StepRange range) { return ThresholdToDb(range.Clamp(stored)); }

TransferCurve Make(std::initializer_list<CurvePoint> points, double threshold) {
    TransferCurve curve;
    for (const CurvePoint& p : points) curve.points[curve.count++] = p;
    // The marker is offset from the threshold by +0.2 and -0.4.
    curve.marker = {threshold + 0.2, threshold - 0.4};
    return curve;
}

}  // namespace

TransferCurve GateCurve(int storedThreshold) {
    const double t = ThresholdDb(storedThreshold, kGateThresholdRange);
    // Output follows input down to the threshold, then drops straight to -100.
    return Make({{20, 20}, {t, t}, {t, -100}}, t);
}

TransferCurve CompCurve(int storedThreshold, int knee, int ratio) {
    const double t = ThresholdDb(storedThreshold, kDynThresholdRange);
    const double k = kKneeRange.Clamp(knee);
    const int r = kRatioRange.Clamp(ratio);
    const double value = kRatioValues[static_cast<std::size_t>(r)];
    // Above the knee the slope is 1/value: with t = -20 and ratio 4, the point at input 20 has
    // output -20 + 40/4 = -10. At kMaxRatio the output stays flat at t.
    const double above = r == kMaxRatio ? 0.0 : (20.0 - t) / value;
    const double kneeOut = r == kMaxRatio ? 0.0 : k / value;
    return Make({{20, t + above}, {t + k, t + kneeOut}, {t - k, t - k}, {-100, -100}}, t);
}

TransferCurve LimitCurve(int storedThreshold, int knee) {
    const double t = ThresholdDb(storedThreshold, kDynThresholdRange);
    const double k = kKneeRange.Clamp(knee);
    // The same shape as CompCurve at kMaxRatio: flat at the threshold above t + k, unity below t -
    // k.
    return Make({{20, t}, {t + k, t}, {t - k, t - k}, {-100, -100}}, t);
}

TransferCurve DefaultGateCurve() { return GateCurve(0); }

TransferCurve UnityCurve() {
    // Ratio step 0 is 1.0 and the knee is 0, so every point lies on the diagonal: above = 20 - t
    // puts the top point at 20, 20.
    TransferCurve curve = CompCurve(kMaxDynThreshold, 0, 0);
    return curve;
}

}  // namespace merida
