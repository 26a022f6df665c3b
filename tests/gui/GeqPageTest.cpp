// The graphic EQ page and the Gain page's overview charts: in the window alone and against
// merida-sim.

#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "controls/ResponsePlot.h"
#include "curves/CurveAssembly.h"
#include "curves/Grid.h"
#include "protocol/Commands.h"
#include "ui/dialogs/EqResetDialog.h"
#include "ui/pages/GainPage.h"
#include "ui/pages/GeqPage.h"
#include "tests/gui/SimFixture.h"

namespace merida::test {
namespace {

// A window with no unit connected; sent records every command the model would send.
class GeqPageTest : public WindowTest {
protected:
    GeqPage& Geq() const { return *window->pageAs<GeqPage>(page::kGeq); }
    GainPage& Gain() const { return *window->pageAs<GainPage>(page::kGain); }
    // Inputs A and B in one link group, A holding the group word.
    void LinkAB() {
        SuppressSending guard(window->model());
        window->model().SetLinkWord(0, 0b0011);
        window->model().SetLinkWord(1, 0);
    }
    // Keeps only the commands with the given code, in sending order.
    std::vector<Sent> Commands(std::uint8_t c) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.cmd.code == c) out.push_back(s);
        }
        return out;
    }
};

TEST_F(GeqPageTest, ASliderSetsTheBandItsLabelAndTheCurve) {
    window->rzbMenuInAClick(page::kGeq);
    // The object name counts bands from 1, so band index 17 is "Ch18".
    QSlider* slider = Geq().slider(2, 17);  // InC, 1 kHz
    ASSERT_EQ(slider->objectName(), QStringLiteral("isGeqCh18InC"));
    sent.clear();
    // 120 is 0 dB and each step is 0.1 dB: 150 − 120 = 30 steps gives +3.0, and 95 gives −2.5.
    slider->setValue(150);  // +3.0 dB
    EXPECT_EQ(window->model().GetGeqBand(2, 17), 150);
    EXPECT_EQ(Geq().valueLabel(2, 17)->text(), QStringLiteral("+3.0"));
    ASSERT_EQ(Commands(code::Geq).size(), 1u);
    EXPECT_EQ(Commands(code::Geq)[0].cmd, CM_MCS_GEQ(1, 2, 17, 150));
    // A single slider move is sent with keep false. The reset test below shows that reset sends
    // its commands with keep set.
    EXPECT_FALSE(Commands(code::Geq)[0].keep);
    slider->setValue(95);
    EXPECT_EQ(Geq().valueLabel(2, 17)->text(), QStringLiteral("-2.5"));
    // The curve follows on the next pass of the event loop: the total peaks near 1 kHz.
    QTest::qWait(5);
    const std::vector<double> total = Geq().chart(2)->GetPlotY(curves::TotalSlot);
    ASSERT_EQ(total.size(), static_cast<std::size_t>(curves::kGridSize));
    // With −2.5 dB the total curve dips, so the minimum marks the band's centre. Its grid index is
    // turned into a frequency that must lie within 60 Hz of 1 kHz.
    const auto lowest = std::min_element(total.begin(), total.end());
    EXPECT_NEAR(*lowest, -2.5, 0.05);
    const double at = curves::GridFrequency(static_cast<int>(lowest - total.begin()));
    EXPECT_NEAR(at, 1000.0, 60.0);
}

TEST_F(GeqPageTest, ARefreshSendsNothingAndShowsTheModel) {
    {
        SuppressSending guard(window->model());
        // 0 is the slider's floor, shown as −12.0, i.e. 120 steps of 0.1 dB below 0.
        window->model().SetGeqBand(3, 0, 0);
        // Bit 3 is InD, so chart 3 shows BYPASS and chart 2 does not.
        window->model().SetGeqBypass(0b1000);
    }
    sent.clear();
    window->RefreshAllControls();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Geq().slider(3, 0)->value(), 0);
    EXPECT_EQ(Geq().valueLabel(3, 0)->text(), QStringLiteral("-12.0"));
    EXPECT_TRUE(Geq().bypassButton(3)->isChecked());
    EXPECT_TRUE(Geq().chart(3)->Readout().contains(QLatin1String("BYPASS")));
    EXPECT_FALSE(Geq().chart(2)->Readout().contains(QLatin1String("BYPASS")));
}

// Bypass on a linked input: both bits, both overlays, one command for the clicked input.
TEST_F(GeqPageTest, BypassCoversTheLinkGroupWithOneCommand) {
    LinkAB();
    window->RefreshAllControls();
    window->rzbMenuInAClick(page::kGeq);
    sent.clear();
    // Clicking A sets the bits for both A and B, but only one GeqBypass command goes out, for
    // channel 0 with value 1. The second click clears both and sends value 0.
    Geq().bypassButton(0)->click();
    EXPECT_EQ(window->model().GetGeqBypass(), 0b0011);
    EXPECT_TRUE(Geq().chart(0)->Readout().contains(QLatin1String("BYPASS")));
    EXPECT_TRUE(Geq().chart(1)->Readout().contains(QLatin1String("BYPASS")));
    EXPECT_TRUE(Geq().bypassButton(1)->isChecked());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, CM_MCS_CMD(1, code::GeqBypass, 0, 1));
    EXPECT_FALSE(sent[0].keep);
    Geq().bypassButton(0)->click();
    EXPECT_EQ(window->model().GetGeqBypass(), 0);
    EXPECT_FALSE(Geq().chart(1)->Readout().contains(QLatin1String("BYPASS")));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].cmd, CM_MCS_CMD(1, code::GeqBypass, 0, 0));
}

// The selector shows the group head's panels under the name of the input asked for; the
// block diagram's GEQ block selects its input.
TEST_F(GeqPageTest, SelectorFollowsTheLinkGroups) {
    LinkAB();
    window->RefreshAllControls();
    window->rzbMenuInAClick(page::kGeq);
    // Asking for B selects input 1, but the panels shown are A's, the group head's, relabelled and
    // recoloured as InB.
    QTest::mouseClick(Geq().selector(1), Qt::LeftButton);
    EXPECT_EQ(Geq().input(), 1);
    EXPECT_EQ(Geq().shownInput(), 0);
    EXPECT_TRUE(Geq().chart(0)->isVisibleTo(window.get()));
    EXPECT_FALSE(Geq().chart(1)->isVisibleTo(window.get()));
    EXPECT_EQ(Text(QStringLiteral("lbFftChGeqInA")), QStringLiteral("InB"));
    EXPECT_EQ(Text(QStringLiteral("lbGeqinInA")), QStringLiteral("InB"));
    EXPECT_EQ(Geq().chart(0)->GetPlotColor(curves::TotalSlot), QColor(128, 128, 0));  // InB's colour
    // An edit through the shown panels reaches both inputs; B's own sliders follow.
    Geq().slider(0, 5)->setValue(130);
    EXPECT_EQ(window->model().GetGeqBand(1, 5), 130);
    ASSERT_TRUE(WaitFor([&] { return Geq().slider(1, 5)->value() == 130; }));
    EXPECT_EQ(Geq().valueLabel(1, 5)->text(), QStringLiteral("+1.0"));

    // D is not linked, so its own panels are shown.
    QTest::mouseClick(Geq().selector(3), Qt::LeftButton);
    EXPECT_EQ(Geq().shownInput(), 3);
    window->rzbMenuInAClick(page::kMatrix);
    QWidget* block = window->Control(QStringLiteral("lbMatrixGeqInC"));
    ASSERT_NE(block, nullptr);
    // The Matrix page's GEQ block for InC switches to the GEQ page with input 2 selected.
    QTest::mouseClick(block, Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), page::kGeq);
    EXPECT_EQ(Geq().input(), 2);
    EXPECT_TRUE(Geq().selector(2)->isChecked());
    EXPECT_TRUE(Geq().chart(2)->isVisibleTo(window.get()));
}

TEST_F(GeqPageTest, ResetSendsEveryBandKeptAfterTheConfirmation) {
    {
        SuppressSending guard(window->model());
        // Sets every third band, 0, 3, 6, …, which is the 11 bands that differ from the default
        // when reset runs.
        for (int b = 0; b < curves::kGeqBandCount; b += 3) window->model().SetGeqBand(1, b, 200);
    }
    window->RefreshAllControls();
    window->rzbMenuInAClick(page::kGeq);
    QTest::mouseClick(Geq().selector(1), Qt::LeftButton);
    // Rejecting the confirmation must leave both sent and the model untouched.
    runner.SetAnswer(QStringLiteral("EqResetDialog"), [](QDialog& d) { d.reject(); });
    sent.clear();
    Geq().resetButton(1)->click();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(window->model().GetGeqBand(1, 0), 200);

    runner.SetAnswer(QStringLiteral("EqResetDialog"),
                     [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); });
    Geq().resetButton(1)->click();
    const std::vector<Sent> geq = Commands(code::Geq);
    int kept = 0;
    for (const Sent& s : geq) kept += s.keep ? 1 : 0;
    EXPECT_EQ(kept, curves::kGeqBandCount);
    // Reset sends one kept command for every band, plus one unkept command for each of the 11
    // sliders that move back.
    EXPECT_EQ(geq.size(), static_cast<std::size_t>(curves::kGeqBandCount + 11));  // 11 bands moved
    for (int b = 0; b < curves::kGeqBandCount; ++b) {
        EXPECT_EQ(window->model().GetGeqBand(1, b), window->model().GetDefaultGeqBand(1, b)) << b;
        EXPECT_EQ(Geq().slider(1, b)->value(), window->model().GetDefaultGeqBand(1, b)) << b;
    }
}

// The overview charts copy each channel's total; a toggle shows or hides it, and a curve
// that changes while its toggle is up is drawn as last copied when it goes down again.
TEST_F(GeqPageTest, OverviewChartsShowTheTotalsOfTheChannelsSwitchedOn) {
    UnitModel& model = window->model();
    ResponseCurves& curves = window->context().curves();
    // Writes band 0 of a channel as type 0 with the given gain without sending, then rebuilds that
    // channel's curve directly.
    auto setPeak = [&](int ch, int gain) {
        SuppressSending guard(model);
        PeqBand band = model.GetPeqBand(ch, 0);
        band.gain = static_cast<std::uint16_t>(gain);
        band.type = 0;
        model.SetPeqBand(ch, 0, band, false);
        curves::RefreshChannelCurves(curves.plot(ch), ch, model);
    };
    // 180 steps is 60 above 0 dB, i.e. +6 dB on Out2, channel 5.
    setPeak(5, 180);  // Out2: +6 dB
    // The Gain page is left and re-entered so that its overview copies the current totals.
    window->rzbMenuInAClick(4);
    window->rzbMenuInAClick(page::kGain);
    ResponsePlot* out = Gain().overview(true);
    const std::vector<double> shown = out->GetPlotY(5);
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(*std::max_element(shown.begin(), shown.end()), 6.0, 0.05);
    EXPECT_EQ(out->GetPlotColor(5), QColor(0, 255, 0));
    // Channel 5 is an output, so it is drawn only on the output chart.
    EXPECT_TRUE(Gain().overview(false)->GetPlotY(5).empty());  // outputs only on the output chart

    QPushButton* toggle = Gain().overviewToggle(5);
    ASSERT_EQ(toggle->objectName(), QStringLiteral("vrbShow2Gain"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(out->GetPlotY(5).empty());
    window->rzbMenuInAClick(4);
    // The change is made while the toggle is up, and re-entering the page must not reveal it.
    setPeak(5, 150);  // +3 dB while hidden
    window->rzbMenuInAClick(page::kGain);
    EXPECT_TRUE(out->GetPlotY(5).empty());
    QTest::mouseClick(toggle, Qt::LeftButton);
    const std::vector<double> again = out->GetPlotY(5);
    ASSERT_FALSE(again.empty());
    // Pressing the toggle again shows the copy taken when the page was re-entered, peaking at +3
    // dB.
    EXPECT_NEAR(*std::max_element(again.begin(), again.end()), 3.0, 0.05);
}

// ---- Against the virtual unit ---------------------------------------------------------

class GeqSimTest : public SimWindowTest {};

TEST_F(GeqSimTest, SlidersBypassAndResetReachTheUnit) {
    // --verbose makes merida-sim log each command it receives, and took() waits for such a line.
    Simulator sim({QStringLiteral("--verbose")});
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    ASSERT_TRUE(Connect(sim.port()));
    auto took = [&](const char* line) { return WaitFor([&] { return sim.Log().contains(QLatin1String(line)); }); };

    window->rzbMenuInAClick(page::kGeq);
    GeqPage& geq = *window->pageAs<GeqPage>(page::kGeq);
    QTest::mouseClick(geq.selector(1), Qt::LeftButton);
    QSlider* slider = geq.slider(1, 4);  // InB, 50 Hz
    ASSERT_TRUE(slider->isVisible());
    slider->setFocus();
    // Fifteen Up keys from the default 120 give 135.
    for (int i = 0; i < 15; ++i) QTest::keyClick(slider, Qt::Key_Up);
    EXPECT_EQ(slider->value(), 135);
    EXPECT_TRUE(took("48 GEQ band ch=1(InB) band=4 gain=135"));
    // Another band at once: both reach the unit.
    geq.slider(1, 30)->setValue(60);
    geq.slider(1, 29)->setValue(70);
    EXPECT_TRUE(took("48 GEQ band ch=1(InB) band=29 gain=70"));
    EXPECT_TRUE(took("48 GEQ band ch=1(InB) band=30 gain=60"));

    QTest::mouseClick(geq.bypassButton(1), Qt::LeftButton);
    EXPECT_TRUE(took("49 GEQ bypass ch=1(InB) bypassed=1"));

    // Reset input D after it was changed, through the dialog.
    QTest::mouseClick(geq.selector(3), Qt::LeftButton);
    geq.slider(3, 10)->setValue(200);
    EXPECT_TRUE(took("48 GEQ band ch=3(InD) band=10 gain=200"));
    runner.SetAnswer(QStringLiteral("EqResetDialog"),
                     [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); });
    QTest::mouseClick(geq.resetButton(3), Qt::LeftButton);
    // Band 30 back at 120, the default, shows that the reset reached the unit.
    EXPECT_TRUE(took("48 GEQ band ch=3(InD) band=30 gain=120"));
    // The connection must be idle before the window is dropped, so the queued commands are not
    // lost.
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }));

    // What the unit holds, read back through a fresh connection.
    window.reset();
    ASSERT_TRUE(Connect(sim.port()));
    const UnitModel& model = window->model();
    EXPECT_EQ(model.GetGeqBand(1, 4), 135);
    EXPECT_EQ(model.GetGeqBand(1, 30), 60);
    EXPECT_EQ(model.GetGeqBand(1, 29), 70);
    EXPECT_TRUE(model.IsGeqBypassed(1));
    EXPECT_FALSE(model.IsGeqBypassed(0));
    // The reset overwrote the earlier 200.
    EXPECT_EQ(model.GetGeqBand(3, 10), 120);
    GeqPage& shown = *window->pageAs<GeqPage>(page::kGeq);
    EXPECT_EQ(shown.slider(1, 4)->value(), 135);
    EXPECT_TRUE(shown.bypassButton(1)->isChecked());
}

}  // namespace
}  // namespace merida::test
