#pragma once
// The online half of merida-cli: one device session (the editor's, with its sequences and
// time-outs), a Qt event loop that runs it, and a view that turns what the session shows
// into plain lines and a progress bar on stderr.
//
// Connection options shared by every online command:
//   --address HOST[:PORT]  the unit on the network (port 9761 unless given)
//   --serial DEVICE        the unit on a serial port (a pseudo-terminal works too)
//   --usb                  the unit on USB (the first of the unit's HID devices)
//   --id N                 the unit ID, 1-254 (default 1)
//   --code CODE            the lock code, for a locked unit
//   --trace                every frame on stderr, as the editor's traffic log shows it
// Exactly one of --address, --serial, --usb is required: the CLI never connects to an
// address it was not given, and says where it talks to.

#include <QMetaObject>
#include <QString>
#include <QtGlobal>

#include <csignal>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "protocol/Command.h"
#include "model/UnitModel.h"
#include "session/Session.h"
#include "session/SessionView.h"

class QCoreApplication;

namespace merida {
class HidController;
class QtScheduler;
}  // namespace merida

namespace merida::cli {

struct OnlineOptions {
    std::optional<std::string> host;
    std::uint16_t port = kUnitTcpPort;
    std::optional<std::string> serial;
    bool usb = false;
    std::uint8_t unitId = 1;
    std::optional<std::string> code;
    bool trace = false;
    std::vector<std::string> positional;
    std::optional<long> count;  // levels --count
    bool force = false;         // push and restore --force
    bool resume = false;        // restore --resume
};

// Parses the connection options and the command's own (`--count` when allowCount,
// `--force` when allowForce, `--resume` when allowResume); the rest are positional.
// Returns the usage error text, or nullopt.
std::optional<std::string> ParseOnlineOptions(const Args& args, OnlineOptions& options, bool allowCount = false,
                                              bool allowForce = false, bool allowResume = false);

// What the online commands run against; tests substitute a virtual HID bus.
struct OnlineEnvironment {
    HidController* hid = nullptr;  // nullptr: the system's HID devices (hidapi)
    // Upper bound on a wait in which nothing progresses (a unit that answers, but not
    // what a sequence needs). The links' own time-outs end a silent unit long before.
    int stallMs = 60000;
    // The restarted unit is searched for this many times after a restore.
    int reconnectTries = 8;
    int reconnectPauseMs = 1000;
};

// Text from a unit (identity, names) made safe for a terminal: control characters, C0 and
// C1, are shown as \xNN.
std::string Visible(std::string_view utf8);

// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped SSH session) while an online
// command runs: the number of the signal that arrived (0: none). The waits notice it at
// once (the handler wakes the event loop) and fail with "interrupted", exit status 128 +
// the signal; a second signal ends the program at once. The goodbye to the unit then gets
// kGoodbyeAfterSignalMs at most: a request still in flight is not waited for (at 200 ms
// latency its answer alone would outlast the 50 ms a user waits for Ctrl-C), and the link
// is closed without the disconnect notice if that cannot leave in time.
inline constexpr int kGoodbyeAfterSignalMs = 15;
int PendingSignal();
// Installs the handlers for the lifetime of the object and clears a pending signal.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;
    // Tests: as if `signal` had arrived.
    static void Raise(int signal);

private:
    struct sigaction previousInt_ {}, previousTerm_ {}, previousHup_ {}, previousPipe_ {};
};

// Runs online command `name` (info, pull, push, ...) with its arguments. The public
// Run* functions of Cli.h call this with the default environment.
int RunOnline(std::string_view name, const Args& args, Io io, const OnlineEnvironment& env = {});
// `diff A B`, where one side may be the live unit (DiffCommand.cpp).
int RunDiffWith(const Args& args, Io io, const OnlineEnvironment& env);

// One online run: owns the Qt application (when none exists yet), the scheduler, the model
// and the session. Every wait runs the event loop until the awaited event, a failure, or a
// stall.
class OnlineRun final : public SessionView {
public:
    OnlineRun(const OnlineOptions& options, Io io, OnlineEnvironment env = {});
    ~OnlineRun() override;
    OnlineRun(const OnlineRun&) = delete;
    OnlineRun& operator=(const OnlineRun&) = delete;

    // Searches for the unit, unlocks it when it reports itself locked (with `code`; without
    // one it fails with the plain request for it), and waits for the read of the whole
    // unit that follows. True when online and read.
    bool Connect(const std::optional<std::string>& code);
    // The unit answered, reported itself locked and no code was given (Connect failed).
    bool IsLockedWithoutCode() const { return lockedWithoutCode_; }
    // The unit reported itself locked and took the code.
    bool WasUnlocked() const { return codeSubmitted_ && !failed_; }
    // Closes whatever link is left, politely when online; waits at most ~2 s.
    void Finish();

    // Waits for a sequence to finish; false on failure (already reported).
    bool WaitFor(SessionSequence sequence);
    // Waits until the link is closed (after a lock, a restore or a disconnect).
    bool WaitForClose();
    // Ends the conversation politely: the disconnect notice, then the link closes.
    void Disconnect();

    // Reports a failure once (one plain line) and returns the exit status.
    int Fail(const std::string& message, int status = kExitDevice);
    bool Failed() const { return failed_; }
    const std::string& FailureText() const { return failure_; }
    // Whether the failure is an interruption by a signal.
    bool Interrupted() const { return interrupted_; }
    // Whether a signal fails the waits (levels ends on one instead).
    void SetSignalsFail(bool fail) { signalsFail_ = fail; }
    int ExitStatus() const { return status_; }

    Session& session() { return *session_; }
    UnitModel& model() { return model_; }
    Io io() const { return io_; }
    const OnlineEnvironment& Env() const { return env_; }
    std::string Where() const;  // "127.0.0.1:9761", "/dev/ttyUSB0", "USB"

    // The unit file handed over at the end of an upload (empty before).
    const std::vector<std::uint8_t>& UploadedUnitFile() const { return uploaded_; }
    // Meter frames, in order (levels).
    void OnMeters(std::function<bool(const MeterFrame&)> handler) { onMeters_ = std::move(handler); }
    // Runs the event loop for `ms` milliseconds (or until a failure).
    void Pause(int ms);
    // Called on every check of a wait (every 10 ms), e.g. to keep a journal up to date.
    void OnTick(std::function<void()> tick) { tick_ = std::move(tick); }
    // The progress as the session last showed it.
    int ProgressPosition() const { return progressPosition_; }
    // Runs the event loop until `done` holds (checked every 50 ms and after each event),
    // a failure or a stall. False on failure.
    bool RunUntil(const std::function<bool()>& done);
    // While quiet, failures are recorded but not printed (retries); Report prints the
    // recorded one.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    void ClearFailure();
    int Report();

    // ---- SessionView --------------------------------------------------------------------
    void ShowConnectDialog() override {}
    void CloseConnectDialog() override {}
    void SetScanStatus(std::string_view key, std::string_view suffix) override;
    void CandidateLinkBroke() override;
    void SetScanCounter(std::string_view) override {}
    void SetScanProgress(int, int) override {}
    void SetScanButtonsEnabled(bool) override {}
    void SetConnectControlsEnabled(bool) override {}
    void SetConnectCaption(std::string_view) override {}
    void ShowOnline(std::string_view interfaceLabel) override;
    void ShowOffline() override {}
    void SetMainWindowEnabled(bool) override {}
    void ShowInformation(std::string_view text) override;
    void SequenceFailed(const Failure& failure) override;
    void SetProgressStatus(std::string_view) override {}
    void SetProgressStage(TransferStage stage) override;
    void SetProgress(int position, int maximum) override;
    void ShowProgressDialog(bool) override {}
    void CloseProgressDialog() override;
    void ShowUnlockPrompt() override;
    void ShowUnlockResult(UnlockOutcome outcome) override;
    void CloseUnlockPrompt() override {}
    void CloseLockDialog() override {}
    void RefreshAllControls() override {}
    void ShowMeters(const MeterFrame& meters) override;
    void ResetMeters() override {}
    void ResetPresetNames() override;
    void SetPresetName(int number, std::string_view name) override;
    void ShowCurrentPreset(std::string_view label, std::string_view name) override;
    void SaveUnitFile(ByteView unitFile) override;
    void SequenceFinished(SessionSequence sequence) override;
    void SearchFailed() override;
    void ConnectionClosed() override;
    void OtherUnitAnswered(std::uint8_t unitId) override { otherUnitId_ = unitId; }
    void ConnectAnswered() override { connectAnswered_ = true; }

    // Preset names as the unit reported them (1-20), and the current preset's label.
    const std::array<std::string, 21>& PresetNames() const { return presetNames_; }
    const std::string& CurrentPresetLabel() const { return currentLabel_; }
    const std::string& CurrentPresetName() const { return currentName_; }

private:
    class Provider;
    // Runs the event loop until done() holds, the run fails, a signal arrives (when signals
    // fail it) or it stalls; done() is checked every checkMs and whenever a signal arrives.
    void Run(const std::function<bool()>& done, int checkMs = 10);
    void Progressed();
    void DrawProgress(bool final);

    OnlineOptions options_;
    Io io_;
    OnlineEnvironment env_;
    std::unique_ptr<QCoreApplication> app_;
    std::unique_ptr<QtScheduler> scheduler_;
    std::unique_ptr<HidController> ownHid_;
    std::unique_ptr<Provider> provider_;
    UnitModel model_;
    std::unique_ptr<Session> session_;

    // Waits.
    std::optional<SessionSequence> awaited_;
    bool sequenceDone_ = false;
    bool closed_ = false;
    bool expectClose_ = false;
    bool stalled_ = false;
    bool failed_ = false;
    bool quiet_ = false;
    bool interrupted_ = false;
    bool connectAnswered_ = false;  // in the current search
    bool probing_ = false;
    bool signalsFail_ = true;
    std::uint64_t lastSteps_ = 0;
    std::string failure_;
    int status_ = kExitOk;
    bool lockedWithoutCode_ = false;
    std::optional<std::string> code_;
    bool codeSubmitted_ = false;
    std::optional<std::uint8_t> otherUnitId_;
    std::int64_t lastProgress_ = 0;

    // Progress bar.
    bool terminal_ = false;
    TransferStage progressStage_ = TransferStage::None;
    int progressPosition_ = 0;
    int progressMaximum_ = 0;
    bool progressShown_ = false;

    QtMessageHandler previousHandler_ = nullptr;
    QMetaObject::Connection unplugged_;
    std::array<std::string, 21> presetNames_{};
    std::string currentLabel_;
    std::string currentName_;
    std::vector<std::uint8_t> uploaded_;
    std::function<bool(const MeterFrame&)> onMeters_;
    std::function<void()> tick_;
};

}  // namespace merida::cli
