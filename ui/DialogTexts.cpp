/*
 * Holds the English and simplified Chinese wording of the feature dialogs in one constant table
 * and turns a Say key into display text. DialogText is the only reader of the table: it hands the
 * table, the key and up to two arguments to LookUpBilingual, which picks the wording for the
 * current language. The code page helpers build on DialogText: CodePageScriptText maps a code page
 * number to a script entry, CodePageText adds the number through the CodePageItem pattern, and
 * CurrentCodePageScript applies the mapping to the code page in use now.
 */
#include "ui/DialogTexts.h"

#include <array>

#include "session/AnsiText.h"
#include "ui/Language.h"

namespace merida {

namespace {

// One row of the table: a key and its two wordings. The same arguments fill whichever wording is
// chosen, so both must carry the same %1 and %2 markers, though not necessarily in the same order.
struct Entry {
    // The Say value DialogText callers ask for; the row is found by this key, not by its place in
    // the array.
    Say key;
    // A UTF-16 string literal, so the pointer refers to storage that lasts for the whole program.
    const char16_t* english;
    // Markers may sit in a different order than in the English text: ImportStep reads "导入 %2 的 %1
    // 个频段", so the arguments 9 and Out2 still land where each language needs them.
    const char16_t* chinese;
};

// The element type and count are deduced from the initialisers, and constexpr builds the table at
// compile time. Keys with the same wording keep separate rows (CompareUnit and CompareUnitWide
// both read "Unit") so each can be worded apart later without touching callers. A row without
// markers, such as Undo, ignores any arguments it is given.
constexpr std::array kEntries{
    Entry{Say::NameNotInCodePage, u"The unit cannot store \"%1\" in a name. Use letters, digits and %2 characters.",
          u"设备无法在名称中保存“%1”。请使用字母、数字和%2字符。"},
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
          u"Every preset now on the unit will be erased and replaced by the file's, and the live settings the unit "
          u"plays now are lost: it restarts with the factory settings (F00).",
          u"将本电脑上的“%1”写入设备？\n\n文件中有 %2 个已存储的预设和设备设置。设备上现有的所有预设将被清除并由文件中的预设替换，"
          u"设备当前运行的设置也将丢失：设备重启后使用出厂设置 (F00)。"},
    Entry{Say::DownloadConfirm, u"Write into unit", u"写入设备"},
    Entry{Say::DownloadVerified,
          u"The unit was read back: it now holds \"%1\" (%2 stored preset(s) and its settings) and plays the factory "
          u"settings (F00).",
          u"已回读设备：设备现在保存的是“%1”（%2 个已存储的预设及其设置），当前运行出厂设置 (F00)。"},
    Entry{Say::DownloadDiffers, u"The unit was read back: it differs from \"%1\" in %2 place(s).",
          u"已回读设备：与“%1”有 %2 处不同。"},
    Entry{Say::DownloadNotBack, u"The unit was written but did not come back after its restart. Connect again to check it.",
          u"已写入设备，但设备重启后未能重新连接。请重新连接后检查。"},
    Entry{Say::DownloadCutTitle, u"Write into unit interrupted", u"写入设备被中断"},
    Entry{Say::DownloadCut,
          u"Writing \"%1\" into the unit was interrupted before it ended: %2\n\nWrite the file into the unit again now?",
          u"将“%1”写入设备的过程在完成前被中断：%2\n\n现在重新将该文件写入设备？"},
    Entry{Say::DownloadCutPresets, u"the user presets %1 are incomplete or erased.", u"用户预设 %1 不完整或已被清除。"},
    Entry{Say::DownloadCutSettings, u"the unit's settings may be incomplete.", u"设备设置可能不完整。"},
    Entry{Say::DownloadAgain, u"Write again", u"重新写入"},
    Entry{Say::StoreCutTitle, u"Preset not stored", u"预设未存储"},
    Entry{Say::StoreCut,
          u"The link was lost before the unit confirmed storing \"%1\" in %2: the preset was not stored.\n\n"
          u"Store the live settings in %2 now?",
          u"设备确认将“%1”存储到 %2 之前连接已断开：该预设未被存储。\n\n现在将当前设置存储到 %2？"},
    Entry{Say::StoreAgain, u"Store now", u"现在存储"},
    Entry{Say::NotNow, u"Not now", u"暂不"},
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
    Entry{Say::PresetEmpty, u"(empty)", u"（空）"},
    Entry{Say::RecallEmpty, u"%1 holds no preset. Nothing was recalled; the unit is unchanged.",
          u"%1 中没有预设。未调用任何预设，设备未改变。"},
    Entry{Say::RecallQuestion, u"Recall %1 \"%2\"? The unit's live settings are replaced by it.",
          u"调用 %1“%2”？设备当前的设置将被它替换。"},
    Entry{Say::StoreOverQuestion, u"%1 already holds \"%2\". Store the live settings over it? \"%2\" is replaced.",
          u"%1 已保存“%2”。要用当前设置覆盖它吗？“%2”将被替换。"},
    Entry{Say::StoreOverConfirm, u"Replace", u"替换"},
    Entry{Say::UnitLocked, u"The unit is locked and the link is closed. Connect again and give the password to unlock it.",
          u"设备已锁定，连接已关闭。请重新连接并输入密码以解锁。"},
    Entry{Say::OpenTitle, u"Open a preset file", u"打开预设文件"},
    Entry{Say::OpenQuestion,
          u"Send the settings of \"%1\" to the unit? The unit's live settings are replaced; Edit > Undo sends them back.",
          u"将“%1”中的设置发送到设备？设备当前的设置将被替换；“编辑 > 撤销”可将其恢复。"},
    Entry{Say::OpenConfirm, u"Send to unit", u"发送到设备"},
    Entry{Say::OpenUndoStep, u"Open %1", u"打开 %1"},
    Entry{Say::OpenOutOfRange,
          u"\"%1\" holds %2. Sent as they stand, they would set what no control can show. Bring them to the nearest "
          u"values the controls hold and open the file, or cancel?",
          u"“%1”中有%2。如果原样发送，它们会设置任何控件都无法显示的值。要将它们调整到控件可表示的最接近的值并打开文件，还是取消？"},
    Entry{Say::OpenOutOfRangeCount, u"%1 value(s) the controls cannot hold (first: %2)", u"%1 个控件无法表示的值（第一个：%2）"},
    Entry{Say::OpenClamp, u"Bring within and open", u"调整并打开"},
    Entry{Say::UploadSaved, u"The unit's settings and %2 stored preset(s) were saved to \"%1\".",
          u"设备设置和 %2 个已存储的预设已保存到“%1”。"},
    Entry{Say::LinkTakes, u"%1 takes the settings of %2.", u"%1 将采用 %2 的设置。"},
    Entry{Say::LinkNothingCopied, u"No channel takes another channel's settings.", u"没有通道会采用其他通道的设置。"},
    Entry{Say::LinkUndoable, u"Edit > Undo takes the change back.", u"“编辑 > 撤销”可撤回此更改。"},
    Entry{Say::CopyQuestion, u"Copy %1 onto %2? %2's settings are replaced.", u"将 %1 复制到 %2？%2 的设置将被替换。"},
    Entry{Say::CopyConfirm, u"Copy", u"复制"},
    Entry{Say::LinkUndoStep, u"link change", u"链接更改"},
    Entry{Say::CopyUndoStep, u"copy %1 onto %2", u"复制 %1 到 %2"},
    Entry{Say::ToneOn, u"Test tone: %1", u"测试信号：%1"},
    Entry{Say::ToneOff, u"Tone off", u"关闭测试信号"},
    Entry{Say::TitleChanged, u"changed since %1", u"自 %1 以来已更改"},
    Entry{Say::ExitChanged,
          u"The unit's settings have changed since preset %1 was stored or recalled. They stay on the unit but are in no preset.",
          u"自存储或调用预设 %1 以来，设备设置已更改。这些设置保留在设备上，但未保存在任何预设中。"},
    Entry{Say::LinkLostTitle, u"Link Broken", u"连接中断"},
    Entry{Say::LinkLost, u"The link to the unit at %1 was lost: %2.", u"与 %1 上设备的连接已中断：%2。"},
    Entry{Say::LinkLostNoAnswer, u"the unit stopped answering or closed the connection", u"设备停止应答或关闭了连接"},
    Entry{Say::LinkLostPortFailed, u"the serial port failed", u"串口出错"},
    Entry{Say::LinkLostRemoved, u"the device was removed", u"设备已被移除"},
    Entry{Say::ReconnectIn, u"Connecting again in %1 s.", u"%1 秒后重新连接。"},
    Entry{Say::ReconnectStop, u"Stop", u"停止"},
    Entry{Say::Reconnecting, u"Connecting again…", u"正在重新连接…"},
    Entry{Say::Close, u"Close", u"关闭"},
    Entry{Say::CompareMenu, u"Compare with unit", u"与设备比较"},
    Entry{Say::CompareReading, u"Reading the unit to compare it with the editor…", u"正在读取设备以与编辑器比较…"},
    Entry{Say::CompareSame, u"The unit holds what the editor shows.", u"设备与编辑器显示的一致。"},
    Entry{Say::CompareTitle, u"Editor and unit differ", u"编辑器与设备不一致"},
    Entry{Say::CompareDiffers, u"The unit differs from the editor in %1 place(s):", u"设备与编辑器有 %1 处不同："},
    Entry{Say::CompareLine, u"%1: %2", u"%1：%2"},
    Entry{Say::CompareValues, u"editor %1, unit %2", u"编辑器 %1，设备 %2"},
    Entry{Say::CompareSendEditor, u"Send the editor's settings to the unit", u"将编辑器的设置发送到设备"},
    Entry{Say::CompareTakeUnit, u"Take the unit's settings", u"采用设备的设置"},
    Entry{Say::CompareSetting, u"Setting", u"参数"},
    Entry{Say::CompareEditor, u"Editor", u"编辑器"},
    Entry{Say::CompareUnit, u"Unit", u"设备"},
    Entry{Say::CompareUnitWide, u"Unit", u"设备"},
    Entry{Say::CompareOffline, u"The editor was changed while off line. The unit differs from it in %1 place(s):",
          u"编辑器在离线时被修改。设备与编辑器有 %1 处不同："},
    Entry{Say::CompareChanged, u"The unit was changed by another program. It now differs from the editor in %1 place(s):",
          u"设备已被其他程序修改，现在与编辑器有 %1 处不同："},
    Entry{Say::CompareFailed, u"The unit could not be read for the comparison.", u"无法读取设备进行比较。"},
    Entry{Say::ImportStep, u"import of %1 bands on %2", u"导入 %2 的 %1 个频段"},
    Entry{Say::CodePageMenu, u"Code page of names", u"名称编码"},
    Entry{Say::CodePageAutomatic, u"Automatic: %1", u"自动：%1"},
    Entry{Say::CodePageItem, u"%1 (%2)", u"%1 (%2)"},
    Entry{Say::ScriptWestern, u"Western European", u"西欧"},
    Entry{Say::ScriptSimplifiedChinese, u"Simplified Chinese", u"简体中文"},
    Entry{Say::ScriptTraditionalChinese, u"Traditional Chinese", u"繁体中文"},
    Entry{Say::ScriptJapanese, u"Japanese", u"日文"},
    Entry{Say::ScriptKorean, u"Korean", u"韩文"},
};

}  // namespace

// a1 fills %1 and a2 fills %2 of the chosen wording. When the lookup yields no text, value_or
// turns that into an empty QString, so callers always get a string and never an empty optional.
QString DialogText(const Texts& texts, Say what, const QString& a1, const QString& a2) {
    // The table and the key go to the shared bilingual lookup together with the Texts object that
    // knows the current language.
    return LookUpBilingual(texts, kEntries, what, a1, a2).value_or(QString());
}

// Only four numbers have a script of their own; every other value, including 1252, 0 or a negative
// number, falls to the default and reads as Western European.
QString CodePageScriptText(const Texts& texts, int codePage) {
    // Each case returns at once, so no case falls through to the next.
    switch (codePage) {
        // For example 936 gives "Simplified Chinese" in English and "简体中文" in Chinese.
        case 936: return DialogText(texts, Say::ScriptSimplifiedChinese);
        case 950: return DialogText(texts, Say::ScriptTraditionalChinese);
        case 932: return DialogText(texts, Say::ScriptJapanese);
        case 949: return DialogText(texts, Say::ScriptKorean);
        // The default also covers numbers no dialog offers, so a caller can never receive an empty
        // script name here.
        default: return DialogText(texts, Say::ScriptWestern);
    }
}

// The code page in use comes from AnsiCodePage through CodePageNumber, and the number it yields
// goes through the same mapping, so the automatic entry and the listed entries name a script in
// the same words.
QString CurrentCodePageScript(const Texts& texts) { return CodePageScriptText(texts, CodePageNumber(AnsiCodePage())); }

// CodePageItem is "%1 (%2)" in both languages, so only the script part changes with the language.
QString CodePageText(const Texts& texts, int codePage) {
    // Worked example: 936 gives the script "Simplified Chinese" and the number "936", so the
    // result is "Simplified Chinese (936)"; 1250 falls to the default and reads "Western European
    // (1250)".
    return DialogText(texts, Say::CodePageItem, CodePageScriptText(texts, codePage), QString::number(codePage));
}

}  // namespace merida
