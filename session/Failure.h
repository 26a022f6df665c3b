#pragma once
// Why an operation on the unit did not start or did not finish, as a value. The session
// hands it to its view in one call (SessionView::SequenceFailed); each view turns the kind
// into its own words: the window into the editor's message box (FailureTextKey below), the
// command line into a sentence and an exit code (app/cli).

#include <cstdint>
#include <string>
#include <string_view>

namespace merida {

// The multi-step sequences, for views that wait on them (merida-cli).
enum class SessionSequence : std::uint8_t {
    ReadAll,      // the live image read ended (after connect, recall, factory, copy, link)
    Upload,       // every stored preset read; the unit file was handed to SaveUnitFile
    Download,     // every record written and the reset command sent
    PresetStore,  // the store's two acknowledgements arrived
    FilePlayer,   // the end marker of a played preset file was answered
};

// What a transfer's progress says it is doing.
enum class TransferStage : std::uint8_t {
    None,               // nothing (the status line is cleared)
    ReadingUnit,        // the live image and the preset names
    ReadingPresets,     // a backup's stored presets
    WritingPresets,     // a restore's records
    StoringPreset,      // a preset store
    RecallingPreset,    // a preset recall
    WritingParameters,  // a preset file played to the unit
};

struct Failure {
    enum class Kind : std::uint8_t {
        NotConnected,         // no unit has answered: the operation cannot start
        NothingStored,        // a backup of a unit that holds no stored preset
        NotAUnitFile,         // a restore of bytes that are no unit file
        NotAPresetFile,       // a preset file to play that is no preset file
        NotAUnit,             // the device that answered the search is no MERIDA
        OtherVersion,         // the unit speaks another protocol version
        NoLockState,          // the unit never gave its lock state: the connection ends
        Garbled,              // a step's answers stayed malformed or never came: stopped
        PresetsKeptChanging,  // a backup's reads of one preset never agreed (another client)
    };
    Kind kind = Kind::Garbled;
    SessionSequence sequence = SessionSequence::ReadAll;  // the sequence that failed
    std::string detail;  // what the kind alone does not say: the preset, the step, the reason
};

// The language key of the editor's message for a failure; empty where the message is the
// detail itself.
std::string_view FailureTextKey(const Failure& failure);

// The language key of the progress dialog's status line for a stage (empty for None).
std::string_view StageTextKey(TransferStage stage);

}  // namespace merida
