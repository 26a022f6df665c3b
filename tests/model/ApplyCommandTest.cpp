/*
 * Tests ApplyParameterCommand, which decodes one parameter command into a UnitModel and returns
 * true when it applies it. For malformed or out-of-range commands it returns false and leaves the
 * model's image unchanged. The first test wires an editor model's sender into a unit model, so
 * each command the editor emits is replayed at once, then compares the two images. The unit has
 * sending suppressed, and a Recorder attached to it proves it emitted nothing. Other tests cover
 * bypass commands spreading over a link group, a table of refused payloads and the decoding of
 * single payload fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/ApplyCommand.h"
#include "model/UnitModel.h"

namespace merida {
namespace {

using test::Hex;
using test::Recorder;

// The editor's model and a unit's model fed with every command the editor sends must end
// up with the same image: this proves each setter's command carries everything the setter
// stored, group semantics included.
TEST(ApplyParameterCommand, UnitFollowsEveryEditorEdit) {
    UnitModel editor;
    UnitModel unit;
    // With sending suppressed, setters run by ApplyParameterCommand update the unit's image
    // without emitting commands of their own.
    unit.SetSuppressSending(true);
    Recorder unitOut;
    unitOut.Attach(unit);
    std::vector<std::string> rejected;
    // The bool argument of the sender is ignored here; a refused command records its code so the
    // failure message can name it.
    editor.SetSender([&](const Command& cmd, bool) {
        if (!ApplyParameterCommand(unit, cmd)) rejected.push_back(std::to_string(cmd.code));
    });
    // Copying a channel leaves sending to the caller; do what the window does.
    auto send = [&](const Command& cmd) {
        if (!ApplyParameterCommand(unit, cmd)) rejected.push_back(std::to_string(cmd.code));
    };

    // 0xD sets bits 0, 2 and 3 on channels 0, 2 and 3, and 0x3 links outputs 4 and 5. Edits on a
    // group member must then reach the whole group through the commands alone.
    for (int ch : {0, 2, 3}) editor.SetLinkWord(ch, 0xD);
    for (int ch : {4, 5}) editor.SetLinkWord(ch, 0x3);
    editor.SetGain(2, 123);
    editor.SetDelay(0, 4000);
    editor.SetPolarity(3, true);
    editor.SetMute(5, true);
    editor.SetMute(1, true);
    editor.SetGate(0, {5, 50, 60, 70});
    editor.SetPeqBand(3, 4, {90, 111, 12, 2}, true);
    editor.SetPeqBand(4, 8, {150, 280, 77, 5}, false);
    editor.SetGeqBand(2, 15, 99);
    editor.SetGeqBand(6, 15, 99);  // an output: both models keep nothing
    editor.SetHighPass(5, 44, 3);
    editor.SetLowPass(1, 222, 6);
    editor.SetComp(4, {4, 30, 300, 3, 200});
    editor.SetLimit(10, {20, 400, 5, 150});
    editor.SetRouting(7, 0, true);
    editor.SetMix(7, 0, 200);
    editor.SetDelayUnit(DelayUnit::M);
    editor.SetChannelName(9, "Fill L");
    editor.SetEqBypassed(2, true);
    editor.SetGeqBypassed(0, true);
    // The tone is part of the image too, so the command it sends must also carry its mode and
    // index to the unit.
    editor.PlayTestTone(1, 9);
    ASSERT_TRUE(editor.CopyChannel(4, 8));
    // Source 4 and target 8 are both outputs; the reject table refuses a copy across sides.
    send(CM_MCS_CMD(1, code::CopyChannel, 4, 8));

    // The streamed rejected.front() is evaluated only when the expectation fails, that is when the
    // vector is not empty.
    EXPECT_TRUE(rejected.empty()) << rejected.front();
    EXPECT_EQ(unit.image(), editor.image());
    EXPECT_TRUE(unitOut.sent.empty());
}

// Channels 1 and 2 share link word 0x6 (bits 1 and 2), so a bypass command naming either member
// must set or clear both bits.
TEST(ApplyParameterCommand, BypassCommandsCoverTheLinkGroup) {
    UnitModel unit;
    unit.SetSuppressSending(true);
    for (int ch : {1, 2}) unit.SetLinkWord(ch, 0x6);
    ASSERT_TRUE(ApplyParameterCommand(unit, CM_MCS_CMD(1, code::GeqBypass, 2, 1)));
    // The command for channel 2 sets the bits of both group members, giving 0x6.
    EXPECT_EQ(unit.GetGeqBypass(), 0x6);
    ASSERT_TRUE(ApplyParameterCommand(unit, CM_MCS_CMD(1, code::EqBypass, 1, 1)));
    ASSERT_TRUE(ApplyParameterCommand(unit, CM_MCS_CMD(1, code::EqBypass, 0, 1)));
    // Channel 1 sets group bits 0x6 and unlinked channel 0 adds bit 0, so the mask read at index 0
    // becomes 0x7.
    EXPECT_EQ(unit.GetEqBypass(0), 0x7);
    ASSERT_TRUE(ApplyParameterCommand(unit, CM_MCS_CMD(1, code::EqBypass, 2, 0)));
    // Clearing channel 2 clears the whole group 0x6 and leaves only bit 0.
    EXPECT_EQ(unit.GetEqBypass(0), 0x1);
    ASSERT_TRUE(ApplyParameterCommand(unit, CM_MCS_CMD(1, code::EqBypass, 11, 1)));
    // Channel 11's bypass shows up in the mask read at 11 and leaves the mask read at 0 as it was.
    EXPECT_EQ(unit.GetEqBypass(11), 0x80);
    EXPECT_EQ(unit.GetEqBypass(0), 0x1);
}

// A command that must be refused: a label, the command code and its payload as hex text for
// test::Hex.
struct Reject {
    const char* what;
    std::uint8_t code;
    const char* payload;
};

TEST(ApplyParameterCommand, RejectsMalformedCommandsWithoutChangingAnything) {
    // Payloads are too short for their code, name channel 12 or above, or put an output-only block
    // on channels 0-3 or an input-only block on 4 and up; others use an unknown or non-parameter
    // code.
    const std::vector<Reject> cases{
        {"gain short", code::Gain, "00 90"},
        {"gain channel 12", code::Gain, "0C 90 01"},
        {"mute empty", code::Mute, ""},
        {"polarity channel 200", code::Polarity, "C8 01"},
        {"delay short", code::Delay, "00"},
        {"PEQ short", code::Peq, "00 00 78 00 29 00 23 00"},
        {"PEQ band 8 on an input", code::Peq, "00 08 78 00 29 00 23 00 00"},
        {"PEQ band 9 on an output", code::Peq, "04 09 78 00 29 00 23 00 00"},
        {"GEQ band 31", code::Geq, "00 1F 78 00"},
        {"GEQ short", code::Geq, "00 01 78"},
        {"gate on an output", code::Gate, "04 00 00 63 00 63 00 00 00"},
        {"gate short", code::Gate, "00 00 00 63 00 63 00 00"},
        {"compressor on an input", code::Comp, "03 00 00 31 00 F3 01 00 00 DC 00"},
        {"compressor short", code::Comp, "04 00 00 31 00 F3 01 00 00 DC"},
        {"limiter on an input", code::Limit, "00 31 00 F3 01 00 00 DC 00"},
        {"matrix on an input", code::Matrix, "00 01"},
        {"mix input 4", code::Mix, "04 04 18 01"},
        {"mix on an input", code::Mix, "00 00 18 01"},
        {"high-pass channel 12", code::HighPass, "0C 00 00 00"},
        {"low-pass short", code::LowPass, "00 2C 01"},
        {"name short", code::ChannelName, "00 41 42 43"},
        {"link channel 12", code::LinkWord, "0C 01"},
        {"EQ bypass channel 12", code::EqBypass, "0C 01"},
        {"GEQ bypass on an output", code::GeqBypass, "04 01"},
        {"delay unit 3", code::DelayUnit, "03"},
        {"copy across sides", code::CopyChannel, "00 04"},
        {"copy channel 12", code::CopyChannel, "0C 04"},
        {"work mode short", code::WorkMode, "01"},
        {"not a parameter command", code::Poll, ""},
        {"unknown code", 0x77, "00 00 00"},
    };
    for (const auto& c : cases) {
        // A fresh model per case, so one case's change cannot mask another's; comparing the whole
        // image with DefaultImage proves there was no partial write.
        UnitModel unit;
        Command cmd(1, c.code);
        cmd.AddBytes(Hex(c.payload));
        EXPECT_FALSE(ApplyParameterCommand(unit, cmd)) << c.what;
        EXPECT_EQ(unit.image(), DefaultImage()) << c.what;
    }
}

TEST(ApplyParameterCommand, DecodesPayloadFields) {
    UnitModel unit;
    unit.SetSuppressSending(true);
    struct Case { std::uint8_t code; const char* payload; };
    for (const Case c : {Case{code::Gain, "05 90 01 EE"},  // trailing byte ignored
                         Case{code::Mix, "0B 03 0A 00"}, Case{code::Matrix, "0B 0F"},
                         Case{code::LinkWord, "0B C0"}, Case{code::ChannelName, "0B 53 75 62 00 00 00 00 00"},
                         Case{code::Mute, "0B 02"}, Case{code::Polarity, "0B 07"},
                         Case{code::WorkMode, "03 1F"}, Case{code::DelayUnit, "02"}}) {
        Command cmd(1, c.code);
        cmd.AddBytes(Hex(c.payload));
        // int{c.code} makes the failure message print the code as a number rather than as a
        // character.
        EXPECT_TRUE(ApplyParameterCommand(unit, cmd)) << int{c.code};
    }
    // Each expectation traces back to one payload above: all but gain, work mode and delay unit
    // address channel 11.
    EXPECT_EQ(unit.GetGain(5), 400);
    EXPECT_EQ(unit.GetMix(11, 3), 10);
    EXPECT_EQ(unit.GetRouting(11), 0x0F);
    EXPECT_EQ(unit.GetLinkWord(11), 0xC0);
    EXPECT_EQ(unit.GetNameText(11), "Sub");
    EXPECT_TRUE(unit.IsMuted(11));
    EXPECT_TRUE(unit.GetPolarity(11));
    // The single WorkMode command fills both test-tone fields checked here.
    EXPECT_EQ(unit.GetTestToneMode(), 3);
    EXPECT_EQ(unit.GetTestToneIndex(), 31);
    EXPECT_EQ(unit.GetDelayUnit(), 2);
}

}  // namespace
}  // namespace merida
