// The connection search over its candidates, the handshake and link loss, in virtual time.

#include <new>

#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "tests/session/SessionFixture.h"

namespace merida::test {
namespace {

// What the next acknowledgement moves on (none: nothing).
using Awaited = std::optional<SessionSequence>;

using Connection = SessionTest;

TEST_F(Connection, UsbClaimedIsTheOnlyFirstCandidateAndNetworkIsNotTried) {
    provider.usb = true;
    provider.network = true;
    provider.ports = {"COM1", "COM4"};
    session->ConnectClick();
    EXPECT_TRUE(view.Saw("Counter 1/3"));
    EXPECT_TRUE(view.Saw("ScanStatus SID_SCAN_USB"));
    EXPECT_TRUE(view.Saw("ShowConnectDialog"));
    EXPECT_EQ(provider.prepared, 1);
    clock.Advance(99);
    EXPECT_TRUE(provider.links.empty());
    clock.Advance(1);
    ASSERT_EQ(provider.links.size(), 1u);
    auto usb = LastLink();
    EXPECT_EQ(usb->kind, LinkKind::Usb);
    EXPECT_EQ(usb->Codes(), "10");
    EXPECT_TRUE(usb->posts[0].keep);
    EXPECT_EQ(usb->timeOut, 100);
    EXPECT_EQ(usb->retries, 3);
    EXPECT_TRUE(session->IsConnecting());

    // The USB watchdog (6000 ms from the candidate's start) moves on to the serial ports.
    clock.Advance(5999);
    EXPECT_EQ(provider.links.size(), 1u);
    clock.Advance(1 + 100 + 100);
    ASSERT_EQ(provider.links.size(), 2u);
    EXPECT_TRUE(usb->closed);
    EXPECT_EQ(LastLink()->kind, LinkKind::Serial);
    EXPECT_EQ(LastLink()->port, "COM1");
    for (const auto& link : provider.links) EXPECT_NE(link->kind, LinkKind::Network);
}

// Network, then every serial port in order; each attempt opens the port its status
// line names; after the last one "No Device found." and the buttons come back.
TEST_F(Connection, SilentCandidatesAreTriedInOrderThenNoDevice) {
    provider.network = true;
    provider.ports = {"COM1", "COM4", "COM10"};
    session->ConnectClick();
    EXPECT_TRUE(view.Saw("ScanStatus SID_SCAN_NET"));
    EXPECT_TRUE(view.Saw("Counter 1/4"));
    clock.Advance(100);
    ASSERT_EQ(provider.links.size(), 1u);
    EXPECT_EQ(LastLink()->kind, LinkKind::Network);
    EXPECT_EQ(LastLink()->timeOut, 4000);
    EXPECT_EQ(LastLink()->retries, 3);

    struct Step {
        Millis at;  // when the attempt's link is created
        const char* port;
        const char* counter;
    };
    // Network watchdog 2000 ms, each serial watchdog 10000 ms, +100 ms search step and
    // +100 ms attempt timer after each expiry.
    const Step steps[] = {{2200, "COM1", "Counter 2/4"}, {12300, "COM4", "Counter 3/4"}, {22400, "COM10", "Counter 4/4"}};
    for (const auto& step : steps) {
        clock.Advance(step.at - 1 - clock.Now());
        const auto before = provider.links.size();
        clock.Advance(1);
        ASSERT_EQ(provider.links.size(), before + 1) << step.port;
        EXPECT_EQ(LastLink()->port, step.port);
        EXPECT_TRUE(view.Saw(std::string("ScanStatus SID_SCAN") + step.port + " ......"));
        EXPECT_TRUE(view.Saw(step.counter));
        EXPECT_TRUE(provider.links[before - 1]->closed) << "the previous attempt's link is closed";
    }
    EXPECT_FALSE(view.Saw("SearchFailed"));
    clock.Advance(10000 + 100);
    EXPECT_TRUE(view.Saw("SearchFailed"));
    EXPECT_TRUE(view.Saw("ScanStatus SID_NO_DEVICE"));
    EXPECT_EQ(view.calls.back(), "SearchFailed");
    EXPECT_TRUE(view.Saw("ScanButtons on"));
    EXPECT_TRUE(LastLink()->closed);
    EXPECT_FALSE(session->IsSearching());
    // Nothing further happens.
    clock.Advance(60000);
    EXPECT_EQ(provider.links.size(), 4u);
    EXPECT_FALSE(view.Saw("Offline")) << "a failed attempt leaves the indicators alone";
}

TEST_F(Connection, NoCandidateAtAllEndsAtOnce) {
    session->ConnectClick();
    EXPECT_TRUE(view.Saw("ScanStatus SID_NO_DEVICE"));
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("SearchFailed"));
    EXPECT_TRUE(provider.links.empty());
    EXPECT_TRUE(view.Saw("ScanButtons on"));
}

// A USB unit that never answers is given up by the link (LINK_NO_REPLY while connecting),
// well inside its watchdog; the next candidate follows 100 ms later.
TEST_F(Connection, NoReplyWhileConnectingMovesOnAtOnce) {
    provider.usb = true;
    provider.ports = {"COM3"};
    session->ConnectClick();
    clock.Advance(100);
    clock.Advance(800);
    Error(LinkError::LINK_NO_REPLY);
    EXPECT_TRUE(provider.links[0]->closed);
    clock.Advance(100 + 100);
    ASSERT_EQ(provider.links.size(), 2u);
    EXPECT_EQ(LastLink()->port, "COM3");
    EXPECT_EQ(LastLink()->timeOut, 100);
}

// A unit that answers the connect command and then falls silent (its identity reply is
// too slow for the watchdog, or never comes): once the search has given up, nothing is
// left answered, and in demo mode no operation that talks to a unit starts.
class SilentAfterConnect : public SessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentAfterConnect, LeavesNothingAnsweredAndNothingStarts) {
    const bool linkGivesUp = GetParam();  // LINK_NO_REPLY for the identity request first
    provider.network = true;
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    ASSERT_TRUE(session->HasAnswered());
    if (linkGivesUp) Error(LinkError::LINK_NO_REPLY);
    clock.Advance(2000 + 100);  // the network watchdog and the search step
    ASSERT_TRUE(view.Saw("SearchFailed"));
    EXPECT_TRUE(provider.links[0]->closed);
    EXPECT_FALSE(session->HasAnswered());
    EXPECT_FALSE(session->IsConnecting());
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
    EXPECT_FALSE(view.Saw("Offline")) << "a failed attempt changes no indicator";

    session->DemoClick();
    view.Clear();
    model.MarkPresetInUse(0);
    EXPECT_FALSE(session->StartUpload());
    EXPECT_FALSE(session->StartDownload(MakeUnitFile(model)));
    EXPECT_EQ(view.Count("Info SID_INFO_CON_FIRST"), 2);
    session->RecallPreset(3);
    session->StorePreset(3, "Stage");
    EXPECT_FALSE(session->ResetToFactory());
    EXPECT_TRUE(session->PlayPresetFile(MakePresetFile(DefaultImage())));
    EXPECT_FALSE(session->IsFilePlayerRunning());
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
    EXPECT_FALSE(view.Saw("ShowProgress modal"));
    EXPECT_FALSE(view.Saw("ShowProgress"));
    EXPECT_FALSE(view.Saw("MainWindow off"));
}

INSTANTIATE_TEST_SUITE_P(Connection, SilentAfterConnect, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "LinkGivesUpFirst" : "WatchdogFirst"; });

TEST_F(Connection, UsbOrNetworkThatCannotStartMovesOnAtOnce) {
    provider.network = true;
    provider.unopenable = {"NET"};
    provider.ports = {"COM2"};
    session->ConnectClick();
    clock.Advance(100);
    EXPECT_TRUE(provider.links[0]->closed);
    clock.Advance(200);
    ASSERT_EQ(provider.links.size(), 2u);
    EXPECT_EQ(LastLink()->port, "COM2");
}

// A serial port that does not open shows "Link Broken" and enables the buttons; the
// search resumes only when that port's watchdog expires.
TEST_F(Connection, SerialPortThatDoesNotOpenWaitsForItsWatchdog) {
    provider.ports = {"COM1", "COM2"};
    provider.unopenable = {"COM1"};
    session->ConnectClick();
    clock.Advance(100);
    EXPECT_TRUE(provider.links[0]->closed);
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));
    EXPECT_EQ(view.Count("ScanButtons on"), 1);
    clock.Advance(10000 - 200 - 1);
    EXPECT_EQ(provider.links.size(), 1u);
    clock.Advance(1 + 100 + 100);
    ASSERT_EQ(provider.links.size(), 2u);
    EXPECT_EQ(LastLink()->port, "COM2");
}

// Choosing demo while that watchdog still runs ends the search: its expiry opens nothing.
TEST_F(Connection, DemoEndsTheSearchForGood) {
    provider.ports = {"COM1", "COM2"};
    provider.unopenable = {"COM1"};
    session->ConnectClick();
    clock.Advance(300);
    session->DemoClick();
    EXPECT_TRUE(view.Saw("CloseConnectDialog"));
    EXPECT_TRUE(view.Saw("ConnectControls on"));
    clock.Advance(60000);
    EXPECT_EQ(provider.links.size(), 1u);
    // Demo: commands go nowhere.
    model.SetGain(0, 300);
    EXPECT_TRUE(provider.links[0]->posts.empty());
}

TEST_F(Connection, ReplyFromAnotherUnitDropsTheCandidate) {
    provider.network = true;
    provider.ports = {"COM1"};
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10, {}, 5);
    EXPECT_FALSE(session->HasAnswered()) << "the reply is dropped";
    clock.Advance(1);
    EXPECT_TRUE(provider.links[0]->closed);
    clock.Advance(200);
    ASSERT_EQ(provider.links.size(), 2u);
    EXPECT_EQ(LastLink()->port, "COM1");
}

TEST_F(Connection, HandshakeSetsTimeOutsAndGoesOnline) {
    provider.network = true;
    session->ConnectClick();
    clock.Advance(100);
    auto link = LastLink();
    Reply(0x10);
    EXPECT_TRUE(session->HasAnswered());
    EXPECT_FALSE(session->IsConnecting());
    EXPECT_EQ(link->Codes(), "10 13");
    EXPECT_TRUE(link->Last().keep);
    EXPECT_EQ(link->timeOutHistory, (std::vector<int>{4000, 100, 5000}));
    EXPECT_EQ(link->retries, 1);
    EXPECT_FALSE(link->pollSuspended);

    const std::string id = "MERIDA V010 2.3";
    Reply(0x13, Bytes(id.begin(), id.end()));
    EXPECT_TRUE(session->IsOnline());
    EXPECT_TRUE(view.Saw("Online NET"));
    EXPECT_EQ(link->timeOut, 1000);
    EXPECT_EQ(link->Codes(), "10 13 2C");
    EXPECT_EQ(session->Identity(), id);

    Reply(0x2C, Bytes(6, 0));
    EXPECT_EQ(link->Codes(), "10 13 2C 22");
    EXPECT_FALSE(link->Last().keep) << "0x22 after the status reply may be replaced";
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("CloseConnectDialog"));
    EXPECT_FALSE(session->IsSearching());
}

TEST_F(Connection, UsbStatusTimeOutIsLonger) {
    provider.usb = true;
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    const std::string id = "MERIDA V010";
    Reply(0x13, Bytes(id.begin(), id.end()));
    EXPECT_EQ(LastLink()->timeOut, 5000);
    EXPECT_TRUE(view.Saw("Online USB"));
}

TEST_F(Connection, SerialUnitShowsItsPortName) {
    provider.ports = {"/dev/ttyUSB0"};
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    const std::string id = "MERIDA V010";
    Reply(0x13, Bytes(id.begin(), id.end()));
    EXPECT_TRUE(view.Saw("Online /dev/ttyUSB0"));
    EXPECT_EQ(LastLink()->timeOut, 1000);
}

struct IdentityCase {
    std::string text;
    const char* error;  // nullptr: accepted
};

class Identity : public SessionTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(Identity, IsCheckedForModelAndVersion) {
    const auto& c = GetParam();
    provider.network = true;
    provider.ports = {"COM1"};
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    Reply(0x13, Bytes(c.text.begin(), c.text.end()));
    if (!c.error) {
        EXPECT_TRUE(session->IsOnline());
        EXPECT_EQ(LastLink()->Codes(), "10 13 2C");
        return;
    }
    EXPECT_TRUE(view.Saw(std::string("Info ") + c.error));
    EXPECT_FALSE(session->HasAnswered());
    EXPECT_FALSE(session->IsOnline());
    EXPECT_EQ(LastLink()->Codes(), "10 13") << "nothing more is asked of a wrong unit";
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("CloseConnectDialog")) << "the dialog closes whatever the check found";
    clock.Advance(199);
    EXPECT_FALSE(LastLink()->closed);
    clock.Advance(1);
    EXPECT_TRUE(LastLink()->closed) << "closed 300 ms after the box";
    EXPECT_TRUE(view.Saw("ConnectionClosed"));
    // The network watchdog still runs out later: it must not open the next candidate.
    clock.Advance(20000);
    EXPECT_EQ(provider.links.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Texts, Identity,
                         ::testing::Values(IdentityCase{"MERIDA V010", nullptr},
                                           IdentityCase{"MERIDA V010 anything after", nullptr},
                                           IdentityCase{"MERIDA V011", "SID_INFO_ERROR_VERSION"},
                                           IdentityCase{"MERIDA", "SID_INFO_ERROR_VERSION"},
                                           IdentityCase{"MERIDX V010", "SID_INFO_ERROR_UNIT"},
                                           IdentityCase{"MERI", "SID_INFO_ERROR_UNIT"},
                                           IdentityCase{"", "SID_INFO_ERROR_UNIT"}));

TEST_F(Connection, LockedUnitPromptsAfterASecondAndReadsNothing) {
    provider.network = true;
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    const std::string id = "MERIDA V010";
    Reply(0x13, Bytes(id.begin(), id.end()));
    Reply(0x2C, {0, 0, 0, 0, 0, 1});
    EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
    EXPECT_TRUE(session->UnitReportedLocked());
    clock.Advance(999);
    EXPECT_FALSE(view.Saw("UnlockPrompt"));
    clock.Advance(1);
    EXPECT_TRUE(view.Saw("UnlockPrompt"));
    EXPECT_EQ(LastLink()->Codes(), "10 13 2C");
}

// A status reply without its lock state byte is asked for again; a good answer then
// carries on, and a fourth short one ends the connection with a message instead of
// leaving the window on line with nothing read and the connection button disabled.
TEST_F(Connection, ShortStatusReplyIsAskedAgainThenEndsTheConnection) {
    const std::string id = "MERIDA V010";
    for (const bool recovers : {true, false}) {
        SCOPED_TRACE(recovers ? "recovers" : "stays short");
        view.Clear();
        provider.network = true;
        session->ConnectClick();
        clock.Advance(100);
        auto link = LastLink();
        Reply(0x10);
        Reply(0x13, Bytes(id.begin(), id.end()));
        clock.Advance(100);  // the dialog closes
        Reply(0x2C, {});
        Reply(0x2C, {0, 0, 0, 0, 0});
        EXPECT_EQ(link->Codes(), "10 13 2C 2C 2C");
        if (recovers) {
            Reply(0x2C, Bytes(6, 0));
            EXPECT_EQ(link->Codes(), "10 13 2C 2C 2C 22");
            EXPECT_TRUE(session->IsOnline());
            AnswerReadAll();
            EXPECT_TRUE(session->IsLevelPolling());
            session->ConnectClick();  // disconnect for the next case
            clock.Advance(1000);
            ASSERT_FALSE(session->IsOnline());
            continue;
        }
        Reply(0x2C, {0, 0, 0, 0, 0});
        EXPECT_FALSE(view.Saw("Info SID_INFO_ERROR_CMD"));
        Reply(0x2C, {0, 0, 0, 0, 0});
        EXPECT_EQ(link->Codes(), "10 13 2C 2C 2C 2C 11") << "the notice, no read";
        EXPECT_TRUE(view.Saw("Info SID_INFO_ERROR_CMD"));
        clock.Advance(299);
        EXPECT_FALSE(link->closed);
        clock.Advance(1);
        EXPECT_TRUE(link->closed);
        EXPECT_TRUE(view.Saw("Offline"));
        EXPECT_FALSE(session->IsOnline());
        EXPECT_FALSE(session->HasAnswered());
        EXPECT_EQ(session->AcknowledgementAwaited(), Awaited{});
        clock.Advance(100);
        EXPECT_TRUE(view.Saw("ScanButtons on"));
        EXPECT_FALSE(view.Saw("UnlockPrompt"));
    }
}

TEST_F(Connection, AcknowledgementBeforeThePromptCancelsIt) {
    ConnectNetwork("MERIDA V010", {0, 0, 0, 0, 0, 1});
    Reply(0x01);
    clock.Advance(1000);
    EXPECT_FALSE(view.Saw("UnlockPrompt"));
}

TEST_F(Connection, UserDisconnectSendsNoticeAndClosesLater) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    view.Clear();
    session->ConnectClick();
    EXPECT_EQ(link->posts.back().cmd.code, 0x11);
    EXPECT_TRUE(link->posts.back().keep);
    EXPECT_TRUE(view.Saw("ConnectCaption SID_CONNECT"));
    clock.Advance(299);
    EXPECT_FALSE(link->closed);
    clock.Advance(1);
    EXPECT_TRUE(link->closed);
    EXPECT_TRUE(view.Saw("Offline"));
    EXPECT_TRUE(view.Saw("ResetMeters"));
    EXPECT_FALSE(session->IsOnline());
    EXPECT_FALSE(session->HasAnswered());
    EXPECT_FALSE(session->IsLevelPolling());
    EXPECT_EQ(provider.networkClosed, 1);
    EXPECT_EQ(provider.rechecked, 2) << "once by the search, once by the disconnect";
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));
}

// A link lost right after the unit answered, before the search's next step (100 ms), is a
// lost link and no failed search: "Link Broken", never "No Device found.".
TEST_F(Connection, LinkLostRightAfterTheAnswerSaysTheLinkBroke) {
    provider.network = true;
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    Reply(0x13, Bytes{'M', 'E', 'R', 'I', 'D', 'A', ' ', 'V', '0', '1', '0'});
    Reply(0x2C, Bytes(6, 0));
    view.Clear();
    Error(LinkError::LINK_NO_REPLY);
    clock.Advance(2000);
    EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));
    EXPECT_FALSE(view.Saw("ScanStatus SID_NO_DEVICE"));
    EXPECT_FALSE(view.Saw("SearchFailed"));
}

// While the editor is leaving (its disconnect notice sent, the link closing 300 ms later)
// a unit that ends the connection first is no lost link: no "Link Broken" dialog.
TEST_F(Connection, LinkEndingWhileTheEditorLeavesIsNoLostLink) {
    ConnectNetwork();
    AnswerReadAll();
    view.Clear();
    session->ConnectClick();  // disconnect
    Error(LinkError::LINK_NO_REPLY);
    clock.Advance(300);
    EXPECT_TRUE(LastLink()->closed);
    EXPECT_TRUE(view.Saw("Offline"));
    EXPECT_FALSE(view.Saw("ShowConnectDialog"));
}

TEST_F(Connection, LostLinkWhileOnlineReopensTheDialog) {
    ConnectNetwork();
    AnswerReadAll();
    view.Clear();
    Error(LinkError::LINK_NO_REPLY);
    EXPECT_TRUE(LastLink()->closed);
    EXPECT_TRUE(view.Saw("Offline"));
    EXPECT_TRUE(view.Saw("ScanProgress 0 -1"));
    EXPECT_TRUE(view.Saw("ShowConnectDialog"));
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));
    EXPECT_TRUE(view.Saw("ScanButtons on"));
}

TEST_F(Connection, UsbUnplugWhileOnlineTakesTheLinkBrokenPath) {
    provider.usb = true;
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    const std::string id = "MERIDA V010";
    Reply(0x13, Bytes(id.begin(), id.end()));
    clock.Advance(100);
    view.Clear();
    session->UsbUnplugged();
    clock.Advance(299);
    EXPECT_FALSE(LastLink()->closed);
    clock.Advance(1);
    EXPECT_TRUE(LastLink()->closed);
    EXPECT_TRUE(view.Saw("Offline"));
    EXPECT_TRUE(view.Saw("ShowConnectDialog"));
}

// A failed HID read: the message as it stands; a USB link in use goes the unplug way,
// and the next search re-checks the devices before it asks for a claimed one, so the
// device closed after the error is tried again.
TEST_F(Connection, UsbReadErrorShowsTheMessageAndTheNextSearchReopensTheDevice) {
    session->UsbReadFailed("READ ERROR: Input/output error");  // offline: the message only
    EXPECT_TRUE(view.Saw("Info READ ERROR: Input/output error"));
    clock.Advance(1000);
    EXPECT_FALSE(view.Saw("ShowConnectDialog"));

    provider.usb = true;
    session->ConnectClick();
    clock.Advance(100);
    Reply(0x10);
    const std::string id = "MERIDA V010";
    Reply(0x13, Bytes(id.begin(), id.end()));
    clock.Advance(100);
    auto usb = LastLink();
    ASSERT_EQ(usb->kind, LinkKind::Usb);
    view.Clear();
    provider.usb = false;  // the device was closed
    session->UsbReadFailed("READ ERROR: Input/output error");
    EXPECT_TRUE(view.Saw("Info READ ERROR: Input/output error"));
    clock.Advance(300);
    EXPECT_TRUE(usb->closed);
    EXPECT_TRUE(view.Saw("Offline"));
    EXPECT_TRUE(view.Saw("ShowConnectDialog"));
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));

    provider.onRecheck = [this] { provider.usb = true; };
    session->ScanClick();
    EXPECT_TRUE(view.Saw("ScanStatus SID_SCAN_USB"));
    clock.Advance(100);
    EXPECT_EQ(LastLink()->kind, LinkKind::Usb);
    EXPECT_NE(LastLink(), usb);
}

// The box that says the unit is not one the editor knows stays open as long as the user
// needs: the link is closed 300 ms after it has been closed, not while it is read.
TEST_F(Connection, UnknownUnitLinkClosesAfterTheMessageIsClosed) {
    provider.network = true;
    session->ConnectClick();
    clock.Advance(100);
    auto link = LastLink();
    Reply(0x10);
    view.messagesStayOpen = true;
    const std::string id = "OTHER V1";
    Reply(0x13, Bytes(id.begin(), id.end()));
    EXPECT_TRUE(view.Saw("Info SID_INFO_ERROR_UNIT"));
    clock.Advance(5000);
    EXPECT_FALSE(link->closed) << "closed while the message is still on screen";
    view.CloseMessages();
    clock.Advance(299);
    EXPECT_FALSE(link->closed);
    clock.Advance(1);
    EXPECT_TRUE(link->closed);
    clock.RunPending();
    EXPECT_TRUE(link->destroyed);
}

// The scheduler outlives the session: the call the session deferred to destroy a closed
// link must find the session gone and touch nothing. The session lives in storage the test
// owns, refilled with a pattern once it is destroyed, so a write by a stale call shows.
TEST(SessionLifetime, DeferredCallAfterTheSessionIsGoneDoesNothing) {
    ManualScheduler clock;
    UnitModel model;
    RecordingView view;
    FakeProvider provider;
    provider.network = true;
    alignas(Session) std::array<std::byte, sizeof(Session)> storage{};
    auto* session = new (storage.data()) Session(model, view, clock, provider);
    session->ConnectClick();
    clock.Advance(100);
    ASSERT_EQ(provider.links.size(), 1u);
    session->Disconnect();  // retires the link; its destruction is deferred
    ASSERT_TRUE(provider.links[0]->closed);
    session->~Session();
    constexpr auto kPattern = std::byte{0xA5};
    storage.fill(kPattern);
    clock.RunPending();
    clock.Advance(1000);
    EXPECT_TRUE(std::all_of(storage.begin(), storage.end(), [](std::byte b) { return b == kPattern; }));
    EXPECT_TRUE(provider.links[0]->destroyed);
}

TEST_F(Connection, UnitIdGoesIntoCommandsAndFiltersReplies) {
    session->SetUnitId(7);
    session->SetUnitId(0);  // ignored
    session->SetUnitId(255);  // ignored
    EXPECT_EQ(session->UnitId(), 7);
    provider.network = true;
    session->ConnectClick();
    clock.Advance(100);
    EXPECT_EQ(LastLink()->unitId, 7);
    EXPECT_EQ(LastLink()->posts[0].frame[3], 7) << "receiver address";
    Reply(0x10, {}, 1);
    EXPECT_FALSE(session->HasAnswered());
    Reply(0x10, {}, 7);
    EXPECT_TRUE(session->HasAnswered());
}

}  // namespace
}  // namespace merida::test
