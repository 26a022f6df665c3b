#pragma once
// The one conversion between the unit's 8-bit text (channel and preset names: the code
// page 1252 the unit's own editor wrote, see session/AnsiText.h) and the window's QString.
// Every stored byte maps to one character and back, so a name survives a round trip.

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace merida {

// Stored bytes (up to the caller's end, no terminator handling) to text.
QString UnitTextToQString(std::span<const std::uint8_t> bytes);
inline QString UnitTextToQString(std::string_view bytes) {
    return UnitTextToQString(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
// UTF-8 text from the session (SessionView's names, already converted) to QString.
inline QString SessionText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
// Text to stored bytes: one byte per character, '?' for a character the code page lacks,
// at most maxBytes.
std::vector<std::uint8_t> QStringToUnitText(const QString& text, std::size_t maxBytes);
// Whether every character of text has a byte in the unit's code page. Names and codes are
// checked before they go out: the unit would otherwise store a '?' the user never typed.
bool FitsUnitText(const QString& text);

}  // namespace merida
