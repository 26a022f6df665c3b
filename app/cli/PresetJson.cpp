// The preset JSON document. Each value is written in the units a person edits (dB, Hz, Q,
// ms, names) and read back to the nearest step of the unit's scale; every step of a scale
// has its own written value, so a file survives .prs -> .json -> .prs byte for byte.
// Stored values the scales cannot express (outside their ranges, bits no channel uses)
// are written as {"steps": N} and read back as they stand.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/cli/PresetDoc.h"
#include "model/PresetFile.h"
#include "model/Scales.h"
#include "session/AnsiText.h"

namespace merida::cli {
namespace {

using Json = nlohmann::ordered_json;

// ReadDocument requires "format" to equal this text exactly; any other value or type is refused.
constexpr std::string_view kFormatName = "merida-preset";
// Input labels by input index: they name input channels, routing members and the keys of an
// output's mix_db object.
constexpr std::array<char, 4> kInputLetters{'A', 'B', 'C', 'D'};

// ---- Scales -----------------------------------------------------------------------------

// A stored step range and the engineering value of each step; the value rises with the
// step. Written values are rounded to `decimals`, which keeps neighbouring steps apart.
struct Scale {
    int min;
    int max;
    // Must rise strictly with the step: NearestStep binary-searches over it, and Written values
    // must stay distinct for each step to read back to itself.
    double (*value)(int step);
    int decimals;
    bool logarithmic;  // nearest step by ratio (frequency, Q), else by difference
    std::string_view unit;
};

// Rounds to `decimals` places, for example Round(1.26, 1) = 1.3.
double Round(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f + 0.0;  // + 0.0 turns -0.0 into 0.0
}

// The value the document prints for a step, which is also what NearestStep accepts as a range end.
double Written(const Scale& s, int step) { return Round(s.value(step), s.decimals); }

// On logarithmic scales distance is the absolute log-ratio, so 100 to 110 Hz counts as far as 1000
// to 1100 Hz. The logarithm needs positive values, which is why NearestStep refuses v <= 0 on such
// scales.
double Distance(const Scale& s, double a, double b) {
    return s.logarithmic ? std::abs(std::log(a / b)) : std::abs(a - b);
}

// The step whose value is nearest `v`; nullopt when `v` lies outside the range as the
// document writes it (the ends rounded to `decimals`). One rule for both ends: nothing
// beyond them is taken, however close.
std::optional<int> NearestStep(const Scale& s, double v) {
    // NaN and infinities never match a step.
    if (!std::isfinite(v) || (s.logarithmic && v <= 0)) return std::nullopt;
    // Each end is the wider of the exact value and its rounded written form. If value(min) were
    // 19.996, written as 20.00, both 20 and 19.996 would be accepted.
    const double low = std::min(Written(s, s.min), s.value(s.min));
    const double high = std::max(Written(s, s.max), s.value(s.max));
    // Only the last bits of a double's rounding are forgiven.
    const auto slack = [](double bound) { return 1e-9 * std::max(1.0, std::abs(bound)); };
    if (v < low - slack(low) || v > high + slack(high)) return std::nullopt;
    // First step whose value is not below v, then the nearer of it and the one before.
    int lo = s.min, hi = s.max;
    // Lower-bound search. If v is above every step's value (only possible within the slack), lo
    // ends at s.max.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (s.value(mid) < v) lo = mid + 1;
        else hi = mid;
    }
    // A tie goes to the lower step. With step values 1.0 and 1.5, v = 1.25 reads as the 1.0 step.
    if (lo > s.min && Distance(s, v, s.value(lo - 1)) <= Distance(s, v, s.value(lo))) return lo - 1;
    return lo;
}

// Adapters giving each conversion the double(int) signature that Scale::value needs.
double EqGainDb(int steps) { return GainStepsToDb(steps); }
// Stored levels are offset by kLevelZero before conversion to dB.
double LevelDb(int stored) { return LevelToDb(stored - kLevelZero); }
double Hz(int index) { return FreqIndexToHz(index); }
double Q(int index) { return QIndexToQ(index); }
double ThresholdDb(int stored) { return ThresholdToDb(stored); }
double TimeMs(int stored) { return TimeStepsToMs(stored); }
// The stored number is the written value itself, as used by the knee.
double Same(int stored) { return stored; }
double DelayMs(int samples) { return SamplesToMs(samples); }

// Each scale pairs a stored range with its conversion, rounding, nearest-step rule and the unit
// named in error texts. Stored values outside a scale's range are written as {"steps": N} by
// ScaledJson.
constexpr Scale kEqGain{0, kMaxEqGain, EqGainDb, 1, false, "dB"};
constexpr Scale kChannelGain{0, kMaxChannelGain, LevelDb, 1, false, "dB"};
constexpr Scale kMixLevel{0, kMaxMixLevel, LevelDb, 1, false, "dB"};
constexpr Scale kFrequency{kMinFreqIndex, kMaxFreqIndex, Hz, 2, true, "Hz"};
constexpr Scale kQ{0, kMaxQIndex, Q, 2, true, ""};
constexpr Scale kGateThreshold{0, kMaxGateThreshold, ThresholdDb, 1, false, "dB"};
constexpr Scale kDynThreshold{0, kMaxDynThreshold, ThresholdDb, 1, false, "dB"};
constexpr Scale kGateAttack{kGateAttackRange.min, kGateAttackRange.max, TimeMs, 0, false, "ms"};
constexpr Scale kGateRelease{kGateReleaseRange.min, kGateReleaseRange.max, TimeMs, 0, false, "ms"};
constexpr Scale kGateHold{kGateHoldRange.min, kGateHoldRange.max, TimeMs, 0, false, "ms"};
constexpr Scale kDynAttack{kDynAttackRange.min, kDynAttackRange.max, TimeMs, 0, false, "ms"};
constexpr Scale kDynRelease{kDynReleaseRange.min, kDynReleaseRange.max, TimeMs, 0, false, "ms"};
constexpr Scale kKnee{0, kMaxKnee, Same, 0, false, "dB"};
// Three decimals of a millisecond are finer than half a sample (0.0052 ms).
constexpr Scale kDelay{0, kMaxDelay, DelayMs, 3, false, "ms"};

// Used only in error texts. "%.10g" drops trailing zeros, so 12.0 prints "12" and 0.1 prints
// "0.1".
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// ---- Reading ----------------------------------------------------------------------------

// Thrown inside this file only, caught by PresetFromJson and turned into its error text.
struct FieldError {
    // Already carries the full "path: what" line.
    std::string message;
};

// For example, Fail("inputs[1].gain_db", "missing") gives "inputs[1].gain_db: missing".
[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw FieldError{path + ": " + what}; }

// At the root (an empty path) the key stands alone, so top-level fields appear as "name" rather
// than ".name".
std::string Child(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
// Item("inputs", 1) gives "inputs[1]".
std::string Item(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::string TypeName(const Json& j) {
    if (j.is_string()) return "a text";
    if (j.is_boolean()) return "true/false";
    if (j.is_number()) return "a number";
    if (j.is_array()) return "a list";
    if (j.is_object()) return "an object";
    // Every other JSON type, null included, is reported as "null".
    return "null";
}

const Json& Member(const Json& obj, const std::string& path, std::string_view key) {
    const auto it = obj.find(key);
    // The path in the error names the absent key, for example "inputs[0].gate: missing".
    if (it == obj.end()) Fail(Child(path, key), "missing");
    return *it;
}

void ExpectObject(const Json& j, const std::string& path) {
    if (!j.is_object()) Fail(path, "expected an object, found " + TypeName(j));
}

// Unknown fields are refused: a misspelt key would otherwise be silently ignored.
void OnlyKeys(const Json& obj, const std::string& path, std::span<const std::string_view> keys) {
    // ordered_json keeps keys in document order, so the first unknown key in the file is the one
    // reported.
    for (const auto& [key, value] : obj.items()) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) Fail(Child(path, key), "unknown field");
    }
}
// Lets call sites pass a braced list of keys directly.
void OnlyKeys(const Json& obj, const std::string& path, std::initializer_list<std::string_view> keys) {
    OnlyKeys(obj, path, std::span<const std::string_view>(keys.begin(), keys.size()));
}

const Json& List(const Json& obj, const std::string& path, std::string_view key, std::size_t size) {
    const Json& j = Member(obj, path, key);
    const auto p = Child(path, key);
    if (!j.is_array()) Fail(p, "expected a list, found " + TypeName(j));
    // Both the type and the exact length are checked, so the per-entry readers can index every
    // entry they expect.
    if (j.size() != size) Fail(p, "expected " + std::to_string(size) + " entries, found " + std::to_string(j.size()));
    return j;
}

// {"steps": N}: a raw stored value, kept as it stands; `max` is the field's width.
std::optional<unsigned> RawSteps(const Json& j, const std::string& path, unsigned max) {
    if (!j.is_object()) return std::nullopt;
    OnlyKeys(j, path, {"steps"});
    const Json& s = Member(j, path, "steps");
    if (!s.is_number_integer() || s.get<long long>() < 0 || s.get<long long>() > static_cast<long long>(max))
        Fail(Child(path, "steps"), "expected a whole number from 0 to " + std::to_string(max));
    return static_cast<unsigned>(s.get<long long>());
}

// The raw form is checked against the field's width only, not against the scale. This lets a
// stored value outside the scale's range travel unchanged. The default width of 0xFFFF suits
// 16-bit words; byte fields pass 0xFF.
unsigned ScaledValue(const Json& j, const std::string& path, const Scale& s, unsigned width = 0xFFFF) {
    if (const auto raw = RawSteps(j, path, width)) return *raw;
    if (!j.is_number()) Fail(path, "expected a number in " + std::string(s.unit.empty() ? "Q" : s.unit) + ", found " + TypeName(j));
    const double v = j.get<double>();
    const auto step = NearestStep(s, v);
    if (!step)
        Fail(path, Number(v) + " is outside " + Number(Written(s, s.min)) + " to " + Number(Written(s, s.max)) +
                       (s.unit.empty() ? "" : " " + std::string(s.unit)));
    return static_cast<unsigned>(*step);
}

// The stored value is the index of the matching name. Matching is exact and case-sensitive, and
// the error lists every accepted name in order.
template <std::size_t N>
unsigned NamedValue(const Json& j, const std::string& path, const std::array<std::string_view, N>& names,
                    unsigned width) {
    if (const auto raw = RawSteps(j, path, width)) return *raw;
    if (!j.is_string()) Fail(path, "expected a text, found " + TypeName(j));
    const auto text = j.get<std::string>();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<unsigned>(i);
    std::string list;
    for (std::size_t i = 0; i < N; ++i) list += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
    // Fail never returns, so control cannot fall off the end of this function.
    Fail(path, "\"" + text + "\" is not one of " + list);
}

// The text must equal FormatRatio(i) for some i below kRatioCount, and that i is stored.
unsigned RatioValue(const Json& j, const std::string& path) {
    if (const auto raw = RawSteps(j, path, 0xFFFF)) return *raw;
    if (!j.is_string()) Fail(path, "expected a text such as \"1:4.0\" or \"Limit\", found " + TypeName(j));
    const auto text = j.get<std::string>();
    for (int i = 0; i < kRatioCount; ++i)
        if (FormatRatio(i) == text) return static_cast<unsigned>(i);
    Fail(path, "\"" + text + "\" is not a ratio (\"1:1.0\" ... \"1:20\", \"Limit\")");
}

// Only JSON booleans are taken: 0 and 1 are refused.
bool Flag(const Json& j, const std::string& path) {
    if (!j.is_boolean()) Fail(path, "expected true or false, found " + TypeName(j));
    return j.get<bool>();
}

// A bit set given as a list of member labels; `labels[i]` is bit i.
unsigned Members(const Json& j, const std::string& path, std::span<const std::string> labels) {
    if (const auto raw = RawSteps(j, path, 0xFFFF)) return *raw;
    if (!j.is_array()) Fail(path, "expected a list, found " + TypeName(j));
    unsigned bits = 0;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const auto p = Item(path, i);
        if (!j[i].is_string()) Fail(p, "expected a text, found " + TypeName(j[i]));
        const auto text = j[i].get<std::string>();
        std::size_t bit = labels.size();
        for (std::size_t b = 0; b < labels.size(); ++b)
            if (labels[b] == text) bit = b;
        if (bit == labels.size()) {
            std::string list;
            for (const auto& l : labels) list += (list.empty() ? "\"" : ", \"") + l + "\"";
            Fail(p, "\"" + text + "\" is not one of " + list);
        }
        // Listing a member twice is refused rather than ignored.
        if (bits & (1u << bit)) Fail(p, "\"" + text + "\" is listed twice");
        bits |= 1u << bit;
    }
    return bits;
}

// UTF-8 text in code page cp, its stored bytes, 0x00-padded to `size`.
void ReadName(const Json& j, const std::string& path, std::span<std::uint8_t> out, CodePage cp) {
    if (!j.is_string()) Fail(path, "expected a text, found " + TypeName(j));
    const auto text = j.get<std::string>();
    // As `store` refuses them: ESC, BEL and the other C0 controls in a name reach every
    // terminal and window that shows it. NUL stays (the unit's own padding byte), and so do
    // U+0080-U+009F, which carry the code page's undefined bytes (each shown escaped).
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // The test runs over UTF-8 bytes. Every byte of a multi-byte sequence is 0x80 or above, so
        // only single-byte C0 controls and DEL are caught here.
        if ((b >= 0x01 && b < 0x20) || b == 0x7F) Fail(path, "a name cannot hold control characters");
    }
    // nullopt when some character has no byte in the code page.
    const auto converted = Utf8ToAnsiExact(text, cp);
    if (!converted)
        Fail(path, "only characters of the unit's code page (" + std::string(CodePageScript(cp)) + ", " +
                       std::to_string(CodePageNumber(cp)) + ") can be stored");
    const std::vector<std::uint8_t>& bytes = *converted;
    // The length is checked after conversion, because the limit counts stored bytes rather than
    // characters.
    if (bytes.size() > out.size()) {
        // In 1252 a character is a byte; elsewhere a character may take two.
        Fail(path, "\"" + text + "\" is longer than " + std::to_string(out.size()) +
                       (cp == CodePage::Western ? " characters" : " bytes in code page " + std::to_string(CodePageNumber(cp))));
    }
    // Zero-filling first pads a shorter name with NULs. A name that fills the field exactly has no
    // terminator.
    std::fill(out.begin(), out.end(), 0);
    std::copy(bytes.begin(), bytes.end(), out.begin());
}

// Inputs are labelled "A"-"D"; outputs are labelled "1" upwards.
std::vector<std::string> SideLabels(bool input) {
    std::vector<std::string> out;
    const int n = input ? kInputCount : kOutputCount;
    for (int i = 0; i < n; ++i) out.push_back(input ? std::string(1, kInputLetters[static_cast<std::size_t>(i)]) : std::to_string(i + 1));
    return out;
}

// ch is the global channel index, with inputs first. ch == kInputCount is output "1".
std::string ChannelLabel(int ch) {
    return IsInput(ch) ? std::string(1, kInputLetters[static_cast<std::size_t>(ch)]) : std::to_string(ch - kInputCount + 1);
}

// A crossover filter: frequency index and slope index.
std::pair<std::uint16_t, std::uint8_t> ReadXover(const Json& obj, const std::string& path, std::string_view key) {
    const Json& j = Member(obj, path, key);
    const auto p = Child(path, key);
    ExpectObject(j, p);
    OnlyKeys(j, p, {"frequency_hz", "slope"});
    return {static_cast<std::uint16_t>(ScaledValue(Member(j, p, "frequency_hz"), Child(p, "frequency_hz"), kFrequency)),
            static_cast<std::uint8_t>(NamedValue(Member(j, p, "slope"), Child(p, "slope"), kSlopeNames, 0xFF))};
}

// List has already checked the length. Each band record holds the gain word at +0, the frequency
// word at +2, the Q byte at +4 and the type byte at +5. Bypass flags are ORed into `mask`, which
// the caller writes as a single word.
void ReadPeq(const Json& list, const std::string& path, Image& image, int ch, unsigned& mask) {
    for (int band = 0; band < PeqBandCount(ch); ++band) {
        const Json& j = list[static_cast<std::size_t>(band)];
        const auto p = Item(path, static_cast<std::size_t>(band));
        ExpectObject(j, p);
        OnlyKeys(j, p, {"type", "frequency_hz", "q", "gain_db", "bypass"});
        const std::size_t at = layout::Band(ch, band);
        image[at + 5] = static_cast<std::uint8_t>(NamedValue(Member(j, p, "type"), Child(p, "type"), kPeqTypeNames, 0xFF));
        WriteWord(image, at + 2, ScaledValue(Member(j, p, "frequency_hz"), Child(p, "frequency_hz"), kFrequency));
        image[at + 4] = static_cast<std::uint8_t>(ScaledValue(Member(j, p, "q"), Child(p, "q"), kQ, 0xFF));
        WriteWord(image, at, ScaledValue(Member(j, p, "gain_db"), Child(p, "gain_db"), kEqGain));
        if (Flag(Member(j, p, "bypass"), Child(p, "bypass"))) mask |= 1u << band;
    }
}

// An absent field gives 0. A present field must be a whole number from 0 to 65535 with none of
// `usedMask` set, so the per-channel or per-band flags remain the only source of those bits.
unsigned UnusedBits(const Json& obj, const std::string& path, std::string_view key, unsigned usedMask) {
    const auto it = obj.find(key);
    if (it == obj.end()) return 0;
    const auto p = Child(path, key);
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 0xFFFF ||
        (static_cast<unsigned>(it->get<long long>()) & usedMask) != 0)
        Fail(p, "expected a whole number from 0 to 65535 without the bits of the channels");
    return static_cast<unsigned>(it->get<long long>());
}

// muteBits is shared by all channels of one side. Each channel ORs in its own bit, and
// ReadDocument writes the word once all channels are read.
void ReadChannel(const Json& j, const std::string& path, Image& image, int ch, unsigned& muteBits, CodePage codePage) {
    using namespace layout;
    ExpectObject(j, path);
    const bool input = IsInput(ch);
    if (input)
        OnlyKeys(j, path, {"channel", "name", "gain_db", "inverted", "mute", "delay_ms", "link", "gate", "high_pass",
                           "low_pass", "peq", "peq_unused_bypass_bits", "geq_db"});
    else
        OnlyKeys(j, path, {"channel", "name", "gain_db", "inverted", "mute", "delay_ms", "link", "routing", "mix_db",
                           "high_pass", "low_pass", "peq", "peq_unused_bypass_bits", "compressor", "limiter"});

    const Json& label = Member(j, path, "channel");
    // The label must match the channel's position, so reordered entries are refused rather than
    // stored in the wrong channel.
    if (!label.is_string() || label.get<std::string>() != ChannelLabel(ch))
        Fail(Child(path, "channel"), "expected \"" + ChannelLabel(ch) + "\" (channels are listed in order)");

    const std::size_t base = Channel(ch);
    ReadName(Member(j, path, "name"), Child(path, "name"), std::span(image).subspan(Name(ch), kNameSize), codePage);
    WriteWord(image, Gain(ch), ScaledValue(Member(j, path, "gain_db"), Child(path, "gain_db"), kChannelGain));
    {
        const Json& inv = Member(j, path, "inverted");
        const auto p = Child(path, "inverted");
        // The raw form is checked first, so a polarity word other than 0 or 1 survives; otherwise
        // true stores 1 and false stores 0.
        if (const auto raw = RawSteps(inv, p, 0xFFFF)) WriteWord(image, Polarity(ch), *raw);
        else WriteWord(image, Polarity(ch), Flag(inv, p) ? 1u : 0u);
    }
    if (Flag(Member(j, path, "mute"), Child(path, "mute"))) muteBits |= 1u << SideIndex(ch);
    WriteWord(image, Delay(ch), ScaledValue(Member(j, path, "delay_ms"), Child(path, "delay_ms"), kDelay));
    const auto labels = SideLabels(input);
    {
        // A leader's word holds its own bit, a follower's is empty; any other stored word
        // (a damaged file) travels as {"steps": N}.
        const Json& link = Member(j, path, "link");
        const auto p = Child(path, "link");
        // The raw form is noted before Members consumes it, because a raw link word is exempt from
        // the leader/follower rule below.
        const bool raw = link.is_object();
        const unsigned word = Members(link, p, labels);
        // For channel B (side index 1), ["A", "C"] gives word 5 without bit 1 and is refused;
        // ["B", "C"] and [] are accepted.
        if (!raw && word != 0 && !(word & (1u << SideIndex(ch))))
            Fail(p, "must list the channel itself (\"" + labels[static_cast<std::size_t>(SideIndex(ch))] +
                        "\"), or nothing for a follower");
        WriteWord(image, Link(ch), word);
    }

    const auto [hpFrequency, hpSlope] = ReadXover(j, path, "high_pass");
    const auto [lpFrequency, lpSlope] = ReadXover(j, path, "low_pass");
    XoverParams{hpFrequency, lpFrequency, hpSlope, lpSlope}.Write(image, Xover(ch));

    // These are the bits that UnusedBits refuses in peq_unused_bypass_bits, leaving them to the
    // per-band bypass flags.
    const unsigned used = input ? 0xFFu : 0x1FFu;
    // The mask starts from the extra bits the document carries; ReadPeq then adds the bits of
    // bypassed bands.
    unsigned mask = UnusedBits(j, path, "peq_unused_bypass_bits", used);
    ReadPeq(List(j, path, "peq", static_cast<std::size_t>(PeqBandCount(ch))), Child(path, "peq"), image, ch, mask);
    WriteWord(image, PeqBypassMask(ch), mask);

    if (input) {
        const Json& gate = Member(j, path, "gate");
        const auto p = Child(path, "gate");
        ExpectObject(gate, p);
        OnlyKeys(gate, p, {"threshold_db", "attack_ms", "release_ms", "hold_ms"});
        GateParams g;
        g.threshold = static_cast<std::uint16_t>(ScaledValue(Member(gate, p, "threshold_db"), Child(p, "threshold_db"), kGateThreshold));
        g.attack = static_cast<std::uint16_t>(ScaledValue(Member(gate, p, "attack_ms"), Child(p, "attack_ms"), kGateAttack));
        g.release = static_cast<std::uint16_t>(ScaledValue(Member(gate, p, "release_ms"), Child(p, "release_ms"), kGateRelease));
        g.hold = static_cast<std::uint16_t>(ScaledValue(Member(gate, p, "hold_ms"), Child(p, "hold_ms"), kGateHold));
        g.Write(image, base + in::kGate);

        const Json& geq = Member(j, path, "geq_db");
        const auto gp = Child(path, "geq_db");
        ExpectObject(geq, gp);
        // The GEQ keys are the band centre labels. OnlyKeys refuses any other key, and Member
        // below requires every one of them.
        OnlyKeys(geq, gp, kGeqCentres);
        for (std::size_t band = 0; band < kGeqBands; ++band) {
            const std::string key(kGeqCentres[band]);
            WriteWord(image, base + in::kGeq + 2 * band, ScaledValue(Member(geq, gp, key), Child(gp, key), kEqGain));
        }
    } else {
        // An output's routing lists the inputs that feed it, so it uses the input labels.
        WriteWord(image, base + out::kRouting,
                  Members(Member(j, path, "routing"), Child(path, "routing"), SideLabels(true)));
        const Json& mix = Member(j, path, "mix_db");
        const auto mp = Child(path, "mix_db");
        ExpectObject(mix, mp);
        OnlyKeys(mix, mp, {"A", "B", "C", "D"});
        for (std::size_t i = 0; i < kInputCount; ++i) {
            const std::string key(1, kInputLetters[i]);
            WriteWord(image, base + out::kMix + 2 * i, ScaledValue(Member(mix, mp, key), Child(mp, key), kMixLevel));
        }

        const Json& comp = Member(j, path, "compressor");
        const auto cp = Child(path, "compressor");
        ExpectObject(comp, cp);
        OnlyKeys(comp, cp, {"ratio", "threshold_db", "attack_ms", "release_ms", "knee_db"});
        CompParams c;
        c.ratio = static_cast<std::uint16_t>(RatioValue(Member(comp, cp, "ratio"), Child(cp, "ratio")));
        c.threshold = static_cast<std::uint16_t>(ScaledValue(Member(comp, cp, "threshold_db"), Child(cp, "threshold_db"), kDynThreshold));
        c.attack = static_cast<std::uint16_t>(ScaledValue(Member(comp, cp, "attack_ms"), Child(cp, "attack_ms"), kDynAttack));
        c.release = static_cast<std::uint16_t>(ScaledValue(Member(comp, cp, "release_ms"), Child(cp, "release_ms"), kDynRelease));
        c.knee = static_cast<std::uint16_t>(ScaledValue(Member(comp, cp, "knee_db"), Child(cp, "knee_db"), kKnee));
        c.Write(image, base + out::kComp);

        const Json& lim = Member(j, path, "limiter");
        const auto lp = Child(path, "limiter");
        ExpectObject(lim, lp);
        OnlyKeys(lim, lp, {"threshold_db", "attack_ms", "release_ms", "knee_db"});
        LimitParams l;
        l.threshold = static_cast<std::uint16_t>(ScaledValue(Member(lim, lp, "threshold_db"), Child(lp, "threshold_db"), kDynThreshold));
        l.attack = static_cast<std::uint16_t>(ScaledValue(Member(lim, lp, "attack_ms"), Child(lp, "attack_ms"), kDynAttack));
        l.release = static_cast<std::uint16_t>(ScaledValue(Member(lim, lp, "release_ms"), Child(lp, "release_ms"), kDynRelease));
        l.knee = static_cast<std::uint16_t>(ScaledValue(Member(lim, lp, "knee_db"), Child(lp, "knee_db"), kKnee));
        l.Write(image, base + out::kLimit);
    }
}

// The top-level keys are checked before any field is read. Fields are written into `image` as they
// are read, so PresetFromJson passes a copy and discards it on any failure.
void ReadDocument(const Json& doc, Image& image) {
    using namespace layout;
    // An empty root path makes top-level errors read "name: ..." rather than ".name: ...".
    const std::string root;
    ExpectObject(doc, "document");
    OnlyKeys(doc, root, {"format", "version", "code_page", "name", "inputs", "outputs", "unused_mute_bits"});
    const Json& format = Member(doc, root, "format");
    if (!format.is_string() || format.get<std::string>() != kFormatName)
        Fail("format", "expected \"" + std::string(kFormatName) + "\"");
    const Json& version = Member(doc, root, "version");
    if (!version.is_number_integer() || version.get<long long>() != kPresetJsonVersion)
        Fail("version", "expected " + std::to_string(kPresetJsonVersion) + " (this program reads format version " +
                            std::to_string(kPresetJsonVersion) + ")");
    // The names were read from their bytes in the stated code page: the same code page gives
    // the same bytes back, whatever this program's code page is. Documents written before
    // the field existed (and by hand) are in the code page in use.
    CodePage cp = AnsiCodePage();
    if (const auto it = doc.find("code_page"); it != doc.end()) {
        // code_page must be a whole number from 0 to 65535 that CodePageFromNumber recognises.
        // Anything else, a string included, gets the list of accepted numbers.
        const bool number = it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() <= 0xFFFF;
        const auto stated = number ? CodePageFromNumber(static_cast<long>(it->get<long long>())) : std::nullopt;
        if (!stated) Fail("code_page", "expected " + std::string(CodePageNumbers()));
        cp = *stated;
    }
    ReadName(Member(doc, root, "name"), "name", std::span(image).subspan(kPresetName, layout::kPresetNameSize), cp);

    // Both mute words start from any extra bits the document carries, and then each channel ORs in
    // its own flag.
    unsigned inputMutes = 0, outputMutes = 0;
    if (const auto it = doc.find("unused_mute_bits"); it != doc.end()) {
        ExpectObject(*it, "unused_mute_bits");
        OnlyKeys(*it, "unused_mute_bits", {"inputs", "outputs"});
        inputMutes = UnusedBits(*it, "unused_mute_bits", "inputs", 0x0F);
        outputMutes = UnusedBits(*it, "unused_mute_bits", "outputs", 0xFF);
    }
    const Json& inputs = List(doc, root, "inputs", kInputCount);
    for (int ch = 0; ch < kInputCount; ++ch)
        ReadChannel(inputs[static_cast<std::size_t>(ch)], Item("inputs", static_cast<std::size_t>(ch)), image, ch,
                    inputMutes, cp);
    const Json& outputs = List(doc, root, "outputs", kOutputCount);
    for (int ch = kInputCount; ch < kChannelCount; ++ch)
        ReadChannel(outputs[static_cast<std::size_t>(ch - kInputCount)],
                    Item("outputs", static_cast<std::size_t>(ch - kInputCount)), image, ch, outputMutes, cp);
    // Written only after every channel of both sides has contributed its mute flag.
    WriteWord(image, kInputMutes, inputMutes);
    WriteWord(image, kOutputMutes, outputMutes);
}

// ---- Writing ----------------------------------------------------------------------------

Json Steps(unsigned raw) { return Json{{"steps", raw}}; }

// A stored value outside the scale's range is written as {"steps": N}, which RawSteps accepts
// back. With 0 decimals, Written is already a whole number, so the conversion to an integer is
// exact.
Json ScaledJson(unsigned stored, const Scale& s) {
    if (stored < static_cast<unsigned>(s.min) || stored > static_cast<unsigned>(s.max)) return Steps(stored);
    const double v = Written(s, static_cast<int>(stored));
    if (s.decimals == 0) return static_cast<long long>(v);  // whole ms and dB read best as integers
    return v;
}

template <std::size_t N>
Json NamedJson(unsigned stored, const std::array<std::string_view, N>& names) {
    // An index without a name is written raw.
    return stored < N ? Json(std::string(names[stored])) : Steps(stored);
}

Json MembersJson(unsigned bits, const std::vector<std::string>& labels) {
    // Any bit at or above the label count forces the raw form. With four labels, bits 0x15 include
    // bit 4 and are written as {"steps": 21}.
    if ((bits >> labels.size()) != 0) return Steps(bits);
    Json list = Json::array();
    for (std::size_t b = 0; b < labels.size(); ++b)
        if (bits & (1u << b)) list.push_back(labels[b]);
    return list;
}

Json XoverJson(unsigned frequency, unsigned slope) {
    Json j;
    j["frequency_hz"] = ScaledJson(frequency, kFrequency);
    j["slope"] = NamedJson(slope, kSlopeNames);
    return j;
}

// ordered_json keeps insertion order, so the keys appear in the order assigned here. This writer
// produces every key that ReadChannel requires for the channel's side.
Json ChannelJson(const Image& image, int ch) {
    using namespace layout;
    const bool input = IsInput(ch);
    const std::size_t base = Channel(ch);
    const auto word = [&image](std::size_t at) -> unsigned { return ReadWord(image, at); };
    Json j;
    j["channel"] = ChannelLabel(ch);
    j["name"] = NameText(std::span(image).subspan(Name(ch), kNameSize));
    j["gain_db"] = ScaledJson(word(Gain(ch)), kChannelGain);
    const unsigned polarity = word(Polarity(ch));
    // Only 0 and 1 read as a boolean; any other polarity word is written raw, as the reader
    // accepts.
    j["inverted"] = polarity <= 1 ? Json(polarity == 1) : Steps(polarity);
    const unsigned mutes = word(input ? kInputMutes : kOutputMutes);
    // The mute flag is this channel's bit in its side's shared mute word.
    j["mute"] = ((mutes >> SideIndex(ch)) & 1u) != 0;
    j["delay_ms"] = ScaledJson(word(Delay(ch)), kDelay);
    const unsigned linkWord = word(Link(ch));
    // This mirrors the reader's link rule. A follower's empty word gives [], a leader's word lists
    // itself and its followers, and any other word is written raw.
    j["link"] = (linkWord == 0 || (linkWord & (1u << SideIndex(ch)))) ? MembersJson(linkWord, SideLabels(input))
                                                                       : Steps(linkWord);
    if (!input) {
        j["routing"] = MembersJson(word(base + out::kRouting), SideLabels(true));
        Json mix;
        for (std::size_t i = 0; i < kInputCount; ++i)
            mix[std::string(1, kInputLetters[i])] = ScaledJson(word(base + out::kMix + 2 * i), kMixLevel);
        j["mix_db"] = mix;
    }
    const auto x = XoverParams::Read(image, Xover(ch));
    j["high_pass"] = XoverJson(x.highPassFrequency, x.highPassType);
    j["low_pass"] = XoverJson(x.lowPassFrequency, x.lowPassType);

    const unsigned mask = word(PeqBypassMask(ch));
    Json peq = Json::array();
    for (int band = 0; band < PeqBandCount(ch); ++band) {
        const auto b = PeqBand::Read(image, Band(ch, band));
        Json jb;
        jb["type"] = NamedJson(b.type, kPeqTypeNames);
        jb["frequency_hz"] = ScaledJson(b.frequency, kFrequency);
        jb["q"] = ScaledJson(b.q, kQ);
        jb["gain_db"] = ScaledJson(b.gain, kEqGain);
        jb["bypass"] = ((mask >> band) & 1u) != 0;
        peq.push_back(jb);
    }
    j["peq"] = peq;
    // These are the bypass bits above the channel's band count. With 8 bands, this is mask &
    // ~0xFF.
    const unsigned unusedBands = mask & ~((1u << PeqBandCount(ch)) - 1u);
    // The field is written only when non-zero; the reader treats an absent field as 0.
    if (unusedBands != 0) j["peq_unused_bypass_bits"] = unusedBands;

    if (input) {
        const auto g = GateParams::Read(image, base + in::kGate);
        Json gate;
        gate["threshold_db"] = ScaledJson(g.threshold, kGateThreshold);
        gate["attack_ms"] = ScaledJson(g.attack, kGateAttack);
        gate["release_ms"] = ScaledJson(g.release, kGateRelease);
        gate["hold_ms"] = ScaledJson(g.hold, kGateHold);
        j["gate"] = gate;
        Json geq;
        for (std::size_t band = 0; band < kGeqBands; ++band)
            geq[std::string(kGeqCentres[band])] = ScaledJson(word(base + in::kGeq + 2 * band), kEqGain);
        j["geq_db"] = geq;
    } else {
        const auto c = CompParams::Read(image, base + out::kComp);
        Json comp;
        // A ratio index without a text is written raw, which RatioValue accepts back.
        comp["ratio"] = c.ratio < kRatioCount ? Json(FormatRatio(c.ratio)) : Steps(c.ratio);
        comp["threshold_db"] = ScaledJson(c.threshold, kDynThreshold);
        comp["attack_ms"] = ScaledJson(c.attack, kDynAttack);
        comp["release_ms"] = ScaledJson(c.release, kDynRelease);
        comp["knee_db"] = ScaledJson(c.knee, kKnee);
        j["compressor"] = comp;
        const auto l = LimitParams::Read(image, base + out::kLimit);
        Json lim;
        lim["threshold_db"] = ScaledJson(l.threshold, kDynThreshold);
        lim["attack_ms"] = ScaledJson(l.attack, kDynAttack);
        lim["release_ms"] = ScaledJson(l.release, kDynRelease);
        lim["knee_db"] = ScaledJson(l.knee, kKnee);
        j["limiter"] = lim;
    }
    return j;
}

}  // namespace

// Only trailing NULs are dropped; a NUL inside the name stays and is converted with the rest.
std::string NameText(std::span<const std::uint8_t> bytes) {
    std::size_t size = bytes.size();
    while (size > 0 && bytes[size - 1] == 0) --size;
    return AnsiToUtf8(bytes.first(size));
}

std::string PresetToJson(const Image& image) {
    using namespace layout;
    Json doc;
    doc["format"] = kFormatName;
    doc["version"] = kPresetJsonVersion;
    // The name texts are converted in this process's code page, so the number recorded here lets
    // ReadDocument convert them back to the same bytes.
    doc["code_page"] = CodePageNumber(AnsiCodePage());  // what the names below were read in
    doc["name"] = NameText(std::span(image).subspan(kPresetName, layout::kPresetNameSize));
    const unsigned inputMutes = ReadWord(image, kInputMutes);
    const unsigned outputMutes = ReadWord(image, kOutputMutes);
    // These are the mute bits beyond the channels' own bits, masked off just as ReadDocument
    // expects. The field appears only when either side has some.
    if ((inputMutes & ~0x0Fu) != 0 || (outputMutes & ~0xFFu) != 0)
        doc["unused_mute_bits"] = Json{{"inputs", inputMutes & ~0x0Fu}, {"outputs", outputMutes & ~0xFFu}};
    Json inputs = Json::array();
    for (int ch = 0; ch < kInputCount; ++ch) inputs.push_back(ChannelJson(image, ch));
    doc["inputs"] = inputs;
    Json outputs = Json::array();
    for (int ch = kInputCount; ch < kChannelCount; ++ch) outputs.push_back(ChannelJson(image, ch));
    doc["outputs"] = outputs;
    // The document is indented by two spaces and ends with a newline.
    return doc.dump(2) + "\n";
}

namespace {

// Where arrays and objects in `text` (outside strings) first nest deeper than `limit`:
// "line L, column C"; nullopt when they never do. The parser and the destructor of a
// document recurse per level, so a hostile file must be refused before either sees it.
std::optional<std::string> TooDeep(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t line = 1;
    std::size_t column = 0;
    for (const char c : text) {
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
        }
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return "line " + std::to_string(line) + ", column " + std::to_string(column);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace

PresetJsonResult PresetFromJson(std::string_view text, const Image& base) {
    PresetJsonResult result;
    if (const auto where = TooDeep(text, kMaxJsonDepth)) {
        // Refused before parsing, so neither the parser nor a document's destructor recurses that
        // deep.
        result.error = "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + *where;
        return result;
    }
    Json doc;
    // A key given twice in one object: the parser would keep the last silently.
    std::vector<std::vector<std::string>> keys;
    std::string duplicate;
    // Keeps a stack of key lists, one for each open object, and checks each key only against its
    // own object, so the same key in sibling objects is allowed. Only the first duplicate is kept.
    // Returning true keeps every parsed value.
    const Json::parser_callback_t noDuplicates = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: keys.emplace_back(); break;
            case Json::parse_event_t::object_end:
                if (!keys.empty()) keys.pop_back();
                break;
            case Json::parse_event_t::key: {
                if (keys.empty()) break;
                const auto key = parsed.get<std::string>();
                auto& seen = keys.back();
                if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                    if (duplicate.empty()) duplicate = key;
                } else {
                    seen.push_back(key);
                }
                break;
            }
            default: break;
        }
        return true;
    };
    try {
        doc = Json::parse(text.begin(), text.end(), noDuplicates);
        // Checked after a complete parse, so malformed JSON is reported before a duplicate key.
        if (!duplicate.empty()) {
            result.error = "bad JSON: the field \"" + duplicate + "\" appears twice in one object";
            return result;
        }
    } catch (const Json::exception& e) {
        // e.what() reads "[json.exception.parse_error.101] parse error at line 3, column 7: ..."
        // or, for a number beyond a double's range, "[json.exception.out_of_range.406]
        // number overflow parsing '1e400'".
        std::string what = e.what();
        if (const auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
        result.error = "bad JSON: " + what;
        return result;
    } catch (const std::exception& e) {
        result.error = std::string("bad JSON: ") + e.what();
        return result;
    }
    // The document is read into a copy, so `base` is never changed and a failure leaves no partly
    // filled image in the result.
    Image image = base;
    try {
        ReadDocument(doc, image);
    } catch (const FieldError& e) {
        result.error = e.message;
        return result;
    } catch (const Json::exception& e) {
        // A library exception raised while reading fields, rather than a FieldError, is still
        // returned as text and never thrown.
        result.error = std::string("bad document: ") + e.what();
        return result;
    }
    result.image = image;
    return result;
}

}  // namespace merida::cli
