#pragma once
// The request/reply machinery every link shares, without any I/O of its own: the send
// queue with coalescing, one request in flight, the frame cutter, resends on time-out,
// giving up with LINK_NO_REPLY, the keep-alive poll and the delivery of reply frames to
// the owner. A transport (TCP socket, serial port, HID device) writes the
// frames it is handed and pushes the bytes it receives into Received.
//
// Timing (all through the injected Scheduler, so every rule runs in virtual time):
//  - The reply time-out is one timer that runs for as long as the link is open and is
//    restarted by every event: a written frame, a resend, a hand-over of received bytes
//    and every time-out itself. Each expiry re-sends the last frame (retries times), then
//    gives up: LINK_NO_REPLY with the abandoned frame's unit ID; from then on nothing is
//    re-sent and every further (retries + 1) time-outs report LINK_NO_REPLY again, until
//    the link is closed. `busy` stays set after giving up, so the queue stays blocked.
//  - After a reply the frame stays resendable: if nothing at all happens within the
//    time-out it is written once more and the unit's duplicate answer is delivered like
//    any reply. The keep-alive poll normally comes first.
//  - The poll: 2000 ms after the last Post (or Start), unless busy, queued or suspended,
//    the reply time-out becomes the kind's poll time-out (5000 ms, serial 2000 ms) and a
//    frame with code 0x12 and the unit ID is posted with keep = false.
//  - USB waits four more time-outs after the resends before giving up (none for command
//    code 5); serial first uses up its extra resends before counting retries.
//  - What each time-out does is decided by the resend policy (ResendPolicy.h), which also
//    holds the adaptive timer; the engine only carries out its steps.
//
// Delivery: each complete frame goes to LinkOwner::OnLinkFrame synchronously, with the
// milliseconds since the outstanding request was written; the queue advances only after
// the handler returns, and only when the owner took the frame as the answer to the
// request in flight (LinkOwner::AnswersRequest). A frame that is not its answer leaves
// the request in flight, gives no round trip, and its wait starts again from the frame's
// arrival: a stale answer costs what a lost one costs. The handler returns at once (it runs no event loop of its own, so
// no bytes and no time-out can come while it runs); it may Post (which only queues) or
// Stop the link, but not destroy the engine: an owner that drops the link does so on a
// deferred call. Bytes a peer hands over from inside a write are processed on a deferred
// call, in order, none lost and none twice. OnLinkFrame is never called from inside Post,
// Start, Stop or a setter; OnLinkError always arrives later through Scheduler::Defer, and
// never after the engine is gone.
//
// Thread: one thread (the GUI thread) calls everything; no locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "link/Link.h"
#include "link/engine/ResendPolicy.h"
#include "link/engine/Scheduler.h"
#include "protocol/FrameCutter.h"

namespace merida {

inline constexpr Millis kPollIntervalMs = 2000;
// Bytes a peer handed over from inside a write, kept until the deferred call processes
// them. The unit only ever answers requests, so this is never reached in practice; it
// bounds what a runaway peer can make the editor hold.
inline constexpr std::size_t kMaxHeldBytes = 1 << 20;

// The ways the three links differ, as data.
struct LinkTraits {
    LinkKind kind;
    int pollTimeOutMs;              // reply time-out the keep-alive poll sets
    int extraWaits;                 // time-outs waited after the resends before giving up
    std::uint8_t codeWithoutWaits;  // a frame with this command code gets no extra waits
    bool extraResends;              // honours SetExtraResends
    FrameCutter::Form cutterForm;   // serial completes frames from 5 bytes on
};

const LinkTraits& TraitsFor(LinkKind kind);

// What the engine needs of a transport.
class LinkTransport {
public:
    virtual ~LinkTransport() = default;
    // Puts one complete frame on the wire. resend: the frame written last, written again
    // after a time-out. Failures are the transport's to report (LinkEngine::Fail) or to
    // leave to the time-outs.
    virtual void WriteFrame(ByteView frame, bool resend) = 0;
    // A complete received frame is about to be delivered.
    virtual void FrameCut(ByteView frame) { (void)frame; }
    // Something worth a traffic-log line about a frame about to be delivered.
    enum class Note {
        CheckByteWrong,  // its check byte is wrong; accepted all the same
        FoundInNoise,    // it began inside a bogus frame start, which was dropped
        NotTheAnswer,    // the request in flight stays in flight
    };
    virtual void FrameNoted(Note note, ByteView frame) {
        (void)note;
        (void)frame;
    }
};

class LinkEngine {
public:
    LinkEngine(LinkKind kind, Scheduler& scheduler, LinkTransport& transport, LinkOwner& owner,
               std::uint8_t unitId);
    ~LinkEngine();
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // Starts the reply and poll timers; the transport must be able to write from now on.
    // False when the engine was started before (an engine is not reused after Stop).
    bool Start();
    // Drops the queue and stops the timers; Post is ignored from now on. Idempotent.
    void Stop();
    bool IsOpen() const { return open_; }

    // Queues or writes a complete frame (at least 9 bytes; shorter ones are ignored).
    // keep = false lets a later frame with the same command code and the same target
    // (channel, band, input: TargetSize) overwrite it while it waits in the queue, as
    // long as it is the last replaceable frame and the frame posted just before. Does
    // nothing on a stopped or failed engine.
    void Post(ByteView frame, bool keep);

    // Bytes received by the transport, in arrival order (any split). Not from inside
    // OnLinkFrame.
    void Received(ByteView bytes);

    // The transport failed for good (serial port error): stops the engine and reports
    // error to the owner later. Detail: LINK_PORT_ERROR byte 2, otherwise byte 3 of the
    // last frame written (0 when none).
    void Fail(LinkError error);

    void SetTimeOut(int ms);  // from the next wait on; at least 1 ms
    void SetRetries(int n);   // resends before giving up; negative counts as 0
    void SetPollSuspended(bool suspended) { pollSuspended_ = suspended; }
    void SetUnitId(std::uint8_t id) { unitId_ = id; }
    // Serial: resends done on the next time-outs before the retries are counted.
    void SetExtraResends(int n);
    // Resends after a few round trips within the specified time-out (ResendPolicy.h); off
    // until asked for.
    void SetAdaptiveResend(bool on) { config_.adaptive = on; }

    // State, for transports, tests and diagnostics.
    const LinkTraits& Traits() const { return traits_; }
    bool Busy() const { return busy_; }
    bool Delivering() const { return delivering_; }
    std::size_t QueueSize() const { return queue_.size(); }
    ByteView Queued(std::size_t i) const;  // empty when i is out of range
    ByteView LastWritten() const { return sendBuffer_; }
    bool CanResend() const { return resend_.resendable; }
    int ReplyTimeOut() const { return config_.timeOutMs; }
    int Retries() const { return config_.retries; }
    int ExtraResends() const { return resend_.extraResends; }
    bool PollSuspended() const { return pollSuspended_; }
    std::uint8_t UnitId() const { return unitId_; }
    std::uint8_t LastCode() const { return lastCode_; }
    std::size_t HeldBytesDropped() const { return heldDropped_; }
    // The smoothed round trip (ms) and the resends made before the specified time-out.
    std::optional<double> SmoothedRoundTrip() const { return resend_.roundTrip.smoothed; }
    std::size_t EarlyResends() const { return resend_.earlyResends; }
    // Bytes of a frame begun but not yet complete.
    std::size_t PartialFrameBytes() const { return cutter_.Pending(); }
    // Frames delivered since the start, and of them those that were not the answer to the
    // request in flight.
    std::size_t FramesDelivered() const { return framesDelivered_; }
    std::size_t NotTheAnswer() const { return notTheAnswer_; }

private:
    struct Entry {
        Bytes frame;
    };

    void SendFrame(ByteView frame);
    void WriteCurrent(bool resend);
    void RestartReplyTimer();
    // The frame written last and the resend state, as the policy sees them now.
    RequestState Request() const;
    void OnReplyTimeOut();
    void OnPollTimer();
    // Feeds bytes through the cutter, delivering frames until one stops the link.
    void Process(ByteView bytes);
    void Deliver(ByteView frame);
    void Advance();
    void Hold(ByteView bytes);
    void ScheduleDrain();
    void Notify(LinkError error, std::uint8_t detail);

    const LinkTraits& traits_;
    Scheduler& scheduler_;
    LinkTransport& transport_;
    LinkOwner& owner_;
    std::uint8_t unitId_;

    std::unique_ptr<Timer> replyTimer_;
    std::unique_ptr<Timer> pollTimer_;
    // Lets deferred calls notice that the engine is gone.
    std::shared_ptr<LinkEngine*> self_;

    bool started_ = false;
    bool open_ = false;
    bool framed_ = false;  // the cutter runs from the first Post on
    bool busy_ = false;
    bool pollSuspended_ = false;
    std::uint8_t lastCode_ = 0;

    std::deque<Entry> queue_;
    std::uint64_t frontSeq_ = 0;                 // sequence number of queue_.front()
    std::optional<std::uint64_t> replaceable_;   // sequence number of the replaceable entry

    Bytes sendBuffer_;  // the frame written last, kept for resending
    Millis sentAt_ = 0;
    Millis firstWriteAt_ = 0;     // of the frame written last
    bool resentCurrent_ = false;  // its reply gives no round trip (which write does it answer?)
    ResendConfig config_;
    ResendState resend_;

    FrameCutter cutter_;
    std::size_t foundInNoise_ = 0;  // the cutter's BogusStartsDropped already logged
    std::size_t framesDelivered_ = 0;
    std::size_t notTheAnswer_ = 0;
    // The two cases where the engine is called back from inside its own call:
    //  - delivering_: the owner's handler runs. A frame it posts queues even when nothing
    //    is outstanding (a late duplicate reply), so that Advance, after the handler,
    //    writes it, and two requests are never in flight.
    //  - writing_: the transport writes. Bytes an in-process peer answers with from inside
    //    the write wait in held_ for a deferred call (drainScheduled_), so an exchange does
    //    not recurse one delivery per request.
    bool delivering_ = false;
    bool writing_ = false;
    bool drainScheduled_ = false;
    Bytes held_;
    std::size_t heldDropped_ = 0;
};

}  // namespace merida
