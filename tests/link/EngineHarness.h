/*
 * Test support that runs a LinkEngine on a ManualScheduler's virtual time with a fake transport
 * and a fake owner, both of which store every call together with the scheduler time. Cmd and Reply
 * build frames in each direction. The optional callbacks let a test react to a write or a
 * delivered frame from inside the call and decide which frames answer a request. EngineHarness
 * owns the scheduler and both fakes and builds the engine on them.
 */
#pragma once
// A LinkEngine on virtual time with a transport and an owner that record everything.

#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "link/engine/LinkEngine.h"
#include "link/engine/ManualScheduler.h"
#include "protocol/Command.h"

namespace merida::test {

struct Written {
    Millis at;
    Bytes frame;
    bool resend;
};

struct Delivered {
    Millis at;
    Bytes frame;
    std::uint32_t elapsedMs;
};

struct Reported {
    Millis at;
    LinkError error;
    std::uint8_t detail;
};

class RecordingTransport final : public LinkTransport {
public:
    explicit RecordingTransport(ManualScheduler& s) : scheduler(s) {}
    void WriteFrame(ByteView frame, bool resend) override {
        writes.push_back({scheduler.Now(), Bytes(frame.begin(), frame.end()), resend});
        // The hook runs during the write, so a test can feed a reply back into the engine before
        // WriteFrame returns.
        if (onWrite) onWrite(frame);
    }
    void FrameCut(ByteView frame) override { cut.emplace_back(frame.begin(), frame.end()); }
    void FrameNoted(Note note, ByteView frame) override { notes.emplace_back(note, Bytes(frame.begin(), frame.end())); }

    ManualScheduler& scheduler;
    std::vector<Written> writes;
    std::vector<Bytes> cut;
    std::vector<std::pair<Note, Bytes>> notes;
    std::function<void(ByteView)> onWrite;
};

class RecordingOwner final : public LinkOwner {
public:
    explicit RecordingOwner(ManualScheduler& s) : scheduler(s) {}
    void OnLinkFrame(ByteView frame, std::uint32_t elapsedMs) override {
        // The depth counts nested deliveries. A maxDepth above 1 shows that OnLinkFrame was
        // entered again from inside itself, for example through onFrame.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        frames.push_back({scheduler.Now(), Bytes(frame.begin(), frame.end()), elapsedMs});
        if (onFrame) onFrame(frame);
        --depth;
    }
    void OnLinkError(LinkError error, std::uint8_t detail) override {
        errors.push_back({scheduler.Now(), error, detail});
    }
    bool AnswersRequest(ByteView frame, ByteView request) const override {
        // If no predicate is set, every frame counts as the answer to the pending request.
        return !answers || answers(frame, request);
    }

    ManualScheduler& scheduler;
    std::function<bool(ByteView frame, ByteView request)> answers;
    std::vector<Delivered> frames;
    std::vector<Reported> errors;
    std::function<void(ByteView)> onFrame;
    int depth = 0;
    int maxDepth = 0;
};

// A frame as the editor sends it: sender 0, receiver unitId.
inline Bytes Cmd(std::uint8_t code, Bytes payload = {}, std::uint8_t unitId = 1) {
    Command cmd(unitId, code);
    cmd.AddBytes(payload);
    return MakeFrame(cmd);
}

// A frame as the unit sends it: sender unitId, receiver 0.
inline Bytes Reply(std::uint8_t code, Bytes payload = {}, std::uint8_t unitId = 1) {
    Bytes f = Cmd(code, std::move(payload), 0);
    // Byte 2 becomes the sender. Because that changes the frame, the last byte is recomputed as
    // the XOR of all the bytes before it.
    f[2] = unitId;
    f.back() = XorOf(ByteView(f).first(f.size() - 1));
    return f;
}

struct EngineHarness {
    // Members are built in declaration order. The scheduler comes before the two fakes that keep
    // references to it, and the engine is built last, on all three.
    explicit EngineHarness(LinkKind kind, std::uint8_t unitId = 1)
        : transport(scheduler), owner(scheduler),
          engine(std::make_unique<LinkEngine>(kind, scheduler, transport, owner, unitId)) {}

    // Hands bytes over as the transport would.
    void Receive(const Bytes& bytes) { engine->Received(bytes); }

    std::vector<Millis> WriteTimes() const {
        std::vector<Millis> t;
        for (const auto& w : transport.writes) t.push_back(w.at);
        return t;
    }
    std::vector<Millis> ErrorTimes() const {
        std::vector<Millis> t;
        for (const auto& e : owner.errors) t.push_back(e.at);
        return t;
    }

    ManualScheduler scheduler;
    RecordingTransport transport;
    RecordingOwner owner;
    std::unique_ptr<LinkEngine> engine;
};

}  // namespace merida::test
