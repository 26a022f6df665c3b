// The link engine with any bytes arriving in any split, between posts, time-outs and polls,
// with a handler that may post or stop the link in the middle of a delivery, an error
// handler that may destroy it, and a peer that may answer from inside a write. Checks:
// whole frames only, never a delivery inside a delivery nor inside a write, memory for a
// partial frame stays bounded.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "link/engine/LinkEngine.h"
#include "link/engine/ManualScheduler.h"

using namespace merida;

namespace {

LinkKind KindOf(std::uint8_t b) {
    switch (b % 3) {
    case 0: return LinkKind::Usb;
    case 1: return LinkKind::Network;
    default: return LinkKind::Serial;
    }
}

Bytes Frame(fuzz::FuzzInput& in, std::uint8_t sender) {
    Command cmd(0, in.Byte());
    cmd.AddBytes(in.Run(40));
    Bytes frame = MakeFrame(cmd, true);
    frame[2] = sender;
    return frame;
}

class Harness final : public LinkOwner, public LinkTransport {
public:
    explicit Harness(fuzz::FuzzInput& in) : in_(in) {}

    ManualScheduler clock;
    std::unique_ptr<LinkEngine> engine;
    std::size_t posts = 0;
    bool started = false;

    void Create() {
        engine = std::make_unique<LinkEngine>(KindOf(in_.Byte()), clock, *this, *this, 1);
        posts = 0;
        started = false;
        if (in_.Byte() != 0xFF) Start();
    }
    void Start() {
        FUZZ_CHECK(engine->Start() == !started);  // an engine is never reused
        started = true;
    }

    // Feeds bytes at the top level.
    void Receive(ByteView bytes) {
        if (!engine) return;
        engine->Received(bytes);
        CheckState();
    }

    void Post(ByteView frame, bool keep) {
        if (!engine) return;
        ++posts;
        engine->Post(frame, keep);
    }

    void CheckState() const {
        if (!engine) return;
        FUZZ_CHECK(engine->PartialFrameBytes() < kMaxFrameSize);
        FUZZ_CHECK(engine->QueueSize() <= posts);
        for (std::size_t i = 0; i < engine->QueueSize(); ++i) FUZZ_CHECK(engine->Queued(i).size() >= kMinFrameSize);
        FUZZ_CHECK(engine->Queued(engine->QueueSize()).empty());
    }

    // ---- LinkTransport ----
    void WriteFrame(ByteView frame, bool) override {
        FUZZ_CHECK(frame.size() >= kMinFrameSize);
        FUZZ_CHECK(!delivering_);  // the queue advances only after the handler returns
        if (echo_.empty()) return;
        // The peer answers before the write returns: the engine must hold the bytes.
        Bytes bytes;
        bytes.swap(echo_);
        const std::size_t frames = delivered_;
        engine->Received(bytes);
        FUZZ_CHECK(delivered_ == frames);
    }

    // ---- LinkOwner ----
    void OnLinkFrame(ByteView frame, std::uint32_t) override {
        FUZZ_CHECK(!delivering_);
        FUZZ_CHECK(frame.size() >= 8 && frame.size() <= kMaxFrameSize);
        FUZZ_CHECK(frame[0] == kDle && frame[1] == kStx && frame.size() == std::size_t{frame[4]} + kFrameOverhead);
        FUZZ_CHECK(engine && engine->Delivering());
        ++delivered_;
        delivering_ = true;
        switch (in_.Byte() % 6) {
        case 1: Post(Frame(in_, 0), in_.Flag()); break;
        case 2: engine->Stop(); break;
        case 3: echo_ = Frame(in_, 1); break;
        default: break;
        }
        delivering_ = false;
    }
    void OnLinkError(LinkError error, std::uint8_t) override {
        FUZZ_CHECK(error == LinkError::LINK_NO_REPLY || error == LinkError::LINK_PORT_ERROR ||
                   error == LinkError::LINK_WAIT_FAILED);
        if (!engine) return;
        switch (in_.Byte() % 4) {
        case 1: engine->Stop(); break;
        case 2: engine.reset(); break;
        default: break;
        }
    }

private:
    fuzz::FuzzInput& in_;
    bool delivering_ = false;
    std::size_t delivered_ = 0;
    Bytes echo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    Harness h(in);
    h.Create();

    while (!in.Empty()) {
        if (!h.engine) h.Create();
        switch (in.Byte() % 10) {
        case 0: h.Receive(in.Run(64)); break;
        case 1: {
            // A reply, whole or cut in two.
            const Bytes frame = Frame(in, in.Flag() ? 1 : in.Byte());
            const std::size_t split = in.Byte() % (frame.size() + 1);
            h.Receive(ByteView(frame).first(split));
            h.Receive(ByteView(frame).subspan(split));
            break;
        }
        case 2: h.Post(Frame(in, 0), in.Flag()); break;
        case 3: h.Post(in.Run(16), in.Flag()); break;
        case 4: h.clock.Advance(in.Word() % 6000); break;
        case 5: h.clock.RunPending(); break;
        case 6:
            switch (in.Byte() % 5) {
            case 0: h.engine->SetTimeOut(static_cast<int>(in.Word()) - 100); break;
            case 1: h.engine->SetRetries(static_cast<int>(in.Byte() % 8) - 2); break;
            case 2: h.engine->SetPollSuspended(in.Flag()); break;
            case 3: h.engine->SetExtraResends(static_cast<int>(in.Byte() % 8) - 2); break;
            default: h.engine->SetUnitId(in.Byte()); break;
            }
            break;
        case 7: h.engine->Fail(in.Flag() ? LinkError::LINK_PORT_ERROR : LinkError::LINK_WAIT_FAILED); break;
        case 8: h.engine->Stop(); break;
        default: h.Start(); break;
        }
        h.CheckState();
    }
    // Whatever is still due runs with the engine gone or closed.
    if (h.engine) h.engine->Stop();
    h.clock.Advance(10000);
    return 0;
}
