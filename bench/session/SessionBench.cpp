// A whole-unit backup of 20 stored memories: 601 requests (the settings block, then for
// each memory its selection and 29 pages). Budget: the session's own share at most
// 50 microseconds per request.
//
//  - BM_BackupLoopback: the real network link to the virtual unit's TCP server on
//    127.0.0.1 (zero latency), in one Qt event loop. Counters: session_us (time inside
//    the session's reply handling, the requests it posts included) and wall_us (the
//    whole round trip through both TCP stacks), each per request.
//  - BM_BackupInProcess: the same session and link engine against the virtual unit
//    without sockets or event loop: everything the editor side does per request, plus
//    the virtual unit's own answer.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>

#include <chrono>
#include <memory>

#include "link/EngineLink.h"
#include "link/engine/ManualScheduler.h"
#include "link/qt/QtScheduler.h"
#include "link/tcp/TcpLink.h"
#include "model/UnitModel.h"
#include "session/Session.h"
#include "sim/UnitCore.h"
#include "sim/server/TcpUnitServer.h"

using namespace merida;

namespace {

constexpr int kRequests = 1 + 20 * 30;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "session_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void FillMemories(sim::UnitCore& core) {
    for (int n = 1; n <= 20; ++n) {
        Image image = DefaultImage();
        image[0] = 0xFF;
        image[3] = static_cast<std::uint8_t>(n);
        core.SetMemory(n, image);
    }
}

// A view that only notes the end of each sequence.
class BenchView final : public SessionView {
public:
    bool readAll = false;
    bool uploaded = false;
    bool saved = false;
    void ShowConnectDialog() override {}
    void CloseConnectDialog() override {}
    void SetScanStatus(std::string_view, std::string_view) override {}
    void SetScanCounter(std::string_view) override {}
    void SetScanProgress(int, int) override {}
    void SetScanButtonsEnabled(bool) override {}
    void SetConnectControlsEnabled(bool) override {}
    void SetConnectCaption(std::string_view) override {}
    void ShowOnline(std::string_view) override {}
    void ShowOffline() override {}
    void SetMainWindowEnabled(bool) override {}
    void ShowInformation(std::string_view) override {}
    void SetProgressStatus(std::string_view) override {}
    void SetProgress(int, int) override {}
    void ShowProgressDialog(bool) override {}
    // The upload's last page closes the progress dialog; the file is handed over 300 ms
    // later by a timer, which is not the session's work.
    void CloseProgressDialog() override { uploaded = true; }
    void ShowUnlockPrompt() override {}
    void ShowUnlockResult(UnlockOutcome) override {}
    void CloseUnlockPrompt() override {}
    void CloseLockDialog() override {}
    void RefreshAllControls() override {}
    void ShowMeters(const MeterFrame&) override {}
    void ResetMeters() override {}
    void ResetPresetNames() override {}
    void SetPresetName(int, std::string_view) override {}
    void ShowCurrentPreset(std::string_view, std::string_view) override {}
    void SaveUnitFile(ByteView) override { saved = true; }
    void SequenceFinished(SessionSequence s) override {
        if (s == SessionSequence::ReadAll) readAll = true;
    }
};

// Measures the time the session spends handling each delivered reply.
class TimingOwner final : public LinkOwner {
public:
    explicit TimingOwner(LinkOwner& inner) : inner_(inner) {}
    void OnLinkFrame(ByteView frame, std::uint32_t elapsedMs) override {
        const auto start = std::chrono::steady_clock::now();
        inner_.OnLinkFrame(frame, elapsedMs);
        spent += std::chrono::steady_clock::now() - start;
        ++frames;
    }
    void OnLinkError(LinkError error, std::uint8_t detail) override { inner_.OnLinkError(error, detail); }
    std::chrono::steady_clock::duration spent{};
    long frames = 0;

private:
    LinkOwner& inner_;
};

class LoopbackProvider final : public LinkProvider {
public:
    LoopbackProvider(Scheduler& scheduler, quint16 port) : scheduler_(scheduler), port_(port) {}
    bool UsbDeviceClaimed() const override { return false; }
    bool NetworkAddressKnown() const override { return true; }
    std::vector<std::string> SerialPorts() override { return {}; }
    std::unique_ptr<Link> CreateLink(LinkKind, const std::string&, LinkOwner& owner, std::uint8_t unitId) override {
        timing = std::make_unique<TimingOwner>(owner);
        return std::make_unique<TcpLink>(*timing, scheduler_, unitId, "127.0.0.1", port_);
    }
    std::unique_ptr<TimingOwner> timing;

private:
    Scheduler& scheduler_;
    quint16 port_;
};

template <class Done>
void Spin(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_BackupLoopback(benchmark::State& state) {
    App();
    sim::UnitCore core;
    FillMemories(core);
    sim::TcpUnitServer server(core, {});
    if (!server.Listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    QtScheduler scheduler;
    LoopbackProvider provider(scheduler, server.Port());
    UnitModel model;
    BenchView view;
    Session session(model, view, scheduler, provider);
    session.ConnectClick();
    Spin([&] { return view.readAll; });
    session.StopLevelPolling();

    std::chrono::steady_clock::duration spent{};
    double wall = 0;
    long requests = 0;
    for (auto _ : state) {
        view.uploaded = false;
        view.saved = false;
        provider.timing->spent = {};
        const auto start = std::chrono::steady_clock::now();
        session.StartUpload();
        Spin([&] { return view.uploaded; });
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        wall += took;
        spent += provider.timing->spent;
        requests += kRequests;
        // The file is handed over 300 ms later and the meters start again: not measured.
        Spin([&] { return view.saved; });
        session.StopLevelPolling();
    }
    const double seconds = std::chrono::duration<double>(spent).count();
    state.counters["session_us"] = benchmark::Counter(seconds * 1e6 / static_cast<double>(requests));
    state.counters["wall_us"] = benchmark::Counter(wall * 1e6 / static_cast<double>(requests));
    state.SetItemsProcessed(requests);
}
BENCHMARK(BM_BackupLoopback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The virtual unit answers each frame as soon as the scheduler runs its deferred calls.
class CoreLink final : public EngineLink {
public:
    CoreLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, sim::UnitCore& core)
        : EngineLink(LinkKind::Network, scheduler, owner, unitId), scheduler_(scheduler), session_(core) {}
    bool Open() override { return engine_.Start(); }
    void Close() override { engine_.Stop(); }

private:
    void WriteFrame(ByteView frame, bool) override {
        auto out = session_.Feed(frame);
        if (out.bytes.empty()) return;
        scheduler_.Defer([this, bytes = std::move(out.bytes)] { engine_.Received(bytes); });
    }
    Scheduler& scheduler_;
    sim::UnitSession session_;
};

class CoreProvider final : public LinkProvider {
public:
    CoreProvider(Scheduler& scheduler, sim::UnitCore& core) : scheduler_(scheduler), core_(core) {}
    bool UsbDeviceClaimed() const override { return false; }
    bool NetworkAddressKnown() const override { return true; }
    std::vector<std::string> SerialPorts() override { return {}; }
    std::unique_ptr<Link> CreateLink(LinkKind, const std::string&, LinkOwner& owner, std::uint8_t unitId) override {
        return std::make_unique<CoreLink>(owner, scheduler_, unitId, core_);
    }

private:
    Scheduler& scheduler_;
    sim::UnitCore& core_;
};

void BM_BackupInProcess(benchmark::State& state) {
    sim::UnitCore core;
    FillMemories(core);
    ManualScheduler scheduler;
    CoreProvider provider(scheduler, core);
    UnitModel model;
    BenchView view;
    Session session(model, view, scheduler, provider);
    session.ConnectClick();
    while (!view.readAll && scheduler.AdvanceToNext()) {
    }
    session.StopLevelPolling();
    long requests = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        view.uploaded = false;
        session.StartUpload();
        scheduler.RunPending();
        if (!view.uploaded) state.SkipWithError("the upload did not finish");
        requests += kRequests;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["us_per_request"] = benchmark::Counter(seconds * 1e6 / static_cast<double>(std::max(requests, 1L)));
    state.SetItemsProcessed(requests);
}
BENCHMARK(BM_BackupInProcess)->Unit(benchmark::kMillisecond);

}  // namespace
