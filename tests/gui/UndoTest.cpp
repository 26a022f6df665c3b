// Undo and redo: steps made by gestures on the real widgets, the Edit menu, and what the
// unit receives when a step is undone and redone (against merida-sim).

#include <QAction>
#include <QLabel>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <set>

#include "protocol/Commands.h"
#include "tests/gui/SimFixture.h"
#include "ui/EditHistory.h"

namespace merida::test {
namespace {

// Drives the editor window's real widgets and Edit menu to check how edits become undo steps and
// what the model, the sliders and the outgoing commands show when a step is undone or redone,
// first against recorded sends and then against a running merida-sim. HandleCentre and Drag turn a
// slider's handle position into mouse events. The UndoTest fixture wraps the window's EditHistory,
// named lookups and the recorded `sent` list. Each test clears `sent` just before the undo or redo
// it checks, so that only the commands from that step are counted. In these tests a gain slider
// shows the model's gain minus 280, so slider 0 means a model gain of 280.
QPoint HandleCentre(QSlider* slider) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    // The style draws the handle from the style option, and here the option is filled as the
    // slider fills its own: a vertical slider counts as upside down unless its appearance is
    // inverted. Without this, the computed point would not match the drawn handle.
    opt.upsideDown = slider->orientation() == Qt::Horizontal ? slider->invertedAppearance() : !slider->invertedAppearance();
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).center();
}

// A mouse drag of the slider's handle: press, several moves `dy` pixels each, release.
void Drag(QSlider* slider, int moves, int dy) {
    // The press must land on the handle wherever the current value puts it. A press elsewhere on
    // the track makes a page step, not a drag.
    QPoint at = HandleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    for (int i = 0; i < moves; ++i) {
        at.ry() += dy;
        QTest::mouseMove(slider, at);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
}

class UndoTest : public WindowTest {
protected:
    EditHistory& history() { return window->history(); }
    QSlider* Slider(const char* name) { return window->Control<QSlider>(QLatin1String(name)); }
    QAction* Action(const char* name) { return window->Action(QLatin1String(name)); }
    // Keeps, in order, the recorded sends whose command code is `c`. The filter is needed because
    // one edit can also cause sends with other codes.
    std::vector<Sent> Commands(std::uint8_t c) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.cmd.code == c) out.push_back(s);
        return out;
    }
};

TEST_F(UndoTest, ADragIsOneStepNamedInTheEditMenu) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));  // the shortcuts are the window's
    QSlider* gain = Slider("isGainBackupOut3");
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(gain->isVisible());
    EXPECT_FALSE(Action("Undo")->isEnabled());
    EXPECT_EQ(Action("Undo")->text(), QStringLiteral("Undo"));

    // Six moves of -4 pixels go up the vertical slider and raise the value, so this drag makes
    // several gain commands but still only one history step.
    Drag(gain, 6, -4);
    QCoreApplication::processEvents();
    const int moved = gain->value();
    ASSERT_GT(moved, 0);
    ASSERT_GE(Commands(code::Gain).size(), 3u) << "a drag of several moves";
    EXPECT_EQ(history().UndoCount(), 1);
    EXPECT_EQ(Action("Undo")->text(), QStringLiteral("Undo Out3 gain"));
    EXPECT_TRUE(Action("Undo")->isEnabled());
    EXPECT_FALSE(Action("Redo")->isEnabled());
    // Language 0 renames both the step text and the menu title. Language 2 gives back the English
    // texts that the rest of the test expects.
    window->SelectLanguage(0);
    EXPECT_EQ(Action("Undo")->text(), QString::fromUtf8("撤销 Out3 增益"));
    EXPECT_EQ(Action("Edit")->text(), QString::fromUtf8("编辑"));
    window->SelectLanguage(2);

    // Undo through the menu item: the model, both sliders and one command with the old value.
    sent.clear();
    // The undo sends the value from before the drag as one command. The bytes are the channel and
    // then 280 with its low byte first: 0x18 + 0x01 × 256 = 280.
    Action("Undo")->trigger();
    EXPECT_EQ(window->model().GetGain(6), 280);
    EXPECT_EQ(gain->value(), 0);
    EXPECT_EQ(Slider("isGainOut3")->value(), 0);
    const auto undone = Commands(code::Gain);
    ASSERT_EQ(undone.size(), 1u);
    EXPECT_EQ(undone[0].cmd.data, (std::vector<std::uint8_t>{6, 0x18, 0x01}));  // 280
    EXPECT_EQ(Action("Redo")->text(), QStringLiteral("Redo Out3 gain"));
    EXPECT_EQ(history().UndoCount(), 0);

    // Redo by its shortcut.
    sent.clear();
    // Ctrl+Y is sent to the slider, not to the menu. It works only because the window is active
    // and the shortcut belongs to the window.
    QTest::keyClick(gain, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(gain->value(), moved);
    // The model holds the slider value plus 280, so the redo restores exactly the dragged gain.
    EXPECT_EQ(window->model().GetGain(6), moved + 280);
    EXPECT_EQ(Commands(code::Gain).size(), 1u);
    // And undo by Ctrl+Z.
    QTest::keyClick(gain, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(gain->value(), 0);
}

TEST_F(UndoTest, KeysTypedValuesAndClicksAreStepsOfTheirOwn) {
    window->show();
    QSlider* gain = Slider("isGainBackupInA");
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_Up);
    QTest::keyClick(gain, Qt::Key_Up);
    QCoreApplication::processEvents();
    // Each arrow key press is a step of its own, while a drag is one step however many moves it
    // has.
    EXPECT_EQ(history().UndoCount(), 2);
    window->findChild<QPushButton*>(QStringLiteral("rzbMuteBackupInB"))->click();
    QCoreApplication::processEvents();

    window->rzbMenuInAClick(page::kDelay);
    QLineEdit* delay = window->Control<QLineEdit>(QStringLiteral("cvdDelayInC"));
    ASSERT_NE(delay, nullptr);
    QTest::mouseClick(delay, Qt::LeftButton);
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("2"));
    QTest::keyClick(delay, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The typed 2 reaches the model as 192 for InC, which is channel 2, when Return commits it.
    ASSERT_EQ(window->model().GetDelay(2), 192);
    // There are four steps: two key presses, the mute click and the typed delay.
    EXPECT_EQ(history().UndoCount(), 4);
    EXPECT_EQ(ParamName(*history().UndoParam()), "InC delay");

    history().Undo();
    EXPECT_EQ(window->model().GetDelay(2), 0);
    // Undo also rewrites the line edit in its display format, and not only the model.
    EXPECT_EQ(delay->text(), QStringLiteral("0.000ms"));
    history().Undo();
    EXPECT_FALSE(window->model().IsMuted(1));
    history().Undo();
    // Three undos leave only the first Up press, so the gain is 280 + 1 = 281.
    EXPECT_EQ(window->model().GetGain(0), 281);
    // A new edit drops what could be redone.
    EXPECT_EQ(history().RedoCount(), 3);
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_Down);
    QCoreApplication::processEvents();
    // The Down press is a new edit, so it drops all three redo steps. It also adds one step to the
    // one that was left, giving two.
    EXPECT_EQ(history().RedoCount(), 0);
    EXPECT_EQ(history().UndoCount(), 2);
}

TEST_F(UndoTest, ALinkedEditIsOneStepUndoneWithOneCommandForTheEditedChannel) {
    window->show();
    {
        SuppressSending guard(window->model());
        // 0b1011 links channels 0, 1 and 3 through channel 0's word. This is why all three are
        // checked below.
        window->model().SetLinkWord(0, 0b1011);
        window->model().SetLinkWord(1, 0);
        window->model().SetLinkWord(3, 0);
    }
    // Three-pixel moves go down the slider, so the gain drops below 280. The linked channel 3
    // follows it, yet the history still holds one step.
    Drag(Slider("isGainBackupInB"), 5, 3);
    QCoreApplication::processEvents();
    const int moved = window->model().GetGain(1);
    ASSERT_LT(moved, 280);
    EXPECT_EQ(window->model().GetGain(3), moved);
    EXPECT_EQ(history().UndoCount(), 1);
    EXPECT_EQ(ParamName(*history().UndoParam()), "InB gain");
    sent.clear();
    history().Undo();
    // Undo puts every linked channel back, but only the dragged channel, InB, gets a command.
    for (int ch : {0, 1, 3}) EXPECT_EQ(window->model().GetGain(ch), 280) << ch;
    const auto gains = Commands(code::Gain);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(gains[0].cmd.data[0], 1);
    // The slider for InD, which is linked channel 3, follows the undo even though no command was
    // sent for it.
    EXPECT_EQ(Slider("isGainBackupInD")->value(), 0);
}

TEST_F(UndoTest, TurningTheWheelOverOneControlIsOneStep) {
    window->show();
    const auto turn = [](QSlider* slider, int notches) {
        const QPoint at = HandleCentre(slider);
        slider->setFocus();  // the wheel turns only the control that has the focus
        for (int i = 0; i < notches; ++i) {
            // An angle delta of 120 is one standard wheel notch.
            QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(slider, &wheel);
        }
    };
    turn(Slider("isGainBackupInC"), 4);
    turn(Slider("isGainBackupOut5"), 2);
    QCoreApplication::processEvents();
    ASSERT_GT(window->model().GetGain(2), 281);
    // Turns on two different controls give two steps, and undo removes them newest first: Out5
    // (channel 8) goes back while InC keeps its turns.
    EXPECT_EQ(history().UndoCount(), 2);
    history().Undo();
    EXPECT_EQ(window->model().GetGain(8), 280);
    EXPECT_GT(window->model().GetGain(2), 281);
    history().Undo();
    EXPECT_EQ(window->model().GetGain(2), 280);
}

TEST_F(UndoTest, NamesAndBypassSwitchesAreStepsSentAsTheWindowSendsThem) {
    window->SetChannelNameAndShow(2, ChannelName{'K', 'i', 'c', 'k'});
    // Closing the step keeps the name change apart from the bypass edit that follows.
    history().CloseStep();
    // As a channel page's EQ bypass switch does: the model, then the command.
    window->model().SetEqBypass(6, 1 << 2);
    window->context().Send(CM_MCS_CMD(1, code::EqBypass, 6, 1), false);
    history().CloseStep();
    ASSERT_EQ(history().UndoCount(), 2);
    EXPECT_EQ(ParamName(*history().UndoParam()), "Out3 EQ bypass");

    sent.clear();
    history().Undo();
    EXPECT_FALSE(window->model().IsEqBypassed(6));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd.code, code::EqBypass);
    EXPECT_EQ(sent[0].cmd.data, (std::vector<std::uint8_t>{6, 0}));
    history().Undo();
    EXPECT_EQ(window->model().GetNameText(2), "InC");
    EXPECT_EQ(window->Control<QLabel>(QStringLiteral("lbMatrixChNameInC"))->text(), QStringLiteral("InC"));
    // `sent` was cleared before the first undo, so this single name command comes from the undo.
    EXPECT_EQ(SentCount(code::ChannelName), 1);
}

TEST_F(UndoTest, AnActionInAStepIsOneStepAndLoadsClearTheHistory) {
    {
        // While the Step object lives, every model change goes into one history step. Its
        // destruction at the end of the block closes that step.
        EditHistory::Step step(history());
        for (int band = 0; band < kOutputPeqBands; ++band) {
            PeqBand b = window->model().GetPeqBand(7, band);
            b.gain = 150;
            // The flag is true only for band 3, and the redo below shows that band ending up
            // bypassed.
            window->model().SetPeqBand(7, band, b, band == 3);
        }
    }
    EXPECT_EQ(history().UndoCount(), 1);
    // The step is named after its first change, index 0, which is shown as band 1.
    EXPECT_EQ(ParamName(*history().UndoParam()), "Out4 PEQ band 1");
    sent.clear();
    history().Undo();
    EXPECT_EQ(Commands(code::Peq).size(), static_cast<std::size_t>(kOutputPeqBands));
    // One command per band: the link replaces a queued frame only by one for the same band.
    std::set<std::uint8_t> bands;
    for (const Sent& s : Commands(code::Peq)) bands.insert(s.cmd.data.at(1));
    EXPECT_EQ(bands.size(), static_cast<std::size_t>(kOutputPeqBands));
    // After undoing the single step, the whole model image is back to the defaults.
    EXPECT_EQ(window->model().image(), DefaultImage());
    history().Redo();
    EXPECT_TRUE(window->model().IsPeqBandBypassed(7, 3));
    EXPECT_FALSE(history().IsClean());
    // Clean marks a position in the history. Undoing moves away from it and redoing returns to it.
    history().MarkClean();
    EXPECT_TRUE(history().IsClean());
    history().Undo();
    EXPECT_FALSE(history().IsClean());
    history().Redo();
    EXPECT_TRUE(history().IsClean());

    // Every load refreshes all controls, and so clears.
    window->RefreshAllControls();
    EXPECT_EQ(history().UndoCount(), 0);
    EXPECT_EQ(history().RedoCount(), 0);
    EXPECT_FALSE(Action("Undo")->isEnabled());
}

// ---- Against the virtual unit ---------------------------------------------------------------

class UndoSimTest : public SimWindowTest {};

TEST_F(UndoSimTest, UndoAndRedoReachTheUnitAndARecallClears) {
    Simulator sim({QStringLiteral("--verbose")});
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    ASSERT_TRUE(Connect(sim.port()));
    EXPECT_EQ(window->history().UndoCount(), 0);
    // Waits until the simulator log contains the given line, which shows the unit decoded that
    // command.
    auto took = [&](const QString& line) { return WaitFor([&] { return sim.Log().contains(line); }); };

    // A drag of Out3's gain, a matrix click and a typed delay.
    QSlider* gain = window->Control<QSlider>(QStringLiteral("isGainBackupOut3"));
    ASSERT_NE(gain, nullptr);
    Drag(gain, 5, -4);
    const int dragged = window->model().GetGain(6);
    ASSERT_GT(dragged, 280);
    ASSERT_TRUE(took(QStringLiteral("34 gain ch=6(Out3) gain=%1").arg(dragged)));
    window->rzbMenuInAClick(page::kDelay);
    QLineEdit* delay = window->Control<QLineEdit>(QStringLiteral("cvdDelayInB"));
    QTest::mouseClick(delay, Qt::LeftButton);
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("2"));
    QTest::keyClick(delay, Qt::Key_Return);
    ASSERT_TRUE(took(QStringLiteral("38 delay ch=1(InB) samples=192")));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->history().UndoCount(), 2);

    // Undo both: the unit receives the old values.
    window->history().Undo();
    EXPECT_TRUE(took(QStringLiteral("38 delay ch=1(InB) samples=0")));
    window->history().Undo();
    EXPECT_TRUE(took(QStringLiteral("34 gain ch=6(Out3) gain=280")));
    // Redo the gain: the new value again.
    window->history().Redo();
    EXPECT_EQ(gain->value(), dragged - 280);

    // Read the unit's image through a fresh connection: the redone gain, the undone delay.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().count(QStringLiteral("34 gain ch=6(Out3) gain=%1").arg(dragged)) >= 2; }));
    window.reset();
    ASSERT_TRUE(Connect(sim.port()));
    EXPECT_EQ(window->model().GetGain(6), dragged);
    EXPECT_EQ(window->model().GetDelay(1), 0);
    // A window built by a new connection starts with an empty history.
    EXPECT_EQ(window->history().UndoCount(), 0);

    // A recall reads the unit: the history is gone.
    Drag(window->Control<QSlider>(QStringLiteral("isGainBackupOut1")), 3, -4);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->history().UndoCount(), 1);
    window->session()->RecallPreset(0);
    // The recall clears the history only after it finishes reading, so the test waits for both the
    // empty history and the level polling.
    ASSERT_TRUE(WaitFor([&] { return window->history().UndoCount() == 0 && window->session()->IsLevelPolling(); }));
    EXPECT_FALSE(window->Action(QStringLiteral("Undo"))->isEnabled());
}

}  // namespace
}  // namespace merida::test
