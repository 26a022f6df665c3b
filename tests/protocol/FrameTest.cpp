#include <gtest/gtest.h>

#include "protocol/Commands.h"
#include "protocol/Command.h"
#include "TestBytes.h"

using namespace merida;

TEST(MakeFrame, GoldenFrames) {
    EXPECT_EQ(MakeFrame(CM_MCS_GAIN(1, 0, 0x0190)), Hex("10 02 00 01 04 34 00 90 01 10 03 A1"));
    EXPECT_EQ(MakeFrame(CM_MCS_CMD(1, 0x12)), Hex("10 02 00 01 01 12 10 03 13"));
    EXPECT_EQ(MakeFrame(Command(1, 0x12)), MakeFrame(CM_MCS_CMD(1, 0x12)));
}

TEST(MakeFrame, PayloadOnlyWhenNotFramed) {
    EXPECT_EQ(MakeFrame(CM_MCS_GAIN(1, 0, 0x0190), false), Hex("00 90 01"));
    EXPECT_TRUE(MakeFrame(CM_MCS_CMD(1, 0x12), false).empty());
}

TEST(MakeFrame, CheckByteIsXorOfEverythingBefore) {
    // A payload holding DLE ETX is not stuffed and does not end the frame.
    const auto frame = MakeFrame(CM_MCS_CMD(7, 0x3B, 0x10, 0x03));
    EXPECT_EQ(frame, Hex("10 02 00 07 03 3B 10 03 10 03 2D"));
    EXPECT_EQ(XorOf(ByteView(frame).first(frame.size() - 1)), frame.back());
}

TEST(CM_MCS_CMD, ArgumentsAreCutToEightBits) {
    EXPECT_EQ(CM_MCS_CMD(1, 0x20, 0x1FF).data, Hex("FF"));
    EXPECT_EQ(CM_MCS_CMD(1, 0x2A, 0x104, 0x205).data, Hex("04 05"));
}

TEST(Decode, RoundTripGivesCodeAndDataWithSenderAsId) {
    const CM_MCS_PEQ cmd(5, 4, 8, 0x1234, 300, 100, 3, true);
    const Command decoded(MakeFrame(cmd), true);
    EXPECT_EQ(decoded.code, cmd.code);
    EXPECT_EQ(decoded.data, cmd.data);
    EXPECT_EQ(decoded.id, 0);  // sender byte of an editor frame
}

TEST(Decode, ThreeCases) {
    // A reply from unit 3: id is the sender byte, the check byte is not examined.
    const Command reply(Hex("10 02 03 00 02 14 05 10 03 00"), true);
    EXPECT_EQ(reply.id, 3);
    EXPECT_EQ(reply.code, 0x14);
    EXPECT_EQ(reply.data, Hex("05"));

    // Trailer missing: taken as unframed, code = byte 0, id stays 0.
    const Command unframed(Hex("10 02 03 00 02 14 05 11 03 00"), true);
    EXPECT_EQ(unframed.id, 0);
    EXPECT_EQ(unframed.code, 0x10);
    EXPECT_EQ(unframed.data, Hex("05"));

    // Not framed: everything is payload.
    const Command payload(Hex("01 02 03"), false);
    EXPECT_EQ(payload.id, 0);
    EXPECT_EQ(payload.code, 0);
    EXPECT_EQ(payload.data, Hex("01 02 03"));
}

TEST(Decode, ShortOrZeroLengthBuffersAreDropped) {
    for (const auto& bytes : {Hex(""), Hex("10 02 01"), Hex("10 02 01 00 05 14 00 10 03"),
                              Hex("10 02 01 00 00 14 10 03 00")}) {
        EXPECT_FALSE(Command::Decode(bytes).has_value());
        const Command cmd(bytes, true);
        EXPECT_EQ(cmd.code, 0);
        EXPECT_TRUE(cmd.data.empty());
    }
}

TEST(Command, WordAtIsBoundsChecked) {
    const Command cmd(Hex("34 12 99"), false);
    EXPECT_EQ(cmd.WordAt(0), 0x1234);
    EXPECT_EQ(cmd.WordAt(2), 0);
    EXPECT_EQ(cmd.WordAt(100), 0);
}
