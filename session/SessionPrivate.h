#pragma once
// Pieces of Session shared by its implementation files.

#include <memory>
#include <string>

#include "link/Link.h"
#include "link/engine/Scheduler.h"
#include "session/Session.h"

namespace merida {

// Keep flags, by what they mean on the link's queue.
inline constexpr bool kKeep = true;         // queued on its own, never replaced
inline constexpr bool kReplaceable = false;  // a later frame of the same code may replace it

// Reply time-outs and resend counts the sequences set (milliseconds).
namespace replytime {
inline constexpr int kConnectSerialUsb = 100;
inline constexpr int kConnectNetwork = 4000;
inline constexpr int kConnectRetries = 3;
inline constexpr int kIdentify = 5000;
inline constexpr int kOnlineRetries = 1;
inline constexpr int kStatusUsb = 5000;
inline constexpr int kStatusOther = 1000;
inline constexpr int kStore = 10000;
inline constexpr int kFactory = 10000;
inline constexpr int kDownload = 10000;
inline constexpr int kRecall = 50000;
inline constexpr int kPlayerEnd = 50000;
inline constexpr int kAfterFile = 5000;
// Steps of the transfers (pages, names, the settings block, preset selection): the unit
// answers each within milliseconds, so a lost answer is asked for again after the link's
// online time-out instead of the 5 or 10 s of the slow steps (reset, store, recall).
inline constexpr int kStepUsb = kStatusUsb;
inline constexpr int kStepOther = kStatusOther;
}  // namespace replytime

// A step of a sequence that is not answered within this many of its reply time-outs is
// sent again by the session itself, at most kStepResends times; then the sequence ends.
// The link resends on its own after one time-out, but it takes any frame for the answer
// to the request in flight: a late duplicate of an earlier answer leaves it idle, and its
// keep-alive poll then takes the unanswered request's place for good.
inline constexpr int kStepDeadlineTimeOuts = 3;
inline constexpr int kStepResends = 3;

inline constexpr int kLastPage = 28;
// The byte of the status reply (0x2F) that says whether the unit is locked.
inline constexpr std::size_t kStatusLockByte = 5;
// How often a sequence asks again for an answer that came back malformed before it ends.
inline constexpr int kMalformedResends = 3;
// Tries of one preset after the first before the backup gives up on reads that agree.
inline constexpr int kMaxPresetReads = 5;
// The least time a try of a preset counts as having taken when the backup waits before
// the next try (milliseconds).
inline constexpr int kDisturbedReadWaitMs = 150;
inline constexpr int kReadAllProgressMax = 29;
inline constexpr int kPresetStoreProgressMax = 2;
inline constexpr int kRecallProgressMax = 29;
inline constexpr int kPlayerProgressMax = 380;
// The player counts acknowledgements; the end marker's reply finishes it only once this
// many have arrived (the marker can overtake nothing, this guards a stray level reply).
inline constexpr int kPlayerMinimumProgress = 11;

// One link and the owner it reports to. A retired slot stops forwarding at once, so a
// late error or frame of a closed link never reaches the session.
class Session::LinkSlot final : public LinkOwner {
public:
    LinkSlot(Session& session, LinkKind kind, std::string port)
        : session_(session), kind_(kind), port_(std::move(port)) {}
    void OnLinkFrame(ByteView frame, std::uint32_t elapsedMs) override {
        if (alive_) session_.OnLinkFrame(frame, elapsedMs);
    }
    void OnLinkError(LinkError error, std::uint8_t detail) override {
        if (alive_) session_.OnLinkError(error, detail);
    }
    bool AnswersRequest(ByteView frame, ByteView request) const override {
        return !alive_ || session_.AnswersRequest(frame, request);
    }
    LinkKind kind() const { return kind_; }
    const std::string& port() const { return port_; }
    bool alive() const { return alive_; }
    void Retire() { alive_ = false; }

    std::unique_ptr<Link> link;

private:
    Session& session_;
    LinkKind kind_;
    std::string port_;
    bool alive_ = true;
};

struct Session::Timers {
    std::unique_ptr<Timer> startConnect, disconnect, linkBroken, comScan, unlockPrompt, levelPoll, processShow,
        upload, leave, watch;
    // Connect dialog.
    std::unique_ptr<Timer> searchStep, watchdog, runUsb, runNetwork, runSerial, dialogLinkBroken;
    // Lock dialogs.
    std::unique_ptr<Timer> unlockCheck, unlockCommand, lockClose;
    // Deadline of the outstanding sequence step.
    std::unique_ptr<Timer> step;
};

}  // namespace merida
