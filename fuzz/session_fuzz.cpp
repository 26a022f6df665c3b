// The device session driven by a script: user actions, timers, link errors and reply frames
// of any code and payload. Replies come three ways: frames built from the input, raw bytes
// handed to HandleReply, and the virtual unit's own answers to what the session posted,
// each of which the input may cut short or corrupt - the last gets the session deep into
// its sequences (read-all, upload, download, file player, store, lock) before it is fed
// nonsense. Half the inputs use network links with the real link engine, the virtual unit at
// their far end and a line that delays, damages, doubles or loses its answers. Checks: what
// the session hands the view and the links stays in range, no sequence waits for ever, no
// sanitizer report.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "link/EngineLink.h"
#include "link/engine/ManualScheduler.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "session/Session.h"
#include "sim/UnitCore.h"

using namespace merida;

namespace {

struct LinkRecord {
    LinkOwner* owner = nullptr;
    bool opens = true;
    bool opened = false;
    bool closed = false;
    std::vector<Bytes> posts;
    std::size_t answered = 0;  // posts the virtual unit has seen
};

class FakeLink final : public Link {
public:
    FakeLink(LinkKind kind, std::shared_ptr<LinkRecord> record) : kind_(kind), record_(std::move(record)) {}
    LinkKind Kind() const override { return kind_; }
    bool Open() override { return record_->opened = record_->opens; }
    void Close() override { record_->closed = true; }
    bool IsOpen() const override { return record_->opened && !record_->closed; }
    void Post(ByteView frame, bool) override {
        FUZZ_CHECK(frame.size() >= kMinFrameSize && frame.size() <= kMaxFrameSize);
        if (IsOpen()) record_->posts.emplace_back(frame.begin(), frame.end());
    }
    void SetTimeOut(int ms) override { FUZZ_CHECK(ms > 0); }
    void SetRetries(int n) override { FUZZ_CHECK(n >= 0); }
    void SetPollSuspended(bool) override {}
    void SetUnitId(std::uint8_t) override {}
    void SetTrafficLog(std::function<void(std::string_view)>) override {}

private:
    LinkKind kind_;
    std::shared_ptr<LinkRecord> record_;
};

// A network link with the real engine whose far end is the virtual unit: what the engine
// writes goes to the unit, and the unit's answer comes back through the engine after a
// delay, as it stands or damaged (the input says how). Replies travel on timers the link
// owns, so none arrives after the link is gone.
class WireLink final : public EngineLink {
public:
    WireLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, sim::UnitCore& unit,
             fuzz::FuzzInput& in, WireLink*& current)
        : EngineLink(LinkKind::Network, scheduler, owner, unitId), scheduler_(scheduler), session_(unit), in_(in),
          current_(current) {
        current_ = this;
    }
    ~WireLink() override {
        if (current_ == this) current_ = nullptr;
    }
    bool Open() override { return engine_.Start(); }
    void Close() override { engine_.Stop(); }

    // Bytes from nowhere (line noise, a second unit): handed to the engine at once. The
    // session may destroy this link inside the call: nothing is touched afterwards.
    void Inject(ByteView bytes) { engine_.Received(bytes); }
    void Break() { engine_.Fail(LinkError::LINK_PORT_ERROR); }

private:
    void WriteFrame(ByteView frame, bool) override {
        FUZZ_CHECK(frame.size() >= kMinFrameSize && frame.size() <= kMaxFrameSize);
        if (dropped_) return;
        auto out = session_.Feed(frame);
        dropped_ = out.close;
        Bytes bytes = std::move(out.bytes);
        const std::uint8_t how = in_.Byte();
        switch (how & 0x07) {
        case 1:
            if (!bytes.empty()) bytes[in_.Byte() % bytes.size()] ^= static_cast<std::uint8_t>(1 + in_.Byte() % 255);
            break;
        case 2: bytes.resize(bytes.size() / 2); break;
        case 3: bytes.clear(); break;
        case 4: bytes.insert(bytes.end(), bytes.begin(), bytes.end()); break;
        default: break;
        }
        if (bytes.empty()) return;
        auto& timer = replies_.emplace_back();
        timer = scheduler_.CreateTimer([this, reply = std::move(bytes)] { engine_.Received(reply); });
        timer->Start((how >> 3) * 50);
    }

    Scheduler& scheduler_;
    sim::UnitSession session_;
    fuzz::FuzzInput& in_;
    WireLink*& current_;
    std::vector<std::unique_ptr<Timer>> replies_;
    bool dropped_ = false;
};

class FakeProvider final : public LinkProvider {
public:
    bool usb = false;
    bool network = true;
    std::vector<std::string> ports;
    bool nextOpens = true;
    std::vector<std::shared_ptr<LinkRecord>> links;
    // Set: network links are wire links to this unit.
    sim::UnitCore* wireUnit = nullptr;
    fuzz::FuzzInput* wireInput = nullptr;
    Scheduler* wireScheduler = nullptr;
    WireLink* wire = nullptr;  // the newest wire link still alive

    bool UsbDeviceClaimed() const override { return usb; }
    bool NetworkAddressKnown() const override { return network; }
    std::vector<std::string> SerialPorts() override { return ports; }
    std::unique_ptr<Link> CreateLink(LinkKind kind, const std::string&, LinkOwner& owner, std::uint8_t unitId) override {
        if (wireUnit && kind == LinkKind::Network)
            return std::make_unique<WireLink>(owner, *wireScheduler, unitId, *wireUnit, *wireInput, wire);
        auto record = std::make_shared<LinkRecord>();
        record->owner = &owner;
        record->opens = nextOpens;
        links.push_back(record);
        return std::make_unique<FakeLink>(kind, record);
    }
};

// Checks the contract's ranges; everything else is accepted silently. What waits for the
// messages to be closed waits until the input closes them.
class CheckingView final : public SessionView {
public:
    std::vector<std::function<void()>> afterMessages;

    void ShowConnectDialog() override {}
    void CloseConnectDialog() override {}
    void SetScanStatus(std::string_view, std::string_view) override {}
    void SetScanCounter(std::string_view) override {}
    void SetScanProgress(int, int) override {}
    void SetScanButtonsEnabled(bool) override {}
    void SetConnectControlsEnabled(bool) override {}
    void SetConnectCaption(std::string_view key) override { FUZZ_CHECK(!key.empty()); }
    void ShowOnline(std::string_view) override {}
    void ShowOffline() override {}
    void SetMainWindowEnabled(bool) override {}
    void ShowInformation(std::string_view key) override { FUZZ_CHECK(key.starts_with("SID_")); }
    void WhenMessagesClosed(std::function<void()> next) override { afterMessages.push_back(std::move(next)); }
    void CloseMessages() {
        for (auto& next : std::exchange(afterMessages, {})) next();
    }
    void SetProgressStatus(std::string_view) override {}
    void SetProgress(int position, int maximum) override { FUZZ_CHECK(position >= 0 && maximum >= 0); }
    void ShowProgressDialog(bool) override {}
    void CloseProgressDialog() override {}
    void ShowUnlockPrompt() override {}
    void ShowUnlockResult(UnlockOutcome) override {}
    void CloseUnlockPrompt() override {}
    void CloseLockDialog() override {}
    void RefreshAllControls() override {}
    void ShowMeters(const MeterFrame& meters) override {
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const int p = meters.position[static_cast<std::size_t>(ch)];
            FUZZ_CHECK(p >= 0 && p <= (IsInput(ch) ? 9 : 8));
        }
    }
    void ResetMeters() override {}
    void ResetPresetNames() override {}
    void SetPresetName(int number, std::string_view name) override {
        FUZZ_CHECK(number >= 1 && number <= kPresetCount);
        (void)name;
    }
    void ShowCurrentPreset(std::string_view label, std::string_view) override { FUZZ_CHECK(label.size() == 3); }
    void SaveUnitFile(ByteView unitFile) override { FUZZ_CHECK(unitFile.size() == kUnitFileSize); }
};

constexpr LinkError kErrors[] = {LinkError::LINK_NO_REPLY, LinkError::LINK_PORT_ERROR, LinkError::LINK_STOP_TIMEOUT,
                                  LinkError::LINK_WAIT_FAILED};

class Harness {
public:
    explicit Harness(fuzz::FuzzInput& in) : in_(in) {
        if (in_.Flag()) {
            provider.wireUnit = &unit;
            provider.wireInput = &in_;
            provider.wireScheduler = &clock;
        }
        session = std::make_unique<Session>(model, view, clock, provider);
        model.SetSender(session->Sender());
    }
    ~Harness() { session.reset(); }

    ManualScheduler clock;
    UnitModel model;
    CheckingView view;
    FakeProvider provider;
    sim::UnitCore unit;
    std::unique_ptr<Session> session;

    LinkRecord* OpenLink() const {
        for (auto it = provider.links.rbegin(); it != provider.links.rend(); ++it)
            if ((*it)->opened && !(*it)->closed) return it->get();
        return nullptr;
    }

    void Deliver(ByteView frame) {
        if (provider.wire) {
            provider.wire->Inject(frame);
            return;
        }
        if (LinkRecord* link = OpenLink()) link->owner->OnLinkFrame(frame, 0);
    }

    // The virtual unit answers everything posted since it last looked; the input may cut a
    // reply short or change one of its bytes (the check byte then follows, as a unit that
    // sends wrong values would).
    void Answer(std::size_t most) {
        LinkRecord* link = OpenLink();
        if (!link) return;
        while (most-- > 0 && link->answered < link->posts.size()) {
            const Bytes post = link->posts[link->answered++];
            auto outcome = unit.HandleFrame(post);
            if (!outcome.reply) continue;
            Bytes reply = std::move(*outcome.reply);
            const std::uint8_t how = in_.Byte();
            if ((how & 0x07) == 1 && reply.size() > kMinFrameSize) {
                // One payload byte less: a short reply.
                reply.erase(reply.end() - 4);
                reply[4] = static_cast<std::uint8_t>(reply[4] - 1);
            } else if ((how & 0x07) == 2) {
                const std::size_t at = 5 + in_.Byte() % (reply.size() - 8);
                reply[at] = in_.Byte();
            }
            reply.back() = XorOf(ByteView(reply).first(reply.size() - 1));
            Deliver(reply);
            if (!OpenLink() || OpenLink() != link) return;
        }
    }

    Bytes Built() {
        static constexpr std::uint8_t kReplyCodes[] = {0x01, 0x10, 0x13, 0x14, 0x19, 0x22, 0x24,
                                                       0x25, 0x28, 0x29, 0x2C, 0x2D, 0x40};
        const std::uint8_t pick = in_.Byte();
        Command cmd(0, pick < 0xF0 ? kReplyCodes[pick % sizeof kReplyCodes] : in_.Byte());
        cmd.AddBytes(in_.Run(80));
        Bytes frame = MakeFrame(cmd, true);
        frame[2] = in_.Flag() ? session->UnitId() : in_.Byte();
        frame.back() = XorOf(ByteView(frame).first(frame.size() - 1));
        return frame;
    }

    void Act() {
        switch (in_.Byte() % 25) {
        case 0: session->ConnectClick(); break;
        case 1: session->ScanClick(); break;
        case 2: session->DemoClick(); break;
        case 3: session->UsbUnplugged(); break;
        case 4: session->Disconnect(); break;
        case 5: session->SendExitNotice(); break;
        case 6: (void)session->StartUpload(); break;
        case 7: {
            // A unit file: mostly a well-formed one with the input's records.
            Bytes file(kFileMark.begin(), kFileMark.end());
            const ByteView body = in_.Run(255);
            file.insert(file.end(), body.begin(), body.end());
            if (in_.Flag()) file.resize(kUnitFileSize, in_.Flag() ? kStoredMarker : kUnusedRecordFill);
            (void)session->StartDownload(file);
            break;
        }
        case 8: {
            Bytes file(kFileMark.begin(), kFileMark.end());
            const ByteView body = in_.Run(255);
            file.insert(file.end(), body.begin(), body.end());
            if (in_.Flag()) file.resize(kPresetFileSize, in_.Byte());
            (void)session->PlayPresetFile(file);
            break;
        }
        case 9: {
            const int index = static_cast<int>(in_.Byte()) - 8;
            const ByteView name = in_.Run(20);
            session->StorePreset(index, std::string(name.begin(), name.end()));
            break;
        }
        case 10: session->RecallPreset(static_cast<int>(in_.Byte()) - 8); break;
        case 11: (void)session->ResetToFactory(); break;
        case 12: session->StartLevelPolling(); break;
        case 13: session->StopLevelPolling(); break;
        case 14: {
            const ByteView code = in_.Run(8);
            session->LockUnit(std::string(code.begin(), code.end()));
            break;
        }
        case 15: {
            const ByteView code = in_.Run(8);
            session->SubmitUnlockCode(std::string(code.begin(), code.end()));
            break;
        }
        case 16: session->CancelUnlock(); break;
        case 17:
            session->CopyChannel(static_cast<int>(in_.Byte() % 16) - 2, static_cast<int>(in_.Byte() % 16) - 2, in_.Flag());
            break;
        case 18: {
            std::array<std::uint16_t, 12> words{};
            for (auto& w : words) w = in_.Word();
            (void)session->ApplyLinkSelection(words);
            break;
        }
        case 19: session->AfterLinkRefresh(); break;
        case 20: session->SetTestTone(static_cast<int>(in_.Byte() % 8) - 2, static_cast<int>(in_.Byte()) - 8); break;
        case 21: session->SetUnitId(in_.Byte() < 0xC0 ? 1 : in_.Byte()); break;
        case 22: session->CloseAllLinks(); break;
        case 23: view.CloseMessages(); break;
        default:
            provider.usb = in_.Flag();
            provider.network = in_.Flag();
            provider.nextOpens = !in_.Flag();
            provider.ports.assign(in_.Below(2), "/dev/ttyFUZZ");
            break;
        }
    }

    void Step() {
        switch (in_.Byte() % 8) {
        case 0: Act(); break;
        case 1: Deliver(Built()); break;
        case 2: session->HandleReply(in_.Run(64)); break;
        case 3: clock.Advance(in_.Word() % 4000); break;
        case 4:
            if (provider.wire && in_.Flag())
                provider.wire->Break();
            else if (LinkRecord* link = OpenLink())
                link->owner->OnLinkError(kErrors[in_.Below(3)], in_.Byte());
            break;
        default: Answer(1 + in_.Byte() % 64); break;
        }
    }

private:
    fuzz::FuzzInput& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    Harness h(in);
    while (!in.Empty()) h.Step();
    h.clock.Advance(60000);
    // Every step of a sequence is answered, asked for again, or ends the sequence on its
    // own: none waits for ever, whatever the line lost or doubled (at most four deadlines
    // of three of the longest reply time-out, 50 s).
    if (h.session->SequenceRunning()) h.clock.Advance(4 * 3 * 50000 + 1000);
    FUZZ_CHECK(!h.session->SequenceRunning());
    return 0;
}
