/*
 * Turns a failure or a transfer stage into the language key a view looks up for its message box or
 * progress status line; an empty key means there is no text to look up.
 */
#include "session/Failure.h"

namespace merida {

std::string_view FailureTextKey(const Failure& failure) {
    using Kind = Failure::Kind;
    switch (failure.kind) {
        case Kind::NotConnected: return "SID_INFO_CON_FIRST";
        case Kind::NothingStored: return "SID_INFO_NO_SAVE_EXIST";
        case Kind::NotAUnitFile: return "SID_INFO_ERROR_DOWNLAOD";
        case Kind::NotAPresetFile: return "SID_INFO_ERROR_FILE";
        case Kind::NotAUnit: return "SID_INFO_ERROR_UNIT";
        case Kind::OtherVersion: return "SID_INFO_ERROR_VERSION";
        case Kind::NoLockState: return "SID_INFO_ERROR_CMD";
        case Kind::Garbled:
            // A garbled download shares its message with a file that is no unit file; any other
            // sequence gets the command-error message.
            return failure.sequence == SessionSequence::Download ? "SID_INFO_ERROR_DOWNLAOD" : "SID_INFO_ERROR_CMD";
        // Empty: the view shows the failure's detail as the whole message.
        case Kind::PresetsKeptChanging: return {};
    }
    // Reached only by a value outside the enum, which falls back to the command-error message.
    return "SID_INFO_ERROR_CMD";
}

std::string_view StageTextKey(TransferStage stage) {
    switch (stage) {
        case TransferStage::None: return {};
        case TransferStage::ReadingUnit: return "SID_UPLOAD_PARAMETER";
        case TransferStage::ReadingPresets: return "SID_UPLOAD_PRESET";
        case TransferStage::WritingPresets: return "SID_DOWNLOAD_PRESET";
        case TransferStage::StoringPreset: return "SID_STORE_PRESET";
        case TransferStage::RecallingPreset: return "SID_LOAD_PRESET";
        case TransferStage::WritingParameters: return "SID_DOWNLOAD_PARAMETER";
    }
    // A value outside the enum clears the status line, as None does.
    return {};
}

}  // namespace merida
