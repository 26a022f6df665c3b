#pragma once
// Helpers for driving the virtual unit frame by frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/FrameCutter.h"
#include "protocol/Command.h"
#include "sim/UnitCore.h"

namespace merida::sim::test {

inline Bytes Frame(std::uint8_t code, std::initializer_list<unsigned> payload = {}, std::uint8_t unitId = 1) {
    Command cmd(unitId, code);
    for (unsigned b : payload) cmd.AddByte(b);
    return MakeFrame(cmd);
}

inline Bytes Frame(const Command& cmd) { return MakeFrame(cmd); }

// A received reply: the sender ID is in `id`.
inline std::vector<Command> Cut(ByteView bytes) {
    std::vector<Command> out;
    FrameCutter cutter;
    cutter.Feed(bytes, [&](ByteView frame) {
        if (auto cmd = Command::Decode(frame)) out.push_back(*cmd);
    });
    return out;
}

// Sends one frame and returns the replies it produced.
inline std::vector<Command> Exchange(UnitSession& session, const Bytes& frame) { return Cut(session.Feed(frame).bytes); }

// Sends one frame and expects exactly one reply with `code`.
inline Command Expect(UnitSession& session, const Bytes& frame, std::uint8_t code) {
    const auto replies = Exchange(session, frame);
    EXPECT_EQ(replies.size(), 1u);
    if (replies.size() != 1) return {};
    EXPECT_EQ(replies[0].code, code);
    return replies[0];
}

inline void ExpectAck(UnitSession& session, const Bytes& frame) { Expect(session, frame, code::Ack); }

inline void ExpectSilence(UnitSession& session, const Bytes& frame) {
    EXPECT_TRUE(Exchange(session, frame).empty());
}

// The 1450-byte block of 29 pages read with `readCode` (0x27 live, 0x28 selected memory).
inline std::vector<std::uint8_t> ReadPages(UnitSession& session, std::uint8_t readCode, std::uint8_t replyCode) {
    std::vector<std::uint8_t> block;
    for (unsigned p = 0; p < kPageCount; ++p) {
        const Command reply = Expect(session, Frame(readCode, {p}), replyCode);
        EXPECT_EQ(reply.data.size(), 1 + kPageSize);
        if (reply.data.size() != 1 + kPageSize) return block;
        EXPECT_EQ(reply.data[0], p);
        block.insert(block.end(), reply.data.begin() + 1, reply.data.end());
    }
    return block;
}

}  // namespace merida::sim::test
