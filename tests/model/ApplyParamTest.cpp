#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/ApplyParam.h"
#include "model/UnitModel.h"

namespace merida {
namespace {

using test::Recorder;

struct ApplyCase {
    std::string name;
    ParamId param;
    std::function<void(UnitModel&)> edit;  // the edit that made the target
    std::vector<std::uint8_t> codes;          // what the unit receives when it is applied back
};

// Input A leads C and D; Out1 leads Out2. A parameter applied back reaches the whole group
// through the setter, as the user's edit did, with the command that edit sent.
void Link(UnitModel& m) {
    SuppressSending quiet(m);
    for (int ch : {0, 2, 3}) m.SetLinkWord(ch, 0xD);
    for (int ch : {4, 5}) m.SetLinkWord(ch, 0x3);
}

TEST(ApplyParam, EveryEditedParameterGoesBackThroughItsSetter) {
    const std::vector<ApplyCase> cases = {
        {"channel name", {ParamKind::ChannelNameField, 9, -1}, [](UnitModel& m) { m.SetChannelName(9, "Fill L"); }, {code::ChannelName}},
        {"gate", {ParamKind::Gate, 0, -1}, [](UnitModel& m) { m.SetGate(0, {5, 50, 60, 70}); }, {code::Gate}},
        {"GEQ band", {ParamKind::Geq, 2, 15}, [](UnitModel& m) { m.SetGeqBand(2, 15, 99); }, {code::Geq}},
        {"PEQ band and bypass", {ParamKind::PeqBand, 4, 8}, [](UnitModel& m) { m.SetPeqBand(4, 8, {150, 280, 77, 5}, true); }, {code::Peq}},
        {"high-pass", {ParamKind::HighPass, 5, -1}, [](UnitModel& m) { m.SetHighPass(5, 44, 3); }, {code::HighPass}},
        {"low-pass", {ParamKind::LowPass, 1, -1}, [](UnitModel& m) { m.SetLowPass(1, 222, 6); }, {code::LowPass}},
        {"gain", {ParamKind::Gain, 2, -1}, [](UnitModel& m) { m.SetGain(2, 123); }, {code::Gain}},
        {"polarity", {ParamKind::Polarity, 3, -1}, [](UnitModel& m) { m.SetPolarity(3, true); }, {code::Polarity}},
        {"delay", {ParamKind::Delay, 0, -1}, [](UnitModel& m) { m.SetDelay(0, 4000); }, {code::Delay}},
        {"link word", {ParamKind::LinkWord, 1, -1}, [](UnitModel& m) { m.SetLinkWord(1, 0x2); }, {code::LinkWord}},
        {"routing", {ParamKind::Routing, 7, -1}, [](UnitModel& m) { m.SetRoutingWord(7, 0x5); }, {code::Matrix}},
        {"mix", {ParamKind::Mix, 7, 2}, [](UnitModel& m) { m.SetMix(7, 2, 200); }, {code::Mix}},
        {"compressor", {ParamKind::Comp, 4, -1}, [](UnitModel& m) { m.SetComp(4, {4, 30, 300, 3, 200}); }, {code::Comp}},
        {"limiter", {ParamKind::Limit, 10, -1}, [](UnitModel& m) { m.SetLimit(10, {20, 400, 5, 150}); }, {code::Limit}},
        {"mute", {ParamKind::Mute, 5, -1}, [](UnitModel& m) { m.SetMute(5, true); }, {code::Mute}},
        {"delay unit", {ParamKind::DelayUnit, -1, -1}, [](UnitModel& m) { m.SetDelayUnit(DelayUnit::M); }, {code::DelayUnit}},
        {"EQ bypass", {ParamKind::EqBypass, 2, -1}, [](UnitModel& m) { m.SetEqBypassed(2, true); }, {code::EqBypass}},
        {"GEQ bypass", {ParamKind::GeqBypass, 0, -1}, [](UnitModel& m) { m.SetGeqBypassed(0, true); }, {code::GeqBypass}},
        // Not edits: nothing is sent and the model keeps its own value.
        {"test tone", {ParamKind::TestTone, -1, -1}, [](UnitModel& m) { m.SetTestTone(1, 9); }, {}},
        {"preset name", {ParamKind::PresetNameField, -1, -1}, [](UnitModel& m) { m.SetPresetName("Stage"); }, {}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        UnitModel model;
        UnitModel target;
        Link(model);
        Link(target);
        c.edit(target);
        const Image before = model.image();
        Recorder sent;
        sent.Attach(model);

        EXPECT_EQ(ApplyParam(model, target, c.param), !c.codes.empty());

        std::vector<std::uint8_t> codes;
        for (const auto& s : sent.sent) codes.push_back(s.cmd.code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(model.image() == target.image(), !c.codes.empty());
        if (c.codes.empty()) {
            EXPECT_TRUE(model.image() == before);
        }
    }
}

// The sending operations the window's buttons use: the group follows, one command goes for
// the clicked channel, and a reset's second frame is kept so the queue cannot drop it.
TEST(UnitModelActions, BypassesResetsAndToneSendOneCommandEach) {
    UnitModel m;
    Link(m);
    Recorder sent;
    sent.Attach(m);

    m.SetEqBypassed(2, true);
    EXPECT_EQ(m.GetEqBypass(0), 0xD);
    m.SetGeqBypassed(3, true);
    EXPECT_EQ(m.GetGeqBypass(), 0xD);
    m.SetGeqBypassed(3, false);
    EXPECT_EQ(m.GetGeqBypass(), 0x0);
    ASSERT_EQ(sent.sent.size(), 3U);
    EXPECT_EQ(sent.sent[0].cmd.code, code::EqBypass);
    EXPECT_FALSE(sent.sent[0].keep);
    sent.sent.clear();

    {
        SuppressSending quiet(m);
        m.SetPeqBand(4, 1, {150, 280, 77, 5}, true);
    }
    m.ResetPeqBand(4, 1);
    EXPECT_EQ(m.GetPeqBand(4, 1).gain, m.GetDefaultPeqBand(4, 1).gain);
    EXPECT_FALSE(m.IsPeqBandBypassed(4, 1));
    EXPECT_FALSE(m.IsPeqBandBypassed(5, 1));  // the follower too
    m.ResetGeqBand(0, 30);  // unchanged: only the kept frame
    {
        SuppressSending quiet(m);
        m.SetGeqBand(0, 29, 99);
    }
    m.ResetGeqBand(0, 29);
    ASSERT_EQ(sent.sent.size(), 5U);
    EXPECT_EQ(sent.sent[0].cmd.code, code::Peq);
    EXPECT_FALSE(sent.sent[0].keep);
    EXPECT_EQ(sent.sent[1].cmd.code, code::Peq);
    EXPECT_TRUE(sent.sent[1].keep);
    EXPECT_EQ(sent.sent[2].cmd.code, code::Geq);
    EXPECT_TRUE(sent.sent[2].keep);
    EXPECT_EQ(sent.sent[3].cmd.code, code::Geq);
    EXPECT_FALSE(sent.sent[3].keep);
    EXPECT_EQ(m.GetGeqBand(2, 29), m.GetDefaultGeqBand(2, 29));  // the group follows
    sent.sent.clear();

    m.PlayTestTone(1, 9);
    EXPECT_EQ(m.GetTestToneMode(), 1);
    EXPECT_EQ(m.GetTestToneIndex(), 9);
    m.SendDisconnect();
    ASSERT_EQ(sent.sent.size(), 2U);
    EXPECT_EQ(sent.sent[0].cmd.code, code::WorkMode);
    EXPECT_EQ(sent.sent[1].cmd.code, code::Disconnect);

    // Channel numbers of a group: inputs A, C, D; outputs 1 and 2.
    EXPECT_EQ(m.GroupChannels(3), 0xDu);
    EXPECT_EQ(m.GroupChannels(5), 0x30u);
    EXPECT_EQ(m.GroupChannels(7), 0x80u);
    EXPECT_EQ(m.GroupChannels(12), 0u);
}

}  // namespace
}  // namespace merida
