/*
 * Reads system-equaliser text files into a unit channel's parametric bands, and writes bands back
 * in the same text form. Parse decodes the bytes to ASCII, walks the lines and collects Filter
 * lines (via SplitCommand and ReadFilter), Preamp values and Channel selections into a ParsedFile,
 * with notes. Map then picks one channel and turns each filter into a band word on the unit's
 * grids (MapFilter), fills bands in file order, adds notes for every change and sorts them by
 * line. Apply writes such a plan into a UnitModel. Export writes each type's first table word, so
 * its output parses back to the same types.
 */
#include "model/FilterImport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "model/UnitModel.h"
#include "model/Scales.h"

namespace merida::filters {
namespace {

// One row per filter type a file can name. The type words are read in any case; the first
// is the one written on export. The types the unit lacks have no PeqType: a filter of one
// is skipped with a note that names it.
struct FilterTypeRow {
    // No value: the unit has no such type, and a filter of it is skipped with a note.
    std::optional<PeqType> type;
    std::string_view name;                  // "Low Shelf" in band descriptions and notes
    std::array<std::string_view, 3> words;  // upper case; unused places "" (spelt out for GCC 12)
    bool usesGain = false;
    bool usesQ = false;
    bool qLimited = false;  // Q at most kShelfMaxQIndex (3.0) on the unit
    bool shelf = false;     // a slope after the word ("LS 6dB") stands for the Q
    bool needsQ = false;    // skipped without a Q or a bandwidth
};

// The first kPeqTypeCount rows must follow PeqType order, because RowOf indexes the table by the
// enum value; TypeTableIsSound checks this at compile time.
constexpr std::array kFilterTypes{
    //            type                 name          words                      gain   Q      Q<=3.0 shelf  needs Q
    FilterTypeRow{PeqType::Peak,       "Peak",       {"PK", "PEQ", "MODAL"},    true,  true,  false, false, true},
    FilterTypeRow{PeqType::LowShelf,   "Low Shelf",  {"LSC", "LS", ""},         true,  true,  true,  true,  false},
    FilterTypeRow{PeqType::HighShelf,  "High Shelf", {"HSC", "HS", ""},         true,  true,  true,  true,  false},
    FilterTypeRow{PeqType::LowPass6,   "LP -6dB",    {"LP1", "", ""},           false, false, false, false, false},
    FilterTypeRow{PeqType::LowPass12,  "LP -12dB",   {"LPQ", "LP", ""},         false, true,  true,  false, false},
    FilterTypeRow{PeqType::HighPass6,  "HP -6dB",    {"HP1", "", ""},           false, false, false, false, false},
    FilterTypeRow{PeqType::HighPass12, "HP -12dB",   {"HPQ", "HP", ""},         false, true,  true,  false, false},
    FilterTypeRow{PeqType::Allpass1,   "Allpass1",   {"AP1", "", ""},           false, false, false, false, false},
    FilterTypeRow{PeqType::Allpass2,   "Allpass2",   {"AP", "", ""},            false, true,  false, false, false},
    FilterTypeRow{std::nullopt,        "notch",      {"NO", "", ""}},
    FilterTypeRow{std::nullopt,        "band-pass",  {"BP", "BPQ", ""}},
};

// The row a type word (upper case) names, nullptr for a word no row has.
constexpr const FilterTypeRow* FindType(std::string_view word) {
    // The "" padding never matches, because an empty word is rejected before the search; the first
    // row holding the word wins.
    for (const auto& row : kFilterTypes)
        if (!word.empty() && std::find(row.words.begin(), row.words.end(), word) != row.words.end()) return &row;
    return nullptr;
}

// The unit's types lead the table in their own order, each with a word to write, and every
// word reads as its own row.
constexpr bool TypeTableIsSound() {
    // A word that appeared in two rows would find the earlier row from the later one, so this loop
    // also proves that no word is shared.
    for (std::size_t i = 0; i < kFilterTypes.size(); ++i) {
        const auto& row = kFilterTypes[i];
        if (i < static_cast<std::size_t>(kPeqTypeCount) && (row.type != static_cast<PeqType>(i) || row.words[0].empty()))
            return false;
        for (const auto word : row.words)
            if (!word.empty() && FindType(word) != &row) return false;
    }
    return kFilterTypes.size() >= static_cast<std::size_t>(kPeqTypeCount);
}
static_assert(TypeTableIsSound());

// Valid only for a type below kPeqTypeCount; DescribeBand and Export check the band's type before
// calling it.
const FilterTypeRow& RowOf(PeqType t) { return kFilterTypes[static_cast<std::size_t>(t)]; }

// ASCII letters only, whatever the locale, unlike std::toupper.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool IEquals(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// A short decimal text in '.' whatever the locale; trailing zeros dropped.
std::string Num(double v, int decimals) {
    // Num(2.50, 2) gives "2.5", Num(100.0, 2) gives "100" (stripping stops at the '.'), and
    // Num(-0.001, 2) goes "-0.00", "-0", "0".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // to_chars fails only when the text does not fit, as fixed notation of 1e308 does, hence "?"
    // and Shortest for such numbers.
    if (r.ec != std::errc{}) return "?";
    std::string s(buf, r.ptr);
    if (decimals > 0) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

// Unlike Num, keeps trailing zeros, so "3.0" stays "3.0"; a number too long for the buffer gives
// "0".
std::string Fixed(double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
}

std::string Trim(std::string s) {
    // Drops leading spaces only; trailing ones stay.
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string{} : s.substr(b);
}

std::string FreqText(int index) { return Trim(FormatFrequency(index)); }

// ---- Decoding ---------------------------------------------------------------------------

// The file as 8-bit text: ASCII as it is, everything else '?' (only ASCII carries meaning).
std::optional<std::string> Decode(std::span<const std::uint8_t> b, std::string& error) {
    const auto unit16 = [&](bool little) -> std::optional<std::string> {
        // UTF-16 needs whole two-byte units; a stray last byte refuses the file.
        if (b.size() % 2 != 0) {
            error = "the file is not readable: UTF-16 text with an odd number of bytes";
            return std::nullopt;
        }
        std::string out;
        out.reserve(b.size() / 2);
        // Starts at 2 to skip the byte-order mark.
        for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
            const unsigned lo = little ? b[i] : b[i + 1];
            const unsigned hi = little ? b[i + 1] : b[i];
            const unsigned u = lo | (hi << 8u);
            if (u == 0) {
                error = "the file is not readable: it holds binary data";
                return std::nullopt;
            }
            // Code units from 0x80 up become '?', so a surrogate pair gives two.
            out += u < 0x80 ? static_cast<char>(u) : '?';
        }
        return out;
    };
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return unit16(true);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return unit16(false);
    std::size_t start = 0;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) start = 3;
    std::string out;
    out.reserve(b.size());
    for (std::size_t i = start; i < b.size(); ++i) {
        // A zero byte in 8-bit text means binary data or UTF-16 that has no mark.
        if (b[i] == 0) {
            error = "the file is not readable: it holds binary data or UTF-16 text without a byte-order mark";
            return std::nullopt;
        }
        out += b[i] < 0x80 ? static_cast<char>(b[i]) : '?';
    }
    return out;
}

// Splits on spaces and tabs only; runs of them give no empty tokens, and other characters such as
// '\r' stay inside tokens.
std::vector<std::string> Tokens(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > b) out.emplace_back(s.substr(b, i - b));
    }
    return out;
}

enum class NumberRead { Ok, Bad, NotFinite };

// "1.41", "-3,0" (comma decimal mark), "1,000.5" (thousands separator), "2e3".
NumberRead ReadNumber(std::string_view tok, double& out) {
    // Infinity and NaN words count as NotFinite, which refuses the whole file, not Bad, which only
    // skips the filter; signed forms are listed because from_chars reads no leading '+'.
    const std::string up = Upper(tok);
    for (std::string_view word : {"INF", "+INF", "-INF", "INFINITY", "+INFINITY", "-INFINITY", "NAN", "+NAN", "-NAN"})
        if (up == word) return NumberRead::NotFinite;
    std::string s(tok);
    // One leading '+' is dropped for from_chars; "++1" still reads as Bad.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    const auto commas = std::count(s.begin(), s.end(), ',');
    // With a '.', commas are thousands separators ("1,000.5" is 1000.5). Without one, a single
    // comma is the decimal mark ("-3,0" is -3, "1,000" is 1), and two or more are Bad.
    if (commas > 0) {
        if (s.find('.') != std::string::npos)
            s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        else if (commas == 1)
            std::replace(s.begin(), s.end(), ',', '.');
        else
            return NumberRead::Bad;
    }
    if (s.empty()) return NumberRead::Bad;
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A value beyond a double's range, such as "1e999", counts as not finite.
    if (r.ec == std::errc::result_out_of_range) return NumberRead::NotFinite;
    // The whole token must be a number: "6dB" or "3x" is Bad.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return NumberRead::Bad;
    if (!std::isfinite(v)) return NumberRead::NotFinite;
    out = v;
    return NumberRead::Ok;
}

// A line "Word: rest" or "Word 3: rest": the word and the rest, when the line has that form.
bool SplitCommand(std::string_view line, std::string& word, std::string_view& rest, int& number) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const auto head = Tokens(line.substr(0, colon));
    if (head.empty() || head.size() > 2) return false;
    if (head.size() == 2 && !std::all_of(head[1].begin(), head[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    word = Upper(head[0]);
    rest = line.substr(colon + 1);
    number = 0;
    // Only up to six digits are converted, so stoi cannot overflow; a longer number is taken as 0,
    // i.e. none given.
    if (head.size() == 2 && head[1].size() <= 6) number = std::stoi(head[1]);
    return true;
}

// The outcome of one Filter line: a filter, a note, an empty slot, or one of the two refusals of
// the whole file.
struct LineRead {
    std::optional<FilterLine> filter;
    std::optional<std::string> problem;  // a note
    bool emptySlot = false;              // "OFF None": an unused slot of a filter list
    bool notFinite = false;
    std::optional<std::string> noFiniteQ;  // refuses the file, as a number that is not finite does
};

// The Q of a peak `oct` octaves wide.
double QFromBandwidth(double oct) {
    const double p = std::exp2(oct);
    return std::sqrt(p) / (p - 1.0);
}

// The Q of a shelf with the slope `slopeDb` (12 dB/oct = the steepest) and `gainDb`.
double QFromShelfSlope(double slopeDb, double gainDb) {
    const double s = std::clamp(slopeDb / 12.0, 0.05, 1.0);
    const double a = std::pow(10.0, gainDb / 40.0);
    return 1.0 / std::sqrt((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0);
}

// The shortest text that reads back as `v` ("1e+308"), for numbers too large for Num.
std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("?");
}

// A value of a filter line: its key, a unit that may go with the number and what it
// multiplies the number by, and the field it sets. A key has a row for each unit it takes.
struct ValueKey {
    std::string_view key;    // upper case
    std::string_view unit;   // upper case, "" for none
    double factor = 1.0;     // to the field's unit: kHz to Hz
    bool unitFirst = false;  // the unit stands before the number: "BW Oct 0.167"
    std::optional<double> FilterLine::*field = nullptr;
};

// "Fc 2 kHz" takes the KHZ row and sets 2000 Hz; a number with no unit uses factor 1, i.e. Hz, dB
// or octaves.
constexpr std::array kValueKeys{
    //       key     unit   factor  first  field
    ValueKey{"FC",   "HZ",  1.0,    false, &FilterLine::fc},
    ValueKey{"FC",   "KHZ", 1000.0, false, &FilterLine::fc},
    ValueKey{"GAIN", "DB",  1.0,    false, &FilterLine::gain},
    ValueKey{"Q",    "",    1.0,    false, &FilterLine::q},
    ValueKey{"BW",   "OCT", 1.0,    true,  &FilterLine::bwOct},
};

// Reads an optional ON or OFF, the type word, a shelf's optional slope and then key-value pairs in
// any order. Words that are not keys are skipped. A later key overwrites an earlier one ("Q 1 Q 2"
// sets Q 2).
LineRead ReadFilter(std::string_view rest) {
    LineRead r;
    const auto tok = Tokens(rest);
    std::size_t i = 0;
    FilterLine f;
    if (i < tok.size() && (IEquals(tok[i], "ON") || IEquals(tok[i], "OFF"))) {
        f.enabled = IEquals(tok[i], "ON");
        ++i;
    }
    if (i >= tok.size()) {
        r.problem = "a filter line without a type — skipped";
        return r;
    }
    // The type is kept upper case even when no row knows it; MapFilter judges it later.
    f.type = Upper(tok[i++]);
    if (f.type == "NONE") {
        r.emptySlot = true;
        return r;
    }
    // Reads the number at `at`, marking the line as not finite on the way.
    auto number = [&](std::size_t at, double& v) -> bool {
        if (at >= tok.size()) return false;
        std::string_view t = tok[at];
        const auto read = ReadNumber(t, v);
        if (read == NumberRead::NotFinite) r.notFinite = true;
        return read == NumberRead::Ok;
    };
    // A shelf's slope: "LS 6dB", "LSC 12 dB".
    if (const auto* row = FindType(f.type); row && row->shelf && i < tok.size()) {
        const std::string up = Upper(tok[i]);
        double v = 0.0;
        // Longer than "DB", so a number stands before it.
        if (up.size() > 2 && up.ends_with("DB") && ReadNumber(std::string_view(up).substr(0, up.size() - 2), v) == NumberRead::Ok) {
            f.slopeDb = v;
            ++i;
        } else if (i + 1 < tok.size() && IEquals(tok[i + 1], "dB") && number(i, v)) {
            f.slopeDb = v;
            i += 2;
        }
    }
    bool bad = false;
    while (i < tok.size() && !bad) {
        const std::string word = Upper(tok[i]);
        const auto key = std::find_if(kValueKeys.begin(), kValueKeys.end(), [&](const ValueKey& k) { return k.key == word; });
        if (key == kValueKeys.end()) {
            // Skips one token at a time, so a number after an unknown word is skipped too.
            ++i;  // words of other programs' extras ("T60 target 400 ms")
            continue;
        }
        // The row of this key whose unit is the word at `pos`, on the given side of the number.
        const auto unitAt = [&](std::size_t pos, bool first) {
            return std::find_if(kValueKeys.begin(), kValueKeys.end(), [&](const ValueKey& k) {
                return k.key == word && k.unitFirst == first && !k.unit.empty() && pos < tok.size() && IEquals(tok[pos], k.unit);
            });
        };
        // A unit-first key ("BW Oct 0.167") has its number two tokens after the key; any other key
        // has it right after.
        const std::size_t at = unitAt(i + 1, true) != kValueKeys.end() ? i + 2 : i + 1;
        std::string raw = at < tok.size() ? tok[at] : std::string{};
        // "Fc 59.18, 0.00, 1.49": frequency, gain and Q in a row.
        const bool inRow = key->field == &FilterLine::fc && raw.size() > 1 && raw.back() == ',';
        if (inRow) raw.pop_back();
        double v = 0.0;
        const auto read = ReadNumber(raw, v);
        if (read == NumberRead::NotFinite) r.notFinite = true;
        // An unreadable value stops the line; it becomes a note below unless a refusal comes
        // first.
        if (read != NumberRead::Ok) {
            bad = true;
            break;
        }
        i = at + 1;
        double factor = 1.0;
        // A unit after the number, if it is one of this key's, scales the value and is consumed.
        if (const auto unit = unitAt(i, false); unit != kValueKeys.end()) {
            factor = unit->factor;
            ++i;
        }
        f.*(key->field) = v * factor;
        // In the row form the next token, less its comma, is the gain and the one after it is the
        // Q; anything else marks the line unreadable.
        if (inRow) {
            std::string g = i < tok.size() ? tok[i] : std::string{};
            if (!g.empty() && g.back() == ',') g.pop_back();
            double gv = 0.0, qv = 0.0;
            if (ReadNumber(g, gv) == NumberRead::Ok && number(i + 1, qv)) {
                f.gain = gv;
                f.q = qv;
                i += 2;
            } else {
                bad = true;
            }
        }
    }
    // Units can overflow a finite number: 1e308 times 1000 is infinity.
    if (f.fc && !std::isfinite(*f.fc)) r.notFinite = true;  // "Fc 1e308 kHz"
    // Checked before everything else, so a line that is not finite refuses the file even when it
    // was unreadable too.
    if (r.notFinite) return r;
    // A bandwidth or slope whose Q is no number (0 or infinity octaves wide as a double,
    // a shelf gain beyond a double's range) would reach the unit as the table's first Q.
    if (!bad && !f.q) {
        if (f.bwOct && *f.bwOct > 0.0 && !std::isfinite(QFromBandwidth(*f.bwOct))) {
            r.noFiniteQ = "BW " + Shortest(*f.bwOct) + " oct gives no finite Q";
            return r;
        }
        // Slope is looked at only without a bandwidth, the same order MapFilter takes.
        if (!f.bwOct && f.slopeDb && !std::isfinite(QFromShelfSlope(*f.slopeDb, f.gain.value_or(0.0)))) {
            r.noFiniteQ = "slope " + Shortest(*f.slopeDb) + " dB/oct with gain " + Shortest(f.gain.value_or(0.0)) +
                          " dB gives no finite Q";
            return r;
        }
    }
    if (bad) {
        r.problem = "the filter's values cannot be read — skipped";
        return r;
    }
    r.filter = std::move(f);
    return r;
}

// Commands of system-equaliser configurations that change the sound but are no filter.
bool IsOtherCommand(const std::string& word) {
    static constexpr std::array<std::string_view, 14> kWords{
        "GRAPHICEQ", "CONVOLUTION", "DELAY", "COPY", "INCLUDE", "IIR", "DEVICE", "STAGE",
        "IF", "ELSEIF", "ELSE", "EVAL", "VSTPLUGIN", "LOUDNESSCORRECTION"};
    return std::find(kWords.begin(), kWords.end(), word) != kWords.end();
}

// "GRAPHICEQ" -> "Graphiceq": the word in a note, without shouting.
std::string Titled(const std::string& upper) {
    if (upper.empty()) return upper;
    std::string s = upper;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
    return s;
}

// ---- Mapping ----------------------------------------------------------------------------

int NearestQIndex(double q) {
    int best = 0;
    double bestDistance = INFINITY;
    for (int i = 0; i < kQTableSize; ++i) {
        const double d = std::fabs(std::log(q / kQTable[static_cast<std::size_t>(i)]));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// A filter as a band word, with what is needed to report it: its bypass state, its line and its
// file number.
struct Mapped {
    PeqBand band;
    bool bypassed = false;
    int line = 0;
    int number = 0;  // the file's own number, 0 when it gives none
};

// One filter onto a band word; notes go to `notes`. Nothing when the filter is skipped.
std::optional<Mapped> MapFilter(const FilterLine& f, std::vector<Note>& notes) {
    const int line = f.line;
    auto note = [&](std::string text) { notes.push_back({line, std::move(text)}); };
    const FilterTypeRow* row = FindType(f.type);
    if (!row) {
        note("type " + f.type + " is not known — skipped");
        return std::nullopt;
    }
    if (!row->type) {
        note("type " + f.type + " (" + std::string(row->name) + ") has no counterpart on the unit — skipped");
        return std::nullopt;
    }
    if (!f.fc) {
        note(f.type + " without a frequency (Fc) — skipped");
        return std::nullopt;
    }
    // !(x > 0) refuses zero, negative and NaN values alike.
    if (!(*f.fc > 0.0)) {
        note("Fc " + Num(*f.fc, 2) + " Hz is not a frequency — skipped");
        return std::nullopt;
    }
    if (f.q && !(*f.q > 0.0)) {
        note("Q " + Num(*f.q, 2) + " is not a valid Q — skipped");
        return std::nullopt;
    }
    if (f.bwOct && !(*f.bwOct > 0.0)) {
        note("BW " + Num(*f.bwOct, 3) + " oct is not a valid bandwidth — skipped");
        return std::nullopt;
    }
    // Only rows with needsQ are checked; a shelf slope does not count as a Q here.
    if (row->needsQ && !f.q && !f.bwOct) {
        note(f.type + " without Q or bandwidth — skipped");
        return std::nullopt;
    }

    Mapped m;
    m.line = line;
    m.number = f.number;
    m.bypassed = !f.enabled;
    m.band.type = static_cast<std::uint8_t>(*row->type);

    // Frequency: nearest 1/30-octave step.
    const double hz = *f.fc;
    // 30 steps per octave around the 1 kHz index: 2000 Hz lands 30 steps above it, 500 Hz 30
    // below.
    const double pos = 30.0 * std::log2(hz / 1000.0) + kFreqIndex1kHz;
    // Limiting to one step past each end before rounding keeps lround in range for extreme inputs;
    // 1e-300 Hz gives a position near -30000.
    const long idx = std::lround(std::clamp(pos, -1.0, kMaxFreqIndex + 1.0));
    const int fi = kFreqIndexRange.Clamp(idx);
    m.band.frequency = static_cast<std::uint16_t>(fi);
    // More than half a step outside the grid is reported as limited; inside it, a note only when
    // the grid frequency is more than 0.1% off.
    if (pos < kMinFreqIndex - 0.5)
        note("Fc " + Num(hz, 2) + " Hz is below " + FreqText(kMinFreqIndex) + " — limited");
    else if (pos > kMaxFreqIndex + 0.5)
        note("Fc " + Num(hz, 2) + " Hz is above " + FreqText(kMaxFreqIndex) + " — limited");
    else if (std::fabs(FreqIndexToHz(fi) - hz) > hz * 1e-3)
        note("Fc " + Num(hz, 2) + " Hz → " + FreqText(fi) + " (1/30-octave grid)");

    // Gain: 0.1 dB steps within +-12 dB, on the types that have one.
    const double gainDb = f.gain.value_or(0.0);
    if (row->usesGain) {
        // Gain in tenths of a dB: 3.14 dB is 31.4, stored as 31 steps with a "0.1 dB steps" note.
        // The clamp at ±10000 keeps lround in range.
        const double tenths = gainDb * 10.0;
        const long steps = std::lround(std::clamp(tenths, -10000.0, 10000.0));
        const int limited = static_cast<int>(std::clamp<long>(steps, -kEqGainZero, kMaxEqGain - kEqGainZero));
        // The band word holds the steps offset by kEqGainZero, so 0 dB is stored as kEqGainZero.
        m.band.gain = static_cast<std::uint16_t>(limited + kEqGainZero);
        // True for any gain past the unit's limits, including those cut at ±10000 tenths.
        if (steps != limited)
            note("Gain " + Num(gainDb, 2) + " dB is beyond ±12 dB — limited to " + FormatEqGain(m.band.gain));
        else if (std::fabs(tenths - static_cast<double>(steps)) > 1e-6)
            note("Gain " + Num(gainDb, 3) + " dB → " + FormatEqGain(m.band.gain) + " (0.1 dB steps)");
    } else {
        // Types without gain store the zero-gain word; a nonzero gain in the file is noted as
        // ignored.
        m.band.gain = kEqGainZero;
        if (std::fabs(gainDb) > 1e-9) note("Gain " + Num(gainDb, 2) + " dB is not used by " + std::string(row->name) + " — ignored");
    }

    // Q: from Q, a bandwidth or a shelf slope; nearest table entry; the unit's type rules.
    if (!row->usesQ) {
        // Types without Q store kPassQIndex.
        m.band.q = kPassQIndex;
        return m;
    }
    // Without Q, bandwidth or slope the Q is the kPassQIndex entry; fromSource stays false, so no
    // "nearest step" note appears for it.
    double q = QIndexToQ(kPassQIndex);
    bool fromSource = false;
    if (f.q) {
        q = *f.q;
        fromSource = true;
    } else if (f.bwOct) {
        q = QFromBandwidth(*f.bwOct);
        note("BW " + Num(*f.bwOct, 3) + " oct = Q " + Num(q, 2));
        fromSource = true;
    } else if (f.slopeDb && row->shelf) {
        // The shelf slope S (1 = 12 dB/oct) as the Q of the same shelf.
        q = QFromShelfSlope(*f.slopeDb, gainDb);
        // A slope of exactly 12 dB/oct is the shelf this Q models; only other slopes get a note.
        if (std::fabs(*f.slopeDb - 12.0) > 1e-9)
            note("slope " + Num(*f.slopeDb, 1) + " dB/oct approximated by Q " + Num(q, 2));
    }
    int qi = 0;
    // The relative margin of 1e-9 keeps a Q equal to a table end, give or take rounding, from
    // being reported as beyond it.
    if (q < kMinQ * (1 - 1e-9)) {
        qi = 0;
        note("Q " + Num(q, 3) + " is below " + FormatQ(0) + " — limited");
    } else if (q > kMaxQ * (1 + 1e-9)) {
        qi = kMaxQIndex;
        note("Q " + Num(q, 2) + " is above " + FormatQ(kMaxQIndex) + " — limited");
    } else {
        qi = NearestQIndex(q);
        // A note only when the chosen step is more than 0.1% off a Q the file gave.
        if (fromSource && std::fabs(QIndexToQ(qi) - q) > q * 1e-3)
            note("Q " + Num(q, 3) + " → " + FormatQ(qi) + " (nearest step)");
    }
    // Applied after the nearest step, so a capped row reports the step it would have had.
    if (row->qLimited && qi > kShelfMaxQIndex) {
        note("Q " + FormatQ(qi) + " is above " + FormatQ(kShelfMaxQIndex) + ", the most " + std::string(row->name) +
             " takes — limited");
        qi = kShelfMaxQIndex;
    }
    m.band.q = static_cast<std::uint8_t>(qi);
    return m;
}

// A filter with no Channel selection applies to every channel, and an empty name (a file without
// Channel lines) selects every filter.
bool Selects(const std::vector<std::string>& channels, const std::string& name) {
    return name.empty() || channels.empty() || std::find(channels.begin(), channels.end(), name) != channels.end();
}

// Takes 0-based bands and writes them 1-based: BandRange(5, 9) gives "bands 6-10".
std::string BandRange(int first, int last) {
    return first == last ? "band " + std::to_string(first + 1)
                         : "bands " + std::to_string(first + 1) + "-" + std::to_string(last + 1);
}

}  // namespace

std::string NoteText(const Note& note) {
    return note.line > 0 ? "line " + std::to_string(note.line) + ": " + note.text : note.text;
}

// The size cap is checked before decoding. Refusals set `error` and leave `file` empty; notes
// about skipped lines travel in the file.
ParseResult Parse(std::span<const std::uint8_t> bytes) {
    ParseResult result;
    if (bytes.size() > kMaxFileBytes) {
        result.error = std::string(kTooLargeError);
        return result;
    }
    const auto text = Decode(bytes, result.error);
    if (!text) return result;

    ParsedFile file;
    std::vector<std::string> selection;  // empty = all channels
    int lineNo = 0;
    std::size_t at = 0;
    // <= also reads a last line without '\n'; after a final '\n' one empty line is visited and
    // skipped. Lines count from 1.
    while (at <= text->size()) {
        auto end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + at, end - at);
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string word;
        std::string_view rest;
        const auto first = line.find_first_not_of(" \t");
        // Blank lines, '#' comments and lines without the command form are skipped without a note.
        if (first == std::string_view::npos || line[first] == '#') continue;
        int number = 0;
        if (!SplitCommand(line, word, rest, number)) continue;
        if (word == "FILTER") {
            auto read = ReadFilter(rest);
            if (read.emptySlot) {
                // Said with the line as the file has it ("Filter 9: ON None"), spaces folded.
                std::string shown;
                for (const auto& t : Tokens(line)) shown += (shown.empty() ? "" : " ") + t;
                file.notes.push_back({lineNo, "\"" + shown + "\" is an empty slot — skipped"});
            }
            // A refusal discards everything read so far and names the line.
            if (read.notFinite) {
                result.error = "line " + std::to_string(lineNo) + ": a number is not finite";
                return result;
            }
            if (read.noFiniteQ) {
                result.error = "line " + std::to_string(lineNo) + ": " + *read.noFiniteQ;
                return result;
            }
            if (read.problem) file.notes.push_back({lineNo, *read.problem});
            if (read.filter) {
                read.filter->line = lineNo;
                read.filter->number = number;
                // Each filter keeps the Channel selection in force when it was read.
                read.filter->channels = selection;
                file.filters.push_back(std::move(*read.filter));
            }
        } else if (word == "PREAMP") {
            const auto tok = Tokens(rest);
            double db = 0.0;
            const auto read = tok.empty() ? NumberRead::Bad : ReadNumber(tok[0], db);
            if (read == NumberRead::NotFinite) {
                result.error = "line " + std::to_string(lineNo) + ": a number is not finite";
                return result;
            }
            if (read == NumberRead::Ok)
                file.preamps.push_back({lineNo, db, selection});
            else
                file.notes.push_back({lineNo, "the preamp cannot be read — skipped"});
        } else if (word == "CHANNEL") {
            // Each Channel line replaces the selection; "ALL" anywhere clears it to every channel,
            // though names before it are still listed in channelNames. Names are upper case and
            // listed once, in first-seen order.
            selection.clear();
            for (auto& name : Tokens(rest)) {
                auto up = Upper(name);
                if (up == "ALL") {
                    selection.clear();
                    break;
                }
                if (std::find(file.channelNames.begin(), file.channelNames.end(), up) == file.channelNames.end())
                    file.channelNames.push_back(up);
                selection.push_back(std::move(up));
            }
        } else if (IsOtherCommand(word)) {
            file.notes.push_back({lineNo, Titled(word) + " is not imported"});
        }
    }
    // A file with Preamp or Channel lines but no readable filter is refused too.
    if (file.filters.empty()) {
        result.error = "no filters found in the file";
        return result;
    }
    result.file = std::move(file);
    return result;
}

// The length of `defaults` sets the band count. The chosen channel's filters fill bands from the
// first in file order; extras are dropped and leftover bands keep their defaults, each with a
// note.
ImportResult Map(const ParsedFile& file, std::span<const PeqBand> defaults, std::string_view section) {
    ImportResult result;
    const int bandCount = static_cast<int>(defaults.size());
    std::string name = Upper(section);
    if (!name.empty() &&
        std::find(file.channelNames.begin(), file.channelNames.end(), name) == file.channelNames.end()) {
        result.error = "the file has no filters for channel " + std::string(section);
        return result;
    }
    // Without a section the first channel the file names is taken; a file with no Channel lines
    // keeps the empty name and takes every filter.
    if (name.empty() && !file.channelNames.empty()) name = file.channelNames.front();

    ImportPlan plan;
    plan.section = name;
    std::vector<Note> notes = file.notes;
    std::vector<Mapped> mapped;
    int otherChannels = 0;
    for (const auto& f : file.filters) {
        if (!Selects(f.channels, name)) {
            ++otherChannels;
            continue;
        }
        if (auto m = MapFilter(f, notes)) mapped.push_back(*m);
    }
    if (otherChannels > 0) {
        std::string others;
        for (const auto& n : file.channelNames)
            if (n != name) others += (others.empty() ? "" : " ") + n;
        // Lists every file channel other than the chosen one, even one none of the counted filters
        // belongs to.
        notes.push_back({0, std::to_string(otherChannels) + " filter(s) of channel(s) " + others +
                                " skipped; importing channel " + name});
    }
    if (mapped.empty()) {
        result.error = "none of the file's filters can be set on the unit";
        return result;
    }
    const int total = static_cast<int>(mapped.size());
    // A dropped filter is named as the file numbers it ("Filter 12"); a file without numbers
    // by its place among the filters set.
    for (int k = bandCount; k < total; ++k) {
        const Mapped& m = mapped[static_cast<std::size_t>(k)];
        const std::string which = m.number > 0 ? "Filter " + std::to_string(m.number)
                                               : "filter " + std::to_string(k + 1) + " of " + std::to_string(total);
        notes.push_back({m.line, which + ": more filters than the channel's " + std::to_string(bandCount) + " bands — dropped"});
    }
    plan.bands.assign(defaults.begin(), defaults.end());
    // A source line of 0 marks a band left at its default, which Report prints as "(default)".
    plan.sourceLines.assign(static_cast<std::size_t>(bandCount), 0);
    for (int b = 0; b < bandCount && b < total; ++b) {
        const auto& m = mapped[static_cast<std::size_t>(b)];
        plan.bands[static_cast<std::size_t>(b)] = m.band;
        plan.sourceLines[static_cast<std::size_t>(b)] = m.line;
        if (m.bypassed) {
            // Bit b of the mask marks band b as bypassed.
            plan.bypassMask = static_cast<std::uint16_t>(plan.bypassMask | (1u << b));
            notes.push_back({m.line, "the filter is OFF — set as a bypassed band"});
        }
    }
    plan.filtersSet = std::min(total, bandCount);
    if (plan.filtersSet < bandCount)
        notes.push_back({0, BandRange(plan.filtersSet, bandCount - 1) + ": no filter in the file — reset to the default"});

    // Preamps of the chosen channel are summed and reported at the first one's line; a sum under
    // 0.05 dB would print as 0.0 and gives no note.
    double preamp = 0.0;
    int preampLine = 0;
    for (const auto& p : file.preamps) {
        if (!Selects(p.channels, name)) continue;
        preamp += p.db;
        if (preampLine == 0) preampLine = p.line;
    }
    if (std::fabs(preamp) >= 0.05)
        notes.push_back({preampLine, "Preamp " + Fixed(preamp, 1) + " dB: not applied; set the channel gain"});

    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        const int la = a.line == 0 ? std::numeric_limits<int>::max() : a.line;
        const int lb = b.line == 0 ? std::numeric_limits<int>::max() : b.line;
        return la < lb;
    });
    plan.notes = std::move(notes);
    result.plan = std::move(plan);
    return result;
}

ImportResult Import(std::span<const std::uint8_t> bytes, std::span<const PeqBand> defaults, std::string_view section) {
    auto parsed = Parse(bytes);
    // A parse refusal is passed on as it is, with no plan.
    if (!parsed.file) return {std::nullopt, parsed.error};
    return Map(*parsed.file, defaults, section);
}

std::string DescribeBand(const PeqBand& band) {
    // A type word beyond the table is described, not looked up.
    if (band.type >= kPeqTypeCount) return "type " + std::to_string(band.type) + " (no filter)";
    const auto& row = RowOf(static_cast<PeqType>(band.type));
    std::string s = std::string(row.name) + " " + FreqText(band.frequency);
    if (row.usesGain) s += " " + FormatEqGain(band.gain);
    if (row.usesQ) s += " Q " + FormatQ(band.q);
    return s;
}

// Expects sourceLines as long as bands, as Map makes them.
std::string Report(const ImportPlan& plan) {
    std::string out;
    for (std::size_t b = 0; b < plan.bands.size(); ++b) {
        out += "Band " + std::to_string(b + 1) + ": " + DescribeBand(plan.bands[b]);
        const bool bypassed = (plan.bypassMask >> b) & 1u;
        if (plan.sourceLines[b] > 0)
            out += " (line " + std::to_string(plan.sourceLines[b]) + (bypassed ? ", bypassed)" : ")");
        else
            out += " (default)";
        out += '\n';
    }
    for (const auto& n : plan.notes) out += NoteText(n) + '\n';
    return out;
}

// Each line uses the row's first word, so Parse reads the same type back; a bypassed band is
// written OFF, and a type beyond the table as "OFF None", which reads back as an empty slot.
std::string Export(std::span<const PeqBand> bands, std::uint16_t bypassMask, std::string_view title,
                   std::optional<double> preampDb) {
    std::string out = "# " + std::string(title) + "\n";
    if (preampDb) out += "Preamp: " + Fixed(*preampDb, 1) + " dB\n";
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const auto& band = bands[b];
        const bool on = !((bypassMask >> b) & 1u);
        out += "Filter " + std::to_string(b + 1) + ": ";
        if (band.type >= kPeqTypeCount) {
            out += "OFF None\n";
            continue;
        }
        const auto& row = RowOf(static_cast<PeqType>(band.type));
        out += on ? "ON " : "OFF ";
        out += row.words[0];
        // Four significant digits: well inside half a grid step, so the same index comes back.
        const double hz = FreqIndexToHz(band.frequency);
        // Below 100 Hz two decimals, below 1 kHz one, otherwise none.
        out += " Fc " + Fixed(hz, hz < 100.0 ? 2 : hz < 1000.0 ? 1 : 0) + " Hz";
        // One decimal matches the 0.1 dB gain steps.
        if (row.usesGain) out += " Gain " + Fixed(GainStepsToDb(band.gain), 1) + " dB";
        if (row.usesQ) out += " Q " + Fixed(QIndexToQ(band.q), 2);
        out += '\n';
    }
    return out;
}

void Apply(UnitModel& model, int ch, const ImportPlan& plan) {
    // Does nothing for an unknown channel or a plan made for another band count.
    if (!IsChannel(ch) || static_cast<int>(plan.bands.size()) != PeqBandCount(ch)) return;
    for (int b = 0; b < PeqBandCount(ch); ++b)
        model.SetPeqBand(ch, b, plan.bands[static_cast<std::size_t>(b)], (plan.bypassMask >> b) & 1u);
}

std::vector<PeqBand> DefaultBands(int ch) {
    std::vector<PeqBand> out;
    // An unknown channel gives no bands; Map would then drop every filter as beyond the channel's
    // bands.
    if (!IsChannel(ch)) return out;
    for (int b = 0; b < PeqBandCount(ch); ++b) out.push_back(PeqBand::Read(DefaultImage(), layout::Band(ch, b)));
    return out;
}

std::string ExportChannel(const Image& image, int ch, std::string_view title) {
    if (!IsChannel(ch)) return {};
    std::vector<PeqBand> bands;
    for (int b = 0; b < PeqBandCount(ch); ++b) bands.push_back(PeqBand::Read(image, layout::Band(ch, b)));
    const auto mask = ReadWord(image, layout::PeqBypassMask(ch));
    const int gain = ReadWord(image, layout::Gain(ch));
    std::optional<double> preamp;
    // The channel gain is written as a Preamp only when it differs from the zero level; importing
    // the file notes that value and does not apply it.
    if (gain != kLevelZero) preamp = LevelToDb(gain - kLevelZero);
    return Export(bands, mask, title, preamp);
}

}  // namespace merida::filters
