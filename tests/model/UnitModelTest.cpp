/*
 * Exercises UnitModel, the byte image of the unit's parameters, and the commands it emits. Tests
 * either read the image through getters and ImageBytes, or attach a Recorder as sender and check
 * each Command's id, code, payload and keep flag. Link words written into the image form groups.
 * The groups decide which channels a setter writes, which channel's command is sent and in what
 * order curve callbacks arrive. Later tests cover channel copy, argument bounds, preset flags and
 * slots, the page buffer and the edit observer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/UnitModel.h"

namespace merida {
namespace {

using test::Hex;
using test::Recorder;

// Copies n image bytes starting at offset at, for byte-exact comparison with the layout.
std::vector<std::uint8_t> ImageBytes(const UnitModel& unit, std::size_t at, std::size_t n) {
    return {unit.image().begin() + static_cast<std::ptrdiff_t>(at),
            unit.image().begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Builds a fixed-width text field the way names are stored: the string's bytes, zero-padded to
// size.
std::vector<std::uint8_t> Text(const std::string& text, std::size_t size) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.resize(size, 0);
    return out;
}

// Multi-byte values are little-endian 16-bit words, so 18 01 is 280 and 2C 01 is 300. Inputs are
// 140-byte blocks from offset 16 (D at 436), outputs are 104-byte blocks from 576 (output 8 at
// 1304), and the 40-byte tail starts at 1408. Output routing defaults to one input each, with
// outputs 1 and 5 fed by A and output 8 by D.
TEST(DefaultImage, KeyOffsets) {
    const UnitModel unit;
    struct Case { const char* what; std::size_t at; std::vector<std::uint8_t> bytes; };
    const std::vector<Case> cases{
        {"marker, reserved", 0, Hex("00 00")},
        {"preset name", 2, Text("Default Preset", 14)},
        {"input A name", 16, Text("InA", 8)},
        {"input A gate", 24, Hex("00 00 63 00 63 00 00 00")},
        {"input A GEQ band 0", 32, Hex("78 00")},
        {"input A GEQ band 30", 92, Hex("78 00")},
        {"input A PEQ band 0", 94, Hex("78 00 29 00 23 00")},
        {"input A PEQ band 7", 136, Hex("78 00 0E 01 23 00")},
        {"input A crossover", 142, Hex("00 00 2C 01 00 00")},
        {"input A gain, polarity, delay, link", 148, Hex("18 01 00 00 00 00 01 00")},
        {"input D name and link", 436, Text("InD", 8)},
        {"input D link", 574, Hex("08 00")},
        {"output 1 name", 576, Text("Out1", 8)},
        {"output 1 routing and mix", 584, Hex("01 00 18 01 18 01 18 01 18 01")},
        {"output 1 crossover", 594, Hex("00 00 2C 01 00 00")},
        {"output 1 PEQ band 0", 600, Hex("78 00 1F 00 23 00")},
        {"output 1 PEQ band 8", 648, Hex("78 00 1D 01 23 00")},
        {"output 1 compressor", 654, Hex("00 00 31 00 F3 01 00 00 DC 00")},
        {"output 1 limiter", 664, Hex("31 00 F3 01 00 00 DC 00")},
        {"output 1 gain, polarity, delay, link", 672, Hex("18 01 00 00 00 00 01 00")},
        {"output 5 routing", 1000, Hex("01 00")},
        {"output 8 routing", 1312, Hex("08 00")},
        {"output 8 name", 1304, Text("Out8", 8)},
        {"output 8 link", 1406, Hex("80 00")},
        {"mutes, bypass masks, tone, unit, bypass bits", 1408, std::vector<std::uint8_t>(40, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageBytes(unit, c.at, c.bytes.size()), c.bytes) << c.what;
}

// Channels 0-3 are inputs A-D and 4-11 are outputs 1-8, so GetRouting(8) is output 5 and
// GetLinkGroup(9) returns 0x20, output 6 alone. LoadDefaults must restore the whole image, undoing
// both the gain and the preset name.
TEST(DefaultImage, GettersAndLoadDefaults) {
    UnitModel unit;
    EXPECT_EQ(unit.GetPeqBand(0, 0), (PeqBand{120, 41, 35, 0}));
    EXPECT_EQ(unit.GetPeqBand(11, 8), (PeqBand{120, 285, 35, 0}));
    EXPECT_EQ(unit.GetGate(3), (GateParams{0, 99, 99, 0}));
    EXPECT_EQ(unit.GetComp(4), (CompParams{0, 49, 499, 0, 220}));
    EXPECT_EQ(unit.GetLimit(11), (LimitParams{49, 499, 0, 220}));
    EXPECT_EQ(unit.GetXover(7), (XoverParams{0, 300, 0, 0}));
    EXPECT_EQ(unit.GetRouting(8), 0x1);
    EXPECT_EQ(unit.GetRouting(11), 0x8);
    EXPECT_EQ(unit.GetNameText(5), "Out2");
    EXPECT_EQ(unit.GetLinkGroup(9), 0x20);

    unit.SetGain(0, 5);
    unit.SetPresetName("Other");
    unit.LoadDefaults();
    EXPECT_EQ(unit.image(), DefaultImage());
    EXPECT_EQ(unit.GetDefaultPeqBand(5, 3), (PeqBand{120, 127, 35, 0}));
    EXPECT_EQ(unit.GetDefaultGeqBand(2, 10), 120);
}

// Inputs A, B, D linked (0xB); outputs 2, 3 and 8 linked (side bits 1, 2, 7 = 0x86).
class LinkedModel : public ::testing::Test {
protected:
    // Links are written with sending suppressed, and the recorder is attached only afterwards, so
    // each test starts with an empty record.
    void SetUp() override {
        unit.SetSuppressSending(true);
        for (int ch : {0, 1, 3}) unit.SetLinkWord(ch, 0xB);
        for (int ch : {5, 6, 11}) unit.SetLinkWord(ch, 0x86);
        unit.SetSuppressSending(false);
        recorder.Attach(unit);
    }
    UnitModel unit;
    Recorder recorder;
};

// One row per group setter: the edit, a check that the new value landed in a given channel, and
// the one command expected.
struct GroupCase {
    const char* what;
    int ch;
    std::function<void(UnitModel&)> edit;
    std::function<bool(const UnitModel&, int)> written;  // the new value is in channel c
    std::uint8_t code;
    const char* payload;
};

// Each row reloads defaults and relinks quietly, so earlier rows' edits do not leak. Group setters
// write every member and no other channel, yet send exactly one command: it names the edited
// channel, carries unit id 1 and has keep false. Payloads start with the channel byte, so gain 300
// on B is 01 2C 01. A PEQ band adds the band, gain and frequency words, Q and type bytes and a
// trailing bypass flag.
TEST_F(LinkedModel, GroupSettersWriteTheGroupAndSendOneCommandForTheEditedChannel) {
    const std::vector<GroupCase> cases{
        {"gain", 1, [](auto& u) { u.SetGain(1, 300); }, [](auto& u, int c) { return u.GetGain(c) == 300; },
         0x34, "01 2C 01"},
        {"delay", 1, [](auto& u) { u.SetDelay(1, 0x1234); },
         [](auto& u, int c) { return u.GetDelay(c) == 0x1234; }, 0x38, "01 34 12"},
        {"polarity", 1, [](auto& u) { u.SetPolarity(1, true); }, [](auto& u, int c) { return u.GetPolarity(c); },
         0x36, "01 01"},
        {"mute input", 1, [](auto& u) { u.SetMute(1, true); }, [](auto& u, int c) { return u.IsMuted(c); }, 0x35,
         "01 01"},
        {"gate", 1, [](auto& u) { u.SetGate(1, {1, 2, 3, 4}); },
         [](auto& u, int c) { return u.GetGate(c) == GateParams{1, 2, 3, 4}; }, 0x3E, "01 01 00 02 00 03 00 04 00"},
        {"PEQ band", 1, [](auto& u) { u.SetPeqBand(1, 2, {100, 150, 40, 3}, true); },
         [](auto& u, int c) { return u.GetPeqBand(c, 2) == PeqBand{100, 150, 40, 3} && u.IsPeqBandBypassed(c, 2); },
         0x33, "01 02 64 00 96 00 28 03 01"},
        {"GEQ band", 1, [](auto& u) { u.SetGeqBand(1, 30, 130); },
         [](auto& u, int c) { return u.GetGeqBand(c, 30) == 130; }, 0x48, "01 1E 82 00"},
        {"high-pass", 1, [](auto& u) { u.SetHighPass(1, 50, 4); },
         [](auto& u, int c) { return u.GetXover(c) == XoverParams{50, 300, 4, 0}; }, 0x32, "01 32 00 04"},
        {"low-pass", 1, [](auto& u) { u.SetLowPass(1, 250, 7); },
         [](auto& u, int c) { return u.GetXover(c) == XoverParams{0, 250, 0, 7}; }, 0x31, "01 FA 00 07"},
        {"compressor", 6, [](auto& u) { u.SetComp(6, {3, 10, 200, 6, 190}); },
         [](auto& u, int c) { return u.GetComp(c) == CompParams{3, 10, 200, 6, 190}; }, 0x30,
         "06 03 00 0A 00 C8 00 06 00 BE 00"},
        {"limiter", 6, [](auto& u) { u.SetLimit(6, {5, 100, 2, 170}); },
         [](auto& u, int c) { return u.GetLimit(c) == LimitParams{5, 100, 2, 170}; }, 0x3F,
         "06 05 00 64 00 02 00 AA 00"},
        {"mute output", 6, [](auto& u) { u.SetMute(6, true); }, [](auto& u, int c) { return u.IsMuted(c); }, 0x35,
         "06 01"},
        {"PEQ band 8 of an output", 6, [](auto& u) { u.SetPeqBand(6, 8, {130, 290, 100, 9}, false); },
         [](auto& u, int c) { return u.GetPeqBand(c, 8) == PeqBand{130, 290, 100, 9}; }, 0x33,
         "06 08 82 00 22 01 64 09 00"},
        {"output gain", 6, [](auto& u) { u.SetGain(6, 0); }, [](auto& u, int c) { return u.GetGain(c) == 0; }, 0x34,
         "06 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unit.SetSuppressSending(true);
        unit.LoadDefaults();
        for (int ch : {0, 1, 3}) unit.SetLinkWord(ch, 0xB);
        for (int ch : {5, 6, 11}) unit.SetLinkWord(ch, 0x86);
        unit.SetSuppressSending(false);
        recorder.sent.clear();

        c.edit(unit);
        // Membership follows from the fixture's link words: 0xB is input bits 0, 1 and 3, and 0x86
        // is output bits 1, 2 and 7.
        const std::vector<int> group = IsInput(c.ch) ? std::vector<int>{0, 1, 3} : std::vector<int>{5, 6, 11};
        const std::vector<int> others = IsInput(c.ch) ? std::vector<int>{2} : std::vector<int>{4, 7, 8, 9, 10};
        for (int m : group) EXPECT_TRUE(c.written(unit, m)) << "member " << m;
        for (int o : others) EXPECT_FALSE(c.written(unit, o)) << "not linked " << o;

        // ASSERT ends the row before sent[0] is read if no command came.
        ASSERT_EQ(recorder.sent.size(), 1u);
        EXPECT_EQ(recorder.sent[0].cmd.id, 1);
        EXPECT_EQ(recorder.sent[0].cmd.code, c.code);
        EXPECT_EQ(recorder.sent[0].cmd.data, Hex(c.payload));
        EXPECT_FALSE(recorder.sent[0].keep);
    }
}

// Mix, routing, name and link word belong to one channel even inside a group. Names and link words
// go out with keep true, mix and routing with keep false. Output 3's default routing 0x4 with bit
// 0 set becomes 0x5, and the whole word is sent.
TEST_F(LinkedModel, SingleSettersLeaveTheRestOfTheGroupAlone) {
    unit.SetMix(6, 3, 100);
    EXPECT_EQ(unit.GetMix(6, 3), 100);
    EXPECT_EQ(unit.GetMix(5, 3), 280);
    unit.SetRouting(6, 0, true);
    EXPECT_EQ(unit.GetRouting(6), 0x5);
    EXPECT_EQ(unit.GetRouting(5), 0x2);
    unit.SetChannelName(1, "Kick");
    EXPECT_EQ(unit.GetNameText(1), "Kick");
    EXPECT_EQ(unit.GetNameText(0), "InA");
    unit.SetLinkWord(1, 0x2);
    EXPECT_EQ(unit.GetLinkWord(1), 0x2);
    EXPECT_EQ(unit.GetLinkWord(0), 0xB);

    ASSERT_EQ(recorder.sent.size(), 4u);
    struct Expect { std::uint8_t code; const char* payload; bool keep; };
    const Expect expected[] = {{0x41, "06 03 64 00", false},
                               {0x3A, "06 05", false},
                               {0x3D, "01 4B 69 63 6B 00 00 00 00", true},
                               {0x3B, "01 02", true}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.sent[i].cmd.code, expected[i].code) << i;
        EXPECT_EQ(recorder.sent[i].cmd.data, Hex(expected[i].payload)) << i;
        EXPECT_EQ(recorder.sent[i].keep, expected[i].keep) << i;
    }
}

// The expected bytes pin MakeFrame's full encoding of one gain command, 0x190 on input A. After
// SetUnitId(7), commands carry id 7, and the delay unit goes out as code 0x15 with the unit word
// as its only data byte.
TEST(UnitModel, GainEditGivesTheExactFrame) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    unit.SetGain(0, 0x190);
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(MakeFrame(recorder.sent[0].cmd), Hex("10 02 00 01 04 34 00 90 01 10 03 A1"));

    unit.SetUnitId(7);
    unit.SetDelayUnit(DelayUnit::Ft);
    ASSERT_EQ(recorder.sent.size(), 2u);
    EXPECT_EQ(recorder.sent[1].cmd.id, 7);
    EXPECT_EQ(recorder.sent[1].cmd.code, 0x15);
    EXPECT_EQ(recorder.sent[1].cmd.data, Hex("02"));
    EXPECT_EQ(unit.GetDelayUnit(), 2);
}

// Re-sending default values checks each payload against the image bytes. The PEQ payload repeats
// image bytes 94-99 between the channel and band bytes and a bypass flag; the compressor payload
// repeats bytes 654-663 after the channel byte.
TEST(UnitModel, DefaultBlocksSentAsTheyStand) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    unit.SetPeqBand(0, 0, unit.GetPeqBand(0, 0), false);
    unit.SetComp(4, unit.GetComp(4));
    ASSERT_EQ(recorder.sent.size(), 2u);
    EXPECT_EQ(recorder.sent[0].cmd.data, Hex("00 00 78 00 29 00 23 00 00"));
    EXPECT_EQ(recorder.sent[1].cmd.data, Hex("04 00 00 31 00 F3 01 00 00 DC 00"));
}

// A routing edit changes one bit of the stored word and sends its low byte: output 1's default 0x1
// with bit 2 set is 0x5, and clearing bit 0 leaves 0x4. Bits 8 and up of routing and link words
// stay stored but are cut from the one-byte payload, so 0x105 sends 05 and 0x1FF sends FF.
TEST(UnitModel, RoutingSendsTheWholeWordsLowByte) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    unit.SetRouting(4, 2, true);  // output 1 ("Out1") also fed by input C
    EXPECT_EQ(unit.GetRouting(4), 0x5);
    unit.SetRouting(4, 0, false);
    EXPECT_EQ(unit.GetRouting(4), 0x4);
    unit.SetRoutingWord(6, 0x105);  // bits above 7 stay in the model only
    unit.SetLinkWord(4, 0x1FF);
    ASSERT_EQ(recorder.sent.size(), 4u);
    EXPECT_EQ(recorder.sent[0].cmd.data, Hex("04 05"));
    EXPECT_EQ(recorder.sent[1].cmd.data, Hex("04 04"));
    EXPECT_EQ(recorder.sent[2].cmd.data, Hex("06 05"));
    EXPECT_EQ(recorder.sent[3].cmd.data, Hex("04 FF"));
    EXPECT_EQ(unit.GetLinkWord(4), 0x1FF);
}

// Outputs have no graphic EQ in the image, so the band is sent but nothing is stored and no curve
// callback fires.
TEST(UnitModel, GeqOnAnOutputChangesNothingButIsSent) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    std::vector<int> curves;
    unit.SetCurvesChangedHandler([&](int ch) { curves.push_back(ch); });
    unit.SetGeqBand(5, 3, 200);
    EXPECT_EQ(unit.image(), DefaultImage());
    ASSERT_EQ(recorder.sent.size(), 1u);
    EXPECT_EQ(recorder.sent[0].cmd.code, 0x48);
    EXPECT_EQ(recorder.sent[0].cmd.data, Hex("05 03 C8 00"));
    EXPECT_TRUE(curves.empty());
}

// With no sender, or with sending suppressed, every setter still writes the image and only the
// send is skipped. Clearing suppression restores sending for the next edit.
TEST(UnitModel, SuppressedOrUnwiredSettersChangeTheModelOnly) {
    UnitModel unit;
    unit.SetGain(2, 111);  // no sender: nothing to call
    EXPECT_EQ(unit.GetGain(2), 111);

    Recorder recorder;
    recorder.Attach(unit);
    unit.SetSuppressSending(true);
    EXPECT_TRUE(unit.IsSendingSuppressed());
    unit.SetGain(2, 200);
    unit.SetPeqBand(4, 1, {1, 2, 3, 4}, true);
    unit.SetChannelName(5, "Sub");
    unit.SetLinkWord(5, 0x3);
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_EQ(unit.GetGain(2), 200);
    EXPECT_EQ(unit.GetPeqBand(4, 1), (PeqBand{1, 2, 3, 4}));
    EXPECT_EQ(unit.GetNameText(5), "Sub");

    unit.SetSuppressSending(false);
    unit.SetGain(2, 201);
    EXPECT_EQ(recorder.sent.size(), 1u);
}

// The callback reports the edited channel first, then the other group members in ascending order
// (3, then 0 and 1). Output 1 and input C are unlinked here, so their crossover and GEQ edits
// report one channel each. Gain and compressor edits report nothing.
TEST_F(LinkedModel, CurvesChangedForEveryWrittenChannelEditedFirst) {
    std::vector<int> curves;
    unit.SetCurvesChangedHandler([&](int ch) { curves.push_back(ch); });
    unit.SetPeqBand(3, 0, {}, false);
    EXPECT_EQ(curves, (std::vector<int>{3, 0, 1}));
    curves.clear();
    unit.SetHighPass(4, 10, 1);
    unit.SetLowPass(2, 10, 1);
    unit.SetGeqBand(2, 0, 100);
    EXPECT_EQ(curves, (std::vector<int>{4, 2, 2}));
    // The EQ and graphic EQ bypasses change what the unit does to the group's response.
    curves.clear();
    unit.SetEqBypassed(1, true);
    unit.SetGeqBypassed(3, true);
    EXPECT_EQ(curves, (std::vector<int>{1, 0, 3, 3, 0, 1}));
    curves.clear();
    unit.SetGain(1, 10);
    unit.SetComp(6, {});
    EXPECT_TRUE(curves.empty());
}

// Channel names take 8 bytes and the preset name 14. A longer string is cut without spilling into
// the next field, and the payload is the channel byte plus the 8 stored bytes. Trailing spaces are
// kept as typed.
TEST(UnitModel, NamesArePaddedWithZerosOrCut) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    struct Case { std::string in; std::vector<std::uint8_t> stored; };
    for (const Case& c : {Case{"Kick", Text("Kick", 8)}, Case{"", Text("", 8)}, Case{"Exactly8", Text("Exactly8", 8)},
                          Case{"LongerThan8", Text("LongerTh", 8)}}) {
        unit.SetChannelName(7, c.in);
        EXPECT_EQ(ImageBytes(unit, layout::Name(7), 8), c.stored) << c.in;
        std::vector<std::uint8_t> payload{7};
        payload.insert(payload.end(), c.stored.begin(), c.stored.end());
        EXPECT_EQ(recorder.sent.back().cmd.data, payload) << c.in;
    }
    // The neighbouring field (routing word) is untouched by a long name.
    EXPECT_EQ(unit.GetRouting(7), 0x8);

    unit.SetPresetName("Stage         ");
    EXPECT_EQ(ImageBytes(unit, 2, 14), Text("Stage         ", 14));
    unit.SetPresetName("Live");
    EXPECT_EQ(ImageBytes(unit, 2, 14), Text("Live", 14));
    unit.SetPresetName("A name far too long");
    EXPECT_EQ(ImageBytes(unit, 2, 14), Text("A name far too", 14));
    EXPECT_EQ(unit.image()[16], 'I');  // input A's name starts right after
}

// words are written raw into the image before the queries; groups lists the channels to query with
// their expected results.
struct LinkCase {
    const char* what;
    std::vector<std::pair<int, int>> words;  // channel, link word
    std::vector<std::pair<int, int>> groups;  // channel, expected group mask
};

// A channel whose word holds its own bit uses that word, masked to its side (4 bits for inputs, 8
// for outputs). Otherwise the lowest earlier channel of its side whose word holds the bit gives
// the group. Otherwise the channel stands alone. For example, output 8 with word 0 takes output
// 1's 0x81, while output 1 with word 0 ignores output 2's claim.
TEST(LinkGroups, ResolvedFromTheLinkWords) {
    const std::vector<LinkCase> cases{
        {"default: each alone", {}, {{0, 0x1}, {1, 0x2}, {3, 0x8}, {4, 0x1}, {11, 0x80}}},
        {"A, B, D linked", {{0, 0xB}, {1, 0xB}, {3, 0xB}}, {{0, 0xB}, {1, 0xB}, {2, 0x4}, {3, 0xB}}},
        {"B lacks its own bit, A claims it", {{0, 0x3}, {1, 0x0}}, {{1, 0x3}}},
        {"first earlier claimant wins", {{0, 0x5}, {1, 0x6}, {2, 0x0}}, {{2, 0x5}}},
        {"only a later channel claims it: alone", {{0, 0x1}, {1, 0x2}, {2, 0x1}, {3, 0xC}}, {{2, 0x4}}},
        {"all words zero: each alone", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}}},
        {"foreign bits masked off", {{0, 0xFFF1}, {4, 0xFF01}}, {{0, 0x1}, {4, 0x1}}},
        {"outputs 1 and 8", {{4, 0x81}, {11, 0x00}}, {{11, 0x81}, {4, 0x81}}},
        {"outputs nobody claims", {{4, 0x0}, {5, 0x1}}, {{4, 0x1}, {5, 0x2}}},
    };
    for (const auto& c : cases) {
        UnitModel unit;
        for (auto [ch, word] : c.words) WriteWord(unit.image(), layout::Link(ch), static_cast<unsigned>(word));
        for (auto [ch, mask] : c.groups) EXPECT_EQ(unit.GetLinkGroup(ch), mask) << c.what << ", channel " << ch;
    }
}

// The page a channel's button shows: its own unless its word is empty, else the lowest
// channel of its side whose word claims it.
TEST(LinkGroups, PageHeadFollowsTheClaimingWord) {
    // Channel 3 with an empty word shows 1, the lowest word holding bit 3, although channel 0
    // heads its edit group. A claim needs the side's own bits, so input A's 0x10 does not claim
    // output 1. Channels outside 0-11 come back unchanged.
    const std::vector<LinkCase> cases{
        {"default: each its own", {}, {{0, 0}, {2, 2}, {4, 4}, {11, 11}}},
        {"outputs 1 and 2 linked", {{4, 0x3}, {5, 0x0}}, {{4, 4}, {5, 4}}},
        {"a follower with a word of its own shows itself", {{0, 0x3}, {1, 0x3}}, {{1, 1}}},
        {"the lowest claimant, not the edit group's head", {{0, 0x1}, {1, 0xB}, {3, 0x0}}, {{3, 1}}},
        {"nobody claims an empty word", {{6, 0x0}}, {{6, 6}}},
        {"foreign side's bits do not claim", {{0, 0x10}, {4, 0x0}}, {{4, 4}}},
        {"no channel", {}, {{-1, -1}, {12, 12}}},
    };
    for (const auto& c : cases) {
        UnitModel unit;
        for (auto [ch, word] : c.words) WriteWord(unit.image(), layout::Link(ch), static_cast<unsigned>(word));
        for (auto [ch, head] : c.groups) EXPECT_EQ(unit.PageHead(ch), head) << c.what << ", channel " << ch;
    }
}

// Each guard records the state it found and puts it back on destruction, so nesting leaves the
// outer suppression in force.
TEST(UnitModel, SuppressionGuardsNestAndRestore) {
    UnitModel unit;
    {
        SuppressSending outer(unit);
        EXPECT_TRUE(unit.IsSendingSuppressed());
        {
            SuppressSending inner(unit);
            EXPECT_TRUE(unit.IsSendingSuppressed());
        }
        EXPECT_TRUE(unit.IsSendingSuppressed());  // the inner guard left it as it found it
    }
    EXPECT_FALSE(unit.IsSendingSuppressed());
}

// Slot 0 and anything below it read F00; user slots read U followed by two digits.
TEST(Presets, Labels) {
    const std::vector<std::pair<int, std::string>> cases{{0, "F00"}, {-3, "F00"}, {1, "U01"}, {5, "U05"}, {20, "U20"}};
    for (const auto& [n, label] : cases) EXPECT_EQ(PresetLabel(n), label) << n;
}

TEST(LinkGroups, InconsistentWordsEditOnlyTheChannel) {
    // Input C's own word lacks its bit and only D claims it: the edit stays on C.
    UnitModel unit;
    WriteWord(unit.image(), layout::Link(2), 0x1);
    WriteWord(unit.image(), layout::Link(3), 0xC);
    unit.SetGain(2, 10);
    EXPECT_EQ(unit.GetGain(2), 10);
    // 280 is the default gain, so neither A nor D was written.
    EXPECT_EQ(unit.GetGain(0), 280);
    EXPECT_EQ(unit.GetGain(3), 280);
}

// Everything that shapes the sound is copied, including the band bypass, EQ bypass and mute bits.
// The target keeps its own name and link word, and the copy saved in before shows that no other
// channel block changed.
TEST(CopyChannel, InputsCopyProcessingButNotIdentity) {
    UnitModel unit;
    unit.SetGate(0, {1, 2, 3, 4});
    unit.SetGeqBand(0, 30, 7);
    unit.SetPeqBand(0, 7, {9, 9, 9, 9}, true);
    unit.SetHighPass(0, 33, 2);
    unit.SetGain(0, 12);
    unit.SetPolarity(0, true);
    unit.SetDelay(0, 999);
    unit.SetMute(0, true);
    unit.SetEqBypass(0, 0x1);
    unit.SetChannelName(0, "Vox");
    unit.SetLinkWord(0, 0x1);
    UnitModel before = unit;

    ASSERT_TRUE(unit.CopyChannel(0, 2));
    EXPECT_EQ(unit.GetGate(2), (GateParams{1, 2, 3, 4}));
    EXPECT_EQ(unit.GetGeqBand(2, 30), 7);
    EXPECT_EQ(unit.GetPeqBand(2, 7), (PeqBand{9, 9, 9, 9}));
    EXPECT_TRUE(unit.IsPeqBandBypassed(2, 7));
    EXPECT_EQ(unit.GetXover(2).highPassFrequency, 33);
    EXPECT_EQ(unit.GetGain(2), 12);
    EXPECT_TRUE(unit.GetPolarity(2));
    EXPECT_EQ(unit.GetDelay(2), 999);
    EXPECT_TRUE(unit.IsMuted(2));
    EXPECT_TRUE(unit.IsEqBypassed(2));
    EXPECT_EQ(unit.GetNameText(2), "InC");
    EXPECT_EQ(unit.GetLinkWord(2), 0x4);
    // Nothing else moved: inputs B and D, the outputs and the source are as before.
    for (int ch : {0, 1, 3, 4, 11}) {
        const std::size_t at = layout::Channel(ch);
        const std::size_t size = IsInput(ch) ? layout::kInputSize : layout::kOutputSize;
        EXPECT_EQ(ImageBytes(unit, at, size), ImageBytes(before, at, size)) << ch;
    }
}

// For outputs, routing, mix levels, name and link word stay the target's own, so routing stays 0x8
// and mix stays 280.
TEST(CopyChannel, OutputsCopyProcessingButNotRoutingOrMix) {
    UnitModel unit;
    unit.SetLowPass(4, 200, 5);
    unit.SetPeqBand(4, 8, {1, 2, 3, 4}, true);
    unit.SetComp(4, {3, 4, 5, 6, 7});
    unit.SetLimit(4, {8, 9, 10, 11});
    unit.SetGain(4, 5);
    unit.SetDelay(4, 6);
    unit.SetMute(4, true);
    unit.SetEqBypass(4, 0x1);
    unit.SetMix(4, 0, 17);
    unit.SetRouting(4, 3, true);

    ASSERT_TRUE(unit.CopyChannel(4, 11));
    EXPECT_EQ(unit.GetXover(11), (XoverParams{0, 200, 0, 5}));
    EXPECT_EQ(unit.GetPeqBand(11, 8), (PeqBand{1, 2, 3, 4}));
    EXPECT_TRUE(unit.IsPeqBandBypassed(11, 8));
    EXPECT_EQ(unit.GetComp(11), (CompParams{3, 4, 5, 6, 7}));
    EXPECT_EQ(unit.GetLimit(11), (LimitParams{8, 9, 10, 11}));
    EXPECT_EQ(unit.GetGain(11), 5);
    EXPECT_EQ(unit.GetDelay(11), 6);
    EXPECT_TRUE(unit.IsMuted(11));
    EXPECT_TRUE(unit.IsEqBypassed(11));
    EXPECT_EQ(unit.GetRouting(11), 0x8);
    EXPECT_EQ(unit.GetMix(11, 0), 280);
    EXPECT_EQ(unit.GetNameText(11), "Out8");
    EXPECT_EQ(unit.GetLinkWord(11), 0x80);

    // A cleared bit is copied too.
    unit.SetMute(5, false);
    unit.SetEqBypass(5, 0x1);  // output 1 bypassed, output 2 not
    // Copying from output 2, whose bits are clear, clears the mute, EQ bypass and band bypass that
    // the first copy set on output 8.
    ASSERT_TRUE(unit.CopyChannel(5, 11));
    EXPECT_FALSE(unit.IsMuted(11));
    EXPECT_FALSE(unit.IsEqBypassed(11));
    EXPECT_FALSE(unit.IsPeqBandBypassed(11, 8));
}

// Copies across sides, or with a channel outside 0-11, return false and leave the image identical
// to that of a model given only the same gain edit.
TEST(CopyChannel, RefusesOtherSidesAndStrangers) {
    UnitModel unit;
    unit.SetGain(0, 1);
    for (auto [from, to] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 2}, std::pair{0, 12}, std::pair{12, 4}})
        EXPECT_FALSE(unit.CopyChannel(from, to)) << from << "->" << to;
    UnitModel fresh;
    fresh.SetGain(0, 1);
    EXPECT_EQ(unit.image(), fresh.image());
}

TEST(UnitModel, OutOfRangeArgumentsDoNothing) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    std::vector<int> curves;
    unit.SetCurvesChangedHandler([&](int ch) { curves.push_back(ch); });
    // Each edit names a block that does not exist: gates only on inputs, compressor and limiter
    // only on outputs, 8 PEQ bands on inputs and 9 on outputs, 31 GEQ bands, routing and mix only
    // for outputs with inputs 0-3, preset numbers 0-19. None of these edits may write, send, call
    // back or count a preset.
    const std::function<void(UnitModel&)> edits[] = {
        [](auto& u) { u.SetGain(-1, 1); },          [](auto& u) { u.SetGain(12, 1); },
        [](auto& u) { u.SetDelay(200, 1); },        [](auto& u) { u.SetMute(12, true); },
        [](auto& u) { u.SetPolarity(-5, true); },   [](auto& u) { u.SetGate(4, {}); },
        [](auto& u) { u.SetComp(3, {}); },          [](auto& u) { u.SetLimit(0, {}); },
        [](auto& u) { u.SetPeqBand(0, 8, {}, true); }, [](auto& u) { u.SetPeqBand(4, 9, {}, true); },
        [](auto& u) { u.SetPeqBand(4, -1, {}, true); }, [](auto& u) { u.SetGeqBand(0, 31, 1); },
        [](auto& u) { u.SetGeqBand(12, 0, 1); },    [](auto& u) { u.SetHighPass(12, 1, 1); },
        [](auto& u) { u.SetLowPass(-1, 1, 1); },    [](auto& u) { u.SetRouting(3, 0, true); },
        [](auto& u) { u.SetRouting(4, 4, true); },  [](auto& u) { u.SetRoutingWord(12, 1); },
        [](auto& u) { u.SetMix(4, 4, 1); },         [](auto& u) { u.SetMix(0, 0, 1); },
        [](auto& u) { u.SetLinkWord(12, 1); },      [](auto& u) { u.SetChannelName(12, "x"); },
        [](auto& u) { u.SetEqBypass(12, 1); },      [](auto& u) { u.MarkPresetInUse(20); },
        [](auto& u) { u.SetPresetInUse(-1, true); },
    };
    for (const auto& edit : edits) edit(unit);
    EXPECT_EQ(unit.image(), DefaultImage());
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_TRUE(curves.empty());
    EXPECT_EQ(unit.PresetsInUseCount(), 0);

    // Getters give neutral values.
    EXPECT_EQ(unit.GetGain(12), 0);
    EXPECT_FALSE(unit.IsMuted(-1));
    EXPECT_FALSE(unit.IsPeqBandBypassed(0, 16));
    EXPECT_EQ(unit.GetPeqBand(0, 8), PeqBand{});
    EXPECT_EQ(unit.GetGeqBand(4, 0), 120);
    EXPECT_EQ(unit.GetGeqBand(0, 31), 120);
    EXPECT_EQ(unit.GetGate(4), GateParams{});
    EXPECT_EQ(unit.GetComp(0), CompParams{});
    EXPECT_EQ(unit.GetRouting(0), 0);
    EXPECT_EQ(unit.GetMix(4, 4), 0);
    EXPECT_EQ(unit.GetLinkGroup(12), 0);
    EXPECT_EQ(unit.GetName(12), ChannelName{});
    EXPECT_FALSE(unit.IsGeqBypassed(4));
    EXPECT_FALSE(unit.IsPresetInUse(20));
}

// These setters only store, and their callers do the sending. The input EQ bypass word 0x5 marks A
// and C, the output word 0x20 marks output 6, and the GEQ word 0x8 marks input D. The dump shows
// the tone mode and index at 1436 and 1438, the input and output EQ bypass words at 1442 and 1444
// and the GEQ bypass word at 1446.
TEST(UnitModel, BypassWordsAndTestTone) {
    UnitModel unit;
    Recorder recorder;
    recorder.Attach(unit);
    unit.SetEqBypass(2, 0x5);
    unit.SetEqBypass(9, 0x20);
    unit.SetGeqBypass(0x8);
    unit.SetTestTone(2, 17);
    EXPECT_TRUE(recorder.sent.empty());  // the callers send these
    EXPECT_EQ(unit.GetEqBypass(0), 0x5);
    EXPECT_TRUE(unit.IsEqBypassed(0));
    EXPECT_FALSE(unit.IsEqBypassed(1));
    EXPECT_EQ(unit.GetEqBypass(4), 0x20);
    EXPECT_TRUE(unit.IsEqBypassed(9));
    EXPECT_TRUE(unit.IsGeqBypassed(3));
    EXPECT_EQ(ImageBytes(unit, 1436, 12), Hex("02 00 11 00 00 00 05 00 20 00 08 00"));
    EXPECT_EQ(unit.GetTestToneMode(), 2);
    EXPECT_EQ(unit.GetTestToneIndex(), 17);
}

// Each reply byte is one slot's flag, and only 0xFF counts. A short reply sets the slots it covers
// and clears the rest, so the count drops to 1.
TEST(Presets, FlagsFromTheReplyAndMarks) {
    UnitModel unit;
    std::vector<std::uint8_t> reply(20, 0x00);
    reply[2] = 0xFF;
    reply[16] = 0xFF;
    reply[5] = 0x01;  // only 0xFF means stored
    unit.SetPresetFlags(reply);
    EXPECT_TRUE(unit.IsPresetInUse(2));
    EXPECT_TRUE(unit.IsPresetInUse(16));
    EXPECT_FALSE(unit.IsPresetInUse(5));
    EXPECT_EQ(unit.PresetsInUseCount(), 2);
    unit.MarkPresetInUse(19);
    EXPECT_TRUE(unit.IsPresetInUse(19));

    unit.SetPresetFlags(std::vector<std::uint8_t>{0xFF});  // short reply
    EXPECT_TRUE(unit.IsPresetInUse(0));
    EXPECT_EQ(unit.PresetsInUseCount(), 1);
}

// Pages are 50 bytes, numbered 0-28 and stored at number * 50, so page 28 fills bytes 1400-1449. A
// short page is refused and leaves the buffer untouched; a longer one keeps only its first 50
// bytes.
TEST(Pages, StoredByNumberAndCheckedForBoundsAndLength) {
    UnitModel unit;
    std::vector<std::uint8_t> page(50);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_TRUE(unit.StorePage(28, page));
    EXPECT_EQ(unit.GetPages()[1400], 1);
    EXPECT_EQ(unit.GetPages()[1449], 50);
    EXPECT_FALSE(unit.StorePage(29, page));
    EXPECT_FALSE(unit.StorePage(-1, page));
    EXPECT_FALSE(unit.StorePage(3, std::span(page).first(49)));
    EXPECT_EQ(unit.GetPages()[150], 0);
    std::vector<std::uint8_t> longer(60, 0xEE);
    EXPECT_TRUE(unit.StorePage(0, longer));
    EXPECT_EQ(unit.GetPages()[49], 0xEE);
    EXPECT_EQ(unit.GetPages()[50], 0x00);
}

// Image byte i comes from page buffer byte i, except bytes 0 and 1, which keep their live values.
// Byte 50 therefore holds page 1's fill and byte 1447 page 28's.
TEST(Pages, LiveImageKeepsMarkerAndReservedByte) {
    UnitModel unit;
    unit.image()[0] = 0x11;
    unit.image()[1] = 0x22;
    std::vector<std::uint8_t> page(50);
    for (int p = 0; p < 29; ++p) {
        std::fill(page.begin(), page.end(), static_cast<std::uint8_t>(p + 100));
        ASSERT_TRUE(unit.StorePage(p, page));
    }
    unit.ReplaceLiveImageFromPages();
    EXPECT_EQ(unit.image()[0], 0x11);
    EXPECT_EQ(unit.image()[1], 0x22);
    EXPECT_EQ(unit.image()[2], 100);
    EXPECT_EQ(unit.image()[50], 101);
    EXPECT_EQ(unit.image()[1447], 128);
}

// Slots 1-20 hold 1447 bytes: the slot number, then page buffer bytes 0-1445. Slots 0 and 21 are
// refused and read empty. SetPresetSlot zero-fills short input up to the slot size.
TEST(Pages, PresetSlotsTakeNumberAndFirst1446Bytes) {
    UnitModel unit;
    std::vector<std::uint8_t> page(50);
    for (int p = 0; p < 29; ++p) {
        std::fill(page.begin(), page.end(), static_cast<std::uint8_t>(p));
        ASSERT_TRUE(unit.StorePage(p, page));
    }
    ASSERT_TRUE(unit.StorePresetSlotFromPages(17));
    const auto slot = unit.GetPresetSlot(17);
    ASSERT_EQ(slot.size(), 1447u);
    EXPECT_EQ(slot[0], 17);
    EXPECT_EQ(slot[1], 0);
    EXPECT_EQ(slot[1446], 28);  // image byte 1445
    EXPECT_FALSE(unit.StorePresetSlotFromPages(0));
    EXPECT_FALSE(unit.StorePresetSlotFromPages(21));
    EXPECT_TRUE(unit.GetPresetSlot(0).empty());
    EXPECT_TRUE(unit.GetPresetSlot(21).empty());

    ASSERT_TRUE(unit.SetPresetSlot(1, Hex("01 FF 02")));
    EXPECT_EQ(unit.GetPresetSlot(1)[1], 0xFF);
    EXPECT_EQ(unit.GetPresetSlot(1)[3], 0x00);
}

// A short settings block is zero-filled past its end and replaces the earlier bytes instead of
// keeping them.
TEST(Settings, ShortInputIsZeroFilled) {
    UnitModel unit;
    std::vector<std::uint8_t> full(20, 0xAB);
    unit.SetSettings(full);
    EXPECT_EQ(unit.GetSettings()[17], 0xAB);
    unit.SetSettings(Hex("01 02"));
    EXPECT_EQ(unit.GetSettings()[1], 0x02);
    EXPECT_EQ(unit.GetSettings()[2], 0x00);
}


// The undo history's hook: told of every user edit before it writes, never of a load.
TEST(EditObserver, SeesEveryEditBeforeItWritesAndNoLoad) {
    // The observer runs before the write, so on the first edit it still reads InB's gain as 280,
    // and the delay unit edit reports -1. Invalid channels, loads under suppression, the preset
    // name and the test tone report nothing.
    UnitModel model;
    std::vector<std::pair<int, std::uint16_t>> seen;  // channel, gain of InB at the time
    model.SetEditObserver([&](int ch) { seen.emplace_back(ch, model.GetGain(1)); });
    model.SetGain(1, 300);
    model.SetPeqBand(6, 1, model.GetPeqBand(6, 1), true);
    model.SetMix(5, 2, 100);
    model.SetDelayUnit(DelayUnit::M);
    model.SetEqBypass(3, 0x8);
    model.SetGain(12, 300);  // no channel: nothing written, nothing told
    {
        SuppressSending quiet(model);
        model.SetGain(1, 200);  // a load
    }
    model.SetPresetName("Show");  // not an edit the window makes
    model.SetTestTone(1, 0);
    const std::vector<std::pair<int, std::uint16_t>> expected{{1, 280}, {6, 300}, {5, 300}, {-1, 300}, {3, 300}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace merida
