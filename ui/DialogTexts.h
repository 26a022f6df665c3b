#pragma once
// Texts of the feature dialogs that the unit's language tables have no key for: the
// refusal of characters the unit cannot store, the lock code's repetition, the link rows'
// accessible names and the download's question and result. English and simplified
// Chinese, chosen by the current language like every other text.

#include <QString>

namespace merida {

class Texts;

enum class Say {
    NameNotInCodePage,   // a name holds characters the unit's code page lacks; %2 its script
    CodeNotInCodePage,   // the same for a lock code
    LockRepeat,          // label of the lock code's second field
    LockCodesDiffer,     // the two fields differ
    LockCodeEmpty,       // nothing typed
    LinkFollows,         // "%1 follows %2" (accessible name of a link button)
    LinkLeads,           // "%1 leads its own group"
    CopySource,          // "%1 copy source"
    CopyDestination,     // "%1 copy destination"
    SineFrequency,       // "Sine wave frequency"
    PresetList,          // "Preset list"
    PresetNameEdit,      // "Preset name"
    ChannelNameEdit,     // "%1 name"
    DownloadTitle,       // the question's title
    DownloadQuestion,    // %1 file, %2 stored presets in it
    DownloadConfirm,     // the OK button of the question
    DownloadVerified,    // %1 file
    DownloadDiffers,     // %1 file, %2 number of differences
    DownloadNotBack,     // the unit did not come back after its restart
    DownloadCutTitle,    // the offer after an interrupted download: its title
    DownloadCut,         // %1 file, %2 what is incomplete (DownloadCutPresets / DownloadCutSettings)
    DownloadCutPresets,  // %1 the user presets ("U02, U05–U20")
    DownloadCutSettings, // no preset is incomplete, but the unit's settings may be
    DownloadAgain,       // its button
    StoreCutTitle,       // the offer after a store the unit never confirmed
    StoreCut,            // %1 preset name, %2 memory ("U03")
    StoreAgain,          // its button
    NotNow,              // the button that leaves it
    ImportFiltersMenu,   // File menu items
    ExportFiltersMenu,
    ImportFiltersTitle,  // %1 file
    ExportFiltersTitle,
    FilterChannel,       // the channel chooser
    FilterFileSection,   // the file's Channel: section chooser
    ImportBands,         // caption of the bands to be set
    ImportNotes,         // caption of the approximations
    ImportNoNotes,       // no approximation at all
    ImportSummary,       // %1 filters, %2 channel
    ImportRefused,       // %1 file, %2 reason (the reason stays in English)
    ImportApply,         // the OK button
    ExportText,          // caption of the text to be written
    ExportSummary,       // %1 channel
    ExportSave,          // the OK button
    ExportFailed,        // %1 file
    EditMenu,            // the Edit menu
    Undo,                // "Undo" with nothing to undo
    Redo,
    UndoStep,            // "Undo %1" (%1 the step's parameter)
    RedoStep,
    // Preset memories.
    PresetEmpty,         // the name column of a memory that holds no preset
    RecallEmpty,         // %1 memory ("U06")
    RecallQuestion,      // %1 memory, %2 its name
    StoreOverQuestion,   // %1 memory, %2 the name it holds
    StoreOverConfirm,
    // Lock.
    UnitLocked,
    // Files.
    OpenTitle,
    OpenQuestion,        // %1 file
    OpenConfirm,
    OpenUndoStep,        // the Edit menu's name of the step
    OpenOutOfRange,      // %1 file, %2 "N value(s) ..., first: ..."
    OpenOutOfRangeCount, // %1 number of values, %2 the first of them
    OpenClamp,
    UploadSaved,         // %1 file, %2 stored presets in it
    // Link and copy.
    LinkTakes,           // "%1 takes the settings of %2."
    LinkNothingCopied,   // no channel takes another's settings
    LinkUndoable,        // the change is one Edit > Undo step
    CopyQuestion,        // %1 source, %2 destination
    CopyConfirm,
    LinkUndoStep,
    CopyUndoStep,        // %1 source, %2 destination
    // Test tone in the main window.
    ToneOn,              // %1 what plays
    ToneOff,             // the button that stops it
    // Unsaved changes.
    TitleChanged,        // %1 preset label ("U05")
    ExitChanged,         // %1 preset label
    // The lost link.
    LinkLostTitle,
    LinkLost,            // %1 link, %2 reason
    LinkLostNoAnswer,
    LinkLostPortFailed,
    LinkLostRemoved,
    ReconnectIn,         // %1 seconds
    ReconnectStop,
    Reconnecting,
    Close,
    // Comparing editor and unit.
    CompareMenu,
    CompareReading,
    CompareSame,
    CompareTitle,
    CompareDiffers,      // %1 number of differences
    CompareLine,         // %1 parameter, %2 "editor x, unit y"
    CompareValues,       // %1 editor's value, %2 unit's
    CompareSendEditor,
    CompareTakeUnit,
    CompareSetting,      // the list's columns
    CompareEditor,
    CompareUnit,
    CompareUnitWide,     // the group of settings that belong to no channel
    CompareOffline,      // %1 number of differences: after edits made off line
    CompareChanged,      // %1 number of differences: the unit changed while connected
    CompareFailed,
    ImportStep,          // "import of %1 bands on %2": the undo step of a filter import
    // The code page of names (Edit menu).
    CodePageMenu,
    CodePageAutomatic,   // %1 the locale's code page ("Automatic: Simplified Chinese (936)")
    CodePageItem,        // %1 script, %2 number
    ScriptWestern,
    ScriptSimplifiedChinese,
    ScriptTraditionalChinese,
    ScriptJapanese,
    ScriptKorean,
};

// The text in the current language; %1 and %2 replaced by the arguments given.
QString DialogText(const Texts& texts, Say what, const QString& a1 = {}, const QString& a2 = {});

// A code page of names (1252, 936, 950, 932, 949) in the current language:
// "Simplified Chinese (936)"; the script alone: "Simplified Chinese".
QString CodePageText(const Texts& texts, int codePage);
QString CodePageScriptText(const Texts& texts, int codePage);
// The script of the code page names are read and written in now.
QString CurrentCodePageScript(const Texts& texts);

}  // namespace merida
