/*
 * Reads a frequency-response measurement from text into a Measurement of strictly rising
 * frequencies, levels in dB and, when every data line carries one, phase, and supplies the helpers
 * that work on it. Read walks the text line by line. It skips blank and comment lines, picks a
 * field separator for each line, takes column positions from a header seen before the data, and
 * parses numbers whose comma may be a decimal mark or a thousands separator, refusing a file that
 * uses it both ways. Each point is checked for finite values, the level range and rising frequency
 * before it is kept. LevelAt interpolates on a log-frequency axis, and LogPoints and Smooth build
 * on it.
 */
#include "measure/Measurement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace merida::measure {
namespace {

// Lowercases ASCII letters only; other bytes, UTF-8 included, pass unchanged, so header matching
// ignores case for plain letters only.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Carriage returns are stripped too, because Read splits lines at '\n' only, so CRLF files read
// like LF files.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    // Removes one pair of matching quotes, single or double, and trims again inside them; a lone
    // or mismatched quote stays in the field.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = Trim(s.substr(1, s.size() - 2));
    return s;
}

// Fields split at `sep` outside quotes; sep 0 splits at runs of blanks.
std::vector<std::string_view> Split(std::string_view line, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    // Blank mode skips runs of blanks, so it never yields an empty field; a quoted run may hold
    // blanks, e.g. "on axis" 85 gives two fields.
    if (sep == 0) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size()) break;
            start = i;
            // The quote state carries across the line, so an unclosed quote keeps the rest of the
            // line in one field.
            while (i < line.size() && (quote != 0 || (line[i] != ' ' && line[i] != '\t'))) {
                if (quote == 0 && (line[i] == '"' || line[i] == '\'')) quote = line[i];
                else if (line[i] == quote) quote = 0;
                ++i;
            }
            out.push_back(Unquote(line.substr(start, i - start)));
        }
        return out;
    }
    // Runs one past the end so the last field is always emitted; adjacent separators give an empty
    // field, and "a," gives two fields, the second empty.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || (quote == 0 && line[i] == sep)) {
            out.push_back(Unquote(line.substr(start, i - start)));
            start = i + 1;
        } else if (quote == 0 && (line[i] == '"' || line[i] == '\'')) {
            quote = line[i];
        } else if (line[i] == quote) {
            quote = 0;
        }
    }
    return out;
}

// Used to choose the separator, so a ';' or ',' inside a quoted header name does not count.
bool HasOutsideQuotes(std::string_view line, char c) {
    char quote = 0;
    for (const char ch : line) {
        if (quote == 0 && (ch == '"' || ch == '\'')) quote = ch;
        else if (ch == quote) quote = 0;
        else if (quote == 0 && ch == c) return true;
    }
    return false;
}

// How a number used its comma: "1000,5" as the decimal mark; "20,000" read as thousands
// although a decimal comma would read it too (three digits after one comma, no dot).
enum class Comma : unsigned char { None, Decimal, Thousands, AmbiguousThousands };

// "1,000.49" (thousands), "1000,5" (decimal comma), "+85.2", "nan", "-inf".
std::optional<double> Number(std::string_view field, bool semicolonFile, Comma* use = nullptr) {
    // A leading '+' is dropped because from_chars rejects it; text over 64 characters is refused
    // before it is copied.
    field = Trim(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty() || field.size() > 64) return std::nullopt;
    std::string text(field);
    const auto comma = text.find(',');
    if (comma != std::string::npos) {
        const bool hasDot = text.find('.') != std::string::npos;
        // A dot alongside a comma leaves the comma only as a thousands separator, e.g. "1,000.49";
        // in a semicolon file a dot-less comma is always decimal.
        bool thousands = hasDot;
        if (!hasDot && !semicolonFile) {
            // Groups of exactly three digits after every comma: thousands separators.
            thousands = comma >= 1 && comma <= 4;
            std::size_t at = comma;
            while (thousands && at != std::string::npos) {
                const std::size_t next = text.find(',', at + 1);
                const std::size_t end = next == std::string::npos ? text.size() : next;
                // Every group must be exactly three digits up to the next comma or the end:
                // "1,000,000" passes, "1,00" does not.
                thousands = end - at == 4;
                for (std::size_t k = at + 1; thousands && k < end; ++k) thousands = text[k] >= '0' && text[k] <= '9';
                at = next;
            }
        }
        if (thousands) {
            // A comma after the dot, as in "1.000,5", is refused rather than guessed.
            if (hasDot && text.rfind(',') > text.find('.')) return std::nullopt;
            // Only a single dot-less comma is ambiguous: "20,000" could also be 20.000 in a
            // decimal-comma file, while "1,000,000" could not.
            if (use) *use = !hasDot && text.find(',', comma + 1) == std::string::npos ? Comma::AmbiguousThousands : Comma::Thousands;
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        } else {
            if (text.find(',', comma + 1) != std::string::npos || hasDot) return std::nullopt;
            if (use) *use = Comma::Decimal;
            text[comma] = '.';
        }
    }
    double v = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, v);
    // The whole text must be consumed, so "85dB" is refused; "nan" and "inf" parse here and are
    // rejected later by Read as non-finite.
    if (ptr != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc()) return std::nullopt;
    return v;
}

// Default positions: frequency first, level second; without a header a third field is tried as
// phase.
struct Columns {
    std::size_t freq = 0;
    std::size_t level = 1;
    std::optional<std::size_t> phase;
    bool fromHeader = false;
};

// A field naming freq or Hz makes the line a header. Phase ("phase" or "deg") is matched before
// level, so "Phase (deg)" never becomes the level; without a level keyword the level is the first
// column that is not the frequency.
std::optional<Columns> HeaderColumns(const std::vector<std::string_view>& fields) {
    Columns c;
    std::optional<std::size_t> freq, level, phase;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string f = Lower(fields[i]);
        if (!freq && (f.find("freq") != std::string::npos || f == "hz" || f.find("(hz)") != std::string::npos ||
                      f.find("[hz]") != std::string::npos))
            freq = i;
    }
    if (!freq) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i == *freq) continue;
        const std::string f = Lower(fields[i]);
        if (!phase && (f.find("phase") != std::string::npos || f.find("deg") != std::string::npos)) {
            phase = i;
            continue;
        }
        if (level) continue;
        for (const char* key : {"spl", "raw", "db", "mag", "level", "on axis", "response", "value"})
            if (f.find(key) != std::string::npos) {
                level = i;
                break;
            }
    }
    c.freq = *freq;
    c.level = level ? *level : (*freq == 0 ? 1 : 0);
    c.phase = phase;
    c.fromHeader = true;
    return c;
}

// Six significant digits: 1000.5 shows as "1000.5 Hz", 123456.7 as "123457 Hz".
std::string Hz(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6g Hz", v);
    return buf;
}

ReadResult Refuse(int line, std::string text) {
    ReadResult r;
    r.line = line;
    r.error = line > 0 ? "line " + std::to_string(line) + ": " + text : std::move(text);
    return r;
}

// The caller passes only trimmed, non-empty lines, which front() needs.
bool IsComment(std::string_view t) {
    return t.front() == '*' || t.front() == '#' || t.front() == ';' || t.front() == '/' || t.front() == '!';
}

}  // namespace

ReadResult Read(std::span<const std::uint8_t> bytes) {
    // The view borrows the caller's bytes for the call; nothing is copied.
    return Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ReadResult Read(std::string_view text) {
    if (text.size() > kMaxFileBytes) return Refuse(0, "the file is larger than 4 MiB; a measurement is a few hundred kB");
    // NUL bytes turn away UTF-16 and binary input before any parsing; a UTF-8 byte-order mark is
    // skipped next.
    if (text.find('\0') != std::string_view::npos) return Refuse(0, "not a text file (NUL bytes; UTF-16 is not read)");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Measurement m;
    Columns cols;
    bool sawStarHeader = false;
    bool allPhase = true;
    int lineNo = 0;
    // Between blanks a comma is a decimal mark or a thousands separator; one file does not
    // use it both ways, and "20,000" is read either way: refused once the file shows which.
    int decimalCommaLine = 0;     // first data line with a decimal comma
    int ambiguousCommaLine = 0;   // first data line with "20,000" read as thousands
    std::string ambiguousToken;
    std::size_t pos = 0;
    // Lines end at '\n', and the last line may lack one.
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        const std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (IsComment(line)) {
            if (line.front() == '*' && m.freq.empty()) sawStarHeader = true;
            continue;
        }

        const bool semicolon = HasOutsideQuotes(line, ';');
        // Precedence for each line: tab, then semicolon, then comma, else runs of blanks; each
        // line chooses on its own, and the column positions carry over.
        const char sep = HasOutsideQuotes(line, '\t') ? '\t' : semicolon ? ';' : HasOutsideQuotes(line, ',') ? ',' : 0;
        std::vector<std::string_view> fields = Split(line, sep);
        const auto numbersIn = [&](const std::vector<std::string_view>& f, std::optional<double>& fq, std::optional<double>& lv,
                                   std::optional<double>& ph) {
            fq = cols.freq < f.size() ? Number(f[cols.freq], semicolon) : std::nullopt;
            lv = cols.level < f.size() ? Number(f[cols.level], semicolon) : std::nullopt;
            // With header columns, phase comes only from a named phase column; without them, from
            // a third field.
            ph = cols.phase ? (*cols.phase < f.size() ? Number(f[*cols.phase], semicolon) : std::nullopt)
                 : (!cols.fromHeader && f.size() >= 3 ? Number(f[2], semicolon) : std::nullopt);
        };
        std::optional<double> fq, lv, ph;
        numbersIn(fields, fq, lv, ph);
        // Whether the fields were cut at blanks, leaving commas inside the numbers.
        bool blankFields = sep == 0 || sep == '\t';
        // Records the first line that used a decimal comma and the first that read a lone comma as
        // thousands; comma- and semicolon-split lines are skipped, since there a comma either
        // splits fields or is always decimal.
        const auto noteCommas = [&] {
            if (!blankFields) return;
            for (const std::size_t column : {cols.freq, cols.level}) {
                if (column >= fields.size()) continue;
                Comma use = Comma::None;
                if (!Number(fields[column], semicolon, &use)) continue;
                if (use == Comma::Decimal && decimalCommaLine == 0) decimalCommaLine = lineNo;
                if (use == Comma::AmbiguousThousands && ambiguousCommaLine == 0) {
                    ambiguousCommaLine = lineNo;
                    ambiguousToken = ControlsShown(fields[column].substr(0, 40));
                }
            }
        };
        // "1,000.49 85.2" splits at the comma into "1" and "000.49 85.2", and the second is no
        // number, so the line is split again at blanks into 1000.49 and 85.2.
        if ((!fq || !lv) && sep == ',') {
            // "1,000.49 85.2": blanks between the fields, commas inside the numbers.
            const auto blank = Split(line, 0);
            std::optional<double> f2, l2, p2;
            numbersIn(blank, f2, l2, p2);
            if (f2 && l2) {
                fields = blank;
                blankFields = true;
                fq = f2, lv = l2, ph = p2;
            }
        }
        // Before the first point, an unparsed line is a title or header, and a header resets the
        // column positions; after it, any such line ends the read with an error.
        if (!fq || !lv) {
            if (!m.freq.empty()) {
                if (cols.freq >= fields.size() || cols.level >= fields.size())
                    return Refuse(lineNo, "a frequency and a level are needed on every data line");
                // Quotes the field that failed (the level when the frequency parsed, else the
                // frequency), cut to 40 bytes with control bytes escaped.
                return Refuse(lineNo, "not a number: '" + ControlsShown(fields[fq ? cols.level : cols.freq].substr(0, 40)) + "'");
            }
            if (const auto c = HeaderColumns(fields)) cols = *c;
            continue;  // a title or header line before the data
        }
        noteCommas();
        // Checked after every data line, so the refusal names the ambiguous line as soon as both
        // uses have appeared, in either order.
        if (decimalCommaLine != 0 && ambiguousCommaLine != 0)
            return Refuse(ambiguousCommaLine,
                          "'" + ambiguousToken + "' reads as a thousands separator, but line " +
                              std::to_string(decimalCommaLine) +
                              " uses the comma as the decimal mark; write the number without a thousands separator "
                              "or with a decimal point (20000 or 20.000)");
        if (!std::isfinite(*fq)) return Refuse(lineNo, "the frequency is not a finite number");
        if (!std::isfinite(*lv)) return Refuse(lineNo, "the level is not a finite number");
        if (std::abs(*lv) > kMaxLevelDb) {
            char level[40];
            std::snprintf(level, sizeof level, "%.6g", *lv);
            return Refuse(lineNo, "level " + std::string(level) + " dB is outside -300 ... +300 dB");
        }
        if (*fq <= 0.0) return Refuse(lineNo, "frequency " + Hz(*fq) + " is not above 0 Hz");
        // Equal or falling frequencies are refused, so LevelAt's binary search and Smooth's log
        // axis can rely on strictly rising data.
        if (!m.freq.empty()) {
            if (*fq == m.freq.back()) return Refuse(lineNo, "duplicate frequency " + Hz(*fq));
            if (*fq < m.freq.back())
                return Refuse(lineNo, "frequency " + Hz(*fq) + " does not rise (after " + Hz(m.freq.back()) + ")");
        } else {
            m.firstLine = lineNo;
        }
        m.freq.push_back(*fq);
        m.db.push_back(*lv);
        // One missing or non-finite phase drops all phase at the end, so phase never differs in
        // length from freq.
        if (ph && std::isfinite(*ph)) m.phase.push_back(*ph);
        else allPhase = false;
    }
    if (m.freq.size() < kMinPoints)
        return Refuse(0, "only " + std::to_string(m.freq.size()) + " data point(s); a measurement needs at least " +
                             std::to_string(kMinPoints));
    if (!allPhase) m.phase.clear();
    // A '*' comment before the data marks REW text, a header line marks CSV, neither marks FRD.
    m.form = sawStarHeader ? "REW text" : cols.fromHeader ? "CSV" : "FRD";
    ReadResult r;
    r.measurement = std::move(m);
    return r;
}

// Linear in dB over log frequency, held flat beyond both ends; NaN fails the negated test and gets
// the first level. Example: 100 Hz at 80 dB and 400 Hz at 90 dB give, at 200 Hz, t = log 2 / log 4
// = 0.5, so 85 dB.
double LevelAt(const Measurement& m, double hz) {
    if (m.freq.empty()) return 0.0;
    if (!(hz > m.freq.front())) return m.db.front();
    if (hz >= m.freq.back()) return m.db.back();
    const auto it = std::upper_bound(m.freq.begin(), m.freq.end(), hz);
    const auto i = static_cast<std::size_t>(it - m.freq.begin());
    const double f0 = m.freq[i - 1], f1 = m.freq[i];
    const double t = std::log(hz / f0) / std::log(f1 / f0);
    return m.db[i - 1] + t * (m.db[i] - m.db[i - 1]);
}

// Points at lo·2^(i/perOctave), plus hi when the last step falls short of it; the 1e-9 keeps an
// exact octave count from losing its last point to rounding. Example: 1000 to 4000 at 2 per octave
// gives 1000, 1414, 2000, 2828, 4000. Invalid input gives an empty vector.
std::vector<double> LogPoints(double lo, double hi, int perOctave) {
    std::vector<double> out;
    if (!(lo > 0.0) || !(hi >= lo) || perOctave <= 0 || !std::isfinite(hi)) return out;
    const double octaves = std::log2(hi / lo);
    const auto n = static_cast<std::size_t>(std::floor(octaves * perOctave + 1e-9));
    out.reserve(n + 2);
    for (std::size_t i = 0; i <= n; ++i) out.push_back(lo * std::exp2(static_cast<double>(i) / perOctave));
    if (hi / out.back() > 1.0 + 1e-9) out.push_back(hi);
    return out;
}

// Averages levels over ±1/(2·fraction) octave around each measured frequency, on a 96-per-octave
// grid of interpolated levels with prefix sums, so each window costs constant time; windows are
// clipped at the data's ends and frequencies stay as measured. Example: fraction 12 gives half = 4
// grid steps, 9 grid levels when the centre lies on the grid.
Measurement Smooth(const Measurement& m, int fraction) {
    if (fraction <= 0 || m.freq.size() < 2) return m;
    constexpr int kPerOctave = 96;
    const std::vector<double> dense = LogPoints(m.Low(), m.High(), kPerOctave);
    std::vector<double> prefix(dense.size() + 1, 0.0);
    for (std::size_t j = 0; j < dense.size(); ++j) prefix[j + 1] = prefix[j] + LevelAt(m, dense[j]);
    Measurement out;
    out.form = m.form;
    out.firstLine = m.firstLine;
    out.freq = m.freq;
    out.db.resize(m.freq.size());
    const double half = 0.5 / fraction;
    const auto last = static_cast<double>(dense.size() - 1);
    for (std::size_t i = 0; i < m.freq.size(); ++i) {
        const double centre = std::log2(m.freq[i] / m.Low()) * kPerOctave;
        const double lo = std::clamp(std::ceil(centre - half * kPerOctave - 1e-9), 0.0, last);
        const double hi = std::clamp(std::floor(centre + half * kPerOctave + 1e-9), 0.0, last);
        // A window holding no grid point keeps the measured level.
        if (hi < lo) {
            out.db[i] = m.db[i];
            continue;
        }
        const auto a = static_cast<std::size_t>(lo), b = static_cast<std::size_t>(hi);
        out.db[i] = (prefix[b + 1] - prefix[a]) / static_cast<double>(b - a + 1);
    }
    return out;
}

// Only the listed fractions are accepted: "1/12" gives 12 and "off" gives 0, while "1/8" or "1/
// 12" gives nothing.
std::optional<int> ParseSmoothing(std::string_view text) {
    const std::string t = Lower(Trim(text));
    if (t == "0" || t == "none" || t == "off") return 0;
    for (const int n : {3, 6, 12, 24, 48})
        if (t == "1/" + std::to_string(n)) return n;
    return std::nullopt;
}

// Escapes C0 controls and DEL as \xNN, and the two-byte UTF-8 form of C1 controls as the single
// code point, e.g. bytes C2 85 become \x85; all other bytes pass through.
std::string ControlsShown(std::string_view text) {
    std::string out;
    char buf[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (b < 0x20 || b == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned{b});
            out += buf;
        } else if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned{next});
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}


}  // namespace merida::measure
