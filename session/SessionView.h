#pragma once
// What the device session shows, and the only way it shows anything. The main window
// implements this interface; merida-cli implements it with terminal output; tests record
// the calls.
//
// Contract:
//  - Texts are language keys ("SID_SCAN", "SID_INFO_ERROR_UNIT"), looked up by the view
//    when shown (LookupText); the few literal texts are named where they occur.
//  - Every call comes from the session's thread (the GUI thread) and returns at once: a
//    dialog documented as "modal" blocks the user's input to the rest of the window, never
//    the caller (no nested event loop runs inside a call; the session's calls come from
//    inside its reply handling). Messages that come while one is on screen wait their turn.
//  - The session never asks the view for a value it needs to continue; user choices come
//    back as calls into the session (Session.h), and what must wait until the user has read
//    a message goes through WhenMessagesClosed.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "model/UnitImage.h"
#include "protocol/Command.h"
#include "session/Failure.h"

namespace merida {

// One decoded level reply: bar positions and lamps (see session/Levels.h).
struct MeterFrame {
    // Channels 0-3 inputs A-D (positions 0-9), 4-11 outputs 1-8 (positions 0-8).
    std::array<int, 12> position{};
    // Output n (0-7): its compressor / limiter is acting and the control allows it.
    std::array<bool, 8> compressor{};
    std::array<bool, 8> limiter{};
    // Channel c's level reached digital full scale (1.0, 0 dBFS): the signal clips.
    std::array<bool, 12> clipped{};
    bool operator==(const MeterFrame&) const = default;
};

enum class UnlockOutcome : std::uint8_t {
    Accepted,  // the unit took the code; the read-all sequence follows 100 ms later
    Refused,   // "Password Error!!": the prompt stays, its edit back to "****"
    TimedOut,  // "Check Time Out!" after 31 checks; the session then cancels (disconnects)
};

// Why the link to a unit that had answered was lost (the editor did not close it).
enum class LinkLoss : std::uint8_t {
    NoAnswer,       // the unit stopped answering, or the network connection was closed
    DeviceRemoved,  // the unit's USB device went away
    PortFailed,     // the serial port failed
};

class SessionView {
public:
    virtual ~SessionView() = default;

    // ---- Connect dialog (ConnectDialog) ------------------------------------------------------
    virtual void ShowConnectDialog() = 0;  // modal
    virtual void CloseConnectDialog() = 0;
    // lblScan: the text of `key` followed directly by `suffix` (a port name and " ......").
    virtual void SetScanStatus(std::string_view key, std::string_view suffix) = 0;
    // lblDeviceID: "k/n" or empty.
    virtual void SetScanCounter(std::string_view text) = 0;
    // pbScan. maximum < 0 leaves the maximum as it is.
    virtual void SetScanProgress(int position, int maximum) = 0;
    // btnOK (Scanning), btnId (Set), btnExit (Demo).
    virtual void SetScanButtonsEnabled(bool enabled) = 0;

    // ---- Main window connection indicators ------------------------------------------------
    // rzbMenuLink and the Connect menu item, enabled or disabled; disabling also sets the
    // button up.
    virtual void SetConnectControlsEnabled(bool enabled) = 0;
    // The Connect menu item's caption: "SID_CONNECT" or "SID_DISCONNECT".
    virtual void SetConnectCaption(std::string_view key) = 0;
    // Identity accepted: rzbMenuLink "SID_ONLINE" and down, Connect "SID_DISCONNECT",
    // lbConInterface = interfaceLabel (the serial port name, "USB" or "NET").
    virtual void ShowOnline(std::string_view interfaceLabel) = 0;
    // Disconnected: "SID_CONNECT", "SID_OFFLINE", the program title, lbConInterface empty,
    // rzbMenuLink and Connect enabled, rzbMenuLink up, the main window enabled.
    virtual void ShowOffline() = 0;
    // The whole main window (disabled during a whole-unit download).
    virtual void SetMainWindowEnabled(bool enabled) = 0;

    // ---- Messages ---------------------------------------------------------------------------
    // The information box with the text of `key` and one OK button. Modal (to the user).
    virtual void ShowInformation(std::string_view key) = 0;
    // The same box with a text that is no language key: the USB read error ("READ ERROR: "
    // and the system's message). By default through ShowInformation, whose lookup shows a
    // text that is no key as it stands.
    virtual void ShowInformationText(std::string_view text) { ShowInformation(text); }
    // Runs next once the user has closed every message shown so far (at once in a view
    // whose messages need no closing, and when none is open).
    virtual void WhenMessagesClosed(std::function<void()> next) { next(); }

    // An operation did not start, or stopped part way (everything it changed in the window
    // is settled first). Modal (to the user). By default the editor's message box: the text of
    // FailureTextKey, or the failure's detail where it has no key.
    virtual void SequenceFailed(const Failure& failure) {
        const std::string_view key = FailureTextKey(failure);
        if (key.empty())
            ShowInformationText(failure.detail);
        else
            ShowInformation(key);
    }

    // ---- Progress dialog (ProgressDialog) -----------------------------------------------------
    // Status text by key (empty: cleared), position and maximum of the bar. The view clamps
    // a position above the maximum.
    virtual void SetProgressStatus(std::string_view key) = 0;
    // The status of a stage, by default the text of its key (StageTextKey).
    virtual void SetProgressStage(TransferStage stage) { SetProgressStatus(StageTextKey(stage)); }
    virtual void SetProgress(int position, int maximum) = 0;
    // modal: the rest of the window takes no input while it shows. Returns at once.
    virtual void ShowProgressDialog(bool modal) = 0;
    virtual void CloseProgressDialog() = 0;

    // ---- Lock ---------------------------------------------------------------------------------
    // The unlock dialog (UnlockDialog), modal; the user's code comes back through
    // Session::SubmitUnlockCode / CancelUnlock.
    virtual void ShowUnlockPrompt() = 0;
    virtual void ShowUnlockResult(UnlockOutcome outcome) = 0;
    virtual void CloseUnlockPrompt() = 0;
    // The lock dialog (LockDialog) closes 100 ms after its code was sent.
    virtual void CloseLockDialog() = 0;

    // ---- Model and meters -------------------------------------------------------------------
    // Recompute the response curves and write every control from the model, with sending
    // suppressed (the session has just replaced the model's image).
    virtual void RefreshAllControls() = 0;
    virtual void ShowMeters(const MeterFrame& meters) = 0;
    virtual void ResetMeters() = 0;  // every bar and lamp to 0

    // ---- Presets --------------------------------------------------------------------------
    // Rows U01-U20 of the store and recall lists back to "Default Preset" (F00 keeps its).
    virtual void ResetPresetNames() = 0;
    // Row of user preset `number` (1-20) in both lists: 14 characters, 0x00 already
    // replaced by spaces.
    virtual void SetPresetName(int number, std::string_view name) = 0;
    // lbPstNum ("U05", "F00") and lbPstName.
    virtual void ShowCurrentPreset(std::string_view label, std::string_view name) = 0;

    // ---- Files ----------------------------------------------------------------------------
    // End of a whole-unit upload: the 28994 bytes of the unit file. The window asks for a
    // name and writes them (cancelled: nothing is written).
    virtual void SaveUnitFile(ByteView unitFile) = 0;

    // ---- Changes made by others (Session::SetWatchForChanges) -------------------------------
    // The unit's live settings differ from the model's, and no edit of this editor explains
    // it: `unit` is what the unit holds now (the model is unchanged).
    virtual void UnitChanged(const Image& /*unit*/) {}

    // ---- For views that wait (the CLI); the window ignores them ---------------------------
    virtual void SequenceFinished(SessionSequence /*sequence*/) {}
    // The link went before the unit confirmed storing the live settings as user preset
    // `number` (1-20) under `name`: the preset was not stored (nothing was shown stored).
    virtual void StoreCutOff(int /*number*/, std::string_view /*name*/) {}
    // The connection search ended without keeping a unit ("No Device found.").
    virtual void SearchFailed() {}
    // The link was lost or closed after the unit had answered.
    virtual void ConnectionClosed() {}
    // The link to a unit that had answered was lost, not closed by the editor; called
    // before the offline state is shown (ConnectionClosed follows).
    virtual void LinkLost(LinkLoss /*reason*/) {}
    // A link the search tried broke or did not open (the scan status says "SID_LINK_BROKEN").
    virtual void CandidateLinkBroke() {}
    // A reply came from another unit ID than the one selected (and was dropped).
    virtual void OtherUnitAnswered(std::uint8_t /*unitId*/) {}
    // The unit answered the connect command (the search may still fail after it).
    virtual void ConnectAnswered() {}
};

}  // namespace merida
