#include "link/engine/LinkEngine.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

#include "protocol/Catalogue.h"
#include "protocol/Commands.h"

namespace merida {

namespace {

// The unit's USB firmware gives up at once on a frame with command code 5 (no command
// of the catalogue uses it today; the exception stays as the unit documents it).
constexpr std::uint8_t kUsbCodeWithoutExtraWaits = 0x05;
constexpr LinkTraits kUsbTraits{LinkKind::Usb, 5000, 4, kUsbCodeWithoutExtraWaits, false,
                                FrameCutter::Form::Standard};
constexpr LinkTraits kNetworkTraits{LinkKind::Network, 5000, 0, 0, false, FrameCutter::Form::Standard};
constexpr LinkTraits kSerialTraits{LinkKind::Serial, 2000, 0, 0, true, FrameCutter::Form::Serial};

constexpr std::size_t kCodeOffset = 5;
constexpr std::size_t kReceiverOffset = 3;
constexpr std::size_t kSenderOffset = 2;

std::uint8_t ByteAt(ByteView bytes, std::size_t at) { return at < bytes.size() ? bytes[at] : 0; }

// Whether two frames of one code set the same thing (the same channel, band, input).
bool SameTarget(ByteView a, ByteView b, std::uint8_t code) {
    const std::size_t end = kCodeOffset + 1 + TargetSize(code);
    if (a.size() < end || b.size() < end) return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    return std::equal(a.begin() + kCodeOffset + 1, a.begin() + static_cast<std::ptrdiff_t>(end),
                      b.begin() + kCodeOffset + 1);
}

}  // namespace

const LinkTraits& TraitsFor(LinkKind kind) {
    switch (kind) {
    case LinkKind::Usb: return kUsbTraits;
    case LinkKind::Network: return kNetworkTraits;
    case LinkKind::Serial: return kSerialTraits;
    }
    return kNetworkTraits;
}

LinkEngine::LinkEngine(LinkKind kind, Scheduler& scheduler, LinkTransport& transport,
                       LinkOwner& owner, std::uint8_t unitId)
    : traits_(TraitsFor(kind)),
      scheduler_(scheduler),
      transport_(transport),
      owner_(owner),
      unitId_(unitId),
      self_(std::make_shared<LinkEngine*>(this)),
      config_{.extraWaits = traits_.extraWaits, .codeWithoutWaits = traits_.codeWithoutWaits},
      cutter_(traits_.cutterForm) {
    replyTimer_ = scheduler_.CreateTimer([this] { OnReplyTimeOut(); });
    pollTimer_ = scheduler_.CreateTimer([this] { OnPollTimer(); });
    sendBuffer_.reserve(kMaxFrameSize);
}

LinkEngine::~LinkEngine() { *self_ = nullptr; }

bool LinkEngine::Start() {
    if (started_) return false;
    started_ = true;
    open_ = true;
    pollTimer_->Start(kPollIntervalMs);
    RestartReplyTimer();
    return true;
}

void LinkEngine::Stop() {
    open_ = false;
    replyTimer_->Stop();
    pollTimer_->Stop();
    queue_.clear();
    replaceable_.reset();
    held_.clear();
    cutter_.Clear();
}

ByteView LinkEngine::Queued(std::size_t i) const {
    if (i >= queue_.size()) return {};
    return queue_[i].frame;
}

void LinkEngine::SetTimeOut(int ms) { config_.timeOutMs = std::max(ms, 1); }
void LinkEngine::SetRetries(int n) { config_.retries = std::max(n, 0); }
void LinkEngine::SetExtraResends(int n) {
    if (traits_.extraResends) resend_.extraResends = std::max(n, 0);
}

void LinkEngine::Post(ByteView frame, bool keep) {
    if (!open_ || frame.size() < kMinFrameSize) return;
    framed_ = true;
    pollTimer_->Start(kPollIntervalMs);
    const std::uint8_t code = frame[kCodeOffset];
    // During a delivery the frame always queues, even after a late duplicate reply
    // (busy clear): the queue advances once the handler returns, and a frame written from
    // inside the handler would be followed by a second request before its reply.
    if (!busy_ && !delivering_) {
        busy_ = true;
        sentAt_ = scheduler_.Now();
        SendFrame(frame);
    } else if (keep) {
        queue_.push_back(Entry{Bytes(frame.begin(), frame.end())});
    } else {
        Entry* target = nullptr;
        if (replaceable_ && code == lastCode_) {
            const std::uint64_t at = *replaceable_ - frontSeq_;
            if (at < queue_.size() && ByteAt(queue_[at].frame, kCodeOffset) == code &&
                SameTarget(queue_[at].frame, frame, code))
                target = &queue_[static_cast<std::size_t>(at)];
        }
        if (target) {
            target->frame.assign(frame.begin(), frame.end());
        } else {
            queue_.push_back(Entry{Bytes(frame.begin(), frame.end())});
            replaceable_ = frontSeq_ + queue_.size() - 1;
        }
    }
    lastCode_ = code;
}

void LinkEngine::SendFrame(ByteView frame) {
    sendBuffer_.assign(frame.begin(), frame.end());
    resend_.resendable = true;
    resend_.retryCount = 0;
    firstWriteAt_ = scheduler_.Now();
    resentCurrent_ = false;
    WriteCurrent(false);
}

RequestState LinkEngine::Request() const {
    return {ByteAt(sendBuffer_, kCodeOffset), busy_, scheduler_.Now() - firstWriteAt_, resend_};
}

void LinkEngine::WriteCurrent(bool resend) {
    if (resend) resentCurrent_ = true;
    writing_ = true;
    transport_.WriteFrame(sendBuffer_, resend);
    writing_ = false;
    RestartReplyTimer();
}

void LinkEngine::RestartReplyTimer() {
    if (!open_ || delivering_) return;  // the wait starts once the handler has returned
    const ReplyWait wait = NextReplyWait(Request(), config_);
    resend_.earlyWait = wait.early;
    replyTimer_->Start(wait.ms);
}

void LinkEngine::OnReplyTimeOut() {
    if (!open_) return;
    const ResendDecision decision = DecideOnTimeOut(Request(), config_);
    resend_ = decision.next;
    if (std::holds_alternative<ResendDecision::Resend>(decision.step)) {
        WriteCurrent(true);  // restarts the wait once the frame is out
    } else if (const auto* wait = std::get_if<ResendDecision::Wait>(&decision.step)) {
        replyTimer_->Start(wait->afterMs);
    } else {  // GiveUp
        Notify(LinkError::LINK_NO_REPLY, ByteAt(sendBuffer_, kReceiverOffset));
        // The owner may have closed the link or set another time-out in its handler: the
        // wait restarts from what holds after it.
        RestartReplyTimer();
    }
}

void LinkEngine::OnPollTimer() {
    if (!open_) return;
    pollTimer_->Start(kPollIntervalMs);
    if (busy_ || !queue_.empty() || pollSuspended_) return;
    config_.timeOutMs = traits_.pollTimeOutMs;
    Post(MakeFrame(Command(unitId_, code::Poll)), false);
}

void LinkEngine::Received(ByteView bytes) {
    if (!open_ || bytes.empty()) return;
    // A peer that answers from inside the write (an in-process unit) would otherwise make
    // the engine recurse through a whole exchange, one delivery per request: what it hands
    // over waits for a deferred call, and bytes that come later queue behind it.
    if (writing_ || !held_.empty()) {
        Hold(bytes);
        ScheduleDrain();
        return;
    }
    Process(bytes);
    RestartReplyTimer();
}

void LinkEngine::ScheduleDrain() {
    if (drainScheduled_) return;
    drainScheduled_ = true;
    std::weak_ptr<LinkEngine*> self = self_;
    scheduler_.Defer([self] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        LinkEngine* engine = *alive;
        engine->drainScheduled_ = false;
        Bytes bytes;
        bytes.swap(engine->held_);
        engine->Received(bytes);
    });
}

void LinkEngine::Hold(ByteView bytes) {
    const std::size_t room = kMaxHeldBytes - std::min(kMaxHeldBytes, held_.size());
    const std::size_t take = std::min(room, bytes.size());
    held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    heldDropped_ += bytes.size() - take;
}

void LinkEngine::Process(ByteView bytes) {
    // Before the first Post nothing was asked, so nothing received can be a reply.
    if (!framed_) return;
    cutter_.Feed(bytes, [&](ByteView frame) {
        Deliver(frame);
        return open_;
    });
}

void LinkEngine::Deliver(ByteView frame) {
    ++framesDelivered_;
    transport_.FrameCut(frame);
    if (cutter_.BogusStartsDropped() != foundInNoise_) {
        foundInNoise_ = cutter_.BogusStartsDropped();
        transport_.FrameNoted(LinkTransport::Note::FoundInNoise, frame);
    }
    if (XorOf(frame.first(frame.size() - 1)) != frame.back())
        transport_.FrameNoted(LinkTransport::Note::CheckByteWrong, frame);
    // Only an answer ends the exchange. Anything else (the unit repeating an earlier
    // answer) would otherwise let the next request go while this one was never answered,
    // and leave the owner waiting out its own, much longer, deadline.
    const bool answers = !busy_ || owner_.AnswersRequest(frame, sendBuffer_);
    if (!answers) {
        ++notTheAnswer_;
        transport_.FrameNoted(LinkTransport::Note::NotTheAnswer, frame);
    }
    const Millis elapsed = std::max<Millis>(scheduler_.Now() - sentAt_, 0);
    const auto elapsedMs = static_cast<std::uint32_t>(
        std::min<Millis>(elapsed, std::numeric_limits<std::uint32_t>::max()));

    if (answers && busy_ && !resentCurrent_ && AdaptiveApplies(Request(), config_))
        resend_.roundTrip = WithRoundTrip(resend_.roundTrip, scheduler_.Now() - sentAt_);
    delivering_ = true;
    replyTimer_->Stop();
    owner_.OnLinkFrame(frame, elapsedMs);
    delivering_ = false;
    // Not the answer: the request stays in flight; Received restarts its wait.
    if (open_ && answers) Advance();
}

void LinkEngine::Advance() {
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    sentAt_ = scheduler_.Now();
    if (replaceable_ && *replaceable_ == frontSeq_) replaceable_.reset();
    // The frame leaves the queue before it is written: from now on it is on the wire and
    // can no longer be overwritten.
    Bytes frame = std::move(queue_.front().frame);
    queue_.pop_front();
    ++frontSeq_;
    SendFrame(frame);
}

void LinkEngine::Fail(LinkError error) {
    if (!open_) return;
    const std::uint8_t detail = ByteAt(sendBuffer_, error == LinkError::LINK_PORT_ERROR
                                                        ? kSenderOffset
                                                        : kReceiverOffset);
    Stop();
    Notify(error, detail);
}

void LinkEngine::Notify(LinkError error, std::uint8_t detail) {
    std::weak_ptr<LinkEngine*> self = self_;
    LinkOwner* owner = &owner_;
    scheduler_.Defer([self, owner, error, detail] {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        owner->OnLinkError(error, detail);
    });
}

}  // namespace merida
