/*
 * Checks that each command constructor gives the expected code, the id 1 and the exact payload
 * bytes, and that the shared catalogue agrees with what the constructors build. A fixed list of
 * cases is compared byte for byte against hex strings. The catalogue is walked through Commands()
 * to confirm that codes are unique, and to pin down which codes count as parameters, how many
 * leading bytes TargetSize reports and which entries carry the keep flag.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "protocol/Catalogue.h"
#include "protocol/Commands.h"
#include "TestBytes.h"

using namespace merida;

namespace {
// An 8-byte channel name, zero-padded after four letters, sent as-is after the channel byte.
const std::array<std::uint8_t, 8> kName8{'O', 'u', 't', '1', 0, 0, 0, 0};
// A 14-byte preset name padded with spaces, which the payload copies whole with no leading byte.
const std::array<std::uint8_t, 14> kName14{'S', 't', 'a', 'g', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const std::array<std::uint8_t, 4> kCode{'1', '2', '3', '4'};
// The page and settings bodies are all zeros, because only their lengths matter to these tests.
const std::array<std::uint8_t, 50> kPage{};
const std::array<std::uint8_t, 17> kSettings{};
}  // namespace

TEST(Commands, PayloadLayouts) {
    struct Case {
        Command cmd;
        std::uint8_t code;
        const char* payload;
    };
    // Multi-byte values go out low byte first, so 120 gives 78 00 and 499 gives F3 01. Delay 65280
    // is 0xFF00 and gives 00 FF. Matrix 0x0305 keeps only its low byte, 05.
    const Case cases[] = {
        {CM_MCS_PEQ(1, 0, 0, 120, 41, 35, 0, false), 0x33, "00 00 78 00 29 00 23 00 00"},
        {CM_MCS_COMP(1, 4, 0, 49, 499, 0, 220), 0x30, "04 00 00 31 00 F3 01 00 00 DC 00"},
        {CM_MCS_MATRIX(1, 6, 0x0005), 0x3A, "06 05"},
        {CM_MCS_MATRIX(1, 6, 0x0305), 0x3A, "06 05"},
        {CM_MCS_CMD(1, 0x3B, 0, 0x10B), 0x3B, "00 0B"},  // link word: low byte only
        {CM_MCS_DELAYUNIT(1, 2), 0x15, "02"},
        {CM_MCS_LOW_PASS(1, 5, 300, 7), 0x31, "05 2C 01 07"},
        {CM_MCS_HIGH_PASS(1, 5, 0, 1), 0x32, "05 00 00 01"},
        {CM_MCS_GAIN(1, 11, 400), 0x34, "0B 90 01"},
        {CM_MCS_MUTE(1, 3, true), 0x35, "03 01"},
        {CM_MCS_POLARITY(1, 3, true), 0x36, "03 01"},
        {CM_MCS_DELAY(1, 2, 65280), 0x38, "02 00 FF"},
        {CM_MCS_CHANNEL_NAME(1, 4, kName8), 0x3D, "04 4F 75 74 31 00 00 00 00"},
        {CM_MCS_GATE(1, 0, 0, 99, 99, 0), 0x3E, "00 00 00 63 00 63 00 00 00"},
        {CM_MCS_LIMIT(1, 4, 49, 499, 0, 220), 0x3F, "04 31 00 F3 01 00 00 DC 00"},
        {CM_MCS_MIX(1, 4, 3, 280), 0x41, "04 03 18 01"},
        {CM_MCS_GEQ(1, 1, 30, 240), 0x48, "01 1E F0 00"},
        {CM_MCS_WORK_MODE(1, 2, 5), 0x39, "02 05"},
        {CM_MCS_PRESETNAME(1, kName14), 0x26, "53 74 61 67 65 20 20 20 20 20 20 20 20 20"},
        {CM_MCS_PASS_SUBMIT(1, kCode), 0x2D, "00 31 32 33 34"},
        {CM_MCS_SET_LOCK(1, kCode), 0x2F, "31 32 33 34"},
        {CM_MCS_READ_EEPROM(1, 0, 18), 0x19, "00 00 12"},
        {CM_MCS_MCU_RESET(1), 0x04, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(c.cmd.code, c.code);
        EXPECT_EQ(c.cmd.id, 1);
        // SCOPED_TRACE labels each failure with the expected hex, since the cases have no names.
        EXPECT_EQ(c.cmd.data, Hex(c.payload));
    }
}

// Page 28 of preset 20 is sent as the bytes 28 and 19, which are 0x1C and 0x13. The 50-byte page
// follows them, making 52 payload bytes.
TEST(Commands, LongestPayloadIsPage28OfPreset20) {
    const CM_MCS_DOWNLOAD cmd(1, 28, 19, kPage);
    ASSERT_EQ(cmd.data.size(), 52u);
    EXPECT_EQ(cmd.data[0], 0x1C);
    EXPECT_EQ(cmd.data[1], 0x13);
    // The framed command is 9 bytes longer than its 52-byte payload.
    EXPECT_EQ(MakeFrame(cmd).size(), 61u);

    const CM_MCS_WRITE_EEPROM eeprom(1, 1, kSettings);
    // The header gives the settings length, 17, as 0x11, and the 17 bytes follow to make 20.
    EXPECT_EQ(Bytes(eeprom.data.begin(), eeprom.data.begin() + 3), Hex("01 00 11"));
    EXPECT_EQ(eeprom.data.size(), 20u);
}

TEST(Catalogue, LayoutsMatchTheClassesAndCodesAreUnique) {
    // Every class above builds exactly the payload size its catalogue entry declares.
    const std::pair<Command, std::size_t> built[] = {
        {CM_MCS_PEQ(1, 0, 0, 0, 0, 0, 0, false), 9}, {CM_MCS_COMP(1, 4, 0, 0, 0, 0, 0), 11},
        {CM_MCS_GATE(1, 0, 0, 0, 0, 0), 9},          {CM_MCS_LIMIT(1, 4, 0, 0, 0, 0), 9},
        {CM_MCS_MIX(1, 4, 0, 0), 4},                 {CM_MCS_GEQ(1, 0, 0, 0), 4},
        {CM_MCS_DOWNLOAD(1, 0, 0, kPage), 52},       {CM_MCS_CHANNEL_NAME(1, 0, kName8), 9},
        {CM_MCS_PASS_SUBMIT(1, kCode), 5},           {CM_MCS_WRITE_EEPROM(1, 1, kSettings), 20},
    };
    for (const auto& [cmd, size] : built) {
        const auto* info = FindCommand(cmd.code);
        ASSERT_NE(info, nullptr);
        // The declared field layout, the built payload and the expected size must all agree.
        EXPECT_EQ(PayloadSize(info->fields), size) << info->className;
        EXPECT_EQ(cmd.data.size(), size) << info->className;
    }
    std::set<std::uint8_t> codes;
    // insert returns false in second when a code is already present, which flags a duplicate
    // catalogue code.
    for (const auto& c : Commands()) EXPECT_TRUE(codes.insert(c.code).second) << int(c.code);
}

TEST(Catalogue, ParameterCommandsAreTheLiveSettings) {
    const std::set<std::uint8_t> parameters{0x15, 0x2A, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x38,
                                            0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x41, 0x48, 0x49};
    // Each catalogue entry must match the set exactly, and 0xEE, which is not in the catalogue, is
    // not a parameter.
    for (const auto& c : Commands()) EXPECT_EQ(IsParameterCode(c.code), parameters.contains(c.code)) << c.className;
    EXPECT_FALSE(IsParameterCode(0xEE));  // unknown
}

// What a replaceable frame may be replaced by: the same code with the same leading bytes.
TEST(Catalogue, TargetSizeNamesChannelBandAndInput) {
    const std::map<std::uint8_t, std::size_t> expected{
        {code::Peq, 2},  {code::Geq, 2},      {code::Mix, 2},      {code::Gain, 1},     {code::Mute, 1},
        {code::Delay, 1}, {code::HighPass, 1}, {code::LowPass, 1}, {code::EqBypass, 1}, {code::GeqBypass, 1},
        {code::Matrix, 1}, {code::Gate, 1},    {code::Comp, 1},    {code::Limit, 1},    {code::DelayUnit, 0},
        {code::ReadLevels, 0}, {code::Poll, 0}};
    // PEQ, GEQ and MIX report two leading bytes, such as output 4 and input 3 in the MIX payload
    // 04 03. The other listed codes report one or none, and an unknown code gives 0.
    for (const auto& [c, size] : expected) EXPECT_EQ(TargetSize(c), size) << int(c);
    EXPECT_EQ(TargetSize(0xEE), 0u);
}

TEST(Catalogue, KeepFlags) {
    // Coalescable: the setters' parameter commands, the bypass commands and the level request.
    const std::set<std::uint8_t> replaceable{0x15, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                                             0x38, 0x3A, 0x3C, 0x3E, 0x3F, 0x41, 0x48, 0x49, 0x40};
    // keep is true exactly for codes outside the set. 0x40 is replaceable though it is not a
    // parameter, while parameters such as 0x39 and 0x3D are kept.
    for (const auto& c : Commands())
        EXPECT_EQ(c.keep, !replaceable.contains(c.code)) << c.className << " " << int(c.code);
}
