#pragma once
// The editor's conversation with the unit: the single exit for commands (SendCommand) and
// the single entry for replies (HandleReply), the connection search with its handshake, the
// whole-unit transfers (one object each, session/Transfers.h; at most one runs), preset
// memories, level polling, lock and unlock, test tone, channel copy and link changes.
//
// Everything runs on one thread. Time comes from the injected Scheduler (the window drives
// it with Qt's event loop, tests with ManualScheduler), links from the injected
// LinkProvider, and everything shown goes through the SessionView. Nothing here blocks: each
// multi-step exchange advances from reply to reply.
//
// Replies are untrusted: a reply shorter than what its handler reads, or a page number
// above 28, changes nothing; no reply reads or writes outside a buffer. While a sequence
// waits for such a reply, its request is sent again (at most three times; the link and its
// keep-alive poll stay healthy, so no link error would ever end the wait); a fourth
// malformed answer ends the sequence: its progress dialog closes, the window is enabled,
// the meters run again, nothing is saved, and an information box says so ("Download
// Error !!" for a download, "Error !!" otherwise). A page or name reply that does not
// answer the request outstanding (a late or repeated answer) is dropped.
//
// Ownership: the session does not own the model, the view, the scheduler or the provider;
// they must outlive it. It owns the links it creates (at most one at a time is in use).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/Link.h"
#include "link/engine/Scheduler.h"
#include "model/UnitModel.h"
#include "protocol/Command.h"
#include "session/LinkProvider.h"
#include "session/SessionView.h"

namespace merida {

// Timer intervals, in milliseconds.
namespace timing {
inline constexpr Millis kStartConnect = 300;
inline constexpr Millis kDisconnect = 300;
inline constexpr Millis kLinkBroken = 300;
inline constexpr Millis kComScan = 1;
inline constexpr Millis kUnlockPrompt = 1000;
inline constexpr Millis kLevelPoll = 300;
inline constexpr Millis kProcessShow = 100;
inline constexpr Millis kUpload = 300;
// Connect dialog.
inline constexpr Millis kSearchStep = 100;  // tmConnect
inline constexpr Millis kRunAttempt = 100;  // tmRunUsbConnect / Net / Com
inline constexpr Millis kDialogLinkBroken = 100;
inline constexpr Millis kWatchdogUsb = 6000;
inline constexpr Millis kWatchdogNetwork = 2000;
inline constexpr Millis kWatchdogSerial = 10000;
// Lock and unlock dialogs.
inline constexpr Millis kUnlockCheck = 100;
inline constexpr int kUnlockChecks = 30;  // the 31st check without an answer gives up
inline constexpr Millis kUnlockCommand = 100;
inline constexpr Millis kLockClose = 100;
// Watching for changes made by others: one live page read this often, while no edit went
// out for kWatchQuiet.
inline constexpr Millis kWatchPage = 500;
inline constexpr Millis kWatchQuiet = 1000;
}  // namespace timing

// The lock code as the unit takes it: the first four bytes of the text in the process's
// ANSI code page (session/AnsiText.h; characters it lacks become '?', a double-byte
// character that does not fit whole is left out), zero-padded. `text` is UTF-8.
std::array<std::uint8_t, kLockCodeSize> LockCodeBytes(std::string_view text);

class Session final : public LinkOwner {
public:
    // The model's sender must lead to SendCommand (see Sender()): the link, test tone and
    // copy steps send through the model's setters.
    Session(UnitModel& model, SessionView& view, Scheduler& scheduler, LinkProvider& links);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- Commands and replies ---------------------------------------------------------------
    // Frames `cmd` and posts it on the active link (serial, else USB, else network) with the
    // keep flag; with no link (demo) it is dropped. The model's setters send through here:
    // whoever owns the model makes this its sender (the session does not touch it).
    void SendCommand(const Command& cmd, bool keep);
    // SendCommand as a model sender: `model.SetSender(session.Sender())`.
    UnitModel::SendFunction Sender() {
        return [this](const Command& cmd, bool keep) { SendCommand(cmd, keep); };
    }
    // Sees every command handed to SendCommand, sent or dropped (tests, the window's record).
    void SetCommandObserver(std::function<void(const Command&, bool keep)> observer) { observer_ = std::move(observer); }
    // A complete reply frame from the active link (also what OnLinkFrame does).
    void HandleReply(ByteView frame);
    bool HasAnswered() const { return answered_; }
    bool IsOnline() const { return online_; }
    bool IsConnecting() const { return connecting_; }
    bool IsFilePlayerRunning() const;
    // The transfer the next acknowledgement moves on, whatever it answers (a recall's read,
    // a store's second step, a backup's page reads, a restore's next record, a reread after
    // a copy or link change, a file push's progress); none: an acknowledgement completes
    // nothing.
    std::optional<SessionSequence> AcknowledgementAwaited() const;
    int CurrentPreset() const { return currentPreset_; }

    // The unit ID (1-254) put into every command and required of every reply; other
    // values are ignored. Also given to the model and the active link's keep-alive poll.
    void SetUnitId(std::uint8_t id);
    std::uint8_t UnitId() const { return unitId_; }

    // The identity text of the unit that answered last (payload of reply 0x13).
    const std::string& Identity() const { return identity_; }
    // Whether the unit reported itself locked in its status reply.
    bool UnitReportedLocked() const { return unitLocked_; }
    // The link in use, if any.
    std::optional<LinkKind> ActiveLinkKind() const;
    // Links opened from now on resend a lost request after a few measured round trips
    // rather than the whole reply time-out (see LinkEngine). The window and merida-cli ask
    // for this; off, the specified time-outs hold alone.
    void SetAdaptiveResend(bool on) { adaptiveResend_ = on; }
    // Watching for changes another client makes: while on line and idle, one live page is
    // read every kWatchPage ms, round robin (a whole pass in about 15 s), and compared with
    // the model. A page that differs starts a read of the whole live image into a side
    // image (the model is not touched), and the view gets UnitChanged with it. The reads
    // wait while a transfer runs and until no edit went out for kWatchQuiet ms; a page read
    // while an edit went out is not compared. Off by default (merida-cli).
    void SetWatchForChanges(bool on);
    // Whether the disconnect notice has left on the link in use (it no longer waits in
    // the link's queue or its transport's buffer); true without a link.
    bool DisconnectNoticeSent() const;
    // How far the read of the whole unit goes (after a connection, a reset, a copy ...).
    // The editor reads everything; a caller that needs less (a command-line tool that
    // only stores a preset) stops after the preset flags or the names, and the read ends
    // (SequenceFinished(ReadAll)) without changing the live image.
    // Lamps: the preset flags, then only the live pages that hold the outputs' compressor
    // ratios and limiter thresholds, which decide the meters' lamps (merida-cli levels).
    enum class ReadDepth : std::uint8_t { Flags, Names, Lamps, Everything };
    void SetReadDepth(ReadDepth depth) { readDepth_ = depth; }

    // Counts every answer a running sequence took as the answer to its step: it moves
    // while a transfer advances, even where the progress shown does not.
    std::uint64_t StepsAnswered() const { return stepsAnswered_; }
    // Whether a sequence waits for the answer to one of its steps.
    bool SequenceRunning() const { return outstanding_.has_value(); }

    // What the last download (restore) did to the unit, kept after it ended or failed.
    struct DownloadState {
        bool started = false;      // the reset was sent
        bool unitReset = false;    // the unit acknowledged its reset: its presets are gone
        bool settingsWritten = false;  // the unit acknowledged the settings block
        bool finished = false;     // every record was written and the restart sent
        std::uint32_t toWrite = 0;  // bit n: the file's preset n + 1 is stored
        std::uint32_t written = 0;  // bit n: every page of preset n + 1 was echoed
        int partialPreset = 0;      // preset being written when it stopped (0: none)
        int partialPages = 0;       // pages of it echoed
    };
    const DownloadState& LastDownload() const { return download_; }
    // Traffic-log lines of the link in use ("NET W ..."); empty function: none are built.
    void SetTrafficLog(std::function<void(std::string_view)> sink);

    // ---- Connection (connect dialog and connection button) ----------------------------------
    // Arms tmStartConnect: 300 ms later the automatic search starts (as ConnectClick).
    void ScheduleStartupConnect();
    // rzbMenuLink clicked: disconnect when online (0x11, link closed 300 ms later), else
    // start a search and show the connect dialog.
    void ConnectClick();
    // The connect dialog's Scanning button: network preparation, then a new search.
    void ScanClick();
    // The connect dialog's Demo button: no unit; every command is dropped.
    void DemoClick();
    // The HID device of the unit went away (from the HID controller).
    void UsbUnplugged();
    // Reading the unit's HID device failed and the device was closed (the next search
    // opens it afresh): shows `message` ("READ ERROR: " and the system's text), then a USB
    // link in use is lost as if the device had been unplugged.
    void UsbReadFailed(std::string_view message);
    // Closes the active link and returns to the offline state (see the connection rules).
    void Disconnect();
    // At program exit: the disconnect notice 0x11, always queued on its own.
    void SendExitNotice();
    // Leaving the program: the disconnect notice, level polling stopped, and `left` called
    // once the notice has had the disconnect time (300 ms) to go out; at once without a link.
    void LeaveUnit(std::function<void()> left);
    // Stops and destroys every link at once (the window is closing). Not from inside the
    // session's own reply handling.
    void CloseAllLinks();
    bool IsSearching() const { return searching_; }
    bool IsConnectDialogVisible() const { return connectDialogVisible_; }

    // ---- Whole-unit transfers and files -------------------------------------------------
    // File > Upload: reads the settings block and every stored preset, then hands the unit
    // file to the view. Shows "SID_INFO_CON_FIRST" / "SID_INFO_NO_SAVE_EXIST" and returns
    // false when it cannot start.
    bool StartUpload();
    // File > Download with the chosen file's bytes: resets the unit, writes the settings
    // block and every stored record, restarts the unit. "SID_INFO_CON_FIRST" or
    // "SID_INFO_ERROR_DOWNLAOD" and false when it cannot start.
    // Where a restore that was cut short goes on (merida-cli restore --resume): the unit
    // was reset then, so no reset now; the settings block again unless the unit took it;
    // then the stored records from `firstPreset` on, and the restart.
    struct DownloadResume {
        bool writeSettings = true;
        int firstPreset = 1;  // 1-20
    };
    bool StartDownload(ByteView unitFile, std::optional<DownloadResume> resume = std::nullopt);
    // File > Open with the chosen preset file's bytes: applies it to the model and, with a
    // unit, plays it parameter by parameter (385 commands, then the 0x40 end marker).
    // "SID_INFO_ERROR_FILE" and false for a wrong file (nothing changes).
    bool PlayPresetFile(ByteView presetFile);
    // Reads the whole unit again (as deep as SetReadDepth says), behind whatever is queued:
    // the unit answers in order, so the read shows everything sent before it.
    void RereadUnit();
    // The unit file of the last upload (settings block and the 20 preset slots).
    std::vector<std::uint8_t> UnitFileBytes() const;

    // ---- Preset memories ------------------------------------------------------------------
    // Stores the live settings into user preset index + 1 (index 0-19) under `name`
    // (space-padded to 14 characters).
    void StorePreset(int index, std::string_view name);
    // Recalls preset `number` (0 = F00, 1-20 = U01-U20) and reads the live image again.
    void RecallPreset(int number);
    // Factory default with a read of the whole unit after it. "SID_INFO_CON_FIRST" and
    // false without a unit.
    bool ResetToFactory();
    // Shows the preset names read or stored so far again, in the process's code page (after
    // it changed).
    void ReshowPresetNames();

    // ---- Level meters ------------------------------------------------------------------------
    void StartLevelPolling();
    void StopLevelPolling();  // also resets the meters
    bool IsLevelPolling() const;

    // ---- Lock and unlock --------------------------------------------------------------------
    // The lock dialog's OK: sends the new code and the disconnect notice; 100 ms later the
    // lock dialog closes and the link is closed 300 ms after that.
    void LockUnit(std::string_view code);
    // The unlock dialog's OK: sends the code and waits for the unit's answer (31 checks of
    // 100 ms).
    void SubmitUnlockCode(std::string_view code);
    // The unlock dialog's Cancel: disconnect notice and disconnect.
    void CancelUnlock();

    // ---- Channels and test tone -------------------------------------------------------------
    // Copies channel `from` onto `to` (same side). With a unit the unit copies (0x2A) and,
    // with refresh, the whole unit is read again; offline the model copies onto the
    // destination's link group and, with refresh, the controls are refreshed.
    void CopyChannel(int from, int to, bool refresh);
    // The link dialog's Set: wordsFromRows[X] = the link word the rows give channel X (0-11).
    // New followers take their leader's settings, changed link words are sent, and when
    // anything changed the after-link refresh runs. Returns whether anything changed.
    bool ApplyLinkSelection(const std::array<std::uint16_t, 12>& wordsFromRows);
    // With a unit: stop the meters and read the whole unit again after a poll; offline:
    // refresh the controls.
    void AfterLinkRefresh();
    // The user switched to another channel or block page: with a serial link, its next
    // reply time-out writes the frame in flight once more before the resends are counted,
    // so the unit gets one more chance before the link gives up. Without a serial link
    // nothing changes.
    void PageSwitched();
    // The test tone dialog: mode 0 analogue input, 1 pink, 2 white, 3 sine; `index` 0-30
    // into the sine frequency list. Stored in the model and sent (0x39).
    void SetTestTone(int mode, int index);

    // ---- LinkOwner ------------------------------------------------------------------------
    void OnLinkFrame(ByteView frame, std::uint32_t elapsedMs) override;
    void OnLinkError(LinkError error, std::uint8_t detail) override;
    // While a transfer's step is the request in flight, only the reply it waits for (the
    // awaited code, with the step's page or record index) answers it; any other frame
    // from the unit (a repeated earlier answer) does not. Frames of other requests, of
    // another unit or too short to tell are left to HandleReply as before.
    bool AnswersRequest(ByteView frame, ByteView request) const override;

private:
    class LinkSlot;
    struct Timers;
    std::function<void(const Command&, bool)> observer_;
    std::function<void()> left_;

    // Reply handling (Session.cpp).
    void OnAcknowledge();
    void SetTimeOut(int ms);
    void SetRetries(int n);
    void SetPollSuspended(bool suspended);
    Link* ActiveLink() const;
    // Shown and tracked here so that timers can close what is open.
    void ShowProgress(TransferStage stage, int position, int maximum);
    void SetProgressPosition(int position);
    void SetProgressMaximum(int maximum);
    void OpenProgressDialog(bool modal);
    void CloseProgress();
    void ShowConnectDialog();
    void CloseConnectDialog();

    // Connection (Connection.cpp).
    void StartSearch();
    void StartCandidate(int index);
    void CandidateDone(bool found);
    void LinkBroken();
    void Attempt(LinkKind kind);
    void OnConnectReply();
    void OnIdentityReply(const Command& reply);
    void OnSearchStep();       // tmConnect
    void OnWatchdog();         // tmWatchDog
    void OnComScan();          // tmComScan
    void OnDisconnectTimer();  // tmDisconnect
    void OnLinkBrokenTimer();  // tmLinkBroken (main window)
    void OnDialogLinkBroken(); // the dialog's tmLinkBroken
    bool AnyLink() const;
    // A unit answered the connect command and its link is still open: what every
    // operation that talks to the unit (and waits for its replies) needs.
    bool HasUnit() const { return answered_ && AnyLink(); }
    void RetireLink(std::unique_ptr<LinkSlot>& slot);
    void RetireAllLinks();
    // Destroys the retired links on a deferred call, once, through the weak token.
    void ScheduleReap();
    // A step to run later (a timer's start, a view's continuation) that does nothing once
    // the session is gone.
    std::function<void()> Later(std::function<void(Session&)> step);
    std::unique_ptr<LinkSlot>& SlotFor(LinkKind kind);

    // Transfers (Transfers.h, Transfers.cpp). Each kind of multi-step exchange is a class of
    // its own; the session runs at most one (transfer_) and routes its replies to it. Ending a
    // transfer destroys it; the clean-up of one that fails is Fail's, the same for all.
    class Transfer;
    class ReadAll;
    class Recall;
    class FactoryReset;
    class Backup;
    class Restore;
    class Store;
    class FilePush;
    // What a transfer's step came to.
    enum class Step : std::uint8_t {
        Going,    // it goes on: a request was sent, or it waits for an acknowledgement
        Done,     // finished: its end is shown
        Stopped,  // ended without an end of its own (the unlock prompt takes over)
        Failed,   // ended part way: Fail with the transfer's failure
    };
    // Starts `transfer`, replacing any that runs.
    void Run(std::unique_ptr<Transfer> transfer);
    // Acts on what the running transfer's step came to.
    void Advance(Step step);
    // Ends the running transfer with `failure`: the transfer undoes its own part, then the
    // common clean-up (progress closed, window enabled, meters running) and the message.
    void Fail(Failure failure);
    // Routes a reply of a transfer's kinds to the running transfer once TakeReply took it,
    // starting a read of the whole unit for an answer nobody asked for (as the unit's own
    // flags or status reply) when no transfer runs.
    void OnTransferReply(const Command& reply, bool indexed, bool wellFormed, int index);
    // The request a running sequence waits on. Each step of a sequence replaces it; the
    // link may deliver a late or duplicated answer to an earlier request (a request resent
    // after its time-out is answered twice), which must not be taken for the answer to
    // this one.
    struct Outstanding {
        SessionSequence sequence = SessionSequence::ReadAll;
        Command request;            // sent again when its answer is malformed
        bool keep = true;
        std::uint8_t reply = 0;  // reply code awaited; code::Ack for an acknowledgement
        int index = -1;          // page or preset index the reply must carry; -1: none
        int resends = 0;         // sent again so far for malformed answers
        int silentResends = 0;   // sent again so far because no answer came in time
    };
    // Sends a step of `sequence` and makes it the outstanding request.
    void SendRequest(SessionSequence sequence, const Command& request, bool keep, std::uint8_t reply, int index = -1);
    // Ends the running sequence's bookkeeping (no request outstanding).
    void EndSequence();
    // The image offsets of the words the meters' lamps depend on, and the live pages that
    // hold them, in order.
    static std::vector<std::size_t> LampWords();
    static std::vector<int> LampPages();
    // Whether a reply of `replyCode` is to be taken as the answer to the outstanding
    // request. Indexed replies (pages, names) are taken only as the answer to their own
    // request, carrying the index it asked for; the others also when no sequence runs (a
    // read started by a caller of SendCommand), but never in the middle of another
    // sequence. A malformed (short, or index out of range) answer to the outstanding
    // request is not taken: the request is sent again, or the sequence ends.
    bool TakeReply(std::uint8_t replyCode, bool indexed, bool wellFormed, int index);
    // Ends the running sequence after its request was answered malformed too often, or
    // not at all.
    void FailStep();

    // The outstanding step's deadline passed: send it again, or end the sequence.
    void OnStepDeadline();
    void ArmStepDeadline();
    // The reply time-out of the transfers' quick steps on the link in use.
    int StepTimeOut() const;
    void OnUploadTimer();
    void OnLevelReply(const Command& reply);
    void OnLevelTimer();
    // Watch.cpp.
    void OnWatchTimer();
    // A live page the watch asked for; false when it was not the one.
    bool OnWatchPage(const Command& reply);
    void AskWatchPage(int page);
    void StopWatchRead();
    bool watch_ = false;
    int watchNext_ = 0;                  // the page the round robin reads next
    std::optional<int> watchAsked_;      // the page asked for and not yet answered
    Millis watchAskedAt_ = 0;
    Millis lastEditAt_ = -1000000;       // the last command that may change the unit went out
    std::unique_ptr<Image> watchImage_;  // the unit's live image, while it is read whole
    // Timer ticks since the level request still unanswered went out; -1 while none is.
    // Ticks skip while one waits, so that at most one level request is ever queued, even
    // with other commands between them (only neighbours of one code collapse in the queue).
    int levelRequestAge_ = -1;

    // Lock (Lock.cpp).
    void OnUnlockPromptTimer();
    void OnUnlockCheck();
    void OnUnlockCommand();
    void OnLockClose();
    void OnPassReply(const Command& reply);

    UnitModel& model_;
    SessionView& view_;
    Scheduler& scheduler_;
    LinkProvider& provider_;
    std::unique_ptr<Timers> timers_;
    // Lets deferred calls notice that the session is gone: the scheduler may outlive it
    // and still run what was deferred.
    std::shared_ptr<Session*> self_;

    std::uint8_t unitId_ = 1;
    // Link slots: at most one is set. Serial is preferred, then USB, then network.
    std::unique_ptr<LinkSlot> serial_, usb_, network_;
    // Links closed while their reply handling may still be on the stack; destroyed on the
    // next deferred call, when it has returned.
    std::vector<std::unique_ptr<LinkSlot>> retired_;
    bool reapScheduled_ = false;
    std::function<void(std::string_view)> trafficLog_;

    // Connection state.
    bool connecting_ = false;
    bool answered_ = false;
    bool online_ = false;
    bool unitLocked_ = false;
    std::string identity_;
    // Connect dialog state.
    bool connectDialogVisible_ = false;
    bool searching_ = false;
    bool unitFound_ = false;
    int candidateIndex_ = 0;
    int candidateCount_ = 0;
    int nonSerialCount_ = 0;
    std::vector<std::string> serialPorts_;
    std::string serialPortName_;

    // Keeps a preset name's bytes for ReshowPresetNames.
    void RememberPresetName(int index, ByteView name);

    // Reply state.
    std::unique_ptr<Transfer> transfer_;
    // The unit reported itself locked: the unlock prompt opens unless an acknowledgement
    // comes first.
    bool lockPromptDue_ = false;
    std::uint64_t stepsAnswered_ = 0;
    ReadDepth readDepth_ = ReadDepth::Everything;
    // The reply time-out the session set last (the keep-alive poll's until it sets one).
    int sequenceTimeOut_ = 5000;
    DownloadState download_;
    std::optional<Outstanding> outstanding_;
    int currentPreset_ = 0;
    // The preset names as the unit stores them, by index; unset until read or stored.
    std::array<std::optional<std::array<std::uint8_t, kPresetNameSize>>, kPresetCount> presetNames_;
    bool adaptiveResend_ = false;

    // Progress dialog as last shown.
    bool progressOpen_ = false;
    int progressPosition_ = 0;
    int progressMaximum_ = 0;

    // Unlock dialog.
    bool unlockPromptOpen_ = false;
    std::uint8_t unlockResult_ = 255;
    int checkCount_ = 0;
};

}  // namespace merida
