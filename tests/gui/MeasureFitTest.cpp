// File > Load measurement... and Fit bands... driven as a user would: a published
// loudspeaker measurement on a channel chart with its predicted result following the
// edits, the fit shown before anything changes, applied as one undo step, against
// merida-sim on 127.0.0.1 and offline.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QRect>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "controls/ResponsePlot.h"
#include "curves/Plot.h"
#include "curves/Tables.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "tests/gui/SimFixture.h"
#include "ui/EditHistory.h"
#include "ui/Measurements.h"
#include "ui/dialogs/FitDialog.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/pages/ChannelPage.h"
#include "ui/pages/EqEditor.h"
#include "ui/pages/MeasurementView.h"

namespace merida::test {
namespace {

constexpr int kOut2 = 5;

QString Data(const char* name) { return QStringLiteral(MERIDA_TEST_DATA "/../measure/data/") + QLatin1String(name); }

class MeasureFitTest : public SimWindowTest {
protected:
    std::vector<PeqBand> Bands(int ch) const {
        std::vector<PeqBand> out;
        for (int b = 0; b < PeqBandCount(ch); ++b) out.push_back(window->context().model().GetPeqBand(ch, b));
        return out;
    }
    ChannelPage& Page(int ch) const { return *window->pageAs<ChannelPage>(ch); }
    // The predicted curve as drawn is the level-matched measurement plus the channel's total,
    // within the chart's level range.
    void ExpectPredictionFollowsTotal(int ch) const {
        const Measurements::Entry* e = window->context().measurements().Of(ch);
        ASSERT_NE(e, nullptr);
        const auto total = window->context().curves().plot(ch).Values(curves::TotalSlot);
        const std::vector<double> drawn = Page(ch).eq().chart()->GetPlotY(MeasurementView::kPredictedCurve);
        ASSERT_EQ(drawn.size(), e->levels.size());
        for (std::size_t k = 0; k < drawn.size(); k += 97)
            EXPECT_NEAR(drawn[k], std::clamp(e->levels[k] + total[static_cast<std::size_t>(e->firstGrid) + k], -18.0, 18.0), 1e-9) << k;
    }
    QString WriteFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("bad.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// The line the simulator logs for a PEQ band it received.
QString PeqLine(int ch, int b, const PeqBand& band) {
    return QStringLiteral("ch=%1(%2) band=%3 gain=%4 frequency=%5 q=%6 type=%7 bypassed=0")
        .arg(ch)
        .arg(ChannelSuffix(ch))
        .arg(b)
        .arg(band.gain)
        .arg(band.frequency)
        .arg(band.q)
        .arg(band.type);
}

TEST_F(MeasureFitTest, LoadFitApplyReachesTheUnitAndUndoRestoresIt) {
    Simulator sim({QStringLiteral("--verbose")});
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    ASSERT_TRUE(Connect(sim.port()));
    window->rzbMenuInAClick(kOut2);
    ResponsePlot* chart = Page(kOut2).eq().chart();
    const auto before = Bands(kOut2);

    // The measurement and its prediction on Out2's chart; nothing sent.
    sent.clear();
    runner.SetNextFileName(Data("edifier-r1280t-in-room.txt"));
    window->Action(QStringLiteral("LoadMeasurement"))->trigger();
    const Measurements::Entry* e = window->context().measurements().Of(kOut2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, QStringLiteral("edifier-r1280t-in-room.txt"));
    EXPECT_GT(chart->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 1000);
    // Drawn as it is, a part beyond the chart's level range along its edge.
    const auto measured = chart->GetPlotY(MeasurementView::kMeasuredCurve);
    ASSERT_EQ(measured.size(), e->levels.size());
    for (std::size_t k = 0; k < measured.size(); ++k) EXPECT_EQ(measured[k], std::clamp(e->levels[k], -18.0, 18.0)) << k;
    EXPECT_EQ(measured.front(), -18.0);  // the measurement's low end lies under the chart
    ExpectPredictionFollowsTotal(kOut2);
    EXPECT_TRUE(Page(kOut2).measurement().toggle()->isVisible());
    EXPECT_TRUE(sent.empty());
    // Level-matched: the mean over 40 Hz - 16 kHz is 0 dB.
    double sum = 0.0;
    const auto points = measure::LogPoints(40.0, 16000.0, 48);
    for (const double f : points) sum += measure::LevelAt(e->measurement, f) + e->offsetDb;
    EXPECT_NEAR(sum / static_cast<double>(points.size()), 0.0, 1e-9);

    // A band edited on the page: the prediction follows.
    Page(kOut2).eq().SelectBand(0, false);
    window->Control<QSlider>(QStringLiteral("isEqGainOut2"))->setValue(kEqGainZero + 60);
    ASSERT_TRUE(WaitFor([&] { return window->context().model().GetPeqBand(kOut2, 0).gain == kEqGainZero + 60; }));
    QTest::qWait(20);  // the page rebuilds from the model on the next pass of the event loop
    ExpectPredictionFollowsTotal(kOut2);
    window->history().CloseStep();
    const auto edited = Bands(kOut2);

    // Fit 5 bands: the dialog shows the result and the bands before anything is sent.
    std::optional<measure::FitResult> shown;
    QString resultText;
    int sentBeforeApply = -1;
    runner.SetAnswer(QStringLiteral("FitDialog"), [&](QDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("sbBands"))->setValue(5);
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btnApply"))->isEnabled());
        d.findChild<QPushButton*>(QStringLiteral("btnFit"))->click();
        shown = window->dialogs().As<FitDialog>(DialogId::Fit)->result();
        resultText = d.findChild<QLabel*>(QStringLiteral("lbResult"))->text();
        EXPECT_EQ(d.findChild<QPlainTextEdit*>(QStringLiteral("mmBands"))->toPlainText().count(QStringLiteral("Band ")), 5);
        sentBeforeApply = SentCount(code::Peq);
        d.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    });
    sent.clear();
    window->Action(QStringLiteral("FitBands"))->trigger();
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->bands.size(), 5u);
    EXPECT_EQ(sentBeforeApply, 0);
    EXPECT_LT(shown->rmsAfter, shown->rmsBefore);
    EXPECT_TRUE(resultText.contains(QString::asprintf("after %.2f dB", shown->rmsAfter))) << resultText.toStdString();
    // What the EQ asks of the channel, beside the RMS.
    for (const QString& part : {QString::asprintf("EQ mean %+.1f dB", shown->meanEqDb),
                                QString::asprintf("highest boost %+.1f dB", shown->highestBoostDb),
                                QString::asprintf("preamp %.1f dB", shown->preampDb)})
        EXPECT_TRUE(resultText.contains(part)) << part.toStdString() << "\n" << resultText.toStdString();

    // Applied: the five bands in the model, the rest as they were, one command per band.
    const auto fitted = Bands(kOut2);
    for (int b = 0; b < kOutputPeqBands; ++b)
        EXPECT_EQ(fitted[static_cast<std::size_t>(b)], b < 5 ? shown->bands[static_cast<std::size_t>(b)] : edited[static_cast<std::size_t>(b)]) << b;
    EXPECT_EQ(SentCount(code::Peq), 5);
    QTest::qWait(20);  // the page rebuilds from the model on the next pass of the event loop
    ExpectPredictionFollowsTotal(kOut2);
    for (int b = 0; b < 5; ++b)
        EXPECT_TRUE(WaitFor([&] { return sim.Log().contains(PeqLine(kOut2, b, fitted[static_cast<std::size_t>(b)])); })) << b;

    // One undo step: the unit receives the bands as they were before the fit.
    EXPECT_EQ(window->history().UndoCount(), 2);
    window->history().Undo();
    EXPECT_EQ(Bands(kOut2), edited);
    for (int b = 0; b < 5; ++b)
        EXPECT_TRUE(WaitFor([&] { return sim.Log().count(PeqLine(kOut2, b, edited[static_cast<std::size_t>(b)])) >= (b == 0 ? 2 : 1); })) << b;
    QTest::qWait(20);  // the page rebuilds from the model on the next pass of the event loop
    ExpectPredictionFollowsTotal(kOut2);

    // Read the unit's image through a fresh connection: it holds the bands as before the fit.
    QTest::qWait(300);
    window.reset();
    ASSERT_TRUE(Connect(sim.port()));
    EXPECT_EQ(Bands(kOut2), edited);
    EXPECT_NE(edited, before);
}

// Offline (the preset in the editor): the fit applies through the model as one step, and the
// toggle and the clear button hide and drop the curves.
TEST_F(MeasureFitTest, OfflineFitIsOneStepAndTheToggleHidesTheCurves) {
    Make(MainWindow::Options{});
    window->show();
    window->rzbMenuInAClick(1);  // InB
    const auto before = Bands(1);
    runner.SetNextFileName(Data("kef-r3-in-room.txt"));
    window->Action(QStringLiteral("LoadMeasurement"))->trigger();
    ResponsePlot* chart = Page(1).eq().chart();
    ASSERT_GT(chart->GetPlotNumPoints(MeasurementView::kPredictedCurve), 0);

    runner.SetAnswer(QStringLiteral("FitDialog"), [](QDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("sbBands"))->setValue(3);
        d.findChild<QComboBox*>(QStringLiteral("cbTarget"))->setCurrentIndex(1);  // tilt -0.8 dB/oct
        d.findChild<QCheckBox*>(QStringLiteral("cbShelves"))->setChecked(true);
        d.findChild<QPushButton*>(QStringLiteral("btnFit"))->click();
        // An option changed after the fit: its result is gone, Apply waits for a new Fit.
        d.findChild<QDoubleSpinBox*>(QStringLiteral("sbMaxBoost"))->setValue(4.0);
        EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btnApply"))->isEnabled());
        d.findChild<QPushButton*>(QStringLiteral("btnFit"))->click();
        d.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    });
    window->Action(QStringLiteral("FitBands"))->trigger();
    const auto& result = window->dialogs().As<FitDialog>(DialogId::Fit)->result();
    ASSERT_TRUE(result.has_value());
    const auto fitted = Bands(1);
    for (int b = 0; b < kInputPeqBands; ++b)
        EXPECT_EQ(fitted[static_cast<std::size_t>(b)], b < 3 ? result->bands[static_cast<std::size_t>(b)] : before[static_cast<std::size_t>(b)]) << b;
    for (const PeqBand& band : result->bands) EXPECT_LE(static_cast<int>(band.gain), kEqGainZero + 40);
    EXPECT_NE(fitted, before);
    EXPECT_EQ(window->history().UndoCount(), 1);
    window->history().Undo();
    EXPECT_EQ(Bands(1), before);
    window->history().Redo();
    EXPECT_EQ(Bands(1), fitted);
    QTest::qWait(20);
    ExpectPredictionFollowsTotal(1);

    // With the EQ bypassed the unit applies the crossovers alone, and so does the prediction.
    Button(QStringLiteral("vrbEqBypassInB"))->click();
    {
        const Measurements::Entry* e = window->context().measurements().Of(1);
        const curves::Plot& plot = window->context().curves().plot(1);
        const auto hp = plot.Values(curves::HighPassSlot);
        const auto lp = plot.Values(curves::LowPassSlot);
        const std::vector<double> drawn = chart->GetPlotY(MeasurementView::kPredictedCurve);
        ASSERT_EQ(drawn.size(), e->levels.size());
        for (std::size_t k = 0; k < drawn.size(); k += 97) {
            const std::size_t i = static_cast<std::size_t>(e->firstGrid) + k;
            EXPECT_NEAR(drawn[k], std::clamp(e->levels[k] + hp[i] + lp[i], -18.0, 18.0), 1e-9) << k;
        }
    }
    Button(QStringLiteral("vrbEqBypassInB"))->click();
    ExpectPredictionFollowsTotal(1);

    // The hover read-out names both levels under the pointer; the phase view shows neither curve.
    const QRect plot = chart->PlotRect();
    QTest::mouseMove(chart, QPoint(plot.left() + plot.width() / 2, plot.top() + plot.height() / 2));
    EXPECT_TRUE(chart->HoverText().contains(QStringLiteral("Measured"))) << chart->HoverText().toStdString();
    EXPECT_TRUE(chart->HoverText().contains(QStringLiteral("Predicted"))) << chart->HoverText().toStdString();
    Button(QStringLiteral("rbShowPhaseInB"))->click();
    EXPECT_EQ(chart->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 0);
    EXPECT_EQ(chart->GetPlotNumPoints(MeasurementView::kPredictedCurve), 0);
    Button(QStringLiteral("rbShowGainInB"))->click();
    EXPECT_GT(chart->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 0);
    ExpectPredictionFollowsTotal(1);

    // The toggle hides both curves and shows them again; the clear button drops them.
    QPushButton* toggle = Page(1).measurement().toggle();
    toggle->click();
    EXPECT_EQ(chart->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 0);
    EXPECT_EQ(chart->GetPlotNumPoints(MeasurementView::kPredictedCurve), 0);
    toggle->click();
    EXPECT_GT(chart->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 0);
    Page(1).measurement().clearButton()->click();
    EXPECT_EQ(chart->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 0);
    EXPECT_FALSE(toggle->isVisible());
    EXPECT_EQ(window->context().measurements().Of(1), nullptr);
}

// A refused file changes nothing and names its line; so does a refused target file.
TEST_F(MeasureFitTest, ARefusedFileIsShownWithItsLineAndChangesNothing) {
    Make(MainWindow::Options{});
    window->rzbMenuInAClick(kOut2);
    struct Case {
        QByteArray bytes;
        const char* says;
    };
    const std::vector<Case> cases{
        {"20 80\n30 81\n40 82\n50 83\n40 84\n60 85\n70 86\n80 87\n90 88\n100 89\n110 90\n", "line 5"},
        {"20 80\n30 nan\n", "line 2"},
        {"20 80\n30 81\n", "at least 10"},
    };
    for (const Case& c : cases) {
        runner.SetNextFileName(WriteFile(c.bytes));
        window->Action(QStringLiteral("LoadMeasurement"))->trigger();
        const QString message = window->dialogs().Of<InformationDialog>(DialogId::Information).Message();
        EXPECT_TRUE(message.startsWith(QStringLiteral("\"bad.txt\" cannot be read as a measurement: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
        EXPECT_EQ(window->context().measurements().Of(kOut2), nullptr);
        EXPECT_EQ(Page(kOut2).eq().chart()->GetPlotNumPoints(MeasurementView::kMeasuredCurve), 0);
        CloseMessage();
    }
    // Fit bands without a measurement says what to do first.
    window->Action(QStringLiteral("FitBands"))->trigger();
    EXPECT_EQ(runner.Count(QStringLiteral("FitDialog")), 0);
    EXPECT_TRUE(window->dialogs().Of<InformationDialog>(DialogId::Information).Message().contains(QStringLiteral("Out2")));
    CloseMessage();

    // A refused target file leaves the flat target in place.
    runner.SetNextFileName(Data("kef-r3-in-room.txt"));
    window->Action(QStringLiteral("LoadMeasurement"))->trigger();
    auto* fit = window->dialogs().As<FitDialog>(DialogId::Fit);
    ASSERT_TRUE(fit->SetChannel(kOut2));
    const auto refused = fit->SetTargetFile(WriteFile(cases[0].bytes));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QStringLiteral("line 5"))) << refused->toStdString();
    EXPECT_EQ(fit->findChild<QComboBox*>(QStringLiteral("cbTarget"))->currentIndex(), 0);
    EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace merida::test

namespace {

// The prediction is told apart from every channel's curve and from the measurement.
TEST(MeasurementColours, PredictedHasAColourOfItsOwn) {
    using namespace merida;
    const auto distance = [](curves::Rgb a, curves::Rgb b) {
        return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b);
    };
    for (int ch = 0; ch < 12; ++ch)
        EXPECT_GT(distance(MeasurementView::kPredictedColour, curves::TotalColour(ch)), 90.0) << ch;
    EXPECT_GT(distance(MeasurementView::kPredictedColour, MeasurementView::kMeasuredColour), 90.0);
}

}  // namespace
