// Level decoding and polling, unlock and lock, and the lock code bytes.

#include <bit>
#include <cmath>

#include "session/AnsiText.h"
#include "session/Levels.h"
#include "tests/session/SessionFixture.h"

namespace merida::test {
namespace {

// The three bytes a unit sends for a level, in their odd order.
void PutLevel(Bytes& payload, int channel, float level) {
    // The float's bits are stored in three bytes in the unit's order: bits 31-24 go to the middle
    // byte, bits 23-16 to the first and bits 15-8 to the last, so the lowest byte is dropped. For
    // 1.0f (0x3F800000) on channel 1 this gives payload[3] = 0x80, payload[4] = 0x3F, payload[5] =
    // 0.
    const auto bits = std::bit_cast<std::uint32_t>(level);
    // Each channel takes three bytes, so twelve channels fill bytes 0-35 and the two status bytes
    // follow at 36 and 37, for 38 in all.
    const auto at = static_cast<std::size_t>(channel) * 3;
    payload[at + 1] = static_cast<std::uint8_t>(bits >> 24);
    payload[at] = static_cast<std::uint8_t>(bits >> 16);
    payload[at + 2] = static_cast<std::uint8_t>(bits >> 8);
}

// Turns dBFS into a linear amplitude as 10^(dB/20): 0 dB gives 1.0 and -20 dB gives 0.1.
float FromDb(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

TEST(Levels, BytesAreReassembledInTheUnitsOrder) {
    Bytes payload(38, 0);
    payload[3] = 0x80;  // channel 1: bits 0x3F80'0000 = 1.0f
    payload[4] = 0x3F;
    EXPECT_EQ(LevelOf(payload, 1), 1.0f);
    // Channel 0's bytes are still zero, so it decodes as 0.0f.
    EXPECT_EQ(LevelOf(payload, 0), 0.0f);
}

// One case: a level in dB, whether it is read on an input meter, and the bar position expected.
struct PositionCase {
    double db;
    bool input;
    int position;
};

TEST(Levels, PositionCountsThresholdsExceededStrictly) {
    // A position counts only the thresholds the level strictly exceeds. An input at -68 dB shows 0
    // and one at -67.9 dB shows 1, and an output flips the same way between -74 and -73.9 dB. The
    // top positions are 9 for an input at -2 dB and 8 for an output at 0 dB.
    const PositionCase cases[] = {
        {-68.0, true, 0},  {-67.9, true, 1}, {-2.0, true, 9},  {-3.5, true, 8},   {-6.5, true, 7},
        {-200.0, true, 0}, {0.0, false, 8},  {-10.5, false, 7}, {-74.0, false, 0}, {-73.9, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeterPosition(FromDb(c.db), c.input), c.position) << c.db << (c.input ? " in" : " out");
    // Zero and negative zero both read as the floor, while a negative level or NaN shows full
    // scale.
    EXPECT_EQ(MeterPosition(0.0f, true), 0) << "zero reads as -140 dB";
    EXPECT_EQ(MeterPosition(-0.0f, false), 0);
    EXPECT_EQ(MeterPosition(-0.001f, true), kInputMeterMax) << "a negative level shows full scale";
    EXPECT_EQ(MeterPosition(-1.0f, false), kOutputMeterMax);
    EXPECT_EQ(MeterPosition(std::nanf(""), true), kInputMeterMax);
}

TEST(Levels, LampsFollowStatusBitsUnlessTheControlRulesThemOut) {
    // In the status bytes, bit n stands for output n+1: byte 36 holds the compressor bits and byte
    // 37 the limiter bits.
    Bytes payload(38, 0);
    payload[36] = 0x03;  // compressors of outputs 1 and 2
    payload[37] = 0x06;  // limiters of outputs 2 and 3
    DynamicsControls controls;
    // A ratio of 3 and a threshold of 200 leave every lamp free to follow its bit. Only the
    // changes below rule lamps out.
    controls.compRatio.fill(3);
    controls.limitThreshold.fill(200);
    controls.compRatio[0] = 0;         // output 1 ratio 1:1.0: dark
    controls.limitThreshold[2] = 220;  // output 3 at the top: dark
    const auto frame = DecodeLevels(payload, controls);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->compressor[0]);
    EXPECT_TRUE(frame->compressor[1]);
    EXPECT_FALSE(frame->compressor[2]);
    EXPECT_TRUE(frame->limiter[1]);
    EXPECT_FALSE(frame->limiter[2]);
    EXPECT_FALSE(frame->limiter[0]);
    // A threshold of 219 already lets the lamp light, so only the top value of 220 keeps it dark.
    controls.limitThreshold[2] = 219;
    EXPECT_TRUE(DecodeLevels(payload, controls)->limiter[2]);
    // A payload one byte short of 38 decodes to no frame at all.
    EXPECT_FALSE(DecodeLevels(ByteView(payload).first(37), controls));
}

// Clipping is the signal at digital full scale, not a bar at its top: an output bar is
// full from -10 dBFS, an input bar from -3 dBFS.
TEST(Levels, ClippedMeansFullScaleOfTheSignal) {
    Bytes payload(38, 0);
    // Channel 0 at -2 dB and channel 4 at -9 dB fill their bars without clipping. Clipping needs a
    // magnitude of at least 1.0, as 1.0, 1.5 and -1.0 on channels 1, 5 and 6 show, while 0.999 on
    // channel 7 stays clear.
    PutLevel(payload, 0, FromDb(-2.0));   // input bar full, no clipping
    PutLevel(payload, 1, 1.0f);           // 0 dBFS
    PutLevel(payload, 4, FromDb(-9.0));   // output bar full, no clipping
    PutLevel(payload, 5, 1.5f);
    PutLevel(payload, 6, -1.0f);          // a full-scale sample of either sign
    PutLevel(payload, 7, 0.999f);
    const auto frame = DecodeLevels(payload, DynamicsControls{});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->position[0], kInputMeterMax);
    EXPECT_EQ(frame->position[4], kOutputMeterMax);
    const std::array<bool, 12> expected{false, true, false, false, false, true, true, false, false, false, false, false};
    EXPECT_EQ(frame->clipped, expected);
}

using Meters = SessionTest;

TEST_F(Meters, LevelReplyUsesTheModelsDynamicsControls) {
    ConnectNetwork();
    AnswerReadAll();
    // The model's channel 4 is the first output, so its ratio of 5 lets compressor lamp 0 follow
    // status bit 0.
    CompParams comp = model.GetComp(4);
    comp.ratio = 5;
    model.SetComp(4, comp);
    Bytes payload(38, 0);
    PutLevel(payload, 0, FromDb(-2.0));
    PutLevel(payload, 4, 1.0f);
    payload[36] = 0x03;  // output 1 and 2 compressors
    payload[37] = 0x02;  // output 2 limiter; default threshold 220 keeps it dark
    Reply(0x40, payload);
    // The input at -2 dB reaches the top input position of 9, and the output at 0 dB reaches the
    // top output position of 8.
    EXPECT_EQ(view.meters.position[0], 9);
    EXPECT_EQ(view.meters.position[4], 8);
    EXPECT_EQ(view.meters.position[1], 0);
    EXPECT_TRUE(view.meters.compressor[0]);
    EXPECT_FALSE(view.meters.compressor[1]) << "default ratio 0";
    EXPECT_FALSE(view.meters.limiter[1]);
}

TEST_F(Meters, AtMostOneLevelRequestWaitsForItsReply) {
    ConnectNetwork();
    AnswerReadAll();
    // Counts every level read posted on the link so far, including earlier ones.
    auto levelRequests = [&] {
        int n = 0;
        for (const auto& p : LastLink()->posts) n += p.cmd.code == code::ReadLevels ? 1 : 0;
        return n;
    };
    const int before = levelRequests();
    // Each 300 ms tick may post one level read, sent with keep false.
    clock.Advance(300);
    ASSERT_EQ(levelRequests(), before + 1);
    EXPECT_FALSE(LastLink()->Last().keep);
    // The unit is slow; edits go out between the ticks, yet no second request follows.
    for (int i = 0; i < 5; ++i) {
        model.SetGain(i % 4, 200 + i);
        clock.Advance(300);
    }
    EXPECT_EQ(levelRequests(), before + 1);
    // The reply frees the next tick.
    Reply(0x40, Bytes(38, 0));
    clock.Advance(300);
    EXPECT_EQ(levelRequests(), before + 2);
    // An unanswered request is given up after ten ticks, so the meters never stop for good.
    clock.Advance(300 * 9);
    EXPECT_EQ(levelRequests(), before + 2);
    clock.Advance(300);
    EXPECT_EQ(levelRequests(), before + 3);
}

TEST_F(Meters, PollingStopsForTransfersAndOnDisconnect) {
    ConnectNetwork();
    Bytes flags(20, 0);
    // Preset 1 is marked in use, so the upload has something to read and can start.
    flags[0] = 0xFF;
    AnswerReadAll(flags);
    EXPECT_TRUE(session->IsLevelPolling());
    session->StartUpload();
    EXPECT_FALSE(session->IsLevelPolling());
    EXPECT_TRUE(view.Saw("ResetMeters"));
    session->StartLevelPolling();
    view.Clear();
    // While online, a connect click disconnects; after that, ticks post nothing more.
    session->ConnectClick();  // online: disconnect
    clock.Advance(300);
    EXPECT_FALSE(session->IsLevelPolling());
    EXPECT_TRUE(view.Saw("ResetMeters"));
    const auto posts = LastLink()->posts.size();
    clock.Advance(3000);
    EXPECT_EQ(LastLink()->posts.size(), posts);
}

// The text is converted from UTF-8 to Windows-1252 and cut or zero-padded to four bytes. A
// character with no 1252 byte, and each byte of malformed UTF-8, becomes '?'. The euro sign
// becomes 0x80 and é becomes 0xE9.
TEST(LockCode, IsFourAnsiBytesZeroPadded) {
    using Code = std::array<std::uint8_t, 4>;
    EXPECT_EQ(LockCodeBytes("12"), (Code{'1', '2', 0, 0}));
    EXPECT_EQ(LockCodeBytes("123456"), (Code{'1', '2', '3', '4'}));
    EXPECT_EQ(LockCodeBytes(""), (Code{0, 0, 0, 0}));
    EXPECT_EQ(LockCodeBytes("\xE2\x82\xAC" "a\xC3\xA9"), (Code{0x80, 'a', 0xE9, 0}));
    EXPECT_EQ(LockCodeBytes("a\xE4\xB8\xAD" "b"), (Code{'a', '?', 'b', 0})) << "no such character in 1252";
    EXPECT_EQ(LockCodeBytes("\xFF\xFE"), (Code{'?', '?', 0, 0})) << "malformed UTF-8";
    EXPECT_EQ(AnsiToUtf8(Bytes{0x80, 'a', 0xE9}), "\xE2\x82\xAC" "a\xC3\xA9");
}

using Lock = SessionTest;

class LockedUnit : public SessionTest {
protected:
    // The sixth byte of the status reply is 1, so the unit is reported as locked, and the unlock
    // prompt shows within 1000 ms. `start` marks where this test's own posts begin.
    void SetUp() override {
        SessionTest::SetUp();
        ConnectNetwork("MERIDA V010", {0, 0, 0, 0, 0, 1});
        clock.Advance(1000);
        ASSERT_TRUE(view.Saw("UnlockPrompt"));
        link = LastLink();
        start = link->posts.size();
    }
    std::shared_ptr<LinkRecord> link;
    std::size_t start = 0;
};

TEST_F(LockedUnit, RightCodeReadsTheUnit100msAfterTheAnswer) {
    // The answer is checked every 100 ms. An answer that arrives at 250 ms is seen at the 300 ms
    // check, and the read-all (0x22) goes out 100 ms after that check.
    session->SubmitUnlockCode("1234");
    ASSERT_EQ(link->Codes(start), "2D");
    // The request starts with byte 0, and answers carry it back as their first byte. The second
    // byte of the answer is the result: 1 accepted, 0 refused.
    EXPECT_EQ(link->Last().cmd.data, (Bytes{0, '1', '2', '3', '4'}));
    EXPECT_TRUE(link->Last().keep);
    clock.Advance(250);
    Reply(0x2D, {0, 1});
    clock.Advance(49);
    EXPECT_EQ(link->Codes(start), "2D") << "the next check sees the answer";
    clock.Advance(1);  // check at 300 ms
    clock.Advance(99);
    EXPECT_EQ(link->Codes(start), "2D");
    clock.Advance(1);
    EXPECT_EQ(link->Codes(start), "2D 22");
    EXPECT_FALSE(link->Last().keep);
    EXPECT_TRUE(view.Saw("CloseUnlockPrompt"));
    EXPECT_FALSE(session->UnitReportedLocked());
}

TEST_F(LockedUnit, WrongCodeKeepsThePromptAndAllowsAnotherTry) {
    session->SubmitUnlockCode("0000");
    Reply(0x2D, {0, 0});
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("Unlock refused"));
    EXPECT_FALSE(view.Saw("CloseUnlockPrompt"));
    clock.Advance(5000);
    EXPECT_EQ(link->Codes(start), "2D");
    EXPECT_FALSE(link->closed);
    session->SubmitUnlockCode("1234");
    // The first byte 1 belongs to another request, so this answer is ignored.
    Reply(0x2D, {1, 1});  // an answer to another request: not ours
    Reply(0x2D, {0, 1});
    clock.Advance(200);
    EXPECT_EQ(link->Codes(start), "2D 2D 22");
}

TEST_F(LockedUnit, NoAnswerGivesUpAfter31ChecksAndDisconnects) {
    session->SubmitUnlockCode("1234");
    // Thirty-one checks at 100 ms take 3100 ms. The last check gives up, sends 0x11 and closes the
    // prompt, and the link closes 300 ms later.
    clock.Advance(3099);
    EXPECT_FALSE(view.Saw("Unlock timed out"));
    clock.Advance(1);
    EXPECT_TRUE(view.Saw("Unlock timed out"));
    EXPECT_EQ(link->Codes(start), "2D 11");
    EXPECT_TRUE(view.Saw("CloseUnlockPrompt"));
    clock.Advance(300);
    EXPECT_TRUE(link->closed);
    EXPECT_TRUE(view.Saw("Offline"));
}

// The link re-sends a request nobody followed up within its time-out, so the unit may
// answer the status request twice; the prompt already open stays the only one.
TEST_F(LockedUnit, DuplicateStatusReplyOpensNoSecondPrompt) {
    // This repeats the locked status reply that SetUp already answered.
    Reply(0x2C, {0, 0, 0, 0, 0, 1});
    clock.Advance(5000);
    EXPECT_EQ(view.Count("UnlockPrompt"), 1);
}

TEST_F(LockedUnit, CancelDisconnects) {
    session->CancelUnlock();
    EXPECT_EQ(link->Codes(start), "11");
    clock.Advance(300);
    EXPECT_TRUE(link->closed);
}

TEST_F(Lock, LockingSendsCodeAndNoticeThenCloses) {
    ConnectNetwork();
    AnswerReadAll();
    auto link = LastLink();
    const auto start = link->posts.size();
    // Sends 0x2F with the padded code, then 0x11. The dialog closes after 100 ms and the link
    // after 400 ms, and the scan status comes 100 ms after that.
    session->LockUnit("42");
    EXPECT_EQ(link->Codes(start), "2F 11");
    EXPECT_EQ(link->posts[start].cmd.data, (Bytes{'4', '2', 0, 0}));
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("CloseLockDialog"));
    EXPECT_FALSE(link->closed);
    clock.Advance(300);
    EXPECT_TRUE(link->closed);
    clock.Advance(100);
    EXPECT_TRUE(view.Saw("ScanStatus SID_LINK_BROKEN"));
}

TEST_F(Lock, OfflineLockSendsNothingAndClosesNothing) {
    // With no unit connected, only the dialog closes: no link is opened and the view never goes
    // "Offline".
    session->LockUnit("1111");
    clock.Advance(1000);
    EXPECT_TRUE(view.Saw("CloseLockDialog"));
    EXPECT_TRUE(provider.links.empty());
    EXPECT_FALSE(view.Saw("Offline"));
}

}  // namespace
}  // namespace merida::test
