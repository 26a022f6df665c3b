// The virtual unit driven frame by frame, without any transport.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/UnitModel.h"
#include "sim/UnitCore.h"
#include "SimTestSupport.h"

namespace merida::sim {
namespace {

using test::Cut;
using test::Exchange;
using test::Expect;
using test::ExpectAck;
using test::ExpectSilence;
using test::Frame;
using test::ReadPages;

constexpr LockCode kCode{'1', '2', '3', '4'};

UnitConfig Config(std::uint8_t id, std::optional<LockCode> lock = std::nullopt,
                  std::string identity = std::string(kDefaultIdentity)) {
    UnitConfig config;
    config.unitId = id;
    config.lockCode = lock;
    config.identity = std::move(identity);
    return config;
}

// Shorthand for ReadWord; the words are read low byte first, so the payload bytes 0x90, 0x01 give
// 0x190 = 400.
std::uint16_t Word(const Image& image, std::size_t at) { return ReadWord(image, at); }

// ---- Connection commands ----------------------------------------------------------------

struct SimpleReply {
    const char* name;
    std::uint8_t command;
    std::optional<std::uint8_t> reply;  // none: the unit stays silent
    // Expected length of the reply's data; ignored when no reply is expected.
    std::size_t payloadSize;
};

void PrintTo(const SimpleReply& c, std::ostream* os) { *os << c.name; }

class SimpleReplies : public ::testing::TestWithParam<SimpleReply> {};

TEST_P(SimpleReplies, AnswerAsTheEditorExpects) {
    const SimpleReply& c = GetParam();
    UnitCore unit;
    UnitSession session(unit);
    const auto replies = Exchange(session, Frame(c.command));
    if (!c.reply) {
        EXPECT_TRUE(replies.empty());
        return;
    }
    ASSERT_EQ(replies.size(), 1u);
    // Replies carry the unit's own ID as sender, 1 for the default config.
    EXPECT_EQ(replies[0].id, 1) << "sender is the unit ID";
    EXPECT_EQ(replies[0].code, *c.reply);
    EXPECT_EQ(replies[0].data.size(), c.payloadSize);
}

// Poll is answered with an Ack (0x01), while Connect, Identify and the read commands echo their
// own code. The identify payload is exactly the identity string. Flags holds one byte per memory,
// 20 in all, and levels returns the 38-byte payload. Disconnect, restart, an unknown code and an
// incoming Ack get no reply.
INSTANTIATE_TEST_SUITE_P(
    Unit, SimpleReplies,
    ::testing::Values(SimpleReply{"connect", 0x10, 0x10, 0}, SimpleReply{"poll", 0x12, 0x01, 0},
                      SimpleReply{"disconnect", 0x11, std::nullopt, 0},
                      SimpleReply{"identify", 0x13, 0x13, kDefaultIdentity.size()},
                      SimpleReply{"lockState", 0x2C, 0x2C, 6}, SimpleReply{"flags", 0x22, 0x22, 20},
                      SimpleReply{"currentPreset", 0x14, 0x14, 1}, SimpleReply{"levels", 0x40, 0x40, 38},
                      SimpleReply{"restart", 0x04, std::nullopt, 0},
                      SimpleReply{"unknownCode", 0x37, std::nullopt, 0},
                      SimpleReply{"ackIsNoCommand", 0x01, std::nullopt, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnitCore, IdentityAndStatusContent) {
    UnitCore unit(Config(9, std::nullopt, "MERIDA V010 TEST"));
    UnitSession session(unit);
    const Command identity = Expect(session, Frame(code::Identify, {}, 9), code::Identify);
    EXPECT_EQ(std::string(identity.data.begin(), identity.data.end()), "MERIDA V010 TEST");
    EXPECT_EQ(identity.id, 9);
    const Command status = Expect(session, Frame(code::LockState, {}, 9), code::LockState);
    // An unlocked unit reports its lock state as six zero bytes.
    EXPECT_EQ(status.data, Bytes(6, 0x00));
}

TEST(UnitCore, IgnoresFramesForOtherUnitsAndDamagedFrames) {
    UnitCore unit(Config(7));
    UnitSession session(unit);
    ExpectSilence(session, Frame(code::Connect, {}, 1));
    Bytes badCheck = Frame(code::Gain, {0, 0x90, 0x01}, 7);
    // XOR with 0x55 breaks only the check byte.
    badCheck.back() ^= 0x55;
    ExpectSilence(session, badCheck);
    Bytes badTrailer = Frame(code::Gain, {0, 0x90, 0x01}, 7);
    // The trailer byte before the check byte is changed, and the check byte is recomputed over it,
    // so only the trailer is wrong.
    badTrailer[badTrailer.size() - 2] = 0x04;
    badTrailer.back() = XorOf(ByteView(badTrailer).first(badTrailer.size() - 1));
    ExpectSilence(session, badTrailer);
    // A well-formed gain frame addressed to unit 1 instead of unit 7 must also be ignored.
    ExpectSilence(session, Frame(code::Gain, {0, 0x90, 0x01}, 1));
    // 280 is the default gain word, so none of the four frames was applied.
    EXPECT_EQ(Word(unit.LiveImage(), layout::Gain(0)), 280) << "nothing applied";

    // The session is still in step: a good frame right after is answered.
    const Command ack = Expect(session, Frame(code::Gain, {0, 0x90, 0x01}, 7), code::Ack);
    EXPECT_EQ(ack.id, 7);
    EXPECT_EQ(Word(unit.LiveImage(), layout::Gain(0)), 0x190);
}

TEST(UnitCore, RestartClosesTheConnectionAndKeepsState) {
    UnitCore unit;
    UnitSession session(unit);
    ExpectAck(session, Frame(code::Gain, {5, 100, 0}));
    // The restart and a poll arrive in one buffer, to show that bytes after the restart are not
    // processed.
    Bytes both = Frame(code::McuReset);
    const Bytes poll = Frame(code::Poll);
    both.insert(both.end(), poll.begin(), poll.end());
    const auto out = session.Feed(both);
    EXPECT_TRUE(out.close);
    EXPECT_TRUE(out.bytes.empty()) << "nothing after the restart is answered";
    // Reset begins a new connection on the same UnitCore, so the gain set earlier is still there.
    session.Reset();
    ExpectAck(session, Frame(code::Poll));
    EXPECT_EQ(Word(unit.LiveImage(), layout::Gain(5)), 100);
}

// ---- Parameter commands -----------------------------------------------------------------

// Every edit of an editor-side model, sent to the unit as that model sends it, leaves the
// unit's live image equal to the model's image: link groups, single-channel fields and all.
TEST(UnitCore, ParameterCommandsChangeTheImageAsTheEditorsModelDoes) {
    UnitCore unit;
    UnitSession session(unit);
    UnitModel editor;
    std::vector<Bytes> sent;
    // Each command the model sends is turned into a frame and kept; the bool argument is not used
    // here.
    editor.SetSender([&](const Command& cmd, bool) { sent.push_back(MakeFrame(cmd)); });

    // Inputs A, B, D linked with A leading; outputs 2 and 3 linked.
    editor.SetLinkWord(0, 0x0B);
    editor.SetLinkWord(1, 0);
    editor.SetLinkWord(3, 0);
    // Output link words count bits from output 1, so 0x06 on Out2 (channel 5) links Out2 and Out3.
    editor.SetLinkWord(5, 0x06);
    editor.SetLinkWord(6, 0);
    editor.SetGain(1, 250);
    editor.SetDelay(3, 960);
    editor.SetMute(0, true);
    editor.SetPolarity(2, true);
    editor.SetPeqBand(1, 3, PeqBand{150, 180, 40, 2}, true);
    editor.SetGeqBand(3, 30, 90);
    editor.SetGeqBand(7, 4, 90);  // outputs keep no GEQ
    editor.SetGate(1, GateParams{5, 200, 300, 100});
    editor.SetHighPass(0, 40, 3);
    editor.SetLowPass(6, 250, 5);
    editor.SetComp(6, CompParams{4, 10, 100, 3, 170});
    editor.SetLimit(5, LimitParams{2, 30, 1, 190});
    editor.SetRouting(4, 2, true);
    editor.SetMix(6, 1, 200);
    editor.SetChannelName(8, "Sub");
    editor.SetDelayUnit(DelayUnit::M);
    editor.SetPeqBand(11, 8, PeqBand{100, 280, 60, 1}, false);
    // More than 20 frames confirms that the setters actually sent commands.
    ASSERT_GT(sent.size(), 20u);

    for (const Bytes& frame : sent) ExpectAck(session, frame);
    // The whole live image is compared at once, so any field the unit writes differently from the
    // model fails here.
    EXPECT_EQ(unit.LiveImage(), editor.image());
}

TEST(UnitCore, BypassAndWorkModeCommandsReachTheLinkGroup) {
    UnitCore unit;
    UnitSession session(unit);
    ExpectAck(session, Frame(code::LinkWord, {0, 0x03}));  // A leads B
    ExpectAck(session, Frame(code::LinkWord, {1, 0x00}));
    // The bypass is sent for B alone, yet it lands on both A and B because they form a link group.
    ExpectAck(session, Frame(code::EqBypass, {1, 1}));
    ExpectAck(session, Frame(code::GeqBypass, {0, 1}));
    // Channel 9 is Out6, and output bits count from output 1, giving bit 9-4 = 5 = 0x20.
    ExpectAck(session, Frame(code::EqBypass, {9, 1}));
    ExpectAck(session, Frame(code::WorkMode, {3, 17}));
    const Image& live = unit.LiveImage();
    EXPECT_EQ(Word(live, layout::kInputEqBypass), 0x3);
    EXPECT_EQ(Word(live, layout::kGeqBypass), 0x3);
    EXPECT_EQ(Word(live, layout::kOutputEqBypass), 0x20);
    EXPECT_EQ(Word(live, layout::kTestToneMode), 3);
    EXPECT_EQ(Word(live, layout::kTestToneIndex), 17);
}

TEST(UnitCore, MalformedParameterCommandsGetNoReplyAndChangeNothing) {
    UnitCore unit;
    UnitSession session(unit);
    // The image is copied before the frames go in, so the final comparison catches any partial
    // write.
    const Image before = unit.LiveImage();
    for (const Bytes& frame : {Frame(code::Gain, {0, 0x90}),          // short
                               Frame(code::Gain, {12, 0x90, 0x01}),   // no such channel
                               Frame(code::Gate, {4, 0, 0, 0, 0, 0, 0, 0, 0}),  // gate on an output
                               Frame(code::Mix, {5, 4, 0, 0}),        // no such input
                               Frame(code::Peq, {0, 8, 120, 0, 170, 0, 35, 0, 0}),  // band 8 on an input
                               Frame(code::CopyChannel, {0, 4})})     // across sides
        ExpectSilence(session, frame);
    EXPECT_EQ(unit.LiveImage(), before);
}

TEST(UnitCore, CopyReachesTheDestinationsLinkGroupOnly) {
    UnitCore unit;
    UnitSession session(unit);
    // Out2 leads Out3; Out1 gets distinctive processing.
    ExpectAck(session, Frame(code::LinkWord, {5, 0x06}));
    ExpectAck(session, Frame(code::LinkWord, {6, 0x00}));
    ExpectAck(session, Frame(code::Gain, {4, 0x40, 0x01}));
    ExpectAck(session, Frame(code::Mute, {4, 1}));
    // After the channel byte come five little-endian words, 3, 9, 99, 2 and 150, the same values
    // as CompParams{3, 9, 99, 2, 150} below.
    ExpectAck(session, Frame(code::Comp, {4, 3, 0, 9, 0, 99, 0, 2, 0, 150, 0}));
    // The copy runs from Out1 (channel 4) to Out2 (channel 5); the link group carries it on to
    // Out3.
    ExpectAck(session, Frame(code::CopyChannel, {4, 5}));

    const Image& live = unit.LiveImage();
    for (int ch : {5, 6}) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(Word(live, layout::Gain(ch)), 0x140);
        EXPECT_EQ(CompParams::Read(live, layout::Channel(ch) + layout::out::kComp), (CompParams{3, 9, 99, 2, 150}));
        // Output mute bits count from output 1, so channel ch is bit ch-4.
        EXPECT_TRUE(Word(live, layout::kOutputMutes) & (1u << (ch - 4)));
        // Routing is not copied: both destinations keep the default routing, and their names still
        // begin with 'O'.
        EXPECT_EQ(Word(live, layout::Channel(ch) + layout::out::kRouting), Word(DefaultImage(), layout::Channel(ch) + layout::out::kRouting));
        EXPECT_EQ(live[layout::Name(ch)], 'O');
    }
    EXPECT_EQ(Word(live, layout::Gain(7)), 280) << "Out4 is not in the group";
    EXPECT_EQ(Word(live, layout::Link(5)), 0x06) << "link words are not copied";
}

// ---- Presets and pages ------------------------------------------------------------------

TEST(UnitCore, StoreNameFlagsPagesAndRecallRoundTrip) {
    UnitCore unit;
    UnitSession session(unit);
    ExpectAck(session, Frame(code::Gain, {0, 0x2C, 0x01}));
    // A 14-byte name padded with spaces; the live read below finds it at bytes 2-15 of the image.
    const std::string name = "Stage         ";
    Command nameCmd(1, code::PresetName);
    nameCmd.AddBytes(ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    ExpectAck(session, Frame(nameCmd));
    ExpectAck(session, Frame(code::StorePreset, {5}));

    const Command flags = Expect(session, Frame(code::PresetFlags), code::PresetFlags);
    Bytes expectedFlags(20, 0x00);
    // Flag bytes are indexed from 0, so memory 5 is at index 4; 0xFF marks it in use.
    expectedFlags[4] = 0xFF;
    EXPECT_EQ(flags.data, expectedFlags);
    EXPECT_EQ(Expect(session, Frame(code::CurrentPreset), code::CurrentPreset).data, Bytes{5});
    // Preset names are read by 0-based index, so 4 is memory 5, and the reply echoes the index
    // before the name.
    const Command nameReply = Expect(session, Frame(code::ReadPresetName, {4}), code::ReadPresetName);
    EXPECT_EQ(nameReply.data[0], 4);
    EXPECT_EQ(std::string(nameReply.data.begin() + 1, nameReply.data.end()), name);

    // The stored memory reads back page by page, marked in use, with the stored gain.
    ExpectAck(session, Frame(code::SelectPreset, {5}));
    const auto block = ReadPages(session, code::ReadPresetPage, code::ReadPresetPage);
    ASSERT_EQ(block.size(), 1450u);
    // Byte 0 of the stored memory reads 0xFF, so the comparison with the live image starts at byte
    // 1.
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(ReadWord(block, layout::Gain(0)), 0x12C);
    EXPECT_TRUE(std::equal(block.begin() + 1, block.begin() + 1448, unit.LiveImage().begin() + 1));
    EXPECT_EQ(block[1448], 0);
    EXPECT_EQ(block[1449], 0);

    // Change the live image, then recall: the stored settings come back.
    ExpectAck(session, Frame(code::Gain, {0, 0x00, 0x00}));
    ExpectAck(session, Frame(code::RecallPreset, {5}));
    // Live pages are answered with the SelectPreset code, as in the link end-to-end test.
    const auto live = ReadPages(session, code::ReadLivePage, code::SelectPreset);
    ASSERT_EQ(live.size(), 1450u);
    EXPECT_EQ(ReadWord(live, layout::Gain(0)), 0x12C);
    EXPECT_EQ(std::string(live.begin() + 2, live.begin() + 16), name);

    // F00 is the default image.
    ExpectAck(session, Frame(code::RecallPreset, {0}));
    EXPECT_EQ(Word(unit.LiveImage(), layout::Gain(0)), 280);
    EXPECT_EQ(Expect(session, Frame(code::CurrentPreset), code::CurrentPreset).data, Bytes{0});
}

TEST(UnitCore, RecallOfAnEmptyMemoryChangesNothing) {
    UnitCore unit;
    UnitSession session(unit);
    ExpectAck(session, Frame(code::Gain, {0, 10, 0}));
    // Memory 7 was never stored: the recall is still acknowledged but changes neither the image
    // nor the current preset.
    ExpectAck(session, Frame(code::RecallPreset, {7}));
    EXPECT_EQ(Word(unit.LiveImage(), layout::Gain(0)), 10);
    EXPECT_EQ(unit.CurrentPreset(), 0);
}

TEST(UnitCore, RecallKeepsTheTestToneRunning) {
    UnitCore unit;
    UnitSession session(unit);
    ExpectAck(session, Frame(code::StorePreset, {1}));
    // The tone mode and index are set after the store, so the recall would bring back mode 0 if it
    // restored them.
    ExpectAck(session, Frame(code::WorkMode, {1, 4}));
    ExpectAck(session, Frame(code::RecallPreset, {1}));
    EXPECT_EQ(Word(unit.LiveImage(), layout::kTestToneMode), 1);
    EXPECT_EQ(Word(unit.LiveImage(), layout::kTestToneIndex), 4);
}

TEST(UnitCore, DownloadWritesPagesAndEchoesThem) {
    UnitCore unit;
    UnitSession session(unit);
    Image image = DefaultImage();
    image[layout::kMarker] = 0xFF;
    WriteWord(image, layout::Gain(8), 123);
    image[layout::kPresetName] = 'X';
    for (unsigned p = 0; p < kPageCount; ++p) {
        Command cmd(1, code::Download);
        cmd.AddByte(p);
        // The memory byte is a 0-based index, so 2 writes memory 3 (and 20, below, is out of
        // range).
        cmd.AddByte(2);  // memory 3
        for (std::size_t i = 0; i < kPageSize; ++i) {
            const std::size_t at = p * kPageSize + i;
            // The 29 pages of 50 bytes cover 1450 bytes. Any page offset at or past image.size()
            // is filled with 0xEE, and the equality check below shows that those bytes are not
            // stored.
            cmd.AddByte(at < image.size() ? image[at] : 0xEE);  // bytes past the image go nowhere
        }
        const Command echo = Expect(session, Frame(cmd), code::Download);
        EXPECT_EQ(echo.data, Bytes{static_cast<std::uint8_t>(p)});
    }
    EXPECT_TRUE(unit.IsMemoryInUse(3));
    EXPECT_EQ(unit.Memory(3), image);

    Command badPage(1, code::Download);
    // Pages run 0-28, so page 29 is refused.
    badPage.AddByte(29);
    badPage.AddByte(0);
    badPage.AddBytes(Bytes(50, 0));
    ExpectSilence(session, Frame(badPage));
    Command badIndex(1, code::Download);
    badIndex.AddByte(0);
    badIndex.AddByte(20);
    badIndex.AddBytes(Bytes(50, 0));
    ExpectSilence(session, Frame(badIndex));
    Command shortPage(1, code::Download);
    shortPage.AddByte(0);
    shortPage.AddByte(0);
    // A page needs exactly 50 data bytes; 49 is refused.
    shortPage.AddBytes(Bytes(49, 0));
    ExpectSilence(session, Frame(shortPage));
}

TEST(UnitCore, OutOfRangeTransferRequestsGetNoReply) {
    UnitCore unit;
    UnitSession session(unit);
    // Each frame here is refused without a reply. Memory numbers run 1-20 for select, recall and
    // store, and name indexes 0-19. A page read needs its page byte. An EEPROM read needs its
    // count, and may not run past address 256.
    for (const Bytes& frame : {Frame(code::ReadLivePage, {29}), Frame(code::ReadPresetPage, {200}),
                               Frame(code::ReadPresetName, {20}), Frame(code::SelectPreset, {0}),
                               Frame(code::SelectPreset, {21}), Frame(code::RecallPreset, {21}),
                               Frame(code::StorePreset, {0}), Frame(code::StorePreset, {21}),
                               Frame(code::ReadLivePage), Frame(code::ReadEeprom, {0xFF, 0x00, 2}),
                               Frame(code::ReadEeprom, {0, 0})})
        ExpectSilence(session, frame);
}

TEST(UnitCore, FactoryDefaultEmptiesTheMemoriesAndResetsTheLiveImage) {
    UnitCore unit;
    UnitSession session(unit);
    ExpectAck(session, Frame(code::StorePreset, {1}));
    ExpectAck(session, Frame(code::StorePreset, {20}));
    ExpectAck(session, Frame(code::Gain, {3, 0, 0}));
    ExpectAck(session, Frame(code::WorkMode, {2, 0}));
    ExpectAck(session, Frame(code::FactoryDefault));
    EXPECT_EQ(Expect(session, Frame(code::PresetFlags), code::PresetFlags).data, Bytes(20, 0x00));
    EXPECT_EQ(unit.LiveImage(), DefaultImage());
    EXPECT_EQ(Expect(session, Frame(code::CurrentPreset), code::CurrentPreset).data, Bytes{0});
    // After a factory default, memory index 19 reads back the default name.
    const Command name = Expect(session, Frame(code::ReadPresetName, {19}), code::ReadPresetName);
    EXPECT_EQ(std::string(name.data.begin() + 1, name.data.end()), std::string("Default Preset"));
}

// ---- EEPROM -----------------------------------------------------------------------------

TEST(UnitCore, EepromSettingsBlockReadWrite) {
    UnitCore unit(Config(3));
    UnitSession session(unit);
    // The request is an address word (0, low byte first) followed by a count of 18. Byte 0 is the
    // unit ID, 3, and bytes 1-17 hold their defaults 1-17.
    const Command block = Expect(session, Frame(code::ReadEeprom, {0, 0, 18}, 3), code::ReadEeprom);
    EXPECT_EQ(block.data, (Bytes{3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));

    // The download's write: address 1, 17 bytes.
    Bytes data(17);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xA0 + i);
    ExpectAck(session, MakeFrame(CM_MCS_WRITE_EEPROM(3, 1, data)));
    // A write of byte 0 leaves the unit ID alone.
    ExpectAck(session, MakeFrame(CM_MCS_WRITE_EEPROM(3, 0, Bytes{0x42})));
    const Command after = Expect(session, Frame(code::ReadEeprom, {0, 0, 18}, 3), code::ReadEeprom);
    EXPECT_EQ(after.data[0], 3);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), after.data.begin() + 1));

    // A write of 10 bytes at 250 would run past the end and is refused. A 2-byte read at 254,
    // below, is answered with 0xFF bytes.
    ExpectSilence(session, MakeFrame(CM_MCS_WRITE_EEPROM(3, 250, Bytes(10, 0))));
    // The count byte promises five data bytes but only two follow, so the frame is refused.
    Command lying(3, code::WriteEeprom);  // count says 5, carries 2
    lying.AddWord(20);
    lying.AddByte(5);
    lying.AddBytes(Bytes{1, 2});
    ExpectSilence(session, Frame(lying));
    EXPECT_EQ(Expect(session, Frame(code::ReadEeprom, {0xFE, 0, 2}, 3), code::ReadEeprom).data, (Bytes{0xFF, 0xFF}));
}

// ---- Lock -------------------------------------------------------------------------------

Command Submit(const LockCode& c) { return CM_MCS_PASS_SUBMIT(1, c); }

TEST(UnitCore, LockedUnitRefusesChangesUntilTheRightCode) {
    UnitCore unit(Config(1, kCode));
    UnitSession session(unit);
    // Byte 5 of the lock state is 1 while the unit is locked.
    EXPECT_EQ(Expect(session, Frame(code::LockState), code::LockState).data[5], 1);

    // While locked, these commands are acknowledged but none of them takes effect, as the checks
    // below confirm.
    ExpectAck(session, Frame(code::Gain, {0, 0, 0}));
    ExpectAck(session, Frame(code::StorePreset, {1}));
    ExpectAck(session, Frame(code::FactoryDefault));
    ExpectAck(session, MakeFrame(CM_MCS_WRITE_EEPROM(1, 1, Bytes{0x55})));
    EXPECT_EQ(unit.LiveImage(), DefaultImage()) << "locked: nothing changed";
    EXPECT_FALSE(unit.IsMemoryInUse(1));
    EXPECT_EQ(unit.EepromBytes()[1], 1);
    // Setting a new code while locked gets no reply, and the old code stays valid, as the submits
    // below show.
    ExpectSilence(session, MakeFrame(CM_MCS_SET_LOCK(1, LockCode{'9', '9', '9', '9'})));  // code stays

    // A wrong code is answered with 0x00, 0x00; the right one, a few lines down, with 0x00, 0x01,
    // which also unlocks the unit.
    EXPECT_EQ(Expect(session, Frame(Submit({'1', '2', '3', '5'})), code::PassSubmit).data, (Bytes{0x00, 0x00}));
    EXPECT_TRUE(unit.IsLocked());
    EXPECT_EQ(Expect(session, Frame(Submit({'9', '9', '9', '9'})), code::PassSubmit).data, (Bytes{0x00, 0x00}));
    EXPECT_EQ(Expect(session, Frame(Submit(kCode)), code::PassSubmit).data, (Bytes{0x00, 0x01}));
    EXPECT_EQ(Expect(session, Frame(code::LockState), code::LockState).data[5], 0);
    ExpectAck(session, Frame(code::Gain, {0, 0, 0}));
    EXPECT_EQ(Word(unit.LiveImage(), layout::Gain(0)), 0);
}

TEST(UnitCore, SetLockLocksWithTheNewCodeAndSurvivesARestart) {
    UnitCore unit;
    UnitSession session(unit);
    const LockCode two{'4', '2', 0, 0};
    // On an unlocked unit, SetLock locks at once with the new code and sends no reply.
    ExpectSilence(session, MakeFrame(CM_MCS_SET_LOCK(1, two)));
    EXPECT_TRUE(unit.IsLocked());
    // The lock lives in UnitCore, so a restart and a session Reset keep the unit locked.
    EXPECT_TRUE(session.Feed(Frame(code::McuReset)).close);
    session.Reset();
    EXPECT_EQ(Expect(session, Frame(code::LockState), code::LockState).data[5], 1);
    EXPECT_EQ(Expect(session, Frame(Submit(two)), code::PassSubmit).data, (Bytes{0x00, 0x01}));
    EXPECT_FALSE(unit.IsLocked());
}

TEST(UnitCore, PassSubmitEdgeCases) {
    UnitCore unit;
    UnitSession session(unit);
    // An unlocked unit has nothing to refuse.
    EXPECT_EQ(Expect(session, Frame(Submit({'0', '0', '0', '0'})), code::PassSubmit).data, (Bytes{0x00, 0x01}));
    // A request byte other than 0x00 and a code shorter than four bytes both go unanswered.
    ExpectSilence(session, Frame(code::PassSubmit, {0x01, '1', '2', '3', '4'}));  // unknown request
    ExpectSilence(session, Frame(code::PassSubmit, {0x00, '1', '2'}));
}

TEST(UnitCore, VerboseLogNamesCommandsAndNeverShowsALockCode) {
    UnitCore unit(Config(1, kCode));
    std::vector<std::string> lines;
    unit.SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
    UnitSession session(unit);
    Exchange(session, Frame(Submit(kCode)));
    Exchange(session, MakeFrame(CM_MCS_SET_LOCK(1, LockCode{'5', '6', '7', '8'})));
    Exchange(session, Frame(code::Gain, {4, 0x90, 0x01}));
    Exchange(session, Frame(0x77, {1, 2}));
    Exchange(session, Frame(code::Poll, {}, 2));
    // One log line per frame, including the unknown code and the frame for unit 2.
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("1234"), std::string::npos) << line;
        EXPECT_EQ(line.find("5678"), std::string::npos) << line;
    }
    // The submitted code is logged as "****"; the lock code never shows in any line.
    EXPECT_NE(lines[0].find("****"), std::string::npos) << lines[0];
    // The gain line names the channel and its output label, and shows the word 0x190 as 400.
    EXPECT_NE(lines[2].find("gain ch=4(Out1) gain=400"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("unknown"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("ignored"), std::string::npos) << lines[4];
}

}  // namespace
}  // namespace merida::sim
