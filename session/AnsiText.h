#pragma once
// Text the unit stores (preset and channel names, lock codes) is 8-bit text in the ANSI code
// page of the PC that wrote it: Windows code page 1252 for a Western European system, a
// double-byte code page (936, 950, 932, 949) for a Chinese, Japanese or Korean one. The
// program works in UTF-8. This is the one conversion: the session, the window
// (ui/UnitText.h) and the CLI's files and output all use it, so a stored byte reads as the
// same character everywhere.
//
// Which code page: one process-wide setting (SetAnsiCodePage), chosen at start-up from the
// user's locale as Windows chooses its system ANSI code page (CodePageForLocale), or from
// the user's override. Every conversion without an explicit code page uses it.
//
// Code page 1252: every byte maps to one character and back: the five bytes 1252 leaves
// undefined read as the C1 controls of the same number, and every code point U+0080-U+00FF
// converts to the byte of the same number (so text written as Latin-1 still reads back
// byte for byte).
//
// Double-byte code pages: a byte below 0x80 is ASCII, a lead byte and the trail byte after it
// are one character, as the system's converter (iconv) reads them. Names written by other
// tools, or cut to their field by a program that split a character, hold byte sequences the
// code page does not define: a lead byte at the end of the field, a lead byte followed by a
// byte that cannot trail it, a byte that is neither a character nor a lead. Such a byte reads
// as one character of its own, U+F700 + the byte (so 0x81 reads as U+F781), and that
// character converts back to exactly that byte. This keeps names byte for byte through a
// read, an edit of another name and a write, through the window's QString and through UTF-8
// files (JSON), where the usual alternatives fail: a lone surrogate per byte (U+DC80 + byte)
// is not valid UTF-8, and a replacement character loses the byte. U+F700-U+F7FF lies in the
// private-use area, which no code page here maps to any character of its own (a pair the
// converter reads into that range is treated as two undefined bytes). A pair the converter
// reads but whose character converts back to other bytes (a duplicate in the code page) is
// treated the same way, so reading and writing never change a byte.
//
// Writing cuts to the field's size between characters: a double-byte character that would
// not fit whole is dropped, never split.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Command.h"

namespace merida {

enum class CodePage : std::uint16_t {
    Western = 1252,            // Windows-1252
    SimplifiedChinese = 936,   // GBK
    TraditionalChinese = 950,  // Big5
    Japanese = 932,            // Shift JIS
    Korean = 949,              // Unified Hangul Code
};

inline constexpr std::array kCodePages{CodePage::Western, CodePage::SimplifiedChinese, CodePage::TraditionalChinese,
                                       CodePage::Japanese, CodePage::Korean};

constexpr int CodePageNumber(CodePage cp) { return static_cast<int>(cp); }
// The code page of a number (1252, 936, 950, 932, 949); none for any other.
std::optional<CodePage> CodePageFromNumber(long number);
// "1252, 936, 950, 932 or 949", for messages.
std::string_view CodePageNumbers();
// The script of a code page in English: "Western European", "Simplified Chinese", ...
std::string_view CodePageScript(CodePage cp);

// The code page Windows would take as the system ANSI code page for a POSIX locale name
// ("zh_CN.UTF-8", "ja_JP", "ko_KR.eucKR@euro"): zh_CN, zh_SG and a bare zh 936; zh_TW,
// zh_HK and zh_MO 950; ja 932; ko 949; any other locale, "C" and "POSIX" 1252.
CodePage CodePageForLocale(std::string_view locale);
// The locale's code page from the environment the usual way: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty; none set: the C locale (1252).
CodePage CodePageFromEnvironment();

// The process's code page (1252 until set). Safe to read from any thread.
void SetAnsiCodePage(CodePage cp);
CodePage AnsiCodePage();

// UTF-8 to the code page: a character the code page lacks, or a malformed UTF-8 sequence,
// becomes '?'. At most maxBytes bytes, cut between characters.
std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes);
std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes, CodePage cp);

// UTF-8 to the code page without replacement: none when a character has no bytes or the
// text is not valid UTF-8.
std::optional<std::vector<std::uint8_t>> Utf8ToAnsiExact(std::string_view utf8);
std::optional<std::vector<std::uint8_t>> Utf8ToAnsiExact(std::string_view utf8, CodePage cp);

// Code page bytes to UTF-8. In 1252 the five bytes the code page leaves undefined map to
// the C1 controls of the same number; in the other code pages undefined bytes map to
// U+F700 + byte (see above).
std::string AnsiToUtf8(ByteView bytes);
std::string AnsiToUtf8(ByteView bytes, CodePage cp);

// One character of stored text as the code page reads it: its code point and how many
// bytes it took (1 or 2). `undefined`: a byte the code page does not read, ch = U+F700 + byte.
struct AnsiChar {
    char32_t ch = 0;
    std::uint8_t size = 1;
    bool undefined = false;
};
// The characters of `bytes`, in order; their sizes add up to bytes.size(). For callers that
// show stored text with some characters escaped.
std::vector<AnsiChar> SplitAnsi(ByteView bytes, CodePage cp);

// The character U+F700 + byte stands for an undefined byte.
inline constexpr char32_t kUndefinedByteBase = 0xF700;

// A stored name as it is quoted for the user (comparisons, listings), in the process's code
// page: every character the code page reads as itself, but the quote character, backslashes,
// controls (ASCII and C1), DEL, the no-break space and bytes the code page does not read
// as \xNN, one per byte.
std::string EscapedName(ByteView name, char quote = '\'');

// Appends code point c as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace merida
