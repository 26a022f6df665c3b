// Channel strips: gain, mute and polarity on the channel pages and their twins on the Gain
// page, the link group, the level meters; in the window alone and against merida-sim.

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "controls/LevelBar.h"
#include "protocol/Commands.h"
#include "session/SessionView.h"
#include "ui/pages/DelayPage.h"
#include "tests/gui/SimFixture.h"

namespace merida::test {
namespace {

// Looks the control up by object name through the window and records a non-fatal failure naming it
// when it is absent; the null still comes back, so a caller that goes on to use the pointer must
// ASSERT on it first.
template <typename T>
T* Find(MainWindow& w, const QString& name) {
    T* widget = w.Control<T>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// Typed shorthands over Find for the four kinds of strip control; the meter helper takes a QString
// because meter names are built at run time.
QSlider* Slider(MainWindow& w, const char* name) { return Find<QSlider>(w, QLatin1String(name)); }
QLineEdit* Edit(MainWindow& w, const char* name) { return Find<QLineEdit>(w, QLatin1String(name)); }
QPushButton* Push(MainWindow& w, const char* name) { return Find<QPushButton>(w, QLatin1String(name)); }
LevelBar* Bar(MainWindow& w, const QString& name) { return Find<LevelBar>(w, name); }

class StripsTest : public WindowTest {
protected:
    // Inputs A, B and D in one link group (A holds the group word).
    void LinkABD() {
        // The guard lasts only for this block, so the link words are written without adding
        // commands of their own.
        SuppressSending guard(window->model());
        // Bits 0, 1 and 3 of 0b1011 are inputs A, B and D. Zeroing the words of B and D leaves A's
        // word as the only one that defines the group.
        window->model().SetLinkWord(0, 0b1011);
        window->model().SetLinkWord(1, 0);
        window->model().SetLinkWord(3, 0);
    }
    // Filters the recorded commands to one command code and keeps the order in which they were
    // sent.
    std::vector<Sent> Commands(std::uint8_t c) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.cmd.code == c) out.push_back(s);
        }
        return out;
    }
};

TEST_F(StripsTest, GainSliderMovesItsTwinTextsAndModel) {
    QSlider* slider = Slider(*window, "isGainOut3");
    ASSERT_NE(slider, nullptr);
    // Slider positions run from -280 to 120, and the model stores position + 280, which gives 0 to
    // 400.
    EXPECT_EQ(slider->minimum(), -280);
    EXPECT_EQ(slider->maximum(), 120);
    EXPECT_EQ(slider->pageStep(), 6);
    struct Case { int position; const char* text; };
    // From -200 upward each step is 0.1 dB, so 120 is +12.0 dB. Below -200 each step is 0.5 dB, so
    // -201 is -20.5 dB and -280 is -20 - 80 × 0.5 = -60.0 dB.
    for (const Case c : {Case{-201, "-20.5dB"}, Case{-200, "-20.0dB"}, Case{120, "+12.0dB"}, Case{-280, "-60.0dB"}}) {
        slider->setValue(c.position);
        EXPECT_EQ(Slider(*window, "isGainBackupOut3")->value(), c.position);
        EXPECT_EQ(Edit(*window, "cvdGainOut3")->text(), QLatin1String(c.text));
        EXPECT_EQ(Edit(*window, "cvdGainBackupOut3")->text(), QLatin1String(c.text));
        EXPECT_EQ(window->model().GetGain(6), c.position + 280);
    }
    // The last case, -280, leaves the model at 0.
    EXPECT_EQ(window->model().GetGain(6), 0);
    // Every step is one replaceable gain command for the edited channel.
    const auto gains = Commands(code::Gain);
    // Four setValue calls on the slider give exactly four gain commands. keep false marks each of
    // them as replaceable.
    ASSERT_EQ(gains.size(), 4u);
    for (const Sent& s : gains) EXPECT_FALSE(s.keep);
    // The twin edits as well.
    Slider(*window, "isGainBackupOut3")->setValue(10);
    EXPECT_EQ(Slider(*window, "isGainOut3")->value(), 10);
    EXPECT_EQ(window->model().GetGain(6), 290);
}

TEST_F(StripsTest, LinkedGroupMovesTogetherWithOneCommandForTheEditedChannel) {
    LinkABD();
    sent.clear();
    // -50 is -5.0 dB, which is 230 in the model. All six sliders of A, B and D move to it, but
    // only one command goes out.
    Slider(*window, "isGainInB")->setValue(-50);
    for (const char* name : {"isGainInA", "isGainBackupInA", "isGainInB", "isGainBackupInB", "isGainInD", "isGainBackupInD"}) {
        EXPECT_EQ(Slider(*window, name)->value(), -50) << name;
    }
    EXPECT_EQ(Slider(*window, "isGainInC")->value(), 0);
    EXPECT_EQ(Edit(*window, "cvdGainBackupInD")->text(), QStringLiteral("-5.0dB"));
    const auto gains = Commands(code::Gain);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(sent.size(), 1u);

    // Mute and polarity follow the group as well, on both pages.
    Push(*window, "rzbMuteBackupInD")->click();
    for (const char* name : {"rzbMuteInA", "rzbMuteBackupInA", "rzbMuteInB", "rzbMuteInD", "rzbMuteBackupInD"}) {
        EXPECT_TRUE(Push(*window, name)->isChecked()) << name;
    }
    EXPECT_FALSE(Push(*window, "rzbMuteInC")->isChecked());
    EXPECT_TRUE(window->model().IsMuted(0) && window->model().IsMuted(1) && window->model().IsMuted(3));
    Push(*window, "rzbPhaseInA")->click();
    for (const char* name : {"rzbPhaseInA", "rzbPhaseBackupInA", "rzbPhaseInB", "rzbPhaseBackupInD"}) {
        EXPECT_TRUE(Push(*window, name)->isChecked()) << name;
        EXPECT_EQ(Push(*window, name)->text(), QStringLiteral("Inverse")) << name;
    }
    EXPECT_EQ(Push(*window, "rzbPhaseInC")->text(), QStringLiteral("Normal"));
    EXPECT_EQ(Commands(code::Mute).size(), 1u);
    EXPECT_EQ(Commands(code::Polarity).size(), 1u);
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(StripsTest, RefreshWritesEveryStripWithoutSending) {
    {
        // Channels 0–3 are inputs A–D and 4–11 are Out1–Out8. So gain 400 on channel 4 is Out1 at
        // +12.0 dB (position 120), mute 11 is Out8, and polarity 2 is InC.
        SuppressSending guard(window->model());
        window->model().SetGain(4, 400);
        window->model().SetMute(11, true);
        window->model().SetPolarity(2, true);
    }
    sent.clear();
    window->RefreshAllControls();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Slider(*window, "isGainBackupOut1")->value(), 120);
    EXPECT_EQ(Edit(*window, "cvdGainOut1")->text(), QStringLiteral("+12.0dB"));
    EXPECT_TRUE(Push(*window, "rzbMuteBackupOut8")->isChecked());
    EXPECT_EQ(Push(*window, "rzbPhaseBackupInC")->text(), QStringLiteral("Inverse"));
}

TEST_F(StripsTest, MeterFrameSetsBarsAndLampsAndResetClearsThem) {
    MeterFrame frame;
    // Inputs 0–3 get positions 9, 8, 7 and 6, and outputs 4–11 get 0 to 7. So InA reads 9, InC
    // reads 7 and Out8 (channel 11) reads 7.
    for (int ch = 0; ch < 12; ++ch) frame.position[static_cast<std::size_t>(ch)] = ch < 4 ? 9 - ch : ch - 4;
    // compressor[1] and limiter[7] both light the limit lamp of an output, Out2 and Out8, at
    // position 1. Out1 has neither, so its lamp stays at 0.
    frame.compressor[1] = true;
    frame.limiter[7] = true;
    window->ShowMeters(frame);
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLevelInA"))->Position(), 9);
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLevelBackupInC"))->Position(), 7);
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLevelOut8"))->Position(), 7);
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLevelBackupOut8"))->Position(), 7);
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLevelInA"))->LitCount(), 9);
    for (const char* lit : {"pbLimitOut2", "pbLimitBackupOut2", "pbLimitOut8", "pbLimitBackupOut8"}) {
        EXPECT_EQ(Bar(*window, QLatin1String(lit))->Position(), 1) << lit;
    }
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLimitBackupOut1"))->Position(), 0);
    // After the reset, every bar and lamp checked below reads 0.
    window->presenter().ResetMeters();
    for (const char* name : {"pbLevelInA", "pbLevelBackupInC", "pbLevelOut8", "pbLimitOut2", "pbLimitBackupOut8"}) {
        EXPECT_EQ(Bar(*window, QLatin1String(name))->Position(), 0) << name;
    }
}

TEST_F(StripsTest, MatrixRoutingAndMixingLevels) {
    MatrixPage& matrix = Matrix();
    QPushButton* route = Push(*window, "rzbCMatrixOut5");
    // routingButton(2, 4) is input C to Out5. Clicking it toggles bit 2 (0b100) of channel 8's
    // routing word, since channel 8 is Out5.
    ASSERT_EQ(route, matrix.routingButton(2, 4));
    const unsigned before = window->model().GetRouting(8);
    route->click();
    EXPECT_EQ(window->model().GetRouting(8), before ^ 0b100u);
    ASSERT_EQ(Commands(code::Matrix).size(), 1u);

    // Typed levels: the text is read, limited and shown again; nonsense restores it.
    QLineEdit* level = Edit(*window, "cvdBMatrixOut2");
    // mixText(1, 1) is input B into Out2, which is model mix (5, 1).
    ASSERT_EQ(level, matrix.mixText(1, 1));
    struct Case { const char* typed; int position; const char* shown; };
    // "-25.7dB" lands on the half-dB grid below -20 at -25.5 (-200 - 11 → position -211). "1.2.3"
    // and "--3" are rejected and the previous -12.3 comes back. "5" is limited to the 0 dB top of
    // a mix level, which is position 0 and model 280.
    for (const Case c : {Case{"-25.7dB", -211, "-25.5dB"}, Case{"-12.34", -123, "-12.3dB"}, Case{"1.2.3", -123, "-12.3dB"},
                         Case{"--3", -123, "-12.3dB"}, Case{"5", 0, "+0.0dB"}}) {
        level->setText(QLatin1String(c.typed));
        emit level->editingFinished();
        EXPECT_EQ(matrix.mixArrows(1, 1)->value(), c.position) << c.typed;
        EXPECT_EQ(level->text(), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(window->model().GetMix(5, 1), c.position + 280) << c.typed;
    }
    // Three commands are sent: -211, -123 and 0.
    EXPECT_EQ(Commands(code::Mix).size(), 3u);  // invalid entries send nothing
    // The arrows step the level and write the text.
    matrix.mixArrows(1, 1)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(level->text(), QStringLiteral("-0.1dB"));
    EXPECT_EQ(window->model().GetMix(5, 1), 279);

    // A refresh writes buttons and levels from the model without sending.
    {
        SuppressSending guard(window->model());
        // Routing word 0b1001 on Out8 selects inputs A and D but not B. Mix 0 is position -280,
        // which shows -60.0 dB.
        window->model().SetRoutingWord(11, 0b1001);
        window->model().SetMix(11, 3, 0);
    }
    sent.clear();
    window->RefreshAllControls();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Push(*window, "rzbAMatrixOut8")->isChecked());
    EXPECT_FALSE(Push(*window, "rzbBMatrixOut8")->isChecked());
    EXPECT_TRUE(Push(*window, "rzbDMatrixOut8")->isChecked());
    EXPECT_EQ(Edit(*window, "cvdDMatrixOut8")->text(), QStringLiteral("-60.0dB"));
}

TEST_F(StripsTest, DelayTypedInEachUnitAndUnitsRewriteEveryText) {
    DelayPage& delay = *window->pageAs<DelayPage>(page::kDelay);
    QLineEdit* text = Edit(*window, "cvdDelayInC");
    ASSERT_EQ(text, delay.text(2));
    auto type = [&](const char* typed) {
        text->setText(QLatin1String(typed));
        emit text->editingFinished();
    };
    type("2.5ms");
    // In milliseconds the model counts 96 units per ms, so 2.5 ms is 240 and 9600 below is 100.000
    // ms.
    EXPECT_EQ(window->model().GetDelay(2), 240);
    EXPECT_EQ(text->text(), QStringLiteral("2.500ms"));
    EXPECT_EQ(delay.timeLabel(2)->text(), QStringLiteral("2.500ms"));
    // Unreadable text restores the previous text, keeps the delay and sends nothing.
    type("abc");
    EXPECT_EQ(text->text(), QStringLiteral("2.500ms"));
    EXPECT_EQ(window->model().GetDelay(2), 240);

    // Unit 1 shows distances. The same 240 units read 0.859 m, and every channel's text is
    // rewritten, not only the edited one.
    Push(*window, "rzbUnit1")->click();
    EXPECT_EQ(window->model().GetDelayUnit(), 1);
    EXPECT_EQ(text->text(), QStringLiteral("0.859m"));
    EXPECT_EQ(Edit(*window, "cvdDelayOut8")->text(), QStringLiteral("0.000m"));  // every channel
    // A number without a suffix is read in the current unit. 10 m stores 2794 whole units, which
    // read back as 9.997 m.
    type("10");
    EXPECT_EQ(window->model().GetDelay(2), 2794);
    EXPECT_EQ(text->text(), QStringLiteral("9.997m"));
    Push(*window, "rzbUnit2")->click();
    // A "ft" suffix is accepted while unit 2 is selected, and 1 ft stores 85.
    type("1ft");
    EXPECT_EQ(window->model().GetDelay(2), 85);
    // An out-of-range entry is limited to kMaxDelay.
    type("99999");
    EXPECT_EQ(window->model().GetDelay(2), kMaxDelay);
    // The two unit clicks send two unit commands. The four accepted entries send four delay
    // commands, all replaceable; "abc" sent none.
    EXPECT_EQ(Commands(code::DelayUnit).size(), 2u);
    EXPECT_EQ(Commands(code::Delay).size(), 4u);
    for (const Sent& s : Commands(code::Delay)) EXPECT_FALSE(s.keep);

    // A refresh sets the model's unit down and writes without sending.
    {
        SuppressSending guard(window->model());
        // A refresh takes the unit from the model, so rzbUnit0 becomes checked. Delay 9600 on
        // channel 9 (Out6) shows 100.000 ms, and the slider holds the raw units.
        window->model().SetDelayUnit(DelayUnit::Ms);
        window->model().SetDelay(9, 9600);
    }
    sent.clear();
    window->RefreshAllControls();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Push(*window, "rzbUnit0")->isChecked());
    EXPECT_EQ(Edit(*window, "cvdDelayOut6")->text(), QStringLiteral("100.000ms"));
    EXPECT_EQ(Slider(*window, "isDelayOut6")->value(), 9600);
}

TEST_F(StripsTest, DraggingTheSpeakerStopsAtTheSliderEndsAndFollowsTheGroup) {
    LinkABD();
    window->rzbMenuInAClick(page::kDelay);
    window->show();
    DelayPage& delay = *window->pageAs<DelayPage>(page::kDelay);
    QLabel* line = delay.line(0);
    QLabel* picture = delay.picture(0);
    ASSERT_TRUE(line->isVisible());
    // A drag has to start on the speaker picture. A press elsewhere on the line is ignored, as the
    // end of the test checks.
    const QPoint grab = picture->geometry().center();
    QTest::mousePress(line, Qt::LeftButton, {}, grab);
    // Moving to mid-line must give roughly half the range, with the picture centred under the
    // cursor within 2 px.
    QTest::mouseMove(line, QPoint(line->width() / 2, grab.y()));
    const int half = delay.slider(0)->value();
    EXPECT_GT(half, kMaxDelay / 3);
    EXPECT_LT(half, 2 * kMaxDelay / 3);
    EXPECT_NEAR(picture->geometry().center().x(), line->width() / 2, 2);  // under the cursor
    // Going 200 px past the end stops at kMaxDelay, shown as 680.000 ms. Linked B and D (1 and 3)
    // follow, and C (2) stays at 0.
    QTest::mouseMove(line, QPoint(line->width() + 200, grab.y()));
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(line->width() + 200, grab.y()));
    EXPECT_EQ(delay.slider(0)->value(), kMaxDelay);
    EXPECT_EQ(delay.text(0)->text(), QStringLiteral("680.000ms"));
    for (int ch : {1, 3}) {
        EXPECT_EQ(delay.slider(ch)->value(), kMaxDelay);
        EXPECT_EQ(delay.timeLabel(ch)->text(), QStringLiteral("680.000ms"));
    }
    EXPECT_EQ(delay.slider(2)->value(), 0);
    EXPECT_EQ(window->model().GetDelay(3), kMaxDelay);
    // Each delay command must carry 0, A's index, in its first byte, so the group gets no commands
    // of its own. An empty payload maps to -1 and fails.
    for (const Sent& s : Commands(code::Delay)) EXPECT_EQ(s.cmd.data.empty() ? -1 : s.cmd.data[0], 0);
    // A press away from the picture does not drag.
    QTest::mousePress(line, Qt::LeftButton, {}, QPoint(5, grab.y()));
    QTest::mouseMove(line, QPoint(6, grab.y()));
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(6, grab.y()));
    EXPECT_EQ(delay.slider(0)->value(), kMaxDelay);
}

// ---- Against the virtual unit ---------------------------------------------------------

class StripsSimTest : public SimWindowTest {};

TEST_F(StripsSimTest, EditsReachTheUnitAndMetersFollowTheSignal) {
    // --verbose makes the simulator log each command it receives, so each edit can be checked as
    // it arrives.
    Simulator sim({QStringLiteral("--verbose")});
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    ASSERT_TRUE(Connect(sim.port()));

    // Link A, B and D on the unit; outputs 1 and 2 fed by input A alone.
    window->model().SetLinkWord(0, 0b1011);
    window->model().SetLinkWord(1, 0);
    window->model().SetLinkWord(3, 0);
    window->model().SetRoutingWord(4, 1);
    // Only the routing of Out1 is awaited before Out2's routing is set. Both outputs are fed by
    // input A alone.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QLatin1String("3A routing ch=4(Out1) routing=1")); }));
    window->model().SetRoutingWord(5, 1);
    // B's page button shows the group head's panels; edit its gain from the keyboard.
    window->rzbMenuInAClick(1);
    QSlider* gain = Slider(*window, "isGainInA");
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(gain->isVisible());
    sent.clear();
    gain->setFocus();
    // Ten Key_Down steps send ten gain commands. A ends at 280 - 10 = 270 (-1.0 dB), and D's twin
    // shows -10.
    for (int i = 0; i < 10; ++i) QTest::keyClick(gain, Qt::Key_Down);
    EXPECT_EQ(SentCount(code::Gain), 10);
    // Each edit below is checked at the unit as it arrives.
    auto took = [&](const char* line) { return WaitFor([&] { return sim.Log().contains(QLatin1String(line)); }); };
    EXPECT_TRUE(took("34 gain ch=0(InA) gain=270"));
    EXPECT_EQ(Slider(*window, "isGainBackupInD")->value(), -10);
    // The twin on the Gain page, mute of output 2, polarity of output 3.
    Slider(*window, "isGainBackupOut1")->setValue(-30);
    EXPECT_TRUE(took("34 gain ch=4(Out1) gain=250"));
    Push(*window, "rzbMuteBackupOut2")->click();
    Push(*window, "rzbPhaseOut3")->click();
    EXPECT_TRUE(took("36 polarity ch=6(Out3) inverted=1"));
    // Never a gain command for the linked channels B and D.
    EXPECT_FALSE(sim.Log().contains(QLatin1String("gain ch=1")));
    EXPECT_FALSE(sim.Log().contains(QLatin1String("gain ch=3")));
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }));

    // A typed delay and a speaker drag on the Delay page.
    window->rzbMenuInAClick(page::kDelay);
    // Meters again: "10m" becomes 2794 units on InC at the unit.
    Push(*window, "rzbUnit1")->click();
    EXPECT_TRUE(took("15 delay unit"));
    QLineEdit* delayText = Edit(*window, "cvdDelayInC");
    delayText->setText(QStringLiteral("10m"));
    emit delayText->editingFinished();
    EXPECT_TRUE(took("38 delay ch=2(InC)"));
    DelayPage& delay = *window->pageAs<DelayPage>(page::kDelay);
    QLabel* line = delay.line(7);
    const QPoint grab = delay.picture(7)->geometry().center();
    // Out4 (delay index 7) is dragged 50 px past the end, which stores kMaxDelay.
    QTest::mousePress(line, Qt::LeftButton, {}, grab);
    QTest::mouseMove(line, QPoint(line->width() + 50, grab.y()));
    QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(line->width() + 50, grab.y()));
    EXPECT_TRUE(took("38 delay ch=7(Out4)"));

    // Test tone on every input.
    window->session()->SetTestTone(1, 0);
    ASSERT_TRUE(WaitFor([&] {
        return Bar(*window, QStringLiteral("pbLevelBackupInC"))->Position() >= 5 &&
               Bar(*window, QStringLiteral("pbLevelBackupOut1"))->Position() > 0;
    }));
    EXPECT_EQ(Bar(*window, QStringLiteral("pbLevelBackupOut2"))->Position(), 0);  // muted

    // Read the unit back through a fresh connection.
    window.reset();
    ASSERT_TRUE(Connect(sim.port()));
    const UnitModel& unit = window->model();
    EXPECT_EQ(unit.GetGain(0), 270);
    EXPECT_EQ(unit.GetGain(1), 270);
    EXPECT_EQ(unit.GetGain(3), 270);
    EXPECT_EQ(unit.GetGain(2), 280);
    EXPECT_EQ(unit.GetGain(4), 250);
    EXPECT_TRUE(unit.IsMuted(5));
    EXPECT_TRUE(unit.GetPolarity(6));
    EXPECT_EQ(unit.GetDelayUnit(), 1);
    EXPECT_EQ(unit.GetDelay(2), 2794);
    EXPECT_EQ(unit.GetDelay(7), kMaxDelay);
    EXPECT_EQ(Edit(*window, "cvdDelayInC")->text(), QStringLiteral("9.997m"));
    EXPECT_EQ(Slider(*window, "isGainBackupInD")->value(), -10);
    EXPECT_EQ(unit.GetDelayUnit(), 1);
    EXPECT_EQ(unit.GetDelay(2), 2794);
    EXPECT_EQ(unit.GetDelay(7), kMaxDelay);
    EXPECT_EQ(Edit(*window, "cvdDelayInC")->text(), QStringLiteral("9.997m"));
}

}  // namespace
}  // namespace merida::test
