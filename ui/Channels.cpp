/*
 * Maps channel and page numbers to the short texts that name controls and panels: the channel
 * suffix from ChannelLabel, the letter or number within one side, and each page's name part.
 */
#include "ui/Channels.h"

#include <array>
#include <string_view>

#include "model/UnitModel.h"

namespace merida {

namespace {

// Name part of the non-channel pages 12-18.
constexpr std::array<const char*, 7> kSpecialPages{"Comp", "Delay", "Gain", "Matrix", "Gate", "Limit", "Geq"};

}  // namespace

QString ChannelSuffix(int ch) {
    const std::string_view label = ChannelLabel(ch);
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QString ChannelLetterOrNumber(int ch) {
    if (ch < 0 || ch >= kChannelCount) return {};
    // Inputs count up from 'A'; outputs are numbered from 1 by subtracting kInputCount, so the
    // first output yields '1'.
    return IsInput(ch) ? QString(QChar(u'A' + ch)) : QString::number(ch - kInputCount + 1);
}

QString PageKey(int p) {
    if (p >= 0 && p < kChannelCount) return ChannelSuffix(p);
    // Pages kComp to kCount - 1 index kSpecialPages from zero, e.g. page 15 (kMatrix) takes entry
    // 3, 'Matrix'; any other number gives an empty string.
    if (p >= page::kComp && p < page::kCount) return QLatin1String(kSpecialPages[static_cast<std::size_t>(p - page::kComp)]);
    return {};
}

}  // namespace merida
