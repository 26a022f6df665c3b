#include "ui/UnitText.h"

#include "session/AnsiText.h"

namespace merida {

QString UnitTextToQString(std::span<const std::uint8_t> bytes) { return QString::fromStdString(AnsiToUtf8(bytes)); }

std::vector<std::uint8_t> QStringToUnitText(const QString& text, std::size_t maxBytes) {
    return Utf8ToAnsi(text.toStdString(), maxBytes);
}

bool FitsUnitText(const QString& text) {
    // A character fits when it comes back unchanged from its byte ('?' itself fits).
    const std::string utf8 = text.toStdString();
    const auto bytes = Utf8ToAnsi(utf8, utf8.size() + 1);
    return AnsiToUtf8(ByteView(bytes.data(), bytes.size())) == utf8;
}

}  // namespace merida
