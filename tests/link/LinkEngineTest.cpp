#include <gtest/gtest.h>

#include <functional>

#include "EngineHarness.h"
#include "protocol/Commands.h"
#include "TestBytes.h"

using namespace merida;
using namespace merida::test;

namespace {

constexpr std::uint8_t kGain = code::Gain;
constexpr std::uint8_t kMute = code::Mute;

std::vector<Bytes> QueueOf(const LinkEngine& e) {
    std::vector<Bytes> q;
    for (std::size_t i = 0; i < e.QueueSize(); ++i) q.emplace_back(e.Queued(i).begin(), e.Queued(i).end());
    return q;
}

}  // namespace

// ---- Giving up --------------------------------------------------------------------------

struct GiveUpCase {
    const char* name;
    LinkKind kind;
    std::uint8_t code;
    std::vector<Millis> writes;
    Millis noReplyAt;
};

class GiveUp : public ::testing::TestWithParam<GiveUpCase> {};

TEST_P(GiveUp, ResendsThenNoReplyWithTheUnitId) {
    const auto& c = GetParam();
    EngineHarness h(c.kind);
    h.engine->SetRetries(3);
    h.engine->SetTimeOut(100);
    h.engine->SetPollSuspended(true);
    h.engine->Start();
    const Millis t0 = h.scheduler.Now();
    const Bytes frame = Cmd(c.code, {}, 7);
    h.engine->Post(frame, true);
    h.scheduler.Advance(c.noReplyAt);

    std::vector<Millis> expected;
    for (auto w : c.writes) expected.push_back(t0 + w);
    EXPECT_EQ(h.WriteTimes(), expected);
    for (const auto& w : h.transport.writes) EXPECT_EQ(w.frame, frame);
    ASSERT_EQ(h.owner.errors.size(), 1u);
    EXPECT_EQ(h.owner.errors[0].at, t0 + c.noReplyAt);
    EXPECT_EQ(h.owner.errors[0].error, LinkError::LINK_NO_REPLY);
    EXPECT_EQ(h.owner.errors[0].detail, 7);  // the unit the frame was addressed to
    EXPECT_TRUE(h.engine->Busy());           // the queue stays blocked
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GiveUp,
    ::testing::Values(GiveUpCase{"Network", LinkKind::Network, code::Connect, {0, 100, 200, 300}, 400},
                      GiveUpCase{"Serial", LinkKind::Serial, code::Connect, {0, 100, 200, 300}, 400},
                      GiveUpCase{"Usb", LinkKind::Usb, code::Connect, {0, 100, 200, 300}, 800},
                      GiveUpCase{"UsbCode5", LinkKind::Usb, 0x05, {0, 100, 200, 300}, 400},
                      GiveUpCase{"UsbRestart", LinkKind::Usb, code::McuReset, {0, 100, 200, 300}, 800}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LinkEngine, GivenUpReportsAgainEveryRetriesPlusOneTimeOuts) {
    for (auto [kind, period] : {std::pair{LinkKind::Network, Millis{200}}, std::pair{LinkKind::Usb, Millis{600}}}) {
        EngineHarness h(kind);
        h.engine->SetRetries(1);
        h.engine->SetTimeOut(100);
        h.engine->SetPollSuspended(true);
        h.engine->Start();
        const Millis t0 = h.scheduler.Now();
        h.engine->Post(Cmd(code::Identify), true);
        h.scheduler.Advance(4 * period);
        ASSERT_EQ(h.owner.errors.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(h.owner.errors[i].at, t0 + period * Millis(i + 1));
        EXPECT_EQ(h.transport.writes.size(), 2u) << "nothing is re-sent after giving up";
    }
}

TEST(LinkEngine, SerialExtraResendsComeBeforeTheRetries) {
    EngineHarness serial(LinkKind::Serial);
    serial.engine->SetRetries(3);
    serial.engine->SetTimeOut(100);
    serial.engine->SetPollSuspended(true);
    serial.engine->Start();
    serial.engine->Post(Cmd(code::Connect), true);
    serial.engine->SetExtraResends(1);
    serial.scheduler.Advance(500);
    EXPECT_EQ(serial.WriteTimes(), (std::vector<Millis>{0, 100, 200, 300, 400}));
    EXPECT_EQ(serial.ErrorTimes(), (std::vector<Millis>{500}));
    // Resends are flagged, so the serial link logs each frame once.
    EXPECT_FALSE(serial.transport.writes[0].resend);
    EXPECT_TRUE(serial.transport.writes[1].resend);

    EngineHarness net(LinkKind::Network);
    net.engine->Start();
    net.engine->SetExtraResends(1);
    EXPECT_EQ(net.engine->ExtraResends(), 0);
}

// ---- Time-outs ----------------------------------------------------------------------------

TEST(LinkEngine, TimeOutCountsFromTheLastEventOfAnyKind) {
    EngineHarness h(LinkKind::Network);
    h.engine->SetTimeOut(100);
    h.engine->SetPollSuspended(true);
    h.engine->Start();
    h.engine->Post(Cmd(kGain, {0, 1, 2}), false);
    h.scheduler.Advance(90);
    h.Receive(Hex("10 02 01"));  // part of a reply: the wait starts again
    h.scheduler.Advance(99);
    EXPECT_EQ(h.WriteTimes(), (std::vector<Millis>{0}));
    h.scheduler.Advance(1);
    EXPECT_EQ(h.WriteTimes(), (std::vector<Millis>{0, 190}));
}

TEST(LinkEngine, AfterAReplyTheFrameIsWrittenOnceMoreWhenNothingFollows) {
    EngineHarness h(LinkKind::Network);
    h.engine->SetTimeOut(100);
    h.engine->SetRetries(1);
    h.engine->SetPollSuspended(true);
    h.engine->Start();
    const Bytes gain = Cmd(kGain, {0, 1, 2});
    h.engine->Post(gain, false);
    h.scheduler.Advance(10);
    h.Receive(Reply(code::Ack));
    EXPECT_FALSE(h.engine->Busy());
    h.scheduler.Advance(100);
    ASSERT_EQ(h.transport.writes.size(), 2u);
    EXPECT_EQ(h.transport.writes[1].at, 110);
    EXPECT_EQ(h.transport.writes[1].frame, gain);
    // The unit's duplicate answer is delivered like any reply.
    h.Receive(Reply(code::Ack));
    EXPECT_EQ(h.owner.frames.size(), 2u);
}

TEST(LinkEngine, NewTimeOutAppliesFromTheNextWait) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->SetPollSuspended(true);
    h.engine->SetTimeOut(100);
    h.engine->Post(Cmd(code::Connect), true);
    h.engine->SetTimeOut(1000);  // the wait under way keeps its 100 ms
    h.scheduler.Advance(1100);
    EXPECT_EQ(h.WriteTimes(), (std::vector<Millis>{0, 100, 1100}));
}

// ---- Queue and coalescing ------------------------------------------------------------------

struct PostStep {
    std::uint8_t code;
    bool keep;
    std::uint8_t tag;  // payload byte telling the frames apart
    std::uint8_t channel = 0;  // the first payload byte: the channel a parameter frame sets
};

struct CoalesceCase {
    const char* name;
    std::vector<PostStep> posts;
    std::vector<std::uint8_t> queuedTags;
};

class Coalescing : public ::testing::TestWithParam<CoalesceCase> {};

TEST_P(Coalescing, WhileARequestIsOut) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);  // in flight
    for (const auto& p : GetParam().posts) h.engine->Post(Cmd(p.code, {p.channel, p.tag}), p.keep);
    std::vector<std::uint8_t> tags;
    for (const auto& f : QueueOf(*h.engine)) tags.push_back(f[7]);
    EXPECT_EQ(tags, GetParam().queuedTags);
    EXPECT_EQ(h.transport.writes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Coalescing,
    ::testing::Values(
        CoalesceCase{"BurstOfOneCodeKeepsTheLast", {{kGain, false, 1}, {kGain, false, 2}, {kGain, false, 3}}, {3}},
        CoalesceCase{"KeptFramesAreNeverMerged", {{kGain, true, 1}, {kGain, true, 2}, {kGain, true, 3}}, {1, 2, 3}},
        CoalesceCase{"OnlyTheSameCodeOverwrites", {{kMute, false, 1}, {kGain, true, 2}, {kGain, false, 3}}, {1, 2, 3}},
        CoalesceCase{"KeptFrameDoesNotEndTheReplaceable", {{kGain, false, 1}, {kGain, true, 2}, {kGain, false, 3}}, {3, 2}},
        CoalesceCase{"OtherCodeInBetweenEndsTheRun", {{kGain, false, 1}, {kMute, false, 2}, {kGain, false, 3}}, {1, 2, 3}},
        CoalesceCase{"OneChannelOfOneCodeCollapses", {{kGain, false, 0}, {kGain, false, 5}}, {5}},
        // A quick gain edit on InA, then on Out1: both reach the unit.
        CoalesceCase{"OtherChannelsOfOneCodeQueue", {{kGain, false, 1, 0}, {kGain, false, 2, 4}}, {1, 2}},
        CoalesceCase{"ABurstCollapsesPerChannel",
                     {{kGain, false, 1, 0}, {kGain, false, 2, 0}, {kGain, false, 3, 4}, {kGain, false, 4, 4}},
                     {2, 4}}),
    [](const auto& param) { return std::string(param.param.name); });

// A handle drag posts one PEQ frame per mouse move: at most one waits for each band, and a
// frame of another band (or channel) is never lost to it.
TEST(LinkEngine, APeqDragKeepsOneFramePerBandQueued) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);  // in flight
    auto peq = [](std::uint8_t ch, std::uint8_t band, std::uint8_t gain) {
        return Cmd(code::Peq, {ch, band, gain, 0, 100, 0, 10, 0, 0});
    };
    for (std::uint8_t g = 0; g < 50; ++g) {
        h.engine->Post(peq(4, 2, g), false);
        ASSERT_EQ(h.engine->QueueSize(), 1u);
    }
    EXPECT_EQ(QueueOf(*h.engine).front(), peq(4, 2, 49));
    h.engine->Post(peq(4, 3, 7), false);
    h.engine->Post(peq(5, 3, 8), false);
    const std::vector<Bytes> expected{peq(4, 2, 49), peq(4, 3, 7), peq(5, 3, 8)};
    EXPECT_EQ(QueueOf(*h.engine), expected);
}

TEST(LinkEngine, RepliesAdvanceTheQueueOneRequestAtATime) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    const Bytes a = Cmd(code::Connect), b = Cmd(code::Identify), c = Cmd(code::LockState);
    h.engine->Post(a, true);
    h.engine->Post(b, true);
    h.engine->Post(c, true);
    h.scheduler.Advance(30);
    h.Receive(Reply(code::Connect));
    ASSERT_EQ(h.transport.writes.size(), 2u);
    EXPECT_EQ(h.transport.writes[1].frame, b);
    EXPECT_EQ(h.transport.writes[1].at, 30);
    h.scheduler.Advance(12);
    h.Receive(Reply(code::Identify));
    h.Receive(Reply(code::LockState));
    ASSERT_EQ(h.owner.frames.size(), 3u);
    EXPECT_EQ(h.owner.frames[0].elapsedMs, 30u);
    EXPECT_EQ(h.owner.frames[1].elapsedMs, 12u);  // from the moment b was written
    EXPECT_EQ(h.owner.frames[2].elapsedMs, 0u);
    EXPECT_EQ(h.transport.writes.size(), 3u);
    EXPECT_FALSE(h.engine->Busy());
}

TEST(LinkEngine, TheFrontFrameIsNoLongerReplaceableOnceSent) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);
    h.engine->Post(Cmd(kGain, {0, 1}), false);  // queued, replaceable
    h.Receive(Reply(code::Connect));  // ... and now on the wire
    EXPECT_EQ(h.transport.writes.back().frame, Cmd(kGain, {0, 1}));
    h.engine->Post(Cmd(kGain, {0, 2}), false);
    EXPECT_EQ(QueueOf(*h.engine), (std::vector<Bytes>{Cmd(kGain, {0, 2})}));
    h.engine->Post(Cmd(kGain, {0, 3}), false);  // the new one is replaceable
    EXPECT_EQ(QueueOf(*h.engine), (std::vector<Bytes>{Cmd(kGain, {0, 3})}));
}

TEST(LinkEngine, CutsFramesOutOfAnySplitOfTheStream) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);
    h.engine->Post(Cmd(code::Identify), true);
    const Bytes r1 = Reply(code::Connect), r2 = Reply(code::Identify, {'M', 'E', 'R'});
    Bytes stream = Hex("55");  // noise before the first frame
    stream.insert(stream.end(), r1.begin(), r1.end());
    stream.insert(stream.end(), r2.begin(), r2.end());
    for (std::size_t i = 0; i < stream.size(); i += 4)
        h.Receive(Bytes(stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(std::min(i + 4, stream.size()))));
    ASSERT_EQ(h.owner.frames.size(), 2u);
    EXPECT_EQ(h.owner.frames[0].frame, r1);
    EXPECT_EQ(h.owner.frames[1].frame, r2);
    EXPECT_EQ(h.transport.cut, (std::vector<Bytes>{r1, r2}));
}

TEST(LinkEngine, EightByteFrameCompletesOnSerialOnly) {
    // Length byte 0: 8 bytes, the code byte doubling as the DLE of the end marker.
    const Bytes zero = Hex("10 02 01 00 00 10 03 00");
    for (auto [kind, delivered] : {std::pair{LinkKind::Serial, 1u}, std::pair{LinkKind::Network, 0u},
                                   std::pair{LinkKind::Usb, 0u}}) {
        EngineHarness h(kind);
        h.engine->Start();
        h.engine->Post(Cmd(code::Connect), true);
        h.Receive(zero);
        EXPECT_EQ(h.owner.frames.size(), delivered);
    }
}

TEST(LinkEngine, BytesBeforeTheFirstPostAreNoReply) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.Receive(Reply(code::Ack));
    EXPECT_TRUE(h.owner.frames.empty());
}

// ---- Keep-alive poll --------------------------------------------------------------------------

TEST(LinkEngine, PollTwoSecondsAfterTheLastPostWithTheKindsTimeOut) {
    for (auto [kind, timeOut] : {std::pair{LinkKind::Network, 5000}, std::pair{LinkKind::Usb, 5000},
                                 std::pair{LinkKind::Serial, 2000}}) {
        EngineHarness h(kind, 3);
        h.engine->Start();
        h.engine->SetTimeOut(1000);
        h.engine->Post(Cmd(kGain, {0, 1, 2}, 3), false);
        h.Receive(Reply(code::Ack, {}, 3));
        h.scheduler.Advance(1999);
        h.engine->Post(Cmd(kGain, {0, 1, 3}, 3), false);  // postpones the poll
        h.Receive(Reply(code::Ack, {}, 3));
        h.transport.writes.clear();
        h.scheduler.Advance(1999);
        EXPECT_EQ(h.transport.writes.size(), 1u) << "only the duplicate resend after 1000 ms";
        h.engine->SetUnitId(4);
        h.scheduler.Advance(1);
        ASSERT_EQ(h.transport.writes.size(), 2u);
        EXPECT_EQ(h.transport.writes[1].frame, Hex("10 02 00 04 01 12 10 03 16"));
        EXPECT_EQ(h.engine->ReplyTimeOut(), timeOut);
    }
}

TEST(LinkEngine, NoPollWhileBusyQueuedOrSuspended) {
    EngineHarness h(LinkKind::Network);
    h.engine->SetTimeOut(100000);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);  // busy
    h.scheduler.Advance(2000);
    EXPECT_EQ(h.transport.writes.size(), 1u);
    h.engine->Post(Cmd(code::Identify), true);  // busy and queued
    h.Receive(Reply(code::Connect));  // still busy with the identity request
    h.scheduler.Advance(4000);
    EXPECT_EQ(h.transport.writes.size(), 2u);

    h.Receive(Reply(code::Identify));  // idle
    h.engine->SetPollSuspended(true);
    h.scheduler.Advance(4000);
    EXPECT_EQ(h.transport.writes.size(), 2u);
    h.engine->SetPollSuspended(false);
    h.scheduler.Advance(2000);  // the poll timer keeps ticking while it sends nothing
    ASSERT_EQ(h.transport.writes.size(), 3u);
    EXPECT_EQ(h.transport.writes[2].frame[5], code::Poll);
}

// ---- Closed and failed links --------------------------------------------------------------------

TEST(LinkEngine, PostOnAClosedOrFailedLinkDoesNothing) {
    EngineHarness never(LinkKind::Network);
    never.engine->Post(Cmd(code::Connect), true);
    never.scheduler.Advance(10000);
    EXPECT_TRUE(never.transport.writes.empty());

    EngineHarness closed(LinkKind::Network);
    closed.engine->Start();
    closed.engine->Stop();
    EXPECT_FALSE(closed.engine->Start()) << "a link is not reused";
    closed.engine->Post(Cmd(code::Connect), true);
    closed.scheduler.Advance(10000);
    EXPECT_TRUE(closed.transport.writes.empty());
    EXPECT_TRUE(closed.owner.errors.empty());

    EngineHarness failed(LinkKind::Serial);
    failed.engine->Start();
    failed.engine->Post(Cmd(code::Connect, {}, 9), true);
    failed.engine->Fail(LinkError::LINK_WAIT_FAILED);
    EXPECT_TRUE(failed.owner.errors.empty()) << "errors are reported later, not from inside the call";
    failed.engine->Post(Cmd(code::Identify, {}, 9), true);
    failed.scheduler.Advance(10000);
    EXPECT_EQ(failed.transport.writes.size(), 1u);
    ASSERT_EQ(failed.owner.errors.size(), 1u);
    EXPECT_EQ(failed.owner.errors[0].error, LinkError::LINK_WAIT_FAILED);
    EXPECT_EQ(failed.owner.errors[0].detail, 9);
}

TEST(LinkEngine, PortErrorDetailIsTheSenderByte) {
    EngineHarness h(LinkKind::Serial);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect, {}, 9), true);
    h.engine->Fail(LinkError::LINK_PORT_ERROR);
    h.scheduler.RunPending();
    ASSERT_EQ(h.owner.errors.size(), 1u);
    EXPECT_EQ(h.owner.errors[0].detail, 0);  // our frames are sent from address 0
}

TEST(LinkEngine, NoErrorReachesTheOwnerAfterTheEngineIsGone) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);
    h.engine->Fail(LinkError::LINK_PORT_ERROR);
    h.engine.reset();
    h.scheduler.Advance(10000);
    EXPECT_TRUE(h.owner.errors.empty());
}

// ---- Delivery and re-entrancy -------------------------------------------------------------------

TEST(LinkEngine, BytesAPeerHandsOverInsideAWriteKeepTheirPlace) {
    // An in-process peer starts answering from inside the write; the rest of its answer
    // comes through the transport before the engine's deferred call has run.
    EngineHarness h(LinkKind::Network);
    h.engine->SetTimeOut(100);
    h.engine->Start();
    const Bytes a = Cmd(code::Connect), b = Cmd(code::Identify);
    const Bytes r1 = Reply(code::Connect), r2 = Reply(code::Identify, {'M'});
    Bytes more = r2;
    more.insert(more.end(), {0x10, 0x02});
    h.engine->Post(a, true);
    bool first = true;
    h.owner.onFrame = [&](ByteView) {
        if (!std::exchange(first, false)) return;
        h.engine->Post(b, true);  // only queues
        EXPECT_EQ(h.transport.writes.size(), 1u);
        h.transport.onWrite = [&](ByteView frame) {
            if (Bytes(frame.begin(), frame.end()) == b) h.Receive(Bytes(more.begin(), more.begin() + 3));
        };
    };
    h.Receive(r1);
    // b was written after the handler returned; its answer's start waits.
    ASSERT_EQ(h.transport.writes.size(), 2u);
    EXPECT_EQ(h.transport.writes[1].frame, b);
    EXPECT_EQ(h.owner.frames.size(), 1u);
    h.Receive(Bytes(more.begin() + 3, more.end()));
    EXPECT_EQ(h.owner.frames.size(), 1u) << "later bytes queue behind the held ones";
    h.scheduler.RunPending();
    ASSERT_EQ(h.owner.frames.size(), 2u);
    EXPECT_EQ(h.owner.frames[1].frame, r2);
    EXPECT_EQ(h.owner.maxDepth, 1);
    EXPECT_EQ(h.engine->HeldBytesDropped(), 0u);
    // The trailing 10 02 waits in the cutter for the rest of its frame.
    h.Receive(Hex("01 00 01 01 10 03 00"));
    EXPECT_EQ(h.owner.frames.size(), 3u);
}

TEST(LinkEngine, LateDuplicateDoesNotPutTwoRequestsInFlight) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(kGain, {0, 1}), false);
    h.Receive(Reply(code::Ack));
    ASSERT_FALSE(h.engine->Busy());
    // A duplicate answer arrives while idle; its handler sends the next request.
    h.owner.onFrame = [&](ByteView) { h.engine->Post(Cmd(kGain, {0, 2}), false); };
    h.Receive(Reply(code::Ack));
    h.owner.onFrame = nullptr;
    EXPECT_EQ(h.transport.writes.back().frame, Cmd(kGain, {0, 2}));
    EXPECT_TRUE(h.engine->Busy());
    h.engine->Post(Cmd(kMute, {0, 1}), true);
    EXPECT_EQ(h.engine->QueueSize(), 1u);
}

TEST(LinkEngine, HandlerMayStopTheLink) {
    EngineHarness h(LinkKind::Network);
    h.engine->Start();
    h.engine->Post(Cmd(code::Connect), true);
    h.engine->Post(Cmd(code::Identify), true);
    h.owner.onFrame = [&](ByteView) { h.engine->Stop(); };
    Bytes two = Reply(code::Connect);
    const Bytes r2 = Reply(code::Identify);
    two.insert(two.end(), r2.begin(), r2.end());
    h.Receive(two);
    EXPECT_EQ(h.owner.frames.size(), 1u);
    EXPECT_EQ(h.transport.writes.size(), 1u) << "a closed link does not advance";
}

TEST(LinkEngine, SynchronousPeerNeitherRecursesNorDeliversInsidePost) {
    // A peer that answers from inside the write (an in-process unit) must not make the
    // engine deliver from inside Post, nor nest one delivery per request.
    EngineHarness h(LinkKind::Usb);
    h.engine->Start();
    h.transport.onWrite = [&](ByteView frame) { h.engine->Received(Reply(frame[5])); };
    int remaining = 500;
    h.owner.onFrame = [&](ByteView) {
        if (--remaining > 0) h.engine->Post(Cmd(code::ReadLivePage, {static_cast<std::uint8_t>(remaining)}), true);
    };
    h.engine->Post(Cmd(code::ReadLivePage, {0}), true);
    EXPECT_TRUE(h.owner.frames.empty());
    h.scheduler.RunPending();
    EXPECT_EQ(h.owner.frames.size(), 500u);
    EXPECT_EQ(h.transport.writes.size(), 500u);
    EXPECT_EQ(h.owner.maxDepth, 1);
    EXPECT_FALSE(h.engine->Busy());
}

// ---- Adaptive resending (merida-cli) -------------------------------------------------------

namespace {

// Posts `count` page requests one after the other, each answered after latency(i) ms
// unless lost(i); returns the time the last reply arrived.
Millis Exchange(EngineHarness& h, int count, const std::function<Millis(int)>& latency,
                const std::function<bool(int)>& lost = [](int) { return false; }) {
    for (int i = 0; i < count; ++i) {
        const auto p = static_cast<std::uint8_t>(i % 29);
        h.engine->Post(Cmd(code::ReadPresetPage, {p}), true);
        if (!lost(i)) {
            h.scheduler.Advance(latency(i));
        } else {
            // The reply to the first write is lost; the resend is answered at once.
            const std::size_t writes = h.transport.writes.size();
            while (h.transport.writes.size() == writes) h.scheduler.Advance(1);
        }
        h.Receive(Reply(code::ReadPresetPage, {p}));
    }
    return h.scheduler.Now();
}

}  // namespace

// On a clean link the adaptive timer resends nothing the specified time-outs did not:
// replies whose round trip wanders between 2 and 60 ms all arrive before it.
TEST(LinkEngine, AdaptiveResendOnACleanLinkResendsNothing) {
    const Millis latencies[] = {5, 30, 12, 45, 2, 60, 20, 8, 38, 3};
    for (const bool adaptive : {false, true}) {
        SCOPED_TRACE(adaptive);
        EngineHarness h(LinkKind::Network);
        h.engine->SetAdaptiveResend(adaptive);
        h.engine->SetTimeOut(1000);
        h.engine->SetPollSuspended(true);
        h.engine->Start();
        Exchange(h, 500, [&](int i) { return latencies[static_cast<std::size_t>(i) % 10]; });
        EXPECT_EQ(h.transport.writes.size(), 500u);
        for (const auto& w : h.transport.writes) EXPECT_FALSE(w.resend);
        EXPECT_EQ(h.engine->EarlyResends(), 0u);
        EXPECT_EQ(h.engine->SmoothedRoundTrip().has_value(), adaptive);
    }
}

// A lost reply costs a few round trips instead of the whole time-out.
TEST(LinkEngine, AdaptiveResendRecoversALostReplyAfterAFewRoundTrips) {
    const auto lostEveryTenth = [](int i) { return i % 10 == 9; };
    Millis took[2] = {};
    for (const bool adaptive : {false, true}) {
        EngineHarness h(LinkKind::Network);
        h.engine->SetAdaptiveResend(adaptive);
        h.engine->SetTimeOut(1000);
        h.engine->SetPollSuspended(true);
        h.engine->Start();
        took[adaptive] = Exchange(h, 100, [](int) { return Millis{10}; }, lostEveryTenth);
        EXPECT_EQ(h.transport.writes.size(), 110u) << "each lost reply costs one resend";
        EXPECT_EQ(h.engine->EarlyResends(), adaptive ? 10u : 0u);
    }
    // 90 replies after 10 ms; ten losses of 1000 ms each, or of the 50 ms floor.
    EXPECT_EQ(took[false], 90 * 10 + 10 * 1000);
    EXPECT_EQ(took[true], 90 * 10 + 10 * kAdaptiveFloorMs);
}

// A repeated earlier answer instead of the awaited one: it is delivered, but the request
// stays in flight and the queue waits; the request is asked again after the same few
// round trips a lost answer costs (counted from the stale frame's arrival), not after the
// whole time-out.
TEST(LinkEngine, StaleAnswerCostsWhatALostOneCosts) {
    Millis resentAfter[2] = {};
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale);
        EngineHarness h(LinkKind::Network);
        h.owner.answers = [](ByteView frame, ByteView request) { return frame[6] == request[6]; };
        h.engine->SetAdaptiveResend(true);
        h.engine->SetTimeOut(1000);
        h.engine->SetPollSuspended(true);
        h.engine->Start();
        Exchange(h, 20, [](int) { return Millis{10}; });
        const Millis t0 = h.scheduler.Now();
        const std::size_t before = h.transport.writes.size();
        h.engine->Post(Cmd(code::ReadPresetPage, {5}), true);
        h.engine->Post(Cmd(code::ReadPresetPage, {6}), true);
        h.scheduler.Advance(10);
        if (stale) h.Receive(Reply(code::ReadPresetPage, {4}));
        EXPECT_EQ(h.transport.writes.size(), before + 1) << "page 6 waits for page 5's answer";
        EXPECT_TRUE(h.engine->Busy());
        while (h.transport.writes.size() == before + 1) h.scheduler.Advance(1);
        const Written& resend = h.transport.writes.back();
        EXPECT_TRUE(resend.resend);
        EXPECT_EQ(resend.frame, Cmd(code::ReadPresetPage, {5}));
        resentAfter[stale] = resend.at - t0;
        h.Receive(Reply(code::ReadPresetPage, {5}));
        EXPECT_EQ(h.transport.writes.back().frame, Cmd(code::ReadPresetPage, {6}));
        EXPECT_EQ(h.engine->NotTheAnswer(), stale ? 1u : 0u);
        EXPECT_EQ(h.owner.frames.size(), 20u + (stale ? 2u : 1u)) << "the stale frame is still delivered";
        EXPECT_EQ(h.transport.notes.size(), stale ? 1u : 0u);
    }
    EXPECT_EQ(resentAfter[false], kAdaptiveFloorMs);
    EXPECT_EQ(resentAfter[true], 10 + kAdaptiveFloorMs);
}

// A late duplicate that comes after the answer (nothing in flight) is delivered as before
// and asks nothing again, so a resend never sets off a chain of them.
TEST(LinkEngine, DuplicateAnswerAfterTheAnswerAsksNothingAgain) {
    EngineHarness h(LinkKind::Network);
    h.owner.answers = [](ByteView frame, ByteView request) { return frame[6] == request[6]; };
    h.engine->SetAdaptiveResend(true);
    h.engine->SetTimeOut(1000);
    h.engine->SetPollSuspended(true);
    h.engine->Start();
    Exchange(h, 20, [](int) { return Millis{10}; });
    const std::size_t before = h.transport.writes.size();
    h.Receive(Reply(code::ReadPresetPage, {19}));  // the last one, again
    h.scheduler.Advance(500);
    EXPECT_EQ(h.transport.writes.size(), before);
    EXPECT_EQ(h.engine->NotTheAnswer(), 0u);
    EXPECT_FALSE(h.engine->Busy());
}

// A unit that stops answering is given up on no sooner than with the specified time-outs,
// and the slow steps (here a store) are never resent early.
TEST(LinkEngine, AdaptiveResendGivesUpAsSpecifiedAndLeavesSlowStepsAlone) {
    for (const std::uint8_t slow : {code::ReadPresetPage, code::StorePreset}) {
        std::vector<Millis> errorTimes[2];
        for (const bool adaptive : {false, true}) {
            EngineHarness h(LinkKind::Network);
            h.engine->SetAdaptiveResend(adaptive);
            h.engine->SetRetries(1);
            h.engine->SetTimeOut(1000);
            h.engine->SetPollSuspended(true);
            h.engine->Start();
            Exchange(h, 20, [](int) { return Millis{10}; });
            const Millis t0 = h.scheduler.Now();
            const std::size_t before = h.transport.writes.size();
            h.engine->Post(Cmd(slow, {1}), true);
            h.scheduler.Advance(2000);
            for (const auto& e : h.owner.errors) errorTimes[adaptive].push_back(e.at - t0);
            const std::size_t writes = h.transport.writes.size() - before;
            if (slow == code::StorePreset || !adaptive) {
                EXPECT_EQ(writes, 2u) << "the frame and its one resend";
            } else {
                EXPECT_GT(writes, 2u) << "early resends within the first second";
            }
        }
        EXPECT_EQ(errorTimes[true], errorTimes[false]);
        EXPECT_EQ(errorTimes[true], std::vector<Millis>{2000});
    }
}

// What the cutter let through that a reader of the traffic log should know about: a
// wrong check byte (accepted), and a frame found inside a bogus start (the noise dropped).
TEST(LinkEngine, NotesFramesWithAWrongCheckByteAndFramesFoundInNoise) {
    using Note = LinkTransport::Note;
    Bytes wrong = Reply(code::Ack);
    wrong.back() ^= 0x40;
    Bytes noisy = Hex("10 02 01 00 FF");
    const Bytes ack = Reply(code::Ack);
    noisy.insert(noisy.end(), ack.begin(), ack.end());
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::pair<Note, Bytes>> notes;
    };
    const std::vector<Case> cases = {
        {"clean", ack, {}},
        {"wrong check byte", wrong, {{Note::CheckByteWrong, wrong}}},
        {"noise before the answer", noisy, {{Note::FoundInNoise, ack}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(LinkKind::Network);
        h.engine->Start();
        h.engine->Post(Cmd(code::Gain, {0, 0x90, 0x01}), true);
        h.engine->Post(Cmd(code::Gain, {1, 0x90, 0x01}), true);
        h.Receive(c.stream);
        ASSERT_EQ(h.owner.frames.size(), 1u);
        EXPECT_EQ(h.transport.writes.size(), 2u) << "taken as the answer: the queue moves on";
        EXPECT_EQ(h.transport.notes, c.notes);
    }
}
