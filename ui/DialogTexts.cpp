#include "ui/DialogTexts.h"

#include <array>

#include "ui/Language.h"

namespace merida {

namespace {

struct Entry {
    Say what;
    const char16_t* english;
    const char16_t* chinese;
};

constexpr std::array kEntries{
    Entry{Say::NameNotInCodePage, u"The unit cannot store \"%1\" in a name. Use letters, digits and Western European characters.",
          u"设备无法在名称中保存“%1”。请使用字母、数字和西欧字符。"},
    Entry{Say::CodeNotInCodePage, u"The unit cannot take \"%1\" in a lock code. Use letters and digits.",
          u"设备无法在锁定密码中使用“%1”。请使用字母和数字。"},
    Entry{Say::LockRepeat, u"Repeat Password", u"再次输入密码"},
    Entry{Say::LockCodesDiffer, u"The two passwords differ. The unit was not locked.", u"两次输入的密码不一致，设备未锁定。"},
    Entry{Say::LockCodeEmpty, u"Type a password of one to four characters.", u"请输入一到四个字符的密码。"},
    Entry{Say::LinkFollows, u"%1 follows %2", u"%1 跟随 %2"},
    Entry{Say::LinkLeads, u"%1 on its own", u"%1 独立"},
    Entry{Say::CopySource, u"%1 copy source", u"%1 复制来源"},
    Entry{Say::CopyDestination, u"%1 copy destination", u"%1 复制目标"},
    Entry{Say::SineFrequency, u"Sine wave frequency", u"正弦波频率"},
    Entry{Say::PresetList, u"Presets", u"预设列表"},
    Entry{Say::PresetNameEdit, u"Preset name", u"预设名称"},
    Entry{Say::ChannelNameEdit, u"%1 name", u"%1 名称"},
    Entry{Say::DownloadTitle, u"Write a unit file into the unit", u"将设备文件写入设备"},
    Entry{Say::DownloadQuestion,
          u"Write \"%1\" from this PC into the unit?\n\nThe file holds %2 stored preset(s) and the unit's settings. "
          u"Every preset now on the unit will be erased and replaced by the file's.",
          u"将本电脑上的“%1”写入设备？\n\n文件中有 %2 个已存储的预设和设备设置。设备上现有的所有预设将被清除并由文件中的预设替换。"},
    Entry{Say::DownloadConfirm, u"Write into unit", u"写入设备"},
    Entry{Say::DownloadVerified, u"The unit was read back: it now holds \"%1\".", u"已回读设备：设备现在保存的是“%1”。"},
    Entry{Say::DownloadDiffers, u"The unit was read back: it differs from \"%1\" in %2 place(s).",
          u"已回读设备：与“%1”有 %2 处不同。"},
    Entry{Say::DownloadNotBack, u"The unit was written but did not come back after its restart. Connect again to check it.",
          u"已写入设备，但设备重启后未能重新连接。请重新连接后检查。"},
    Entry{Say::ImportFiltersMenu, u"Import filters…", u"导入滤波器…"},
    Entry{Say::ExportFiltersMenu, u"Export filters…", u"导出滤波器…"},
    Entry{Say::ImportFiltersTitle, u"Import filters from %1", u"从 %1 导入滤波器"},
    Entry{Say::ExportFiltersTitle, u"Export filters", u"导出滤波器"},
    Entry{Say::FilterChannel, u"Channel", u"通道"},
    Entry{Say::FilterFileSection, u"Channel in the file", u"文件中的通道"},
    Entry{Say::ImportBands, u"PEQ bands to be set", u"将要设置的 PEQ 频段"},
    Entry{Say::ImportNotes, u"Approximations and skipped lines", u"近似处理和跳过的行"},
    Entry{Say::ImportNoNotes, u"Every filter fits the unit exactly.", u"所有滤波器都与设备完全吻合。"},
    Entry{Say::ImportSummary,
          u"%1 filter(s) of the file will be set on %2. Nothing changes until you press Set bands.",
          u"文件中的 %1 个滤波器将设置到 %2。按下“设置频段”之前不会做任何更改。"},
    Entry{Say::ImportRefused, u"\"%1\" cannot be imported: %2. Nothing was changed.",
          u"无法导入“%1”：%2。未做任何更改。"},
    Entry{Say::ImportApply, u"Set bands", u"设置频段"},
    Entry{Say::ExportText, u"Text to be written", u"将要写入的文本"},
    Entry{Say::ExportSummary, u"The PEQ bands of %1 as filter lines that equaliser programs read.",
          u"%1 的 PEQ 频段，以均衡器程序可读取的滤波器行格式保存。"},
    Entry{Say::ExportSave, u"Save…", u"保存…"},
    Entry{Say::ExportFailed, u"\"%1\" could not be written.", u"无法写入“%1”。"},
    Entry{Say::EditMenu, u"Edit", u"编辑"},
    Entry{Say::Undo, u"Undo", u"撤销"},
    Entry{Say::Redo, u"Redo", u"重做"},
    Entry{Say::UndoStep, u"Undo %1", u"撤销 %1"},
    Entry{Say::RedoStep, u"Redo %1", u"重做 %1"},
    Entry{Say::ImportStep, u"import of %1 bands on %2", u"导入 %2 的 %1 个频段"},
};

}  // namespace

QString DialogText(const Texts& texts, Say what, const QString& a1, const QString& a2) {
    const bool english = texts.CurrentLanguage() == kLanguageEnglish;
    for (const Entry& e : kEntries) {
        if (e.what != what) continue;
        QString text = QString::fromUtf16(english ? e.english : e.chinese);
        // One pass, so an argument that holds "%2" (a file name, a typed name) stays as typed.
        if (text.contains(QLatin1String("%2"))) return text.arg(a1, a2);
        if (text.contains(QLatin1String("%1"))) return text.arg(a1);
        return text;
    }
    return {};
}

}  // namespace merida
