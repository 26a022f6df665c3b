#pragma once
// The one interface the session sees of a link to the unit, whatever the wire (USB HID,
// TCP, serial). A link keeps its own send queue so that the unit sees strictly one request
// at a time, resends on time-out, cuts reply frames out of the byte stream and sends a
// keep-alive poll after 2000 ms without a Post.

#include <cstdint>
#include <functional>
#include <string_view>

#include "protocol/Command.h"

namespace merida {

enum class LinkKind : std::uint8_t { Usb, Network, Serial };

// Error codes reported to the owner.
enum class LinkError : std::uint8_t {
    LINK_NO_REPLY = 0,      // resends used up; detail = the unit ID the frame was addressed to
    LINK_PORT_ERROR = 1,    // serial port failed; the link has stopped
    LINK_STOP_TIMEOUT = 5,  // kept for completeness: our links stop synchronously
    LINK_WAIT_FAILED = 6,   // serial wait failed; the link has stopped
};

class LinkOwner {
public:
    virtual ~LinkOwner() = default;
    // A complete frame, delivered synchronously: the link advances its queue only after
    // this returns. The handler runs no event loop of its own. elapsedMs counts from the
    // moment the outstanding request was written. The handler may Post (which only
    // queues) or Close the link; it destroys the link only later, on a deferred call.
    virtual void OnLinkFrame(ByteView frame, std::uint32_t elapsedMs) = 0;
    // Reported asynchronously, never from inside a call into the link.
    virtual void OnLinkError(LinkError error, std::uint8_t detail) = 0;
    // Asked before a frame is delivered while a request is in flight: whether the frame is
    // that request's answer. A frame that is not (a late or repeated answer to an earlier
    // request) is still delivered, but the request stays in flight and is asked again
    // when its wait runs out, as if its answer had been lost. No side effects; the default
    // takes every frame as the answer.
    virtual bool AnswersRequest(ByteView frame, ByteView request) const {
        (void)frame;
        (void)request;
        return true;
    }
};

class Link {
public:
    virtual ~Link() = default;
    virtual LinkKind Kind() const = 0;
    // Starts the transport (connects, opens the port, claims the device). False when it
    // cannot start; a link is not reused after Close.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues a complete frame. keep = false lets a later frame with the same command code
    // replace it while it waits in the queue. Does nothing on a closed or failed link.
    virtual void Post(ByteView frame, bool keep) = 0;
    virtual void SetTimeOut(int ms) = 0;
    virtual void SetRetries(int n) = 0;
    virtual void SetPollSuspended(bool suspended) = 0;
    virtual void SetUnitId(std::uint8_t id) = 0;
    // Serial only: the next n time-outs re-send the current frame before the resends are
    // counted (set to 1 when the user changes page). The other links ignore it.
    virtual void SetExtraResends(int n) { (void)n; }
    // Traffic-log lines ("NET W 10 02 ..."); no lines are built while no sink is set.
    virtual void SetTrafficLog(std::function<void(std::string_view line)> sink) = 0;
    // Resend a request after a few measured round trips instead of the whole time-out
    // (LinkEngine::SetAdaptiveResend); links without an engine ignore it.
    virtual void SetAdaptiveResend(bool on) { (void)on; }
    // True while a posted frame with this command code waits in the queue, or written
    // bytes wait in the transport's buffer: a link closed now would not deliver it (the
    // disconnect notice, for one).
    virtual bool Unsent(std::uint8_t code) const {
        (void)code;
        return false;
    }
    // While a reply is delivered: the command code of the request it answers (the frame
    // written last). 0 when the link does not know.
    virtual std::uint8_t AnsweredCode() const { return 0; }
};

}  // namespace merida
