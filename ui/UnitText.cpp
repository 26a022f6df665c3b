#include "ui/UnitText.h"

#include <limits>

#include "session/AnsiText.h"

namespace merida {

QString UnitTextToQString(std::span<const std::uint8_t> bytes) { return QString::fromStdString(AnsiToUtf8(bytes)); }

std::vector<std::uint8_t> QStringToUnitText(const QString& text, std::size_t maxBytes) {
    return Utf8ToAnsi(text.toStdString(), maxBytes);
}

std::size_t UnitTextSize(const QString& text) {
    return Utf8ToAnsi(text.toStdString(), std::numeric_limits<std::size_t>::max()).size();
}

bool FitsUnitText(const QString& text) {
    // A character fits when it comes back unchanged from its bytes ('?' itself fits).
    const std::string utf8 = text.toStdString();
    const auto bytes = Utf8ToAnsi(utf8, std::numeric_limits<std::size_t>::max());
    return AnsiToUtf8(ByteView(bytes.data(), bytes.size())) == utf8;
}

QString LackingUnitText(const QString& text) {
    QString lacking;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the BMP is two QChars: checked and reported whole.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        if (!FitsUnitText(c)) lacking += c;
        i += n - 1;
    }
    return lacking;
}

QValidator::State UnitTextLimit::validate(QString& input, int& /*pos*/) const {
    return UnitTextSize(input) <= maxBytes_ ? Acceptable : Invalid;
}

}  // namespace merida
