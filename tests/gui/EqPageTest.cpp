// EQ and crossover editing on the channel pages: the rules behind the band editor, the
// panel keys and the drag; the three ways of editing a band in the window (band editor,
// panel, chart handle) with the commands they send; bypass, reset, view and overlays; the
// layout in both languages; and the same edits against merida-sim on 127.0.0.1, read back
// from the unit.

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "controls/ResponsePlot.h"
#include "controls/BandEditor.h"
#include "curves/Plot.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "tests/gui/SimFixture.h"
#include "ui/dialogs/EqResetDialog.h"
#include "ui/pages/ChannelPage.h"
#include "ui/pages/EqEditor.h"
#include "ui/ResponseCurves.h"
#include "ui/Theme.h"

namespace merida::test {
namespace {

// ---- Rules --------------------------------------------------------------------------------

TEST(EqRules, QAfterAnEditInTheBandEditor) {
    struct Case {
        int type, q, storedType, storedQ, expected;
    };
    const int q8 = QToQIndex(8.0);
    const Case cases[] = {
        {1, q8, 0, q8, eq::kShelfStartQIndex},  // Peak Q 8 -> Low Shelf: 0.71
        {1, 10, 0, q8, 10},                      // already 0.71
        {1, 50, 1, 50, eq::kShelfMaxQIndex},     // a shelf's Q stops at 3.0
        {6, 20, 6, 20, 20},                      // within the limit
        {0, 35, 1, 10, 10},                      // back to Peak: the stored Q
        {7, q8, 0, q8, q8},                      // Peak -> Allpass1 keeps its Q
        {0, 70, 0, 35, 70},                      // Peak: any Q
        {8, 90, 8, 90, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eq::QIndexAfterEdit(c.type, c.q, c.storedType, c.storedQ), c.expected)
            << c.type << " " << c.q << " " << c.storedType << " " << c.storedQ;
    }
    EXPECT_NEAR(QIndexToQ(eq::kShelfStartQIndex), 0.71, 0.005);
    EXPECT_NEAR(QIndexToQ(eq::kShelfMaxQIndex), 3.0, 0.005);
}

TEST(EqRules, PanelKeys) {
    using eq::PanelSlider;
    struct Case {
        int key;
        bool handled;
        PanelSlider slider;
        int step;
    };
    const Case cases[] = {
        {Qt::Key_Left, true, PanelSlider::Frequency, -1}, {Qt::Key_Right, true, PanelSlider::Frequency, 1},
        {Qt::Key_Plus, true, PanelSlider::Q, 1},          {Qt::Key_Equal, true, PanelSlider::Q, 1},
        {Qt::Key_Minus, true, PanelSlider::Q, -1},        {Qt::Key_Underscore, true, PanelSlider::Q, -1},
        {Qt::Key_Up, true, PanelSlider::Gain, 1},         {Qt::Key_Down, true, PanelSlider::Gain, -1},
        {Qt::Key_Shift, false, {}, 0},                    {Qt::Key_A, false, {}, 0},
        {Qt::Key_Return, false, {}, 0},
    };
    for (const Case& c : cases) {
        const auto step = eq::PanelKeyStep(c.key);
        ASSERT_EQ(step.has_value(), c.handled) << c.key;
        if (!step) continue;
        EXPECT_EQ(step->slider, c.slider) << c.key;
        EXPECT_EQ(step->step, c.step) << c.key;
    }
}

// A band follows the pointer's vertical movement from where it was caught: catching a
// cut band (or crossing 0 dB) never changes its gain by itself.
TEST(EqRules, DragGainFollowsTheMovementSinceTheGrab) {
    const chart::Range y{-18.0, 18.0};
    constexpr double h = 360.0;  // 10 pixels per dB
    struct Case {
        double py, grabPy;
        int grabTenths, tenths;
    };
    const Case cases[] = {
        {150.0, 150.0, -60, -60},  // caught, not moved: a cut band stays where it was
        {151.0, 150.0, -60, -61},  // one pixel down: 0.1 dB
        {140.0, 150.0, -5, 5},     // up through 0 dB without a jump
        {190.0, 180.0, 0, -10},    {120.0, 180.0, 0, 60},
        {-400.0, 180.0, 0, 120},   {800.0, 180.0, 0, -120},  // limited to +-12 dB
        {150.0, 150.0, 130, 120},  // a gain beyond the limit comes back within it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eq::DragGainTenths(c.py, c.grabPy, c.grabTenths, h, y), c.tenths) << c.py << " " << c.grabTenths;
    }
    EXPECT_EQ(eq::DragGainTenths(10.0, 0.0, 30, 0.0, y), 30);
}

// ---- In the window ------------------------------------------------------------------------

class EqTest : public WindowTest {
protected:
    // A band box that has the focus commits on the way out, while the record still exists.
    void TearDown() override { window.reset(); }
    EqEditor& Eq(int ch) const { return window->pageAs<ChannelPage>(ch)->eq(); }
    ResponsePlot* Chart(int ch) const { return Eq(ch).chart(); }
    void Show(int ch) {
        window->show();
        window->rzbMenuInAClick(ch);
        QApplication::processEvents();
    }
    // Lets the one-shot timers and the group's rebuilds run.
    static void Settle() { QTest::qWait(20); }
    QPoint HandleAt(int ch, int h) const { return Chart(ch)->PlotRect().topLeft() + Chart(ch)->GetBlockPos(h); }
    QPoint PointAt(int ch, double hz, double db) const {
        const chart::PlotMapping& m = Chart(ch)->Mapping();
        const double x = m.ScreenX(chart::FrequencyToX(hz, 4096, 48000.0));
        return Chart(ch)->PlotRect().topLeft() + QPoint(static_cast<int>(x), static_cast<int>(m.ScreenY(db)));
    }
    std::vector<Sent> Commands(std::uint8_t c, int ch = -1) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.cmd.code == c && (ch < 0 || (!s.cmd.data.empty() && s.cmd.data[0] == ch))) out.push_back(s);
        }
        return out;
    }
    void SetBand(int ch, int band, int gain, int freq, int q, int type, bool bypassed = false) {
        SuppressSending guard(window->model());
        window->model().SetPeqBand(ch, band, PeqBand{static_cast<std::uint16_t>(gain), static_cast<std::uint16_t>(freq),
                                                     static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(type)},
                                   bypassed);
    }
    template <typename T = QWidget>
    T* W(const QString& name) const {
        T* w = window->Control<T>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void Wheel(QWidget* w, QPoint at, int delta) {
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    void TypeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(EqTest, TypeChangeFollowsTheQRuleAndSendsTheBandOnce) {
    const int q8 = QToQIndex(8.0);
    SetBand(4, 2, 150, 150, q8, 0);
    window->RefreshAllControls();
    Show(4);
    BandEditor* editor = Eq(4).bands();
    EXPECT_NEAR(editor->GetQValue(2), 8.0, 0.05);
    sent.clear();
    QTest::keyClick(editor->TypeList(2), Qt::Key_Down);  // Peak -> Low Shelf
    EXPECT_EQ(editor->GetTypeValue(2), 1);
    EXPECT_NEAR(editor->GetQValue(2), 0.71, 0.005);
    EXPECT_EQ(editor->QBox(2)->text(), QStringLiteral("0.71"));
    auto peq = Commands(code::Peq);
    ASSERT_EQ(peq.size(), 1u);
    EXPECT_EQ(peq[0].cmd, CM_MCS_PEQ(1, 4, 2, 150, 150, 10, 1, false));
    EXPECT_FALSE(peq[0].keep);
    // The band became the selected one: its button, the panel and the chart follow.
    EXPECT_TRUE(Eq(4).bandButton(2)->isChecked());
    EXPECT_EQ(Eq(4).qSlider()->value(), 10);
    EXPECT_TRUE(Eq(4).keyHelp()->isVisibleTo(Eq(4).keyHelp()->parentWidget()));

    // A shelf's Q slider stops at 3.0.
    Eq(4).qSlider()->setValue(60);
    EXPECT_EQ(Eq(4).qSlider()->value(), eq::kShelfMaxQIndex);
    Settle();
    EXPECT_EQ(window->model().GetPeqBand(4, 2).q, eq::kShelfMaxQIndex);
    EXPECT_EQ(W<QLineEdit>(QStringLiteral("cvdEqBwOut1"))->text(), QStringLiteral("3.00"));

    // Typed values: one command each; a typed Q above 3 on a shelf is brought back to 3.
    sent.clear();
    TypeInto(editor->FreqBox(2), QStringLiteral("2k"));
    TypeInto(editor->QBox(2), QStringLiteral("9"));
    EXPECT_EQ(window->model().GetPeqBand(4, 2).frequency, HzToFreqIndex(2000.0));
    EXPECT_EQ(window->model().GetPeqBand(4, 2).q, eq::kShelfMaxQIndex);
    EXPECT_EQ(editor->QBox(2)->text(), QStringLiteral("3.00"));
    // Enter and the focus leaving a box both commit it; every commit is the band's frame.
    peq = Commands(code::Peq);
    ASSERT_GE(peq.size(), 2u);
    EXPECT_EQ(peq.back().cmd, CM_MCS_PEQ(1, 4, 2, 150, static_cast<unsigned>(HzToFreqIndex(2000.0)), eq::kShelfMaxQIndex, 1, false));
    // Back to Peak: the Q stays what the unit holds.
    QTest::keyClick(editor->TypeList(2), Qt::Key_Up);
    EXPECT_EQ(window->model().GetPeqBand(4, 2).type, 0);
    EXPECT_EQ(window->model().GetPeqBand(4, 2).q, eq::kShelfMaxQIndex);
}

TEST_F(EqTest, PanelKeysAndSlidersStepTheSelectedBand) {
    Show(6);
    QTest::mouseClick(W<QPushButton>(QStringLiteral("rzbEq4Out3")), Qt::LeftButton);
    QLineEdit* box = Eq(6).freqText();
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(Eq(6).freqSlider()->isEnabled());
    struct Case {
        int key;
        int freq, q, gain;  // expected change of the stored band
    };
    const Case cases[] = {{Qt::Key_Right, 1, 0, 0}, {Qt::Key_Left, -1, 0, 0},   {Qt::Key_Plus, 0, 1, 0},
                          {Qt::Key_Equal, 0, 1, 0}, {Qt::Key_Underscore, 0, -1, 0}, {Qt::Key_Up, 0, 0, 1},
                          {Qt::Key_Down, 0, 0, -1}, {Qt::Key_A, 0, 0, 0},       {Qt::Key_Shift, 0, 0, 0}};
    for (const Case& c : cases) {
        const PeqBand before = window->model().GetPeqBand(6, 3);
        sent.clear();
        QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        Settle();
        const PeqBand after = window->model().GetPeqBand(6, 3);
        EXPECT_EQ(after.frequency - before.frequency, c.freq) << c.key;
        EXPECT_EQ(after.q - before.q, c.q) << c.key;
        EXPECT_EQ(after.gain - before.gain, c.gain) << c.key;
        const bool moves = c.freq != 0 || c.q != 0 || c.gain != 0;
        EXPECT_EQ(Commands(code::Peq, 6).size(), moves ? 1u : 0u) << c.key;
        EXPECT_EQ(box->text(), QString::fromStdString(FormatFrequency(after.frequency)).trimmed());
    }
    // A burst of slider moves is one redraw and one command per move, the last one wins.
    sent.clear();
    for (int p = 150; p <= 160; ++p) Eq(6).gainSlider()->setValue(p);
    Settle();
    EXPECT_EQ(window->model().GetPeqBand(6, 3).gain, 160);
    EXPECT_EQ(Eq(6).bands()->GainBox(3)->text(), QStringLiteral("4.0dB"));
    EXPECT_EQ(Commands(code::Peq).size(), 1u);
    // While suppressed (a refresh), a slider move neither redraws nor sends.
    sent.clear();
    {
        SuppressSending guard(window->model());
        Eq(6).gainSlider()->setValue(100);
        Settle();
    }
    Settle();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(window->model().GetPeqBand(6, 3).gain, 160);
}

TEST_F(EqTest, DraggingABandHandleSendsOneFramePerAcceptedMove) {
    Show(4);
    ResponsePlot* chart = Chart(4);
    const QPoint handle = HandleAt(4, 4);
    sent.clear();
    QTest::mousePress(chart, Qt::LeftButton, {}, handle);
    EXPECT_EQ(Eq(4).selectedHandle(), 4);
    EXPECT_TRUE(Eq(4).bandButton(4)->isChecked());
    const QPoint to = PointAt(4, 2000.0, 6.0);
    QTest::mouseMove(chart, to);
    QTest::mouseMove(chart, to);  // the same position again: dropped
    Settle();
    const PeqBand moved = window->model().GetPeqBand(4, 4);
    EXPECT_NEAR(moved.frequency, HzToFreqIndex(2000.0), 1);
    EXPECT_NEAR(moved.gain, 180, 1);
    EXPECT_EQ(Commands(code::Peq).size(), 1u);
    // The editor, the panel and the handle follow the drag.
    EXPECT_EQ(Eq(4).bands()->GetGainValue(4), (moved.gain - 120) * 0.1);
    EXPECT_EQ(Eq(4).gainSlider()->value(), moved.gain);
    EXPECT_NEAR(HandleAt(4, 4).x(), to.x(), 2);
    // Beyond the plot's top left: +12 dB at 19.7 Hz.
    QTest::mouseMove(chart, chart->PlotRect().topLeft() - QPoint(30, 30));
    Settle();
    EXPECT_EQ(window->model().GetPeqBand(4, 4).gain, 240);
    EXPECT_EQ(window->model().GetPeqBand(4, 4).frequency, 0);
    EXPECT_EQ(Eq(4).freqText()->text(), QStringLiteral("19.7Hz"));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, chart->PlotRect().topLeft());
    EXPECT_EQ(Eq(4).selectedHandle(), -1);
    EXPECT_EQ(Commands(code::Peq).size(), 2u);
    // After the release a move is only a hover.
    QTest::mouseMove(chart, to + QPoint(20, 20));
    Settle();
    EXPECT_EQ(Commands(code::Peq).size(), 2u);
    for (const Sent& s : sent) EXPECT_FALSE(s.keep);
}

// Catching a cut band and moving it sideways keeps its gain; moving up through 0 dB changes
// it by the movement only, without a jump.
TEST_F(EqTest, AGrabbedBandKeepsItsGainUntilThePointerMovesVertically) {
    SetBand(4, 2, 60, 170, 35, 0);  // -6.0 dB
    window->RefreshAllControls();
    Show(4);
    ResponsePlot* chart = Chart(4);
    const QPoint handle = HandleAt(4, 2);
    sent.clear();
    QTest::mousePress(chart, Qt::LeftButton, {}, handle);
    ASSERT_EQ(Eq(4).selectedHandle(), 2);
    QTest::mouseMove(chart, handle + QPoint(1, 0));
    Settle();
    EXPECT_EQ(window->model().GetPeqBand(4, 2).gain, 60);
    // Up by the pixels of 6.5 dB: -6.0 dB becomes +0.5 dB.
    const double pixelsPerDb = chart->GetPlotHeight() / (chart->YMax() - chart->YMin());
    QTest::mouseMove(chart, handle + QPoint(1, -static_cast<int>(std::lround(6.5 * pixelsPerDb))));
    Settle();
    EXPECT_NEAR(window->model().GetPeqBand(4, 2).gain, 125, 1);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, handle);
    // The band editor shows what the model holds.
    EXPECT_DOUBLE_EQ(Eq(4).bands()->GetGainValue(2), (window->model().GetPeqBand(4, 2).gain - 120) * 0.1);
}

// Without a selected band the panel edits nothing: its sliders are disabled and its boxes
// show no band's values.
TEST_F(EqTest, ThePanelWithoutABandIsDisabledAndShowsNoValues) {
    Show(6);
    Eq(6).DeselectAllBands();
    EXPECT_FALSE(Eq(6).freqSlider()->isEnabled());
    EXPECT_FALSE(Eq(6).gainSlider()->isEnabled());
    EXPECT_EQ(Eq(6).freqText()->text(), QStringLiteral("\u2014"));
    sent.clear();
    Eq(6).gainSlider()->setValue(200);
    Settle();
    EXPECT_TRUE(sent.empty());
    QTest::mouseClick(W<QPushButton>(QStringLiteral("rzbEq2Out3")), Qt::LeftButton);
    EXPECT_TRUE(Eq(6).freqSlider()->isEnabled());
    EXPECT_EQ(Eq(6).freqText()->text(),
              QString::fromStdString(FormatFrequency(window->model().GetPeqBand(6, 1).frequency)).trimmed());
}

// A crossover frequency can be typed, with the band editor's rules.
TEST_F(EqTest, ACrossoverFrequencyCanBeTyped) {
    Show(6);
    auto* box = W<QLineEdit>(QStringLiteral("cvdLowCutFreqOut3"));
    struct Case {
        const char* typed;
        int index;  // the high-pass frequency index afterwards
    };
    const Case cases[] = {{"2k", HzToFreqIndex(2000.0)}, {"120Hz", HzToFreqIndex(120.0)},
                          {"90000", kMaxFreqIndex},     {"abc", kMaxFreqIndex},  // refused: unchanged
                          {"5", 0}};
    for (const Case& c : cases) {
        sent.clear();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        EXPECT_EQ(window->model().GetXover(6).highPassFrequency, c.index) << c.typed;
        EXPECT_EQ(box->text(), QString::fromStdString(FormatFrequency(c.index)).trimmed()) << c.typed;
    }
    EXPECT_EQ(Commands(code::HighPass, 6).size(), 1u);  // the last one
}

// Band numbers and the overlay toggles' channel names read on the dark buttons (WCAG AA),
// whatever colour their band or curve has.
TEST_F(EqTest, BandAndOverlayCaptionsReadOnTheirButtons) {
    Show(6);
    std::vector<QPushButton*> buttons;
    for (int b = 0; b < 9; ++b) buttons.push_back(Eq(6).bandButton(b));
    for (const char* other : {"1", "2", "4", "5", "6", "7", "8"})
        buttons.push_back(W<QPushButton>(QStringLiteral("vrbShow") + QLatin1String(other) + QStringLiteral("Out3")));
    for (QPushButton* b : buttons) {
        const QPalette p = b->palette();
        EXPECT_GE(theme::Contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5)
            << b->objectName().toStdString();
    }
}

TEST_F(EqTest, PressPicksTheLowestBandTheCrossoverOrNothing) {
    SetBand(5, 2, 120, 170, 35, 0);
    SetBand(5, 5, 120, 170, 35, 0);
    window->RefreshAllControls();
    Show(5);
    ResponsePlot* chart = Chart(5);
    ASSERT_EQ(HandleAt(5, 2), HandleAt(5, 5));
    QTest::mousePress(chart, Qt::RightButton, {}, HandleAt(5, 2));
    EXPECT_EQ(Eq(5).selectedHandle(), -1);
    EXPECT_FALSE(Eq(5).bandButton(2)->isChecked());
    QTest::mouseRelease(chart, Qt::RightButton, {}, HandleAt(5, 2));
    QTest::mousePress(chart, Qt::LeftButton, {}, HandleAt(5, 5));
    EXPECT_EQ(Eq(5).selectedHandle(), 2);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, HandleAt(5, 5));
    // A crossover handle on top of a band wins.
    {
        SuppressSending guard(window->model());
        window->model().SetHighPass(5, 170, 8);
    }
    window->RefreshAllControls();
    QTest::mousePress(chart, Qt::LeftButton, {}, HandleAt(5, curves::HighPassSlot));
    EXPECT_EQ(Eq(5).selectedHandle(), curves::HighPassSlot);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, HandleAt(5, curves::HighPassSlot));
    // Far from every handle: nothing.
    QTest::mousePress(chart, Qt::LeftButton, {}, PointAt(5, 60.0, -15.0));
    EXPECT_EQ(Eq(5).selectedHandle(), -1);
}

TEST_F(EqTest, CrossoverDragSliderSlopeAndBypass) {
    Show(5);
    ResponsePlot* chart = Chart(5);
    sent.clear();
    // The low-pass handle starts at 20 kHz; drag it to about 5 kHz.
    QTest::mousePress(chart, Qt::LeftButton, {}, HandleAt(5, curves::LowPassSlot));
    ASSERT_EQ(Eq(5).selectedHandle(), curves::LowPassSlot);
    QTest::mouseMove(chart, PointAt(5, 5000.0, 0.0));
    Settle();
    const int index = window->model().GetXover(5).lowPassFrequency;
    EXPECT_NEAR(index, HzToFreqIndex(5000.0), 1);
    EXPECT_EQ(W<QSlider>(QStringLiteral("isHighCutFreqOut2"))->value(), index);
    EXPECT_EQ(W<QLineEdit>(QStringLiteral("cvdHighCutFreqOut2"))->palette().color(QPalette::Text), QColor(0, 176, 0));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, PointAt(5, 5000.0, 0.0));
    EXPECT_NE(W<QLineEdit>(QStringLiteral("cvdHighCutFreqOut2"))->palette().color(QPalette::Text), QColor(0, 176, 0));
    EXPECT_EQ(Commands(code::LowPass).size(), 1u);
    EXPECT_EQ(Commands(code::LowPass)[0].cmd, CM_MCS_LOW_PASS(1, 5, static_cast<unsigned>(index), 0));  // still bypassed

    // Slope list, bypass button and slider of the high-pass filter.
    sent.clear();
    auto* slope = W<QComboBox>(QStringLiteral("rzcLowCutSlopOut2"));
    ASSERT_EQ(slope->count(), 20);
    EXPECT_EQ(slope->itemText(9), QStringLiteral("LK -24"));
    auto* bypass = W<QPushButton>(QStringLiteral("rzbLowCutBypassOut2"));
    EXPECT_TRUE(bypass->isChecked());
    bypass->click();
    slope->setCurrentIndex(9);
    W<QSlider>(QStringLiteral("isLowCutFreqOut2"))->setValue(80);
    Settle();
    const auto hp = Commands(code::HighPass);
    ASSERT_EQ(hp.size(), 3u);
    EXPECT_EQ(hp[0].cmd, CM_MCS_HIGH_PASS(1, 5, 0, 1));
    EXPECT_EQ(hp[1].cmd, CM_MCS_HIGH_PASS(1, 5, 0, 10));
    EXPECT_EQ(hp[2].cmd, CM_MCS_HIGH_PASS(1, 5, 80, 10));
    EXPECT_EQ(W<QLineEdit>(QStringLiteral("cvdLowCutFreqOut2"))->text(),
              QString::fromStdString(FormatFrequency(80)).trimmed());
    // The curve is the LR 24 high-pass: -6 dB at its frequency.
    const curves::FilterCurve* hpCurve = Eq(5).plot().Curve(curves::HighPassSlot);
    const auto at = static_cast<std::size_t>(std::lround(curves::GridPosition(FreqIndexToHz(80))));
    EXPECT_NEAR(hpCurve->values()[at], -6.0, 0.3);
    // The wheel changes no slope.
    Wheel(slope, QPoint(5, 5), 120);
    Wheel(slope, QPoint(5, 5), -120);
    EXPECT_EQ(slope->currentIndex(), 9);
}

TEST_F(EqTest, DoubleClickZeroesTheGainAndLeavesNoDragBehind) {
    SetBand(7, 1, 180, 120, 35, 0);
    window->RefreshAllControls();
    Show(7);
    ResponsePlot* chart = Chart(7);
    const QPoint handle = HandleAt(7, 1);
    sent.clear();
    QTest::mouseDClick(chart, Qt::LeftButton, {}, handle);
    EXPECT_EQ(Eq(7).selectedHandle(), -1);
    auto peq = Commands(code::Peq);
    ASSERT_EQ(peq.size(), 1u);
    EXPECT_EQ(peq[0].cmd, CM_MCS_PEQ(1, 7, 1, 120, 120, 35, 0, false));
    QTest::mouseMove(chart, handle + QPoint(40, -30));
    Settle();
    EXPECT_EQ(Commands(code::Peq).size(), 1u);
    EXPECT_EQ(window->model().GetPeqBand(7, 1).gain, 120);
}

TEST_F(EqTest, WheelOverTheSelectedHandleStepsItsQ) {
    Show(8);
    ResponsePlot* chart = Chart(8);
    sent.clear();
    Wheel(chart, HandleAt(8, 2), 120);  // no band selected: nothing
    EXPECT_TRUE(sent.empty());
    QTest::mouseClick(W<QPushButton>(QStringLiteral("rzbEq3Out5")), Qt::LeftButton);
    Wheel(chart, HandleAt(8, 2), 120);
    Wheel(chart, HandleAt(8, 2), 120);
    Wheel(chart, HandleAt(8, 2), -120);
    EXPECT_EQ(window->model().GetPeqBand(8, 2).q, 36);
    EXPECT_EQ(Commands(code::Peq).size(), 3u);
    EXPECT_EQ(Eq(8).qSlider()->value(), 36);
    EXPECT_EQ(Eq(8).bands()->QBox(2)->text(), QString::fromStdString(FormatQ(36)));
    Wheel(chart, HandleAt(8, 5), 120);  // another band's handle
    EXPECT_EQ(Commands(code::Peq).size(), 3u);
    // The type lists ignore the wheel.
    QComboBox* type = Eq(8).bands()->TypeList(2);
    Wheel(type, QPoint(5, 5), -120);
    Wheel(type, QPoint(5, 5), 120);
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_EQ(Commands(code::Peq).size(), 3u);
}

TEST_F(EqTest, HoverShowsFrequencyAndLevelAndTheCrossOverAHandle) {
    Show(4);
    ResponsePlot* chart = Chart(4);
    QTest::mouseMove(chart, PointAt(4, 1000.0, -6.0));
    EXPECT_TRUE(chart->HoverText().startsWith(QStringLiteral("1.00KHz"))) << chart->HoverText().toStdString();
    EXPECT_TRUE(chart->HoverText().endsWith(QStringLiteral("dB")));
    EXPECT_TRUE(chart->HoverText().contains(QStringLiteral("-6.0")) || chart->HoverText().contains(QStringLiteral("-5.9")));
    EXPECT_EQ(chart->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(chart, HandleAt(4, 3));
    EXPECT_EQ(chart->cursor().shape(), Qt::CrossCursor);
    QTest::mouseMove(chart, chart->PlotRect().topLeft() - QPoint(20, 5));
    EXPECT_TRUE(chart->HoverText().isEmpty());
}

TEST_F(EqTest, EqBypassCoversTheLinkGroupWithOneCommand) {
    {
        SuppressSending guard(window->model());
        window->model().SetLinkWord(0, 0b0011);
        window->model().SetLinkWord(1, 0);
    }
    window->RefreshAllControls();
    Show(1);  // shows input A's page under the heading InB
    sent.clear();
    W<QPushButton>(QStringLiteral("vrbEqBypassInA"))->click();
    Settle();
    EXPECT_EQ(window->model().GetEqBypass(0) & 0xF, 0b0011);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, CM_MCS_CMD(1, code::EqBypass, 0, 1));
    EXPECT_FALSE(sent[0].keep);
    EXPECT_TRUE(Chart(0)->Readout().contains(QStringLiteral("BYPASS")));
    // The member's page keeps the state although it is not shown.
    EXPECT_TRUE(W<QPushButton>(QStringLiteral("vrbEqBypassInB"))->isChecked());
    EXPECT_TRUE(Chart(1)->Readout().contains(QStringLiteral("BYPASS")));
    EXPECT_FALSE(Chart(2)->Readout().contains(QStringLiteral("BYPASS")));
    W<QPushButton>(QStringLiteral("vrbEqBypassInA"))->click();
    Settle();
    EXPECT_EQ(window->model().GetEqBypass(0) & 0xF, 0);
    EXPECT_EQ(sent.back().cmd, CM_MCS_CMD(1, code::EqBypass, 0, 0));
    EXPECT_FALSE(Chart(1)->Readout().contains(QStringLiteral("BYPASS")));
    // A load brings the overlay back.
    {
        SuppressSending guard(window->model());
        window->model().SetEqBypass(4, 0b100);
    }
    window->RefreshAllControls();
    EXPECT_TRUE(Chart(6)->Readout().contains(QStringLiteral("BYPASS")));
    EXPECT_TRUE(W<QPushButton>(QStringLiteral("vrbEqBypassOut3"))->isChecked());
}

TEST_F(EqTest, ResetSendsEveryBandReplaceableThenKept) {
    runner.SetAnswer(QStringLiteral("EqResetDialog"), [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    for (int b = 0; b < 9; ++b) SetBand(9, b, 100 + b, 40 + b * 20, 60, 2, b == 4);
    window->RefreshAllControls();
    Show(9);
    sent.clear();
    W<QPushButton>(QStringLiteral("vrbEqResetOut6"))->click();
    EXPECT_EQ(runner.Count(QStringLiteral("EqResetDialog")), 1);
    const auto peq = Commands(code::Peq);
    ASSERT_EQ(peq.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        const int band = 8 - i / 2;
        const PeqBand d = window->model().GetDefaultPeqBand(9, band);
        EXPECT_EQ(peq[static_cast<std::size_t>(i)].cmd, CM_MCS_PEQ(1, 9, static_cast<unsigned>(band), d.gain, d.frequency, d.q, d.type, false)) << i;
        EXPECT_EQ(peq[static_cast<std::size_t>(i)].keep, i % 2 == 1) << i;
        EXPECT_EQ(window->model().GetPeqBand(9, band), d);
        EXPECT_FALSE(window->model().IsPeqBandBypassed(9, band));
    }
    EXPECT_EQ(sent.size(), 18u);
    const PeqBand d4 = window->model().GetDefaultPeqBand(9, 4);
    EXPECT_DOUBLE_EQ(Eq(9).bands()->GetFreqValue(4), FreqIndexToHz(d4.frequency));
    EXPECT_FALSE(Eq(9).bands()->GetBypassValue(4));
    // Cancelled: nothing.
    runner.SetAnswer(QStringLiteral("EqResetDialog"), [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    sent.clear();
    W<QPushButton>(QStringLiteral("vrbEqResetOut6"))->click();
    EXPECT_TRUE(sent.empty());
}

// Another channel's phase view changes nothing on the overview or on the overlays of
// the other channels: they always draw magnitude (dB).
TEST_F(EqTest, OverviewsAndOverlaysStayInDecibelsWhileAChannelShowsItsPhase) {
    SetBand(5, 0, 180, 170, 10, 0);  // Out2: +6 dB at 1 kHz
    window->RefreshAllControls();
    Show(5);
    W<QRadioButton>(QStringLiteral("rbShowPhaseOut2"))->click();
    ASSERT_TRUE(Eq(5).plot().PhaseMode());
    const auto at1k = static_cast<std::size_t>(std::lround(curves::GridPosition(1000.0)));
    Show(4);
    W<QPushButton>(QStringLiteral("vrbShow2Out1"))->click();
    EXPECT_NEAR(Eq(4).plot().Values(curves::kFirstOverlaySlot + 1)[at1k], 6.0, 0.05);
    Show(page::kGain);
    EXPECT_NEAR(window->context().curves().plot(ResponseCurves::kOverviewOut).Values(5)[at1k], 6.0, 0.05);
}

// An input's chart includes its graphic EQ: a band raised on the GEQ page shows on the
// input's own chart and on the overview.
TEST_F(EqTest, AGraphicEqEditShowsInTheInputsTotal) {
    Show(page::kGeq);
    {
        SuppressSending quiet(window->model());
        window->model().SetGeqBand(0, 17, 186);  // InA +6.6 dB at 1 kHz
    }
    Show(0);
    const auto at1k = static_cast<std::size_t>(std::lround(curves::GridPosition(1000.0)));
    EXPECT_NEAR(Eq(0).plot().Values(curves::TotalSlot)[at1k], 6.6, 0.05);
    Show(page::kGain);
    EXPECT_NEAR(window->context().curves().plot(ResponseCurves::kOverviewIn).Values(0)[at1k], 6.6, 0.05);
}

TEST_F(EqTest, PhaseViewSwitchesTheChartAndKeepsTheBands) {
    SetBand(0, 1, 180, 150, 35, 0);
    window->RefreshAllControls();
    Show(0);
    ResponsePlot* chart = Chart(0);
    const double magnitude = Eq(0).plot().Values(curves::TotalSlot)[2300];
    W<QRadioButton>(QStringLiteral("rbShowPhaseInA"))->click();
    EXPECT_TRUE(Eq(0).plot().PhaseMode());
    EXPECT_EQ(chart->NumHorzGrid(), 7);
    EXPECT_EQ(chart->YLabel(), QStringLiteral("\u00B0"));  // the axis reads degrees
    EXPECT_EQ(chart->YLabelScale(), 10.0);
    EXPECT_NE(Eq(0).plot().Values(curves::TotalSlot)[2300], magnitude);
    W<QRadioButton>(QStringLiteral("rbShowGainInA"))->click();
    EXPECT_FALSE(Eq(0).plot().PhaseMode());
    EXPECT_EQ(chart->NumHorzGrid(), 11);
    EXPECT_EQ(chart->YLabel(), QStringLiteral("dB"));
    EXPECT_EQ(chart->YLabelScale(), 1.0);
    EXPECT_EQ(chart->YMax(), 18.0);
    EXPECT_DOUBLE_EQ(Eq(0).plot().Values(curves::TotalSlot)[2300], magnitude);
    EXPECT_TRUE(sent.empty());
}

TEST_F(EqTest, OverlaysShowTheOtherChannelsTotals) {
    SetBand(5, 3, 200, 150, 35, 0);
    window->RefreshAllControls();
    Show(4);
    auto* toggle = W<QPushButton>(QStringLiteral("vrbShow2Out1"));
    EXPECT_EQ(Chart(4)->GetPlotNumPoints(40), 0);
    toggle->click();
    const std::vector<double> shown = Chart(4)->GetPlotY(40);
    const auto total = Eq(5).plot().Values(curves::TotalSlot);
    ASSERT_EQ(shown.size(), total.size());
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), total.begin()));
    EXPECT_GT(shown[static_cast<std::size_t>(std::lround(curves::GridPosition(FreqIndexToHz(150))))], 7.0);
    // Output 2 changes; output 1's page picks it up when shown again.
    Show(5);
    QTest::mouseClick(W<QPushButton>(QStringLiteral("rzbEq4Out2")), Qt::LeftButton);
    Eq(5).bands()->SetGainValue(3, -4.0);
    Settle();
    Show(4);
    const std::vector<double> again = Chart(4)->GetPlotY(40);
    EXPECT_LT(again[static_cast<std::size_t>(std::lround(curves::GridPosition(FreqIndexToHz(150))))], -3.0);
    toggle->click();
    EXPECT_EQ(Chart(4)->GetPlotNumPoints(40), 0);
    // Only the same side's channels: no input toggles on an output page.
    EXPECT_EQ(window->Control<QPushButton>(QStringLiteral("vrbShowAOut1")), nullptr);
    EXPECT_NE(window->Control<QPushButton>(QStringLiteral("vrbShowDInA")), nullptr);
}

TEST_F(EqTest, LinkedPagesFollowAnEditWithOneCommandForTheEditedChannel) {
    {
        SuppressSending guard(window->model());
        window->model().SetLinkWord(8, 0b0011'0000 >> 0);  // outputs 5 and 6
        window->model().SetLinkWord(9, 0);
    }
    window->RefreshAllControls();
    ASSERT_EQ(window->model().GetLinkGroup(8), 0b0011'0000u);
    Show(8);
    ResponsePlot* chart = Chart(8);
    sent.clear();
    QTest::mousePress(chart, Qt::LeftButton, {}, HandleAt(8, 6));
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(chart, HandleAt(8, 6) + QPoint(i * 3, i * 4));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, HandleAt(8, 6));
    Settle();
    const PeqBand head = window->model().GetPeqBand(8, 6);
    EXPECT_EQ(window->model().GetPeqBand(9, 6), head);
    EXPECT_EQ(Commands(code::Peq, 8).size(), sent.size());
    EXPECT_GE(sent.size(), 3u);
    // The member's band editor and curves show the edit.
    EXPECT_DOUBLE_EQ(Eq(9).bands()->GetGainValue(6), (head.gain - 120) * 0.1);
    EXPECT_DOUBLE_EQ(Eq(9).plot().Values(curves::TotalSlot)[2000], Eq(8).plot().Values(curves::TotalSlot)[2000]);
}

TEST_F(EqTest, RefreshWritesEverythingWithoutSending) {
    SetBand(11, 8, 60, 250, 70, 2, true);
    {
        SuppressSending guard(window->model());
        window->model().SetHighPass(11, 40, 5);
        window->model().SetLowPass(11, 260, 0);
    }
    sent.clear();
    window->RefreshAllControls();
    EXPECT_TRUE(sent.empty());
    BandEditor* editor = Eq(11).bands();
    EXPECT_EQ(editor->GetTypeValue(8), 2);
    EXPECT_TRUE(editor->GetBypassValue(8));
    EXPECT_DOUBLE_EQ(editor->GetGainValue(8), -6.0);
    EXPECT_NEAR(editor->GetQValue(8), QIndexToQ(70), 1e-9);  // kept as stored, not limited
    EXPECT_EQ(W<QComboBox>(QStringLiteral("rzcLowCutSlopOut8"))->currentIndex(), 4);
    EXPECT_FALSE(W<QPushButton>(QStringLiteral("rzbLowCutBypassOut8"))->isChecked());
    EXPECT_TRUE(W<QPushButton>(QStringLiteral("rzbHighCutBypassOut8"))->isChecked());
    EXPECT_EQ(W<QSlider>(QStringLiteral("isHighCutFreqOut8"))->value(), 260);
    EXPECT_EQ(editor->GetNowIndex(), BandEditor::kNoBand);
    EXPECT_FALSE(Eq(11).freqSlider()->isEnabled());
    // A bypassed band draws flat.
    EXPECT_TRUE(Eq(11).plot().Curve(8)->zero);
}

TEST_F(EqTest, SelectFirstBandsSelectsBandOneEverywhereWithoutSending) {
    sent.clear();
    window->SelectFirstBands();
    EXPECT_TRUE(sent.empty());
    for (int ch = 0; ch < kChannelCount; ++ch) {
        EXPECT_EQ(Eq(ch).bands()->GetNowIndex(), 0) << ch;
        EXPECT_TRUE(Eq(ch).bandButton(0)->isChecked()) << ch;
        EXPECT_TRUE(Eq(ch).freqSlider()->isEnabled()) << ch;
        EXPECT_FALSE(Eq(ch).keyHelp()->isHidden()) << ch;
    }
    window->RefreshAllControls();
    EXPECT_EQ(Eq(6).bands()->GetNowIndex(), BandEditor::kNoBand);
    EXPECT_FALSE(Eq(6).bandButton(0)->isChecked());
}

// Text that does not fit its control, or lies over another text.
QRect TextRect(const QWidget* w) {
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QRect box = w->contentsRect();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap()) return box.translated(w->mapTo(w->window(), QPoint()));
        text = label->text();
        align = label->alignment();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        text = edit->text();
        align = edit->alignment();
        box = box.adjusted(2, 0, -2, 0);
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
        align = Qt::AlignCenter;
        box = box.adjusted(4, 0, -4, 0);
        if (qobject_cast<const QRadioButton*>(w)) {
            align = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
    if (text.isEmpty()) return {};
    const QSize size(w->fontMetrics().horizontalAdvance(text), w->fontMetrics().height());
    return QStyle::alignedRect(Qt::LeftToRight, align, size, box).translated(w->mapTo(w->window(), QPoint()));
}

TEST_F(EqTest, TextsFitAtTheDesignSizeInBothLanguages) {
    for (int language : {2, 0}) {
        window->SelectLanguage(language);
        for (int ch : {0, 11}) {
            Show(ch);
            ChannelPage& page = *window->pageAs<ChannelPage>(ch);
            Eq(ch).keyHelp()->show();
            std::vector<std::pair<QString, QRect>> texts;
            for (QFrame* panel : {page.upper(), page.lower()}) {
                for (QWidget* w : panel->findChildren<QWidget*>()) {
                    if (!w->isVisibleTo(panel)) continue;
                    if (qobject_cast<BandEditor*>(w->parentWidget()) || qobject_cast<QComboBox*>(w)) continue;
                    const QRect r = TextRect(w);
                    if (r.isEmpty()) continue;
                    const QRect box = w->contentsRect().translated(w->mapTo(w->window(), QPoint()));
                    EXPECT_TRUE(box.contains(r)) << "clipped: " << w->objectName().toStdString() << " lang " << language;
                    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
                        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << w->objectName().toStdString();
                    }
                    for (const auto& [other, rect] : texts)
                        EXPECT_FALSE(rect.intersects(r)) << w->objectName().toStdString() << " covers " << other.toStdString();
                    texts.emplace_back(w->objectName(), r);
                }
            }
            EXPECT_GT(texts.size(), 20u);
            // The band editor's rows: every type name fits its list.
            QComboBox* list = Eq(ch).bands()->TypeList(0);
            for (int i = 0; i < list->count(); ++i)
                EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)) + 24, list->width()) << i;
            QComboBox* slope = W<QComboBox>(QStringLiteral("rzcLowCutSlop") + ChannelSuffix(ch));
            for (int i = 0; i < slope->count(); ++i)
                EXPECT_LE(slope->fontMetrics().horizontalAdvance(slope->itemText(i)) + 24, slope->width()) << i;
        }
    }
}

// ---- Against the virtual unit -----------------------------------------------------------------

class EqUnitTest : public SimWindowTest {
protected:
    EqEditor& Eq(int ch) const { return window->pageAs<ChannelPage>(ch)->eq(); }
    QPoint HandleAt(int ch, int h) const {
        return Eq(ch).chart()->PlotRect().topLeft() + Eq(ch).chart()->GetBlockPos(h);
    }
    QPoint PointAt(int ch, double hz, double db) const {
        const chart::PlotMapping& m = Eq(ch).chart()->Mapping();
        return Eq(ch).chart()->PlotRect().topLeft() +
               QPoint(static_cast<int>(m.ScreenX(chart::FrequencyToX(hz, 4096, 48000.0))), static_cast<int>(m.ScreenY(db)));
    }
    void Drag(int ch, int h, QPoint to) {
        ResponsePlot* chart = Eq(ch).chart();
        QTest::mousePress(chart, Qt::LeftButton, {}, HandleAt(ch, h));
        ASSERT_EQ(Eq(ch).selectedHandle(), h);
        QTest::mouseMove(chart, (HandleAt(ch, h) + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
        QTest::qWait(20);
    }
    void TypeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The unit's live image, read with a fresh merida-cli pull after the window let go.
    std::optional<UnitModel> PullUnit(quint16 port) {
        const std::optional<Image> image = PullUnitImage(port);
        if (!image) return std::nullopt;
        UnitModel unit;
        unit.ReplaceImage(*image);
        return unit;
    }
};

TEST_F(EqUnitTest, TheUnitHoldsWhatThePagesSet) {
    Simulator sim({QStringLiteral("--verbose")});
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    ASSERT_TRUE(Connect(sim.port()));
    runner.SetAnswer(QStringLiteral("EqResetDialog"), [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });

    // Output 2: a band dragged, a type changed in the band editor, a crossover dragged, a
    // slope chosen, the EQ bypassed.
    window->rzbMenuInAClick(5);
    QApplication::processEvents();
    Drag(5, 4, PointAt(5, 3000.0, -6.0));
    const PeqBand out2Band4 = window->model().GetPeqBand(5, 4);
    EXPECT_LT(out2Band4.gain, 120);
    // The drag's last frame reaches the unit (no later frame of another band replaces it).
    ASSERT_TRUE(WaitFor([&] {
        return sim.Log().contains(QStringLiteral("band=4 gain=%1 frequency=%2").arg(out2Band4.gain).arg(out2Band4.frequency));
    }));
    BandEditor* editor = Eq(5).bands();
    TypeInto(editor->QBox(1), QStringLiteral("8"));
    QTest::keyClick(editor->TypeList(1), Qt::Key_Down);  // Low Shelf: Q 0.71
    Drag(5, curves::HighPassSlot, PointAt(5, 120.0, 0.0));
    window->Control<QPushButton>(QStringLiteral("rzbLowCutBypassOut2"))->click();
    window->Control<QComboBox>(QStringLiteral("rzcLowCutSlopOut2"))->setCurrentIndex(7);  // BW -24
    window->Control<QPushButton>(QStringLiteral("vrbEqBypassOut2"))->click();
    const int out2Hp = window->model().GetXover(5).highPassFrequency;
    EXPECT_NEAR(out2Hp, HzToFreqIndex(120.0), 1);

    // Input B: a band dragged, a slope and the low-pass slider, a reset of output 3.
    window->rzbMenuInAClick(1);
    QApplication::processEvents();
    Drag(1, 2, PointAt(1, 400.0, 4.0));
    const PeqBand inBBand2 = window->model().GetPeqBand(1, 2);
    Drag(1, curves::HighPassSlot, PointAt(1, 60.0, 0.0));
    const int inBHp = window->model().GetXover(1).highPassFrequency;
    EXPECT_NEAR(inBHp, HzToFreqIndex(60.0), 1);
    TypeInto(Eq(1).bands()->QBox(0), QStringLiteral("8"));
    QTest::keyClick(Eq(1).bands()->TypeList(0), Qt::Key_Down);
    QTest::keyClick(Eq(1).bands()->TypeList(0), Qt::Key_Down);  // High Shelf: Q 0.71
    window->Control<QPushButton>(QStringLiteral("rzbHighCutBypassInB"))->click();
    window->Control<QComboBox>(QStringLiteral("rzcHighCutSlopInB"))->setCurrentIndex(4);  // LK -12
    window->Control<QSlider>(QStringLiteral("isHighCutFreqInB"))->setValue(250);
    QTest::qWait(20);
    window->Control<QPushButton>(QStringLiteral("vrbEqBypassInB"))->click();

    // A reset of output 3 after an edit: 18 frames, half of them kept.
    window->rzbMenuInAClick(6);
    QApplication::processEvents();
    Drag(6, 0, PointAt(6, 90.0, 9.0));
    std::vector<Sent> resets;
    window->context().SetCommandObserver([&](const Command& cmd, bool keep) {
        if (cmd.code == code::Peq) resets.push_back({cmd, keep});
    });
    window->Control<QPushButton>(QStringLiteral("vrbEqResetOut3"))->click();
    window->SetCommandObserver([this](const Command& cmd, bool keep) { sent.push_back({cmd, keep}); });
    ASSERT_EQ(resets.size(), 18u);
    EXPECT_EQ(std::count_if(resets.begin(), resets.end(), [](const Sent& s) { return s.keep; }), 9);

    // Inputs C and D linked through the model (the unit gets the link words); an edit on C's
    // page reaches both in the unit, and D's page shows it.
    window->model().SetLinkWord(2, 0b1100);
    window->model().SetLinkWord(3, 0);
    window->RefreshAllControls();
    window->rzbMenuInAClick(3);  // shows input C's page
    QApplication::processEvents();
    Drag(2, 5, PointAt(2, 6000.0, -9.0));
    const PeqBand linked = window->model().GetPeqBand(2, 5);
    EXPECT_DOUBLE_EQ(Eq(3).bands()->GetGainValue(5), (linked.gain - 120) * 0.1);
    EXPECT_DOUBLE_EQ(Eq(3).bands()->GetFreqValue(5), FreqIndexToHz(linked.frequency));

    // Everything reached the unit.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("PEQ band ch=2(InC)")); })) << sim.Log().toStdString();
    // The EQ bypass bits are no part of a preset file: the unit acknowledged them.
    const QString log = sim.Log();
    EXPECT_EQ(log.count(QStringLiteral("3C EQ bypass")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("3C EQ bypass ch=5(Out2) bypassed=1 -> 01")));
    EXPECT_TRUE(log.contains(QStringLiteral("3C EQ bypass ch=1(InB) bypassed=1 -> 01")));
    QTest::mouseClick(Button(QStringLiteral("rzbMenuLink")), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline() && !window->session()->ActiveLinkKind(); }));
    const std::optional<UnitModel> unit = PullUnit(sim.port());
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->GetPeqBand(5, 4), out2Band4);
    EXPECT_EQ(unit->GetPeqBand(5, 1).type, 1);
    EXPECT_EQ(unit->GetPeqBand(5, 1).q, 10);
    EXPECT_EQ(unit->GetXover(5).highPassFrequency, out2Hp);
    EXPECT_EQ(unit->GetXover(5).highPassType, 8);
    EXPECT_EQ(unit->GetPeqBand(1, 2), inBBand2);
    EXPECT_EQ(unit->GetXover(1).highPassFrequency, inBHp);
    EXPECT_EQ(unit->GetPeqBand(1, 0).type, 2);
    EXPECT_EQ(unit->GetPeqBand(1, 0).q, 10);
    EXPECT_EQ(unit->GetXover(1).lowPassFrequency, 250);
    EXPECT_EQ(unit->GetXover(1).lowPassType, 5);
    for (int b = 0; b < 9; ++b) EXPECT_EQ(unit->GetPeqBand(6, b), unit->GetDefaultPeqBand(6, b)) << b;
    EXPECT_EQ(unit->GetPeqBand(2, 5), linked);
    EXPECT_EQ(unit->GetPeqBand(3, 5), linked);  // the unit applies its own link group
}

}  // namespace
}  // namespace merida::test
