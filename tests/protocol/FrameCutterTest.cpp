#include <gtest/gtest.h>

#include "protocol/Commands.h"
#include "protocol/FrameCutter.h"
#include "TestBytes.h"

using namespace merida;

namespace {
std::vector<Bytes> Cut(FrameCutter& cutter, const Bytes& stream) {
    std::vector<Bytes> frames;
    cutter.Feed(stream, [&](ByteView f) { frames.emplace_back(f.begin(), f.end()); });
    return frames;
}
}  // namespace

TEST(FrameCutter, BackToBackFramesAndNoise) {
    const auto a = Hex("10 02 01 00 01 01 10 03 13");
    const auto b = Hex("10 02 01 00 03 24 10 03 10 03 2F");  // DLE ETX inside the payload
    Bytes stream = Hex("55 AA");                               // noise before the first DLE
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), b.begin(), b.end());
    for (auto form : {FrameCutter::Form::Standard, FrameCutter::Form::Serial}) {
        FrameCutter cutter(form);
        EXPECT_EQ(Cut(cutter, stream), (std::vector<Bytes>{a, b}));
        EXPECT_EQ(cutter.Pending(), 0u);
    }
}

TEST(FrameCutter, DleWaitsForStx) {
    // 10 then 55: the 55 is skipped and the DLE stays, so 10 55 02 ... still starts a frame.
    FrameCutter cutter;
    const auto frames = Cut(cutter, Hex("10 55 02 01 00 01 01 10 03 13"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Hex("10 02 01 00 01 01 10 03 13"));
}

TEST(FrameCutter, ByteByByteEqualsWholeFeed) {
    const auto frame = MakeFrame(CM_MCS_PEQ(1, 11, 8, 240, 300, 100, 9, true));
    FrameCutter cutter;
    int complete = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const bool done = cutter.Push(frame[i]);
        EXPECT_EQ(done, i + 1 == frame.size());
        complete += done;
    }
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(Bytes(cutter.Frame().begin(), cutter.Frame().end()), frame);
}

TEST(FrameCutter, ZeroLengthByteDependsOnForm) {
    // N = 0 claims an 8-byte frame: the serial form (checking from 5 bytes) accepts it,
    // the standard form (from 9) can never match and drops it instead of growing.
    const auto zero = Hex("10 02 01 00 00 01 10 03");
    const auto next = Hex("10 02 01 00 01 01 10 03 13");
    {
        FrameCutter serial(FrameCutter::Form::Serial);
        Bytes stream = zero;
        stream.insert(stream.end(), next.begin(), next.end());
        EXPECT_EQ(Cut(serial, stream), (std::vector<Bytes>{zero, next}));
    }
    {
        FrameCutter standard;
        EXPECT_TRUE(Cut(standard, zero).empty());
        EXPECT_EQ(standard.Pending(), zero.size());
        Cut(standard, Hex("77"));  // the ninth byte passes N + 8: dropped
        EXPECT_EQ(standard.Dropped(), 1u);
        EXPECT_EQ(Cut(standard, next), (std::vector<Bytes>{next}));
    }
}

TEST(FrameCutter, DroppedStartIsRescannedForTheNextFrame) {
    // A bogus start with length byte 0 is dropped on its ninth byte; whatever DLE lies in
    // its bytes (or is that ninth byte) may begin a genuine frame, which must still be cut.
    const auto good = Hex("10 02 01 00 01 01 10 03 13");
    const auto concat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    };
    const std::vector<Case> cases = {
        {"full bogus frame, then a frame", concat({Hex("10 02 01 00 00 01 10 03"), good}), {good}},
        {"bogus header, then a frame", concat({Hex("10 02 01 00 00"), good}), {good}},
        {"bogus header cut off inside the frame header", concat({Hex("10 02 01 00 00 10"), good}), {good}},
        {"two bogus starts, then a frame", concat({Hex("10 02 00 00 00"), Hex("10 02 00 00 00"), good}), {good}},
        {"frame, bogus start, frame", concat({good, Hex("10 02 01 00 00 55 66"), good}), {good, good}},
        {"bogus start with no frame after it", Hex("10 02 01 00 00 55 66 77 88 99 AA"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCutter cutter;
        EXPECT_EQ(Cut(cutter, c.stream), c.frames);
        EXPECT_GE(cutter.Dropped(), 1u);
        // Byte by byte gives the same frames as one buffer.
        FrameCutter single;
        std::vector<Bytes> again;
        for (auto b : c.stream)
            if (single.Push(b)) again.emplace_back(single.Frame().begin(), single.Frame().end());
        EXPECT_EQ(again, c.frames);
    }
}

TEST(FrameCutter, EndlessStreamStaysBounded) {
    // A header claiming the longest frame, then bytes that never end it: a frame of
    // kMaxFrameSize bytes completes, so the buffer can never hold more than that.
    FrameCutter cutter;
    Bytes stream = Hex("10 02 01 00 FF 24");
    stream.resize(10000, 0x10);
    std::size_t peak = 0, frames = 0;
    for (auto b : stream) {
        frames += cutter.Push(b);
        peak = std::max(peak, cutter.Pending());
    }
    EXPECT_LE(peak, kMaxFrameSize);
    EXPECT_EQ(frames, 1u);
}
