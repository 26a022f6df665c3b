// One connection's view of the unit: faults, noise on the line, and unit files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/UnitFile.h"
#include "sim/UnitCore.h"
#include "sim/UnitFiles.h"
#include "SimTestSupport.h"

namespace merida::sim {
namespace {

using test::Cut;
using test::Frame;

// Builds a FaultPlan from a function pointer; the captureless lambdas in the tests convert to it.
FaultPlan With(void (*set)(FaultPlan&)) {
    FaultPlan plan;
    set(plan);
    return plan;
}

UnitConfig WithId(std::uint8_t id) {
    UnitConfig config;
    config.unitId = id;
    return config;
}

// Concatenates n poll frames into one buffer, so a single Feed call has to cut and answer several
// frames.
Bytes Polls(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        const Bytes f = Frame(code::Poll);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

TEST(Faults, DropEveryNthReply) {
    UnitCore unit;
    UnitSession session(unit, With([](FaultPlan& f) { f.dropEvery = 3; }));
    // Replies are counted from 1, so of the seven, the third and sixth are dropped.
    EXPECT_EQ(Cut(session.Feed(Polls(7)).bytes).size(), 5u);  // replies 3 and 6 dropped
}

// The silent fault suppresses every output byte, but the gain command is still applied to the
// unit.
TEST(Faults, SilentUnitStillCarriesCommandsOut) {
    UnitCore unit;
    UnitSession session(unit, With([](FaultPlan& f) { f.silent = true; }));
    EXPECT_TRUE(session.Feed(Frame(code::Gain, {0, 5, 0})).bytes.empty());
    EXPECT_EQ(ReadWord(unit.LiveImage(), layout::Gain(0)), 5);
}

TEST(Faults, WrongIdKeepsTheFrameValid) {
    for (std::uint8_t id : {std::uint8_t{1}, std::uint8_t{254}}) {
        UnitCore unit(WithId(id));
        UnitSession session(unit, With([](FaultPlan& f) { f.wrongId = true; }));
        const Bytes out = session.Feed(Frame(code::Connect, {}, id)).bytes;
        const auto replies = Cut(out);
        ASSERT_EQ(replies.size(), 1u);
        // The wrong ID is the unit ID plus one, except that 254 wraps to 1, so the sender byte
        // stays a valid ID.
        EXPECT_EQ(replies[0].id, id == 254 ? 1 : id + 1);
        // The check byte, the XOR of everything before it, is computed over the changed frame, so
        // only the ID is wrong.
        EXPECT_EQ(XorOf(ByteView(out).first(out.size() - 1)), out.back());
    }
}

TEST(Faults, GarbageIsSkippedByAFrameCutter) {
    UnitCore unit;
    UnitSession session(unit, With([](FaultPlan& f) { f.garbage = true; }));
    const Bytes out = session.Feed(Polls(20)).bytes;
    const auto replies = Cut(out);
    // The frame cutter still finds all 20 replies among the injected noise.
    EXPECT_EQ(replies.size(), 20u);
    EXPECT_GT(out.size(), 20 * Frame(code::Ack).size()) << "noise was added";
    EXPECT_NE(out.front(), kDle) << "noise comes before the reply";

    // Deterministic: a fresh session gives the same bytes.
    UnitSession again(unit, With([](FaultPlan& f) { f.garbage = true; }));
    // A new session with the same plan repeats the noise byte for byte, so the noise depends only
    // on the session's own traffic.
    EXPECT_EQ(again.Feed(Polls(20)).bytes, out);
}

TEST(Faults, DisconnectAfterNFramesEachConnection) {
    UnitCore unit;
    UnitSession session(unit, With([](FaultPlan& f) { f.disconnectAfter = 2; }));
    // After the second answered frame the session asks to close and leaves the third unread.
    auto out = session.Feed(Polls(3));
    EXPECT_TRUE(out.close);
    EXPECT_EQ(Cut(out.bytes).size(), 2u) << "the second frame is answered, the third not looked at";
    // Reset starts a new connection, and the frame count of disconnectAfter starts again from
    // zero.
    session.Reset();
    out = session.Feed(Polls(1));
    EXPECT_FALSE(out.close);
    EXPECT_EQ(Cut(out.bytes).size(), 1u);
}

// Any byte stream: noise, half frames, impossible lengths. The unit keeps answering good
// frames and holds at most one partial frame.
TEST(Robustness, NoiseNeverStopsTheUnit) {
    UnitCore unit;
    UnitSession session(unit);
    std::uint32_t state = 12345;
    Bytes noise;
    for (int i = 0; i < 200000; ++i) {
        // A linear congruential generator with a fixed seed; taking bits 16-23 avoids its weak low
        // bits and makes the noise the same on every run.
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<std::uint8_t>(state >> 16));
    }
    // Frames with a zero length byte and truncated frames are part of the mix.
    const Bytes zeroLength{0x10, 0x02, 0x00, 0x01, 0x00, 0x12, 0x10, 0x03, 0x00, 0x00};
    noise.insert(noise.end(), zeroLength.begin(), zeroLength.end());
    const Bytes half = Frame(code::Gain, {0, 1, 1});
    // Only the first six bytes of a gain frame go in, so the stream ends inside an open frame.
    noise.insert(noise.end(), half.begin(), half.begin() + 6);
    session.Feed(noise);

    // A partial frame may swallow up to one maximal frame of what follows; after that the
    // unit is back in step.
    Bytes flush(kMaxFrameSize, 0x00);
    session.Feed(flush);
    // Once the flush has ended any partial frame, a good Connect gets exactly one reply.
    EXPECT_EQ(Cut(session.Feed(Frame(code::Connect)).bytes).size(), 1u);
}

class UnitFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name holds gtest's random seed and the test name, so tests do not share
        // files; TearDown removes the whole directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("merida-sim-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(UnitFiles, SaveAndLoadRoundTrip) {
    UnitCore unit;
    UnitSession session(unit);
    // Memory 2 stores gain 77 and memory 17 stores gain 78. The settings write then fills
    // addresses 1-17 with 0x5A.
    test::ExpectAck(session, Frame(code::Gain, {6, 77, 0}));
    test::ExpectAck(session, Frame(code::StorePreset, {2}));
    test::ExpectAck(session, Frame(code::Gain, {6, 78, 0}));
    test::ExpectAck(session, Frame(code::StorePreset, {17}));
    test::ExpectAck(session, MakeFrame(CM_MCS_WRITE_EEPROM(1, 1, Bytes(17, 0x5A))));
    const auto path = dir_ / "unit.unt";
    ASSERT_EQ(SaveUnitState(unit, path), UnitFileError::None);
    EXPECT_EQ(std::filesystem::file_size(path), kUnitFileSize);

    // The copy gets unit ID 4 so that a file load taking the ID would show up in the check below.
    UnitCore copy(WithId(4));
    ASSERT_EQ(LoadUnitState(copy, path), UnitFileError::None);
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(copy.IsMemoryInUse(n), n == 2 || n == 17);
        // A unit file carries image bytes 0-1444 of a memory.
        EXPECT_TRUE(std::equal(unit.Memory(n).begin(), unit.Memory(n).begin() + 1445, copy.Memory(n).begin()));
    }
    EXPECT_EQ(ReadWord(copy.Memory(17), layout::Gain(6)), 78);
    EXPECT_EQ(copy.Settings()[0], 4) << "the unit ID is not taken from a file";
    // Address 17 is the last of the 17 bytes written from address 1.
    EXPECT_EQ(copy.Settings()[17], 0x5A);
}

TEST_F(UnitFiles, BadFileLeavesTheUnitAlone) {
    const auto path = dir_ / "short.unt";
    // A header followed by a few bytes is far shorter than kUnitFileSize, so the load must refuse
    // it.
    std::ofstream(path, std::ios::binary) << "***MERIDAV010***short";
    UnitCore unit;
    EXPECT_NE(LoadUnitState(unit, path), UnitFileError::None);
    EXPECT_NE(LoadUnitState(unit, dir_ / "missing.unt"), UnitFileError::None);
    // Settings byte 1 still holds its default 1, so neither failed load wrote anything.
    EXPECT_EQ(unit.Settings()[1], 1);
}

}  // namespace
}  // namespace merida::sim
