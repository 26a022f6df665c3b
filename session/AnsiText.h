#pragma once
// Text the unit stores (preset and channel names, lock codes) is 8-bit text in the Windows
// ANSI code page 1252, which the unit's own editor used. The program works in UTF-8. This is
// the one conversion: the session, the window (ui/UnitText.h) and the CLI's files and output
// all use it, so a stored byte reads as the same character everywhere.
//
// Every byte maps to one character and back: the five bytes 1252 leaves undefined read as
// the C1 controls of the same number, and every code point U+0080-U+00FF converts to the
// byte of the same number (so text written as Latin-1 still reads back byte for byte).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/LCmd.h"

namespace merida {

// UTF-8 to code page 1252, one byte per character: a character the code page lacks, or a
// malformed UTF-8 sequence, becomes '?'. At most maxBytes bytes.
std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes);

// UTF-8 to code page 1252 without replacement: none when a character has no byte or the
// text is not valid UTF-8.
std::optional<std::vector<std::uint8_t>> Utf8ToAnsiExact(std::string_view utf8);

// Code page 1252 bytes to UTF-8. The five bytes the code page leaves undefined map to
// the C1 controls of the same number.
std::string AnsiToUtf8(ByteView bytes);

}  // namespace merida
