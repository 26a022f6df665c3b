#include "ui/UnitText.h"

#include "session/AnsiText.h"

namespace merida {

QString UnitTextToQString(ByteView bytes) { return QString::fromStdString(AnsiToUtf8(bytes)); }

std::vector<std::uint8_t> QStringToUnitText(const QString& text, std::size_t maxBytes) {
    return Utf8ToAnsi(text.toStdString(), maxBytes);
}

}  // namespace merida
