/*
 * Implements the Link interface by forwarding queueing, time-out, resend and poll settings to a
 * LinkEngine, which is handed this object as its transport, while the derived class supplies the
 * actual writes. Engine notes and the derived class's own traffic lines both pass through the
 * single sink, and no line is formatted while that sink is empty.
 */
#pragma once
// What TcpLink, SerialLink and UsbLink share: a Link made of the LinkEngine and a
// transport (the derived class), plus the traffic-log sink.

#include <string>
#include <string_view>
#include <utility>

#include "link/Link.h"
#include "link/engine/LinkEngine.h"
#include "link/engine/TrafficLog.h"

namespace merida {

class EngineLink : public Link, protected LinkTransport {
public:
    EngineLink(LinkKind kind, Scheduler& scheduler, LinkOwner& owner, std::uint8_t unitId)
        : engine_(kind, scheduler, *this, owner, unitId) {}

    LinkKind Kind() const override { return engine_.Traits().kind; }
    bool IsOpen() const override { return engine_.IsOpen(); }
    void Post(ByteView frame, bool keep) override { engine_.Post(frame, keep); }
    void SetTimeOut(int ms) override { engine_.SetTimeOut(ms); }
    void SetRetries(int n) override { engine_.SetRetries(n); }
    void SetPollSuspended(bool suspended) override { engine_.SetPollSuspended(suspended); }
    void SetUnitId(std::uint8_t id) override { engine_.SetUnitId(id); }
    void SetExtraResends(int n) override { engine_.SetExtraResends(n); }
    void SetAdaptiveResend(bool on) override { engine_.SetAdaptiveResend(on); }
    void SetTrafficLog(TrafficSink sink) override { sink_ = std::move(sink); }
    // Scans the engine's queue for a frame whose code byte, at offset 5, matches. Frames of five
    // bytes or fewer are skipped. With no match, the answer falls back to the transport's buffered
    // bytes, so it is true for any code while bytes still wait to leave.
    bool Unsent(std::uint8_t code) const override {
        for (std::size_t i = 0; i < engine_.QueueSize(); ++i) {
            const ByteView frame = engine_.Queued(i);
            if (frame.size() > 5 && frame[5] == code) return true;
        }
        return BytesWaitingToLeave();
    }
    // Reads the code byte of the frame the engine wrote last. It gives 0 when that frame is too
    // short to hold one.
    std::uint8_t AnsweredCode() const override {
        const ByteView frame = engine_.LastWritten();
        return frame.size() > 5 ? frame[5] : 0;
    }

    // The engine's state, for diagnostics and tests.
    const LinkEngine& Engine() const { return engine_; }

protected:
    // Written bytes the transport still buffers.
    virtual bool BytesWaitingToLeave() const { return false; }
    // "NET check byte wrong, accepted: 10 02 ..." and the like, for every link.
    void FrameNoted(Note note, ByteView frame) override {
        if (!sink_) return;
        // Any kind that is neither Network nor Serial is labelled "USB ".
        const char* kind = Kind() == LinkKind::Network ? "NET " : Kind() == LinkKind::Serial ? "COM " : "USB ";
        // Any note other than the two named ones is worded as not the answer.
        const char* what = note == Note::CheckByteWrong ? "check byte wrong, accepted: "
                           : note == Note::FoundInNoise ? "frame found inside noise, noise dropped: "
                                                        : "not the answer to the request in flight: ";
        sink_(FormatTrafficLine(std::string(kind) + what, frame, TrafficDirection::Received));
    }
    bool Logging() const { return static_cast<bool>(sink_); }
    void Log(std::string_view prefix, ByteView bytes, TrafficDirection direction) {
        if (sink_) sink_(FormatTrafficLine(prefix, bytes, direction));
    }

    LinkEngine engine_;

private:
    TrafficSink sink_;
};

}  // namespace merida
