#include "session/AnsiText.h"

#include <array>

namespace merida {
namespace {

// Code page 1252, bytes 0x80-0x9F; 0 where the code page defines no character.
constexpr std::array<char32_t, 32> kHighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<std::uint8_t> ToAnsi(char32_t c) {
    if (c <= 0xFF) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 character at `pos`, advancing it; U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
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
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size()) return 0xFFFD;
        const auto next = static_cast<unsigned char>(s[pos]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (next & 0x3Fu);
        ++pos;
    }
    return cp;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    while (pos < utf8.size() && out.size() < maxBytes) {
        const char32_t c = NextCodePoint(utf8, pos);
        out.push_back(c == 0xFFFD ? '?' : ToAnsi(c).value_or('?'));
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> Utf8ToAnsiExact(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextCodePoint(utf8, pos);
        const auto byte = c == 0xFFFD ? std::nullopt : ToAnsi(c);
        if (!byte) return std::nullopt;
        out.push_back(*byte);
    }
    return out;
}

std::string AnsiToUtf8(ByteView bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (auto b : bytes) {
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0 && kHighControls[b - 0x80u] != 0) c = kHighControls[b - 0x80u];
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace merida
