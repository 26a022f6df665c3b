#pragma once
// Texts of the feature dialogs that the unit's language tables have no key for: the
// refusal of characters the unit cannot store, the lock code's repetition, the link rows'
// accessible names and the download's question and result. English and simplified
// Chinese, chosen by the current language like every other text.

#include <QString>

namespace merida {

class Texts;

enum class Say {
    NameNotInCodePage,   // a name holds characters the unit's code page lacks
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
    ImportStep,          // "import of %1 bands on %2": the undo step of a filter import
};

// The text in the current language; %1 and %2 replaced by the arguments given.
QString DialogText(const Texts& texts, Say what, const QString& a1 = {}, const QString& a2 = {});

}  // namespace merida
