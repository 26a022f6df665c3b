#pragma once
// The session's multi-step exchanges with the unit, one class each (session/README.md has
// the table of their requests, replies, outcomes and failures).
//
// A transfer sends its requests through the session (Send: the request becomes the one
// outstanding, with its deadline and its resends for malformed answers), shows its
// progress through the session's helpers, and gets the
// answers the session took for it (OnReply), or any acknowledgement while it waits for one
// (AwaitsAck). Each step says whether the transfer goes on, is done or stopped; a failure
// goes to Session::Fail, which calls the transfer's Abort for its own part and then does
// the clean-up every transfer shares. A transfer's state lives in it and goes with it.
//
// Private to the session's implementation files.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "model/UnitFile.h"
#include "session/Session.h"
#include "session/SessionPrivate.h"

namespace merida {

class Session::Transfer {
public:
    Transfer(Session& session, SessionSequence sequence) : s_(session), sequence_(sequence) {}
    virtual ~Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    SessionSequence Sequence() const { return sequence_; }
    // Sends the first request and shows the progress.
    virtual Step Start() = 0;
    // The answer to the outstanding request, or an acknowledgement while AwaitsAck.
    virtual Step OnReply(const Command& reply) = 0;
    // Whether the next acknowledgement, whatever it answers, moves this transfer on.
    virtual bool AwaitsAck() const { return false; }
    // A level reply (the file push's end marker is answered by one).
    virtual Step OnLevels() { return Step::Going; }
    // Shows the end (Done); the transfer is no longer the running one.
    virtual void Finish() {}
    // Undoes its own part of a failure, before the shared clean-up.
    virtual void Abort() {}
    // The link went while it ran: says what the unit never confirmed.
    virtual void CutOff() {}
    // Why it failed, after a step came to Failed.
    Failure TakeFailure() { return std::move(failure_).value_or(Failure{}); }

protected:
    Step Failed(Failure failure) {
        failure_ = std::move(failure);
        return Step::Failed;
    }
    void Send(const Command& request, bool keep, std::uint8_t reply, int index = -1) {
        s_.SendRequest(sequence_, request, keep, reply, index);
    }

    Session& s_;

private:
    SessionSequence sequence_;
    std::optional<Failure> failure_;
};

// The live image and the preset names, as deep as the session's ReadDepth: the preset
// flags, the current preset, the 20 names, the 29 live pages. Started by the connection
// (with the unit's lock state first), the unlock, a refresh, or an answer nobody asked for.
class Session::ReadAll : public Session::Transfer {
public:
    enum class Begin : std::uint8_t {
        LockState,     // ask for the unit's lock state, then its flags
        Flags,         // ask for the preset flags now (queued on its own)
        FlagsReplace,  // the same, replaceable on the link's queue
        AfterAck,      // ask for the flags once the command sent before it is acknowledged
        Answered,      // an answer is already in hand: no request of its own
    };
    ReadAll(Session& session, Begin begin) : Transfer(session, SessionSequence::ReadAll), begin_(begin) {}

    Step Start() override;
    Step OnReply(const Command& reply) override;
    bool AwaitsAck() const override { return awaitingAck_; }
    void Finish() override;
    void Abort() override;

protected:
    // What the acknowledgement a read waits for leads to: the preset flags, the read's
    // first step (a recall reads its live pages at once).
    virtual void RequestAfterAck() { RequestFlags(kKeep); }
    // Asks for live page `page` (its answer is a 0x24 reply).
    void RequestLivePage(int page);
    // Asks for the preset flags, the read's first step.
    void RequestFlags(bool keep);
    bool awaitingAck_ = false;

private:
    Step OnLockState(const Command& reply);
    Step OnFlags(const Command& reply);
    Step OnCurrentPreset(const Command& reply);
    Step OnName(const Command& reply);
    Step OnLivePage(const Command& reply);

    Begin begin_;
    bool imageRead_ = false;  // the whole live image was read: the controls show it
};

// Recalls a preset, then reads the live image it made.
class Session::Recall final : public Session::ReadAll {
public:
    Recall(Session& session, int number) : ReadAll(session, Begin::Answered), number_(number) {}
    Step Start() override;

private:
    void RequestAfterAck() override { RequestLivePage(0); }
    int number_;
};

// Resets the unit to its factory defaults, then reads the whole unit.
class Session::FactoryReset final : public Session::ReadAll {
public:
    explicit FactoryReset(Session& session) : ReadAll(session, Begin::Answered) {}
    Step Start() override;
};

// Reads the settings block and every stored preset (File > Upload, merida-cli backup).
//
// The preset selected for reading is one setting of the whole unit, which another client
// (a second editor, merida-cli on the serial port while this one uses the network) may
// change between two page requests; a page request says nothing about the preset it was
// answered from. So each preset is read twice, and a read counts only when
//  - it ends with page 0, whose name bytes must be the preset's own name as the unit
//    reports it by index (0x29, which no selection affects), asked for just before; and
//  - the second read, in the opposite page order after a pause of a random number of
//    name requests, gives every page byte for byte as the first.
// A client in step with this one (the same program on the other port, moving on to the
// next preset just after this one selected) answers a whole read from its preset: the
// closing name check sees that. A client that moves its selection only forwards (every
// backup does) can put its pages into a read whose closing name is right only by moving
// on to this preset during it; it then stays there or goes further, so the second read
// is either clean or caught by its own closing name, and the two reads differ. Presets
// that share a name are told apart by the second read alone, with the random pause
// keeping a client in step from answering both reads alike. A preset whose reads disagree
// is read again after a random wait (one to `tries` + 1 times as long as the try took), so that two backups started
// together stop meeting: the other one finishes while this one waits.
class Session::Backup final : public Session::Transfer {
public:
    Backup(Session& session, int firstPreset);
    Step Start() override;
    Step OnReply(const Command& reply) override;
    bool AwaitsAck() const override { return awaitingAck_; }
    void Finish() override;
    void Abort() override;

private:
    // Starts read `pass` (0 or 1) of preset `number`: its name, then the selection.
    void BeginRead(int number, int pass);
    void RequestName();
    void RequestPage(int position);
    std::uint32_t Random();
    Step ReadEnded();

    int preset_;  // the preset being read (1-20)
    int pass_ = 0;  // 0: the first read, 1: the one that checks it
    int position_ = 0;  // the request's place in the pass's page order
    int namesToAsk_ = 0;  // name requests left before the selection
    PresetName name_{};  // the preset's name, by index
    std::array<PageBuffer, 2> reads_{};
    std::array<bool, 2> nameMatched_{};
    int attempts_ = 0;  // reads of the preset that did not count
    bool awaitingAck_ = false;
    std::uint32_t random_;  // xorshift state for the pauses
    std::unique_ptr<Timer> wait_;  // before reading a disturbed preset again
    Millis readStarted_ = 0;  // when the current try began
};

// Writes a unit file into the unit: reset, the settings block, every stored record page by
// page, then the unit's restart (File > Download, merida-cli restore). What it did is kept
// in the session's DownloadState.
class Session::Restore final : public Session::Transfer {
public:
    Restore(Session& session, std::unique_ptr<UnitFileData> file, std::optional<DownloadResume> resume)
        : Transfer(session, SessionSequence::Download), file_(std::move(file)), resume_(resume) {}
    Step Start() override;
    Step OnReply(const Command& reply) override;
    bool AwaitsAck() const override { return ack_ != Ack::None; }
    void Finish() override;
    void Abort() override;

private:
    enum class Ack : std::uint8_t { None, UnitCleared, SettingsWritten };
    Step NextPreset();
    void SendPage(int page);

    std::unique_ptr<UnitFileData> file_;
    std::optional<DownloadResume> resume_;
    int preset_ = 1;  // the preset being written (1-20)
    Ack ack_ = Ack::None;
};

// Stores the live settings under a name into a user preset: the name, then the store.
class Session::Store final : public Session::Transfer {
public:
    Store(Session& session, int index, PresetName name)
        : Transfer(session, SessionSequence::PresetStore), index_(index), name_(name) {}
    Step Start() override;
    Step OnReply(const Command& reply) override;
    bool AwaitsAck() const override { return true; }
    // The preset is shown stored (current preset, lists, in use) only now that the unit
    // has confirmed it.
    void Finish() override;
    void CutOff() override;

private:
    int index_;  // 0-19
    PresetName name_;
    bool nameStored_ = false;
};

// Plays a preset file to the unit parameter by parameter; the answer to the end marker
// ends it. The acknowledgements move the progress.
class Session::FilePush final : public Session::Transfer {
public:
    explicit FilePush(Session& session) : Transfer(session, SessionSequence::FilePlayer) {}
    Step Start() override;
    Step OnReply(const Command& reply) override;
    bool AwaitsAck() const override { return true; }
    Step OnLevels() override;
    void Finish() override;
};

}  // namespace merida
