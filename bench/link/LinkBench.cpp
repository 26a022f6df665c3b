// Cost of the link engine for one request and its reply: Post writes the frame, the
// reply bytes are cut, the frame is delivered to the owner and the queue advances.
// Budget: 2 microseconds per round trip.
#include <benchmark/benchmark.h>

#include <memory>

#include "link/engine/LinkEngine.h"
#include "link/engine/ManualScheduler.h"
#include "protocol/Commands.h"

#ifdef MERIDA_BENCH_QT
#include <QCoreApplication>

#include "link/qt/QtScheduler.h"
#endif

using namespace merida;

namespace {

// Timers that cost nothing: what is left is the engine's own work.
class NullScheduler final : public Scheduler {
    class NullTimer final : public Timer {
    public:
        void Start(Millis) override { active_ = true; }
        void Stop() override { active_ = false; }
        bool IsActive() const override { return active_; }

    private:
        bool active_ = false;
    };

public:
    Millis Now() const override { return 0; }
    std::unique_ptr<Timer> CreateTimer(std::function<void()>) override { return std::make_unique<NullTimer>(); }
    void Defer(std::function<void()>) override {}
};

class NullTransport final : public LinkTransport {
public:
    void WriteFrame(ByteView frame, bool) override { benchmark::DoNotOptimize(frame.data()); }
};

class NullOwner final : public LinkOwner {
public:
    void OnLinkFrame(ByteView frame, std::uint32_t elapsedMs) override {
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(elapsedMs);
    }
    void OnLinkError(LinkError, std::uint8_t) override {}
};

Bytes AckReply() {
    Bytes f = MakeFrame(Command(0, code::Ack));
    f[2] = 1;
    return f;
}

void RoundTrip(benchmark::State& state, Scheduler& scheduler) {
    NullTransport transport;
    NullOwner owner;
    LinkEngine engine(LinkKind::Usb, scheduler, transport, owner, 1);
    engine.Start();
    const Bytes request = MakeFrame(CM_MCS_GAIN(1, 0, 0x0190));
    const Bytes reply = AckReply();
    for (auto _ : state) {
        engine.Post(request, false);
        engine.Received(reply);
    }
    if (engine.Busy()) state.SkipWithError("reply not taken");
}

void BM_RoundTrip(benchmark::State& state) {
    NullScheduler scheduler;
    RoundTrip(state, scheduler);
}
BENCHMARK(BM_RoundTrip);

// A dragged slider: the reply to one request sends the next, queued meanwhile.
void BM_RoundTripWithQueuedNext(benchmark::State& state) {
    NullScheduler scheduler;
    NullTransport transport;
    NullOwner owner;
    LinkEngine engine(LinkKind::Network, scheduler, transport, owner, 1);
    engine.Start();
    const Bytes request = MakeFrame(CM_MCS_GAIN(1, 0, 0x0190));
    const Bytes reply = AckReply();
    engine.Post(request, false);
    for (auto _ : state) {
        engine.Post(request, false);  // queued behind the one in flight
        engine.Received(reply);  // advances to it
    }
}
BENCHMARK(BM_RoundTripWithQueuedNext);

// With the tests' virtual-time scheduler (map-based timers), for scale.
void BM_RoundTripManualScheduler(benchmark::State& state) {
    ManualScheduler scheduler;
    RoundTrip(state, scheduler);
}
BENCHMARK(BM_RoundTripManualScheduler);

#ifdef MERIDA_BENCH_QT
// With the programs' scheduler: every round trip restarts the reply and poll QTimers.
void BM_RoundTripQtScheduler(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "link_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    QtScheduler scheduler;
    RoundTrip(state, scheduler);
}
BENCHMARK(BM_RoundTripQtScheduler);
#endif

}  // namespace
