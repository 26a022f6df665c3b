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

// The same stream fed one byte at a time.
std::vector<Bytes> CutByteByByte(FrameCutter& cutter, const Bytes& stream) {
    std::vector<Bytes> frames;
    for (const std::uint8_t b : stream)
        cutter.Feed(ByteView(&b, 1), [&](ByteView f) { frames.emplace_back(f.begin(), f.end()); });
    return frames;
}

// The bytes with their check byte (the XOR of them all) appended.
Bytes Checked(const std::string& hex) {
    Bytes frame = Hex(hex);
    frame.push_back(XorOf(frame));
    return frame;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
}  // namespace

TEST(FrameCutter, BackToBackFramesAndNoise) {
    const auto a = Checked("10 02 01 00 01 01 10 03");
    const auto b = Checked("10 02 01 00 03 24 10 03 10 03");  // DLE ETX inside the payload
    const Bytes stream = Concat({Hex("55 AA"), a, b});           // noise before the first DLE
    for (auto form : {FrameCutter::Form::Standard, FrameCutter::Form::Serial}) {
        FrameCutter cutter(form);
        EXPECT_EQ(Cut(cutter, stream), (std::vector<Bytes>{a, b}));
        EXPECT_EQ(cutter.Pending(), 0u);
    }
}

TEST(FrameCutter, DleWaitsForStx) {
    // 10 then 55: the 55 is skipped and the DLE stays, so 10 55 02 ... still starts a frame.
    FrameCutter cutter;
    const auto frames = Cut(cutter, Hex("10 55 02 01 00 01 01 10 03 00"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Hex("10 02 01 00 01 01 10 03 00"));
}

TEST(FrameCutter, ByteByByteEqualsWholeFeed) {
    const auto frame = MakeFrame(CM_MCS_PEQ(1, 11, 8, 240, 300, 100, 9, true));
    FrameCutter cutter;
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        cutter.Feed(ByteView(&frame[i], 1), [&](ByteView f) { frames.emplace_back(f.begin(), f.end()); });
        EXPECT_EQ(frames.size(), i + 1 == frame.size() ? 1u : 0u);
    }
    EXPECT_EQ(frames, std::vector<Bytes>{frame});
}

TEST(FrameCutter, ZeroLengthStartIsNeverAFrame) {
    // N = 0 claims an 8-byte frame with no room for a check byte after 10 03. The serial
    // form (checking from 5 bytes) completes it and rejects it; the standard form (from 9)
    // can never match and drops it on its ninth byte. Either way the next frame is cut.
    const auto zero = Hex("10 02 01 00 00 01 10 03");
    const auto next = Checked("10 02 01 00 01 01 10 03");
    {
        FrameCutter serial(FrameCutter::Form::Serial);
        EXPECT_EQ(Cut(serial, Concat({zero, next})), (std::vector<Bytes>{next}));
        EXPECT_EQ(serial.Rejected(), 1u);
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

// A start whose length byte is wrong (noise that happens to read 10 02, a frame cut short)
// would collect the genuine frames after it until its length is reached. A frame with a
// right check byte that begins inside it and ends first is taken at once and the bogus
// start dropped; a complete frame without 10 03 is scanned again from its second byte.
// Either way every genuine frame is found, and none waits for bytes the unit never sends.
TEST(FrameCutter, BogusStartsGiveWayToTheFramesInsideThem) {
    const auto poll = Checked("10 02 01 00 01 12 10 03");                 // 9 bytes
    const auto gain = Checked("10 02 01 00 04 34 00 90 01 10 03");        // 11 bytes
    const auto page = Checked("10 02 01 00 21 23 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
                              "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 10 03");  // 41 bytes
    // 24 bytes: a stored preset's name.
    const auto name = Checked("10 02 01 00 10 29 03 50 72 65 73 65 74 20 34 20 20 20 20 20 20 10 03");
    const auto bogus = Hex("10 02 00 01 20 55");  // claims 40 bytes
    const auto noise = Hex("10 02 01 00 FF");      // claims 263 bytes
    const auto badCheck = Hex("10 02 01 00 01 12 10 03 14");
    const auto noTrailer = Checked("10 02 01 00 01 12 10 04");
    Bytes carrier = Concat({Hex("10 02 01 00 0A 24"), poll, Hex("10 03")});
    carrier.push_back(XorOf(carrier));
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
        std::size_t pending;  // bytes still held at the end
    };
    const std::vector<Case> cases = {
        {"noise, then one reply: delivered at once", Concat({noise, name}), {name}, 0},
        {"noise before every reply", Concat({noise, name, noise, gain, noise, page}), {name, gain, page}, 0},
        {"bogus start, then frames past its length", Concat({bogus, poll, poll, poll, gain, poll}),
         {poll, poll, poll, gain, poll}, 0},
        {"bogus start ending inside a long frame", Concat({bogus, poll, page, gain}), {poll, page, gain}, 0},
        {"bogus start inside a bogus start", Concat({bogus, Hex("10 02 00 01 10 66"), gain, poll, poll, gain, page}),
         {gain, poll, poll, gain, page}, 0},
        // Inside a bogus start only a right check byte counts: the wrong one waits with it.
        {"noise, then a frame with a wrong check byte", Concat({noise, badCheck}), {}, noise.size() + badCheck.size()},
        {"wrong check byte on its own: accepted", Concat({badCheck, gain}), {badCheck, gain}, 0},
        {"no 10 03 before the check byte, then a frame", Concat({noTrailer, poll}), {poll}, 0},
        // The price of the rule: a payload holding a whole checked frame is cut there.
        {"frame inside a genuine frame", Concat({carrier, poll}), {poll, poll}, 0},
        {"noise between frames", Concat({poll, Hex("10 10 02 10"), gain, poll}), {poll, gain, poll}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto form : {FrameCutter::Form::Standard, FrameCutter::Form::Serial}) {
            FrameCutter whole(form);
            EXPECT_EQ(Cut(whole, c.stream), c.frames);
            EXPECT_EQ(whole.Pending(), c.pending);
            FrameCutter single(form);
            EXPECT_EQ(CutByteByByte(single, c.stream), c.frames);
            EXPECT_EQ(single.Rejected(), whole.Rejected());
            EXPECT_EQ(single.BogusStartsDropped(), whole.BogusStartsDropped());
        }
    }
}

TEST(FrameCutter, CountsWhatItAcceptedAndDropped) {
    const auto name = Checked("10 02 01 00 10 29 03 50 72 65 73 65 74 20 34 20 20 20 20 20 20 10 03");
    Bytes wrong = name;
    wrong.back() ^= 0x5A;
    FrameCutter cutter;
    EXPECT_EQ(Cut(cutter, Concat({wrong, Hex("10 02 01 00 FF"), name, wrong})), (std::vector<Bytes>{wrong, name, wrong}));
    EXPECT_EQ(cutter.CheckByteWrong(), 2u);
    EXPECT_EQ(cutter.BogusStartsDropped(), 1u);
    EXPECT_EQ(cutter.Rejected(), 0u);
}

TEST(FrameCutter, DroppedStartIsRescannedForTheNextFrame) {
    // A bogus start with length byte 0 is dropped on its ninth byte; whatever DLE lies in
    // its bytes (or is that ninth byte) may begin a genuine frame, which must still be cut.
    const auto good = Checked("10 02 01 00 01 01 10 03");
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    };
    const std::vector<Case> cases = {
        {"full bogus frame, then a frame", Concat({Hex("10 02 01 00 00 01 10 03"), good}), {good}},
        {"bogus header, then a frame", Concat({Hex("10 02 01 00 00"), good}), {good}},
        {"bogus header cut off inside the frame header", Concat({Hex("10 02 01 00 00 10"), good}), {good}},
        {"two bogus starts, then a frame", Concat({Hex("10 02 00 00 00"), Hex("10 02 00 00 00"), good}), {good}},
        {"frame, bogus start, frame", Concat({good, Hex("10 02 01 00 00 55 66"), good}), {good, good}},
        {"bogus start with no frame after it", Hex("10 02 01 00 00 55 66 77 88 99 AA"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCutter cutter;
        EXPECT_EQ(Cut(cutter, c.stream), c.frames);
        EXPECT_GE(cutter.Dropped(), 1u);
        FrameCutter single;
        EXPECT_EQ(CutByteByByte(single, c.stream), c.frames);
    }
}

TEST(FrameCutter, EndlessStreamStaysBounded) {
    // A header claiming the longest frame, then bytes that never end it: the frame
    // completes at kMaxFrameSize bytes and fails, so nothing is ever held beyond that.
    FrameCutter cutter;
    Bytes stream = Hex("10 02 01 00 FF 24");
    stream.resize(10000, 0x10);
    std::size_t peak = 0, frames = 0;
    for (const std::uint8_t b : stream) {
        cutter.Feed(ByteView(&b, 1), [&](ByteView) { ++frames; });
        peak = std::max(peak, cutter.Pending());
    }
    EXPECT_LE(peak, kMaxFrameSize);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(cutter.Rejected(), 1u);
}

TEST(FrameCutter, StoppingTheFeedForgetsTheRest) {
    // A link closed by the frame it was handed reads nothing more of the same buffer.
    const auto poll = Checked("10 02 01 00 01 12 10 03");
    FrameCutter cutter;
    int calls = 0;
    cutter.Feed(Concat({poll, poll, poll}), [&](ByteView) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Cut(cutter, poll), std::vector<Bytes>{poll});
}
