// The session with the real link engine against the virtual unit, in virtual time: whole
// conversations, with the engine's resends and keep-alive polls in play.

#include <gtest/gtest.h>

#include "link/EngineLink.h"
#include "link/engine/ManualScheduler.h"
#include "model/UnitFile.h"
#include "sim/UnitCore.h"
#include "tests/session/SessionFixture.h"

namespace merida::test {
namespace {

// What the next acknowledgement moves on (none: nothing).
using Awaited = std::optional<SessionSequence>;

// How long the reply to a written frame takes, in ms (0: as soon as the scheduler runs
// deferred calls).
using Latency = std::function<Millis(ByteView frame)>;
// Replaces the unit's reply to a written frame (a line that mangles it); nullopt: as sent.
using Mangle = std::function<std::optional<Bytes>(ByteView frame)>;

// A link's engine (network, or serial with its extra resends) with the virtual unit as its
// far end.
class CoreLink final : public EngineLink {
public:
    CoreLink(LinkKind kind, LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, sim::UnitCore& core,
             sim::FaultPlan faults, std::vector<Bytes>& written, const Latency& latency, const Mangle& mangle)
        : EngineLink(kind, scheduler, owner, unitId), scheduler_(scheduler), session_(core, faults),
          written_(written), latency_(latency), mangle_(mangle) {}
    bool Open() override { return engine_.Start(); }
    void Close() override { engine_.Stop(); }

private:
    void WriteFrame(ByteView frame, bool) override {
        written_.emplace_back(frame.begin(), frame.end());
        if (dropped_) return;  // the unit restarted or the line broke: nothing comes back
        auto out = session_.Feed(frame);
        dropped_ = out.close;
        if (out.bytes.empty()) return;
        if (mangle_) {
            if (auto mangled = mangle_(frame)) out.bytes = std::move(*mangled);
        }
        const Millis delay = latency_ ? latency_(frame) : 0;
        if (delay <= 0) {
            scheduler_.Defer([this, bytes = std::move(out.bytes)] { engine_.Received(bytes); });
            return;
        }
        auto& timer = replies_.emplace_back();
        timer = scheduler_.CreateTimer([this, bytes = std::move(out.bytes)] { engine_.Received(bytes); });
        timer->Start(delay);
    }
    Scheduler& scheduler_;
    sim::UnitSession session_;
    std::vector<Bytes>& written_;
    const Latency& latency_;
    const Mangle& mangle_;
    std::vector<std::unique_ptr<Timer>> replies_;  // replies on their way
    bool dropped_ = false;
};

class CoreProvider final : public LinkProvider {
public:
    CoreProvider(Scheduler& scheduler, sim::UnitCore& core) : scheduler_(scheduler), core_(&core) {}
    bool UsbDeviceClaimed() const override { return false; }
    // The unit is on the network, or with `serial` on one serial port instead.
    bool NetworkAddressKnown() const override { return !serial; }
    std::vector<std::string> SerialPorts() override {
        if (serial) return {"/dev/ttyS0"};
        return {};
    }
    std::unique_ptr<Link> CreateLink(LinkKind kind, const std::string&, LinkOwner& owner, std::uint8_t unitId) override {
        return std::make_unique<CoreLink>(kind, owner, scheduler_, unitId, *core_, faults, written, latency, mangle);
    }
    bool serial = false;
    void Use(sim::UnitCore& core) { core_ = &core; }
    sim::FaultPlan faults;
    std::vector<Bytes> written;
    // Read at every write, so they may change while a link is open.
    Latency latency;
    Mangle mangle;

private:
    Scheduler& scheduler_;
    sim::UnitCore* core_;
};

class UnitConversation : public ::testing::Test {
protected:
    ManualScheduler clock;
    UnitModel model;
    RecordingView view;
    sim::UnitCore unit;
    CoreProvider provider{clock, unit};
    std::unique_ptr<Session> session = std::make_unique<Session>(model, view, clock, provider);

    void SetUp() override { model.SetSender(session->Sender()); }

    bool Finished(SessionSequence s) const {
        return std::find(view.finished.begin(), view.finished.end(), s) != view.finished.end();
    }
    void Connect() {
        session->ConnectClick();
        clock.Advance(1000);
        ASSERT_TRUE(session->IsOnline());
        ASSERT_TRUE(Finished(SessionSequence::ReadAll));
    }
    // The view calls of the run, for a failure message.
    std::string Trail() const {
        std::string out;
        for (const auto& line : view.calls) out += line + "\n";
        return out;
    }
    int Written(std::uint8_t code) const {
        return static_cast<int>(std::count_if(provider.written.begin(), provider.written.end(),
                                              [&](const Bytes& f) { return f[5] == code; }));
    }
};

Image Stored(int n) {
    Image image = DefaultImage();
    image[0] = 0xFF;
    for (std::size_t i = 16; i < 1408; i += 7) image[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(n) * 13 + i);
    return image;
}

TEST_F(UnitConversation, BackupThenRestoreIntoAnotherUnit) {
    for (int n : {2, 11, 20}) unit.SetMemory(n, Stored(n));
    Connect();
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(1000);
    ASSERT_EQ(view.savedUnitFile.size(), kUnitFileSize);
    // Each memory is selected and read twice: two reads that agree hold what it holds.
    EXPECT_EQ(Written(0x28), 2 * 3 * 29);
    EXPECT_EQ(Written(0x24), 2 * 3);

    sim::UnitCore other;
    other.SetMemory(5, Stored(5));
    session->ConnectClick();  // disconnect
    clock.Advance(1000);
    ASSERT_FALSE(session->IsOnline());
    provider.Use(other);
    Connect();
    ASSERT_TRUE(session->StartDownload(view.savedUnitFile));
    clock.Advance(1000);
    EXPECT_TRUE(Finished(SessionSequence::Download));
    EXPECT_FALSE(session->IsOnline()) << "the unit restarts; the editor goes offline";
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(other.IsMemoryInUse(n), unit.IsMemoryInUse(n)) << n;
        if (!unit.IsMemoryInUse(n)) continue;
        EXPECT_TRUE(std::equal(unit.Memory(n).begin(), unit.Memory(n).begin() + 1445, other.Memory(n).begin())) << n;
    }
}

// The unit file of a unit's memories, made without the session.
Bytes UnitFileOf(const sim::UnitCore& unit) {
    SettingsBlock settings{};
    const auto block = unit.Settings();
    std::copy(block.begin(), block.end(), settings.begin());
    std::array<std::uint8_t, kPresetCount> inUse{};
    std::array<PresetSlot, kPresetCount> slots{};
    for (int n = 1; n <= kPresetCount; ++n) {
        if (!unit.IsMemoryInUse(n)) continue;
        const auto k = static_cast<std::size_t>(n - 1);
        inUse[k] = 1;
        slots[k][0] = static_cast<std::uint8_t>(n);
        std::copy(unit.Memory(n).begin(), unit.Memory(n).begin() + (slots[k].size() - 1), slots[k].begin() + 1);
    }
    return MakeUnitFile(settings, inUse, slots);
}

// Every reply takes 100 ms, but the first answer to page 28 of a `code` request takes
// `late` ms, more than the link's time-out: the request goes out again and the unit
// answers it twice. The second answer arrives while the next request is outstanding.
Latency SlowFirstLastPage(std::uint8_t code, Millis late) {
    return [code, late, slowed = false](ByteView frame) mutable -> Millis {
        if (frame[5] != code || frame[6] != 28 || slowed) return 100;
        slowed = true;
        return late;
    };
}

// Another client changes the unit: the watch says so within about 15 s, with what the unit
// holds, and leaves the model alone; this editor's own edits are no change by another.
TEST_F(UnitConversation, AnotherClientsChangeIsSeenAndOwnEditsAreNot) {
    Connect();
    session->SetWatchForChanges(true);
    const int before = Written(0x27);
    clock.Advance(15000);
    EXPECT_FALSE(view.Saw("UnitChanged")) << Trail();
    // The added load: one live page read per 500 ms while idle.
    EXPECT_LE(Written(0x27) - before, 31);
    EXPECT_GE(Written(0x27) - before, 25);

    model.SetGain(4, 200);  // this editor's edit
    clock.Advance(20000);
    EXPECT_FALSE(view.Saw("UnitChanged")) << Trail();

    const int editorOut3 = model.GetGain(6);
    unit.Live().SetGain(6, editorOut3 == 150 ? 160 : 150);  // another client's
    clock.Advance(15500);
    ASSERT_TRUE(view.Saw("UnitChanged")) << Trail();
    EXPECT_EQ(view.changedUnit, unit.LiveImage());
    EXPECT_EQ(model.GetGain(6), editorOut3) << "the model is the view's to change";
    EXPECT_EQ(model.GetGain(4), 200);
}

// The watch's reads wait for a transfer and go no further than their own page.
TEST_F(UnitConversation, TheWatchWaitsForATransfer) {
    unit.SetMemory(3, Stored(3));
    Connect();
    session->SetWatchForChanges(true);
    clock.Advance(2000);
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(1000);
    EXPECT_EQ(view.savedUnitFile.size(), kUnitFileSize);
    EXPECT_FALSE(view.Saw("UnitChanged"));
}

TEST_F(UnitConversation, UploadTakesARepeatedAnswerOnce) {
    for (int n : {2, 11, 20}) unit.SetMemory(n, Stored(n));
    Connect();
    provider.latency = SlowFirstLastPage(0x28, 5100);  // page time-out 1000 ms
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(30000);
    EXPECT_EQ(Written(0x28), 2 * 3 * 29 + 1) << "page 28 of the first memory went out twice";
    ASSERT_EQ(view.Count("SaveUnitFile"), 1);
    UnitFileData backup;
    ASSERT_EQ(ReadUnitFile(view.savedUnitFile, backup), UnitFileError::None);
    EXPECT_EQ(backup.StoredCount(), 3u);
    for (int n : {2, 11, 20}) {
        const auto& record = backup.records[static_cast<std::size_t>(n - 1)];
        EXPECT_TRUE(std::equal(record.begin() + 1, record.begin() + 1446, unit.Memory(n).begin())) << n;
    }
}

TEST_F(UnitConversation, DownloadTakesARepeatedEchoOnce) {
    sim::UnitCore source;
    for (int n : {2, 11, 20}) source.SetMemory(n, Stored(n));
    Connect();
    provider.latency = SlowFirstLastPage(0x25, 10100);  // page time-out 1000 ms
    ASSERT_TRUE(session->StartDownload(UnitFileOf(source)));
    clock.Advance(60000);
    EXPECT_TRUE(Finished(SessionSequence::Download));
    EXPECT_EQ(Written(0x25), 3 * 29 + 1) << "page 28 of the first memory went out twice";
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(unit.IsMemoryInUse(n), source.IsMemoryInUse(n)) << n;
        if (!source.IsMemoryInUse(n)) continue;
        EXPECT_TRUE(std::equal(source.Memory(n).begin(), source.Memory(n).begin() + 1445, unit.Memory(n).begin())) << n;
    }
}

// A line that loses every third answer still carries a backup and a restore to their end:
// each lost answer is asked for again after one reply time-out.
TEST_F(UnitConversation, LossyLineCarriesBackupAndRestore) {
    for (int n : {2, 11, 20}) unit.SetMemory(n, Stored(n));
    provider.faults.dropEvery = 3;
    session->ConnectClick();
    clock.Advance(60000);
    ASSERT_TRUE(Finished(SessionSequence::ReadAll)) << Trail();
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(600000);
    ASSERT_TRUE(Finished(SessionSequence::Upload)) << Trail();
    ASSERT_EQ(view.savedUnitFile.size(), kUnitFileSize);
    UnitFileData backup;
    ASSERT_EQ(ReadUnitFile(view.savedUnitFile, backup), UnitFileError::None);
    EXPECT_EQ(backup.StoredCount(), 3u);

    sim::UnitCore other;
    other.SetMemory(5, Stored(5));
    session->ConnectClick();  // disconnect
    clock.Advance(1000);
    provider.Use(other);
    session->ConnectClick();
    clock.Advance(60000);
    ASSERT_TRUE(session->IsOnline());
    ASSERT_TRUE(session->StartDownload(view.savedUnitFile));
    clock.Advance(1200000);
    ASSERT_TRUE(Finished(SessionSequence::Download)) << Trail();
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(other.IsMemoryInUse(n), unit.IsMemoryInUse(n)) << n;
        if (!unit.IsMemoryInUse(n)) continue;
        EXPECT_TRUE(std::equal(unit.Memory(n).begin(), unit.Memory(n).begin() + 1445, other.Memory(n).begin())) << n;
    }
}

// The factory reset's first answer comes after the link's time-out: the reset goes out
// again and its second answer reaches the link while the flags request of the read that
// follows is out. Then the flags answer is lost. The link took the stray answer for the
// flags answer and went idle, so its keep-alive poll would take the place of the flags
// request; the sequence asks again on its own and the read finishes.
TEST_F(UnitConversation, LostAnswerAfterAStrayDuplicateIsAskedForAgain) {
    unit.SetMemory(4, Stored(4));
    Connect();
    session->StopLevelPolling();
    provider.latency = [late = true](ByteView frame) mutable -> Millis {
        if (frame[5] != 0x23 || !late) return 50;
        late = false;
        return 10100;  // factory reset time-out 10000 ms
    };
    provider.mangle = [lost = false](ByteView frame) mutable -> std::optional<Bytes> {
        if (frame[5] != 0x22 || lost) return std::nullopt;
        lost = true;
        return Bytes{};
    };
    view.finished.clear();
    const int flagsBefore = Written(0x22);
    ASSERT_TRUE(session->ResetToFactory());
    clock.Advance(40000);
    EXPECT_EQ(Written(0x23), 2);
    EXPECT_EQ(Written(0x22) - flagsBefore, 2) << "the flags request was asked for again";
    EXPECT_TRUE(Finished(SessionSequence::ReadAll)) << Trail();
    EXPECT_FALSE(model.IsPresetInUse(3)) << "the reset unit's flags were read";
    EXPECT_TRUE(session->IsOnline());
}

// The unit answers one page request with a short page, every time it is asked. The link
// sees an answer to each request and its keep-alive poll keeps it up, so only the session
// can end the wait: it asks three more times, then ends the upload with a message and
// writes no file; the unit stays connected and a later upload works.
TEST_F(UnitConversation, ShortPageEndsTheUploadAfterThreeMoreTries) {
    for (int n : {4, 9}) unit.SetMemory(n, Stored(n));
    Connect();
    provider.mangle = [](ByteView frame) -> std::optional<Bytes> {
        if (frame[5] != 0x28 || frame[6] != 5) return std::nullopt;
        return ReplyFrame(0x28, {5, 1, 2, 3});
    };
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(20000);
    EXPECT_EQ(std::count_if(provider.written.begin(), provider.written.end(),
                            [](const Bytes& f) { return f[5] == 0x28 && f[6] == 5; }),
              4);
    EXPECT_TRUE(view.Saw("Info SID_INFO_ERROR_CMD"));
    EXPECT_TRUE(view.Saw("CloseProgress"));
    EXPECT_TRUE(view.savedUnitFile.empty());
    EXPECT_FALSE(Finished(SessionSequence::Upload));
    EXPECT_TRUE(session->IsOnline());
    EXPECT_TRUE(session->IsLevelPolling());

    provider.mangle = nullptr;
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(1000);
    EXPECT_TRUE(Finished(SessionSequence::Upload));
    UnitFileData backup;
    ASSERT_EQ(ReadUnitFile(view.savedUnitFile, backup), UnitFileError::None);
    EXPECT_EQ(backup.StoredCount(), 2u);
}

// With nothing else going on the link writes the status request again after its time-out;
// the unit's second answer must not open a second prompt.
TEST_F(UnitConversation, LockedUnitPromptsOnceAndTakesTheRightCode) {
    sim::UnitCore locked({1, std::string(sim::kDefaultIdentity), sim::LockCode{'1', '2', '3', '4'}});
    provider.Use(locked);
    session->ConnectClick();
    clock.Advance(10000);
    EXPECT_GE(Written(0x2C), 2) << "the link re-sent the status request";
    EXPECT_EQ(view.Count("UnlockPrompt"), 1);
    EXPECT_FALSE(Finished(SessionSequence::ReadAll));
    session->SubmitUnlockCode("1234");
    clock.Advance(1000);
    EXPECT_FALSE(locked.IsLocked());
    EXPECT_TRUE(Finished(SessionSequence::ReadAll));
    EXPECT_EQ(view.Count("UnlockPrompt"), 1);
}

TEST_F(UnitConversation, IdleOnlineUnitIsPolledAndStaysConnected) {
    Connect();
    session->StopLevelPolling();
    clock.Advance(60000);
    EXPECT_TRUE(session->IsOnline());
    EXPECT_GE(Written(0x12), 10) << "keep-alive polls";
    EXPECT_FALSE(view.Saw("ConnectionClosed"));
}

// The line breaks in the middle of an upload: the link gives up, the session goes offline
// and no unit file is handed over.
TEST_F(UnitConversation, UnitThatStopsAnsweringMidUpload) {
    for (int n = 1; n <= 3; ++n) unit.SetMemory(n, Stored(n));
    provider.faults.disconnectAfter = 80;
    Connect();
    ASSERT_TRUE(session->StartUpload());
    clock.Advance(1999);
    EXPECT_TRUE(session->IsOnline());
    clock.Advance(1);  // two page time-outs of 1000 ms (one resend)
    EXPECT_FALSE(session->IsOnline());
    EXPECT_TRUE(view.Saw("ConnectionClosed"));
    clock.Advance(10000);
    EXPECT_TRUE(view.savedUnitFile.empty());
    EXPECT_FALSE(Finished(SessionSequence::Upload));
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
}

// A page switch by the user gives the serial link one extra resend of the frame in flight
// before its resends are counted; the network link and a serial link without a switch
// give up after the frame and its one resend.
TEST_F(UnitConversation, PageSwitchGivesTheSerialLinkOneExtraResend) {
    const struct {
        const char* name;
        bool serial;
        bool pageSwitch;
        int writes;
    } cases[] = {
        {"serial, page switched", true, true, 3},
        {"serial, no switch", true, false, 2},
        {"network, page switched", false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        provider.serial = c.serial;
        provider.mangle = nullptr;
        provider.written.clear();
        view.Clear();
        Connect();
        ASSERT_EQ(session->ActiveLinkKind(), c.serial ? LinkKind::Serial : LinkKind::Network);
        session->StopLevelPolling();
        clock.Advance(500);  // the last level request is answered; the poll is not due yet
        const int before = Written(0x34);
        if (c.pageSwitch) session->PageSwitched();
        // The unit stops answering; one gain edit goes out.
        provider.mangle = [](ByteView) -> std::optional<Bytes> { return Bytes{}; };
        model.SetGain(0, 250);
        clock.Advance(20000);
        EXPECT_EQ(Written(0x34) - before, c.writes);
        EXPECT_FALSE(session->IsOnline()) << "the link gave up";
        EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));
        session->CloseAllLinks();
    }
}

}  // namespace
}  // namespace merida::test
