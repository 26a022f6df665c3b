#pragma once
// The one conversion between the unit's 8-bit text (channel and preset names, lock codes:
// the process's code page, see session/AnsiText.h) and the window's QString. Every stored
// byte maps to a character and back, so a name survives a round trip.

#include <QString>
#include <QValidator>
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
// Text to stored bytes: '?' for a character the code page lacks, at most maxBytes, cut
// between characters (a double-byte character that does not fit whole is left out).
std::vector<std::uint8_t> QStringToUnitText(const QString& text, std::size_t maxBytes);
// How many bytes text takes in the unit's code page.
std::size_t UnitTextSize(const QString& text);
// Whether every character of text has bytes in the unit's code page. Names and codes are
// checked before they go out: the unit would otherwise store a '?' the user never typed.
bool FitsUnitText(const QString& text);
// The characters of text that the unit's code page lacks, in order.
QString LackingUnitText(const QString& text);

// Keeps an edit's text within a field of maxBytes bytes in the unit's code page: a Chinese
// character takes two of a channel name's eight.
class UnitTextLimit final : public QValidator {
public:
    UnitTextLimit(std::size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    std::size_t maxBytes_;
};

}  // namespace merida
