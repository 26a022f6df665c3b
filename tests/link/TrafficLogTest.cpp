#include <gtest/gtest.h>

#include <array>

#include "EngineHarness.h"
#include "link/engine/TrafficLog.h"
#include "protocol/Commands.h"
#include "TestBytes.h"

using namespace merida;
using namespace merida::test;

TEST(TrafficLog, EveryByteAsTwoUpperCaseDigitsAndABlank) {
    EXPECT_EQ(FormatTrafficLine("NET W ", Hex("10 02 00 01 01 12 10 03 13"), TrafficDirection::Sent),
              "NET W 10 02 00 01 01 12 10 03 13 ");
    EXPECT_EQ(FormatTrafficLine("USB W 00  ", Hex("ab 0f"), TrafficDirection::Sent), "USB W 00  AB 0F ");
    EXPECT_EQ(FormatTrafficLine("COM R ", {}, TrafficDirection::Received), "COM R ");
}

TEST(TrafficLog, LockCodesNeverAppearInTheClear) {
    struct Case {
        Bytes frame;
        TrafficDirection direction;
        std::string expected;
    };
    const Case cases[] = {
        // Submitting a code: the request byte stays, the four code bytes are masked, and so
        // is the check byte, which would give away their XOR.
        {MakeFrame(CM_MCS_PASS_SUBMIT(1, std::array<std::uint8_t, 4>{'1', '2', '3', '4'})), TrafficDirection::Sent,
         "X 10 02 00 01 06 2D 00 ** ** ** ** 10 03 ** "},
        {MakeFrame(CM_MCS_SET_LOCK(1, std::array<std::uint8_t, 4>{'9', '8', '7', '6'})), TrafficDirection::Sent,
         "X 10 02 00 01 05 2F ** ** ** ** 10 03 ** "},
        // The unit's answer to a submitted code carries no code.
        {Reply(code::PassSubmit, {0x00, 0x01}), TrafficDirection::Received, "X 10 02 01 00 03 2D 00 01 10 03 2F "},
        // A frame cut short still has what it holds of the code masked.
        {Hex("10 02 00 01 05 2F 39 38"), TrafficDirection::Sent, "X 10 02 00 01 05 2F ** ** "},
        // Other frames and bytes that are no frame are shown as they are.
        {Cmd(code::Gain, {0x00, 0x31, 0x32}), TrafficDirection::Sent, "X 10 02 00 01 04 34 00 31 32 10 03 33 "},
        {Hex("00 2F 31 32 33 34 35"), TrafficDirection::Sent, "X 00 2F 31 32 33 34 35 "},
    };
    for (const auto& c : cases) {
        std::string line = FormatTrafficLine("X ", c.frame, c.direction);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(TrafficLog, ReceivedChunkIsShownUpToItsFrameLength) {
    EXPECT_EQ(UpToFrameLength(Hex("10 02 01 00 01 01 10 03 13 10 02")).size(), 9u);
    EXPECT_EQ(UpToFrameLength(Hex("10 02 01")).size(), 3u);
    EXPECT_EQ(UpToFrameLength(Hex("10 02 01 00 40 01")).size(), 6u);
}
