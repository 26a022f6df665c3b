#include "link/engine/ResendPolicy.h"

#include <algorithm>
#include <cmath>

#include "protocol/Commands.h"

namespace merida {

namespace {

// The commands the unit is slow to carry out (their replies say nothing about the link),
// and the disconnect notice, which the unit leaves unanswered: none is resent early.
bool NotResentEarly(std::uint8_t code) {
    switch (code) {
        case code::StorePreset:
        case code::RecallPreset:
        case code::FactoryDefault:
        case code::McuReset:
        case code::Connect:
        case code::Disconnect: return true;
        default: return false;
    }
}

}  // namespace

bool AdaptiveApplies(const RequestState& request, const ResendConfig& config) {
    return config.adaptive && request.resend.resendable && config.timeOutMs <= kAdaptiveLongestMs &&
           !NotResentEarly(request.code);
}

ReplyWait NextReplyWait(const RequestState& request, const ResendConfig& config) {
    // Only a request still waiting for its reply is resent early; the frame written again
    // after its reply, when nothing follows, keeps the specified time.
    const RoundTripEstimate& estimate = request.resend.roundTrip;
    if (!request.awaitingReply || !estimate.smoothed || !AdaptiveApplies(request, config))
        return {config.timeOutMs, false};
    const Millis window = config.timeOutMs - request.sinceFirstWrite;
    if (window <= 0) return {config.timeOutMs, false};  // past the specified time-out: as specified
    const double rto =
        std::clamp(*estimate.smoothed + std::max(4.0 * estimate.deviation, double{kAdaptiveMarginMs}),
                   double{kAdaptiveFloorMs}, static_cast<double>(config.timeOutMs));
    const Millis wait = std::min<Millis>(static_cast<Millis>(std::llround(rto)) * estimate.backoff, window);
    return {wait, wait < window};
}

RoundTripEstimate WithRoundTrip(const RoundTripEstimate& estimate, Millis rttMs) {
    const double r = static_cast<double>(std::max<Millis>(rttMs, 0));
    RoundTripEstimate next;
    if (!estimate.smoothed) {
        next.smoothed = r;
        next.deviation = r / 2;
    } else {
        next.deviation = 0.75 * estimate.deviation + 0.25 * std::abs(*estimate.smoothed - r);
        next.smoothed = 0.875 * *estimate.smoothed + 0.125 * r;
    }
    next.backoff = 1;
    return next;
}

ResendDecision DecideOnTimeOut(const RequestState& request, const ResendConfig& config) {
    ResendState next = request.resend;
    bool givingUp = false;
    if (next.earlyWait && next.resendable) {
        // A few round trips without an answer, within the specified time-out.
        ++next.earlyResends;
        next.roundTrip.backoff = std::min(next.roundTrip.backoff * 2, kAdaptiveMaxBackoff);
        return {ResendDecision::Resend{}, next};
    }
    if (next.extraResends > 0) {
        --next.extraResends;
        if (next.resendable) return {ResendDecision::Resend{}, next};
    } else if (next.retryCount < config.retries) {
        next.extraWaits = 0;
        ++next.retryCount;
        if (next.resendable) return {ResendDecision::Resend{}, next};
    } else if (next.extraWaits < config.extraWaits && request.code != config.codeWithoutWaits) {
        ++next.extraWaits;
    } else {
        next.retryCount = 0;
        next.resendable = false;
        givingUp = true;
    }
    // No write: the wait goes on from now, as the state now stands.
    const ReplyWait wait = NextReplyWait({request.code, request.awaitingReply, request.sinceFirstWrite, next}, config);
    next.earlyWait = wait.early;
    if (givingUp) return {ResendDecision::GiveUp{wait.ms}, next};
    return {ResendDecision::Wait{wait.ms}, next};
}

}  // namespace merida
