#pragma once
// What the link does when the wait for a reply runs out, as values: the request and the
// counters go in, the step to take and the updated counters come out. No I/O and no
// clock; the caller says how long ago the frame was first written. LinkEngine applies
// the steps (writes the frame again, restarts the reply timer, reports LINK_NO_REPLY).
//
// Tiers, in the order a time-out tries them:
//  1. Early resend (the adaptive timer): the running wait ended before the specified
//     time-out, so the frame is written again and the back-off doubles.
//  2. Extra resends (serial): used up first, one per time-out, before retries count.
//  3. Retries: the specified resends; each one also clears the extra waits.
//  4. Extra waits (USB): time-outs waited without a resend, except for the command code
//     the link exempts.
//  5. Giving up: the frame is no longer resent and the retry count starts over. The
//     time-outs after that walk tiers 2 to 5 again, waiting where they would resend,
//     and give up again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "link/engine/Scheduler.h"

namespace merida {

inline constexpr int kDefaultReplyTimeOutMs = 800;
inline constexpr int kDefaultRetries = 2;

// Resending after a lost reply. A reply that does not come within the specified time-out
// (SetTimeOut) is asked for again, so every loss used to cost that whole time-out (1 s on
// the network). Within that first time-out the engine now resends after a few round trips,
// in the manner of TCP's retransmission timer: the smoothed round trip of the requests
// answered at the first write plus four times their mean deviation (at least
// kAdaptiveMarginMs), never below kAdaptiveFloorMs, doubled after each such resend (up to
// kAdaptiveMaxBackoff times) until a new round trip is measured. Once the specified
// time-out has passed, the resends and the giving up follow the specified time-outs and
// retries as before, so a silent unit is given up on no sooner than it was. Requests with
// longer time-outs than kAdaptiveLongestMs (the slow steps: store, recall, factory reset)
// the commands the unit is slow to carry out and the disconnect notice (which it never
// answers) keep their specified time-outs and give no round trip.
inline constexpr int kAdaptiveFloorMs = 50;
inline constexpr int kAdaptiveMarginMs = 20;
inline constexpr int kAdaptiveLongestMs = 5000;
inline constexpr int kAdaptiveMaxBackoff = 64;

// How a link resends: the specified time-out and counts, and whether the adaptive timer
// runs within the first time-out.
struct ResendConfig {
    // The specified counts.
    int timeOutMs = kDefaultReplyTimeOutMs;  // the wait for a reply, at least 1 ms
    int retries = kDefaultRetries;           // resends before giving up, at least 0
    int extraWaits = 0;                      // time-outs waited after the retries (USB)
    std::uint8_t codeWithoutWaits = 0;       // a frame with this command code gets none
    // The adaptive timer.
    bool adaptive = false;
};

// The adaptive timer's memory, kept across requests: the smoothed round trip and its mean
// deviation (none until a request was answered at its first write), and the factor the
// early waits are stretched by since that round trip was measured.
struct RoundTripEstimate {
    std::optional<double> smoothed{};
    double deviation = 0;
    int backoff = 1;

    friend bool operator==(const RoundTripEstimate&, const RoundTripEstimate&) = default;
};

// What the policy keeps between time-outs. The caller starts a new frame by setting
// resendable and clearing retryCount; the other counters carry over from frame to frame
// (extraResends is set from outside, extraWaits is cleared by a retry).
struct ResendState {
    bool resendable = false;  // false once the link gave up on the frame written last
    bool earlyWait = false;   // the running wait ends before the specified time-out
    int extraResends = 0;
    int retryCount = 0;
    int extraWaits = 0;
    std::size_t earlyResends = 0;  // resends made before the specified time-out, all told
    RoundTripEstimate roundTrip{};

    friend bool operator==(const ResendState&, const ResendState&) = default;
};

// The frame written last as the policy sees it, with the policy's state.
struct RequestState {
    std::uint8_t code = 0;       // its command code
    bool awaitingReply = false;  // no reply yet (after a reply it is written once more
                                 // when nothing follows, on the specified time-out)
    Millis sinceFirstWrite = 0;  // now, less the time it was first written
    ResendState resend{};
};

// The next wait for a reply, and whether it ends before the specified time-out (the
// adaptive timer's early wait).
struct ReplyWait {
    Millis ms = 0;
    bool early = false;

    friend bool operator==(const ReplyWait&, const ReplyWait&) = default;
};

struct ResendDecision {
    // Write the frame again. The write restarts the wait as every written frame does,
    // with NextReplyWait asked once the frame is out: a write that takes time must not
    // move the wait past the specified time-out.
    struct Resend {
        friend bool operator==(const Resend&, const Resend&) = default;
    };
    // Write nothing; wait afterMs once more.
    struct Wait {
        Millis afterMs = 0;
        friend bool operator==(const Wait&, const Wait&) = default;
    };
    // Report LINK_NO_REPLY; the frame is no longer resent, the wait goes on for afterMs (the
    // engine asks NextReplyWait again after the report: its owner may change the time-out).
    struct GiveUp {
        Millis afterMs = 0;
        friend bool operator==(const GiveUp&, const GiveUp&) = default;
    };

    std::variant<Resend, Wait, GiveUp> step;
    // The state once the step is taken; earlyWait is that of the wait a Wait or GiveUp
    // starts (after a Resend, the write's wait sets it).
    ResendState next;
};

// Whether the adaptive timer applies to the frame written last: it is on, the frame is
// still resendable, the time-out is no longer than kAdaptiveLongestMs and the unit is not
// slow to carry out the command. Only then does an answer give a round trip.
bool AdaptiveApplies(const RequestState& request, const ResendConfig& config);

// The wait for the reply from now on: a few round trips within the first specified
// time-out (only while a request awaits its reply), the specified time-out otherwise.
ReplyWait NextReplyWait(const RequestState& request, const ResendConfig& config);

// The estimate after a reply that came rttMs after the first write (negative counts as
// 0); the back-off starts over.
RoundTripEstimate WithRoundTrip(const RoundTripEstimate& estimate, Millis rttMs);

// What a time-out of the reply timer does.
ResendDecision DecideOnTimeOut(const RequestState& request, const ResendConfig& config);

}  // namespace merida
