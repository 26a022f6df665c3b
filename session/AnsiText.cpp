/*
 * Converts names between UTF-8 and the single- or double-byte form the unit stores, under one of
 * five code pages held process-wide in an atomic that callers set, for instance from the locale
 * variables. Western uses a built-in table for bytes 0x80-0x9F and identity elsewhere; the East
 * Asian pages use tables built once per page from iconv, keeping only bytes and pairs that read
 * and write back to themselves. SplitAnsi is the reading path that AnsiToUtf8 and EscapedName both
 * walk. Bytes forming no character come out as code points from kUndefinedByteBase, which
 * CharBytes turns back into the same byte when writing.
 */
#include "session/AnsiText.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace merida {
namespace {

// ---- Code page 1252 ---------------------------------------------------------------------------

// Code page 1252, bytes 0x80-0x9F; 0 where the code page defines no character.
constexpr std::array<char32_t, 32> kHighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points up to 0xFF map to the byte of the same value; higher ones are searched in the table,
// so U+20AC gives 0x80 and U+2122, at index 25, gives 0x99.
std::optional<std::uint8_t> ToWestern(char32_t c) {
    if (c <= 0xFF) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

// Only the 27 filled slots change meaning; the holes (0x81, 0x8D, 0x8F, 0x90, 0x9D) and every byte
// outside 0x80-0x9F read as the code point of the same value.
char32_t FromWestern(std::uint8_t b) {
    if (b >= 0x80 && b < 0xA0 && kHighControls[b - 0x80u] != 0) return kHighControls[b - 0x80u];
    return b;
}

// ---- UTF-8 ---------------------------------------------------------------------------------------

constexpr char32_t kMalformed = 0xFFFD;

// Decodes one UTF-8 character at `pos`, advancing it; U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    // Requires pos < s.size(). For C3 A9 the lead gives cp 0x03 and one extra byte, then (0x03 <<
    // 6) | 0x29 = 0xE9. A bad continuation byte is not consumed, so the next call reads it as a
    // lead.
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07u;
    } else {
        return kMalformed;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size()) return kMalformed;
        const auto next = static_cast<unsigned char>(s[pos]);
        if ((next & 0xC0) != 0x80) return kMalformed;
        cp = (cp << 6) | (next & 0x3Fu);
        ++pos;
    }
    return cp;
}

// ---- Double-byte code pages -------------------------------------------------------------------

constexpr char32_t kNone = 0xFFFFFFFF;

// The 256 code points from kUndefinedByteBase, one per byte value, stand for bytes the code page
// gives no character.
bool IsUndefinedByteChar(char32_t c) { return c >= kUndefinedByteBase && c <= kUndefinedByteBase + 0xFF; }

// A code page's characters, read once from the system's converter. Only pairs and bytes
// whose character converts back to the same bytes are kept: reading then writing is the
// identity on bytes.
struct DoubleByteTable {
    std::array<char32_t, 256> single{};  // kNone: not a character by itself
    std::array<bool, 256> lead{};        // starts at least one pair
    // Only leads 0x80-0xFF have rows; lead 0x81 with trail 0x40 sits at 1 × 256 + 0x40 = 320.
    std::vector<char32_t> pairs;         // [(lead - 0x80) * 256 + trail], kNone: no character
    // Character -> its bytes: below 0x100 one byte, else lead << 8 | trail.
    std::unordered_map<char32_t, std::uint16_t> bytes;

    // Leads below 0x80 have no row, so they return kNone without indexing.
    char32_t Pair(std::uint8_t first, std::uint8_t second) const {
        return first < 0x80 ? kNone : pairs[static_cast<std::size_t>(first - 0x80) * 256 + second];
    }
};

// Western and any value not listed fall to CP1252; the Western paths never build a table.
const char* IconvName(CodePage cp) {
    switch (cp) {
        case CodePage::SimplifiedChinese: return "CP936";
        case CodePage::TraditionalChinese: return "CP950";
        case CodePage::Japanese: return "CP932";
        case CodePage::Korean: return "CP949";
        case CodePage::Western: break;
    }
    return "CP1252";
}

class Converter {
public:
    // iconv_open returns (iconv_t)-1 on failure, which ok() tests; the destructor closes only a
    // valid descriptor, and copying is deleted so it is closed once.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; false (errno from iconv) when the input is not complete and valid.
    bool Run(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t& outSize) {
        // Resetting first means an earlier failed conversion leaves no shift state behind for this
        // one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        // iconv takes the input as char** although it does not write through it.
        char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
        char* dst = reinterpret_cast<char*>(out);
        std::size_t srcLeft = inSize;
        std::size_t dstLeft = outSize;
        const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        // outSize becomes the count of bytes written, on failure as well.
        outSize -= dstLeft;
        if (r == static_cast<std::size_t>(-1)) return false;
        // Stateful encodings could still hold a pending character; these code pages do not.
        return srcLeft == 0;
    }

private:
    iconv_t cd_;
};

// Decodes `in` to exactly one character; kNone when it is not one, with `incomplete` set
// when the converter wants more bytes.
char32_t DecodeOne(Converter& decoder, const std::uint8_t* in, std::size_t size, bool& incomplete) {
    // One UTF-32LE character is exactly 4 bytes; any other count means no character or more than
    // one was produced.
    std::array<std::uint8_t, 16> out{};
    std::size_t outSize = out.size();
    // Cleared so that a stale EINVAL cannot mark a failure as incomplete input.
    errno = 0;
    const bool ok = decoder.Run(in, size, out.data(), outSize);
    // EINVAL is iconv's signal of a sequence cut short at the end of the input; BuildTable uses it
    // to find lead bytes.
    incomplete = !ok && errno == EINVAL;
    if (!ok || outSize != 4) return kNone;
    const char32_t c = static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
                       static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
    // Values beyond U+10FFFF, surrogates and the undefined-byte range are refused, so no table
    // entry can be mistaken for a kept byte.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || IsUndefinedByteChar(c)) return kNone;
    return c;
}

// Whether the converter writes `c` as exactly `expected`.
bool EncodesTo(Converter& encoder, char32_t c, const std::uint8_t* expected, std::size_t size) {
    // c is laid out as UTF-32LE, low byte first: U+4E2D becomes 2D 4E 00 00.
    const std::array<std::uint8_t, 4> in{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)};
    std::array<std::uint8_t, 16> out{};
    std::size_t outSize = out.size();
    if (!encoder.Run(in.data(), in.size(), out.data(), outSize)) return false;
    return outSize == size && std::equal(expected, expected + size, out.begin());
}

// At most 256 single-byte probes plus 256 trail probes for each of up to 128 lead bytes, 32768
// pairs, each a decode and an encode.
std::unique_ptr<DoubleByteTable> BuildTable(CodePage cp) {
    auto table = std::make_unique<DoubleByteTable>();
    table->single.fill(kNone);
    table->pairs.assign(128 * 256, kNone);
    Converter decoder("UTF-32LE", IconvName(cp));
    Converter encoder(IconvName(cp), "UTF-32LE");
    if (!decoder.ok() || !encoder.ok()) {
        // Without the system's tables only ASCII reads as text; every other byte is kept
        // as an undefined byte, so names still survive unchanged.
        for (std::uint32_t b = 0; b < 0x80; ++b) {
            table->single[b] = b;
            table->bytes.emplace(b, static_cast<std::uint16_t>(b));
        }
        return table;
    }
    for (std::uint32_t b = 0; b < 256; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        bool incomplete = false;
        const char32_t c = DecodeOne(decoder, &byte, 1, incomplete);
        // A byte is kept only if its character encodes back to that same byte, so reading then
        // writing a name gives back its bytes.
        if (c != kNone && EncodesTo(encoder, c, &byte, 1)) {
            table->single[b] = c;
            table->bytes.emplace(c, static_cast<std::uint16_t>(b));
        }
        // Only bytes the decoder calls incomplete are tried as leads, and only from 0x80 up, since
        // pairs has no rows below.
        if (!incomplete || b < 0x80) continue;
        for (std::uint32_t t = 0; t < 256; ++t) {
            const std::array<std::uint8_t, 2> pair{byte, static_cast<std::uint8_t>(t)};
            bool more = false;
            const char32_t pc = DecodeOne(decoder, pair.data(), pair.size(), more);
            if (pc == kNone || !EncodesTo(encoder, pc, pair.data(), pair.size())) continue;
            table->pairs[(b - 0x80) * 256 + t] = pc;
            table->lead[b] = true;
            // Only the one sequence the encoder writes for a character passes EncodesTo, so
            // emplace never meets a character already stored.
            table->bytes.emplace(pc, static_cast<std::uint16_t>(b << 8 | t));
        }
    }
    return table;
}

// Korean and Western share the last static; the Western paths return before calling Table, so it
// holds the Korean table.
const DoubleByteTable& Table(CodePage cp) {
    // Built on first use, once per code page (thread-safe initialisation of statics).
    switch (cp) {
        case CodePage::SimplifiedChinese: {
            static const auto table = BuildTable(cp);
            return *table;
        }
        case CodePage::TraditionalChinese: {
            static const auto table = BuildTable(cp);
            return *table;
        }
        case CodePage::Japanese: {
            static const auto table = BuildTable(cp);
            return *table;
        }
        case CodePage::Korean:
        case CodePage::Western: break;
    }
    static const auto table = BuildTable(CodePage::Korean);
    return *table;
}

// The bytes of one character in code page cp: none when the code page lacks it.
std::optional<std::uint16_t> CharBytes(char32_t c, CodePage cp, std::size_t& size) {
    // Western needs no table: every character is one byte or none.
    if (cp == CodePage::Western) {
        size = 1;
        const auto b = ToWestern(c);
        return b ? std::optional<std::uint16_t>(*b) : std::nullopt;
    }
    // A byte kept as undefined when read goes back out as that byte: kUndefinedByteBase + 0xFE
    // writes 0xFE.
    if (IsUndefinedByteChar(c)) {
        size = 1;
        return static_cast<std::uint16_t>(c - kUndefinedByteBase);
    }
    const DoubleByteTable& table = Table(cp);
    const auto it = table.bytes.find(c);
    if (it == table.bytes.end()) return std::nullopt;
    // The stored value tells the width: 0x41 is one byte, 0x8140 is the pair 81 40.
    size = it->second < 0x100 ? 1 : 2;
    return it->second;
}

// For a pair the lead goes out first, then the trail; for one byte only the low byte is written.
void Put(std::vector<std::uint8_t>& out, std::uint16_t bytes, std::size_t size) {
    if (size == 2) out.push_back(static_cast<std::uint8_t>(bytes >> 8));
    out.push_back(static_cast<std::uint8_t>(bytes));
}

// Relaxed order is enough because only this value is shared and no other data is published through
// it.
std::atomic<CodePage> gCodePage{CodePage::Western};

// std::tolower needs the char as unsigned char; a negative char would be undefined behaviour.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// ---- Choosing the code page -----------------------------------------------------------------------

std::optional<CodePage> CodePageFromNumber(long number) {
    // A number not among kCodePages, such as 437, gives nullopt.
    for (const CodePage cp : kCodePages)
        if (CodePageNumber(cp) == number) return cp;
    return std::nullopt;
}

std::string_view CodePageNumbers() { return "1252, 936, 950, 932 or 949"; }

std::string_view CodePageScript(CodePage cp) {
    switch (cp) {
        case CodePage::Western: return "Western European";
        case CodePage::SimplifiedChinese: return "Simplified Chinese";
        case CodePage::TraditionalChinese: return "Traditional Chinese";
        case CodePage::Japanese: return "Japanese";
        case CodePage::Korean: return "Korean";
    }
    return "Western European";
}

CodePage CodePageForLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::string name = Lower(locale.substr(0, locale.find_first_of(".@")));
    const std::size_t separator = name.find_first_of("_-");
    const std::string language = name.substr(0, separator);
    const std::string territory = separator == std::string::npos ? std::string() : name.substr(separator + 1);
    if (language == "zh") {
        // Only the tw, hk and mo territories pick Traditional; zh with any other territory or none
        // is Simplified.
        return territory == "tw" || territory == "hk" || territory == "mo" ? CodePage::TraditionalChinese
                                                                              : CodePage::SimplifiedChinese;
    }
    if (language == "ja") return CodePage::Japanese;
    if (language == "ko") return CodePage::Korean;
    return CodePage::Western;
}

CodePage CodePageFromEnvironment() {
    // The first variable that is set and non-empty decides, in POSIX precedence order, even if its
    // value names no listed language.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return CodePageForLocale(value);
    }
    return CodePage::Western;
}

void SetAnsiCodePage(CodePage cp) { gCodePage.store(cp, std::memory_order_relaxed); }

CodePage AnsiCodePage() { return gCodePage.load(std::memory_order_relaxed); }

// ---- Conversion -------------------------------------------------------------------------------------

void AppendUtf8(std::string& out, char32_t c) {
    // No range check: the value is encoded by its size alone, so 0xE9 gives C3 A9 and U+20AC gives
    // E2 82 AC.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes) {
    return Utf8ToAnsi(utf8, maxBytes, AnsiCodePage());
}

std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes, CodePage cp) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    // The result never exceeds maxBytes: with maxBytes 8, seven ASCII letters then a two-byte
    // character give 7 bytes, since 7 + 2 > 8 ends the loop.
    while (pos < utf8.size() && out.size() < maxBytes) {
        const char32_t c = NextCodePoint(utf8, pos);
        std::size_t size = 1;
        const auto bytes = c == kMalformed ? std::nullopt : CharBytes(c, cp, size);
        // Malformed or unrepresentable input becomes one '?' byte, so the width is set back to 1
        // for it.
        if (!bytes) size = 1;
        // A character that does not fit whole is dropped with everything after it.
        if (out.size() + size > maxBytes) break;
        Put(out, bytes.value_or('?'), size);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Utf8ToAnsiExact(std::string_view utf8) {
    return Utf8ToAnsiExact(utf8, AnsiCodePage());
}

// No length limit and no substitution: the first malformed or unrepresentable character makes the
// result nullopt.
std::optional<std::vector<std::uint8_t>> Utf8ToAnsiExact(std::string_view utf8, CodePage cp) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, pos);
        std::size_t size = 1;
        const auto bytes = c == kMalformed ? std::nullopt : CharBytes(c, cp, size);
        if (!bytes) return std::nullopt;
        Put(out, *bytes, size);
    }
    return out;
}

std::vector<AnsiChar> SplitAnsi(ByteView bytes, CodePage cp) {
    std::vector<AnsiChar> out;
    // One entry per byte is enough, as every character takes at least one byte.
    out.reserve(bytes.size());
    if (cp == CodePage::Western) {
        // Western yields one character per byte and never marks one undefined.
        for (const auto b : bytes) out.push_back({FromWestern(b), 1, false});
        return out;
    }
    const DoubleByteTable& table = Table(cp);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t b = bytes[i];
        // A lead as the last byte, or followed by a trail that forms no pair, is read as a single
        // byte, and the trail is then read on its own.
        if (table.lead[b] && i + 1 < bytes.size()) {
            if (const char32_t c = table.Pair(b, bytes[i + 1]); c != kNone) {
                out.push_back({c, 2, false});
                i += 2;
                continue;
            }
        }
        // A byte with no character of its own is kept as kUndefinedByteBase + byte and flagged, so
        // writing it back restores it.
        if (table.single[b] != kNone)
            out.push_back({table.single[b], 1, false});
        else
            out.push_back({kUndefinedByteBase + b, 1, true});
        ++i;
    }
    return out;
}

std::string AnsiToUtf8(ByteView bytes) { return AnsiToUtf8(bytes, AnsiCodePage()); }

std::string AnsiToUtf8(ByteView bytes, CodePage cp) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const AnsiChar& c : SplitAnsi(bytes, cp)) AppendUtf8(out, c.ch);
    return out;
}

// at is the byte offset of the current character, advanced by its size, so an escaped pair prints
// both source bytes. With quote '"' the bytes 41 22 00 give A\x22\x00. The result depends on the
// global code page.
std::string EscapedName(ByteView name, char quote) {
    std::string out;
    std::size_t at = 0;
    for (const AnsiChar& c : SplitAnsi(name, AnsiCodePage())) {
        // Escaped instead of shown: controls below 0x20, DEL, 0x80-0xA0, the quote, the backslash
        // so escapes stay unambiguous, and undefined bytes.
        const bool shown = c.ch >= 0x20 && c.ch != 0x7F && !(c.ch >= 0x80 && c.ch <= 0xA0) &&
                           c.ch != static_cast<unsigned char>(quote) && c.ch != '\\' && !c.undefined;
        if (shown) {
            AppendUtf8(out, c.ch);
        } else {
            for (std::size_t i = at; i < at + c.size; ++i) {
                char buf[8];
                // "\xHH" is four characters plus the terminator, within buf's 8.
                std::snprintf(buf, sizeof buf, "\\x%02X", unsigned{name[i]});
                out += buf;
            }
        }
        at += c.size;
    }
    return out;
}

}  // namespace merida
