#pragma once
// Text the unit stores (preset names, lock codes) is 8-bit text in the Windows ANSI code
// page 1252, which the unit's own editor used. The program works in UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/LCmd.h"

namespace merida {

// UTF-8 to code page 1252, one byte per character: a character the code page lacks, or a
// malformed UTF-8 sequence, becomes '?'. At most maxBytes bytes.
std::vector<std::uint8_t> Utf8ToAnsi(std::string_view utf8, std::size_t maxBytes);

// Code page 1252 bytes to UTF-8. The five bytes the code page leaves undefined map to
// the C1 controls of the same number.
std::string AnsiToUtf8(ByteView bytes);

}  // namespace merida
