// File > Import filters... and Export filters... driven as a user would, against merida-sim
// on 127.0.0.1: what the unit holds afterwards is read back through a fresh connection.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "model/FilterImport.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "tests/gui/SimFixture.h"
#include "ui/dialogs/FilterFileDialog.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/ProgressDialog.h"

namespace merida::test {
namespace {

// Index of Out3 in the model's channel numbering and in the dialog's channel list; kOut3 + 1 is
// used below as the neighbouring channel, to check that the import reached no channel but the
// chosen one.
constexpr int kOut3 = 6;

// Five lines that exercise each note the dialog can give: a preamp line that is not applied, a Q
// that is rounded to a step, a notch with no counterpart, and an OFF filter that arrives bypassed.
// Only three bands survive.
constexpr const char* kFile =
    "Preamp: -6.2 dB\n"
    "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
    "Filter 2: ON PK Fc 1000 Hz Gain -3.0 dB Q 1.41\n"
    "Filter 3: ON NO Fc 6000 Hz\n"
    "Filter 4: OFF HPQ Fc 30 Hz Q 0.71\n";

class FilterFileTest : public SimWindowTest {
protected:
    // The name is always eq.txt in the fixture's directory, so each call overwrites the last file.
    // The refusal message quotes that name. EXPECT_TRUE does not stop the test, so a failed open
    // only reports and the write goes on.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("eq.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    FilterFileDialog* ImportDialog() const { return window->dialogs().As<FilterFileDialog>(DialogId::ImportFilters); }
    // Reads every band of the channel, as many as PeqBandCount reports, so comparisons also cover
    // the bands an import should reset or leave alone.
    std::vector<PeqBand> Bands(int ch) const {
        std::vector<PeqBand> out;
        for (int b = 0; b < PeqBandCount(ch); ++b) out.push_back(window->context().model().GetPeqBand(ch, b));
        return out;
    }
    // Lives as long as the fixture, so written and exported files are gone after each test.
    QTemporaryDir dir;
};

TEST_F(FilterFileTest, ConfirmedImportReachesTheUnitAndCancelChangesNothing) {
    Simulator sim;
    Connect(sim);
    // Taken after connecting, so the snapshot holds what the unit reported, not a blank model.
    const auto before = Bands(kOut3);
    const QString path = WriteFile(kFile);

    // Cancel: the dialog showed the plan, nothing was sent or changed.
    runner.SetNextFileName(path);
    // Filled inside the answer while the dialog exists and checked only after trigger() returns.
    QString shownBands;
    QString shownNotes;
    runner.SetAnswer(QStringLiteral("ImportFiltersDialog"), [&](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("cbChannel"))->currentText(), QStringLiteral("InA"));
        // The channel is switched before the preview is read, so the bands and notes describe an
        // import onto Out3.
        d.findChild<QComboBox*>(QStringLiteral("cbChannel"))->setCurrentIndex(kOut3);
        shownBands = d.findChild<QPlainTextEdit*>(QStringLiteral("mmBands"))->toPlainText();
        shownNotes = d.findChild<QPlainTextEdit*>(QStringLiteral("mmNotes"))->toPlainText();
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    // Cleared so that SentCount sees only what the import itself sends.
    sent.clear();
    window->Action(QStringLiteral("ImportFilters"))->trigger();
    EXPECT_EQ(runner.Count(QStringLiteral("ImportFiltersDialog")), 1);
    EXPECT_EQ(SentCount(code::Peq), 0);
    EXPECT_EQ(Bands(kOut3), before);
    EXPECT_TRUE(shownBands.startsWith(QStringLiteral("Band 1: Low Shelf 103.9Hz +5.5dB Q 0.71 (line 2)\n"))) << shownBands.toStdString();
    EXPECT_TRUE(shownBands.contains(QStringLiteral("Band 3: HP -12dB 29.8Hz Q 0.71 (line 5, bypassed)"))) << shownBands.toStdString();
    for (const char* note : {"line 1: Preamp -6.2 dB: not applied; set the channel gain", "line 3: Q 1.41 → 1.40 (nearest step)",
                             "line 4: type NO (notch) has no counterpart on the unit — skipped",
                             "bands 4-9: no filter in the file — reset to the default"})
        EXPECT_TRUE(shownNotes.contains(QString::fromUtf8(note))) << note << "\n" << shownNotes.toStdString();

    // OK on Out3: one command per band, then a fresh connection finds them on the unit.
    runner.SetNextFileName(path);
    runner.SetAnswer(QStringLiteral("ImportFiltersDialog"), [](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cbChannel"))->setCurrentIndex(kOut3);
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    window->Action(QStringLiteral("ImportFilters"))->trigger();
    // One Peq command for every band of Out3, not just for the three from the file, because the
    // unlisted bands are reset to their defaults.
    EXPECT_EQ(SentCount(code::Peq), kOutputPeqBands);
    // One undo step, named after what was done.
    EXPECT_EQ(window->Action(QStringLiteral("Undo"))->text(), QStringLiteral("Undo import of 3 bands on Out3"));
    // The session goes back to level polling once the connection is idle. The extra wait lets the
    // queued band commands land before the window is dropped.
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }));
    QTest::qWait(300);  // the queued band commands reach the unit

    // Starts from Out3's defaults because the import resets every band the file does not fill. The
    // three entries are the unit's encoded values, compared as they stand.
    std::vector<PeqBand> expected = filters::DefaultBands(kOut3);
    expected[0] = {175, 72, 10, 1};
    expected[1] = {90, 170, 22, 0};
    expected[2] = {120, 18, 10, 6};
    // Destroying the window drops the connection, while sim stays alive. Connecting again reads
    // the bands from the unit, not from the old model.
    window.reset();
    Connect(sim);
    EXPECT_EQ(Bands(kOut3), expected);
    // 0x4 is bit 2, the third band: the HP filter that was OFF in the file.
    EXPECT_EQ(window->context().model().GetPeqBypassMask(kOut3), 0x4);
    EXPECT_EQ(window->context().model().GetPeqBypassMask(kOut3 + 1), 0);
    EXPECT_EQ(Bands(kOut3 + 1), filters::DefaultBands(kOut3 + 1));
}

TEST_F(FilterFileTest, ARefusedFileNeverOpensTheDialog) {
    // No Simulator is started. Commands are still recorded in sent, so SentCount stays meaningful.
    Make(MainWindow::Options{});  // no unit needed
    // Both filters are types the unit lacks, so the plan is empty and the import is refused before
    // any dialog opens.
    runner.SetNextFileName(WriteFile("Filter 1: ON NO Fc 50 Hz\nFilter 2: ON BP Fc 60 Hz Q 2\n"));
    window->Action(QStringLiteral("ImportFilters"))->trigger();
    EXPECT_EQ(runner.Count(QStringLiteral("ImportFiltersDialog")), 0);
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(),
              QStringLiteral("\"eq.txt\" cannot be imported: none of the file's filters can be set on the unit. Nothing was changed."));
    EXPECT_EQ(SentCount(code::Peq), 0);
}

TEST_F(FilterFileTest, ASectionOfTheFileIsChosenInTheDialog) {
    Make(MainWindow::Options{});  // no unit needed
    // Two Channel: sections. Index 1 of the section combo is the R section, with its two filters.
    runner.SetNextFileName(WriteFile("Channel: L\nFilter: ON PK Fc 100 Hz Gain -3 dB Q 1.4\n"
                                     "Channel: R\nFilter: ON PK Fc 2000 Hz Gain 2 dB Q 2\nFilter: ON HP Fc 30 Hz\n"));
    // Opening page 1 makes InB the dialog's default channel.
    window->rzbMenuInAClick(1);  // the InB page: InB is offered first
    runner.SetAnswer(QStringLiteral("ImportFiltersDialog"), [](QDialog& d) {
        auto* section = d.findChild<QComboBox*>(QStringLiteral("cbSection"));
        EXPECT_TRUE(section->isVisible());
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("cbChannel"))->currentText(), QStringLiteral("InB"));
        section->setCurrentIndex(1);
        EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("lbSummary"))->text().startsWith(QStringLiteral("2 filter(s)")));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    window->Action(QStringLiteral("ImportFilters"))->trigger();
    EXPECT_EQ(Bands(1)[0], (PeqBand{140, 200, 28, 0}));
    // The HP line lands in the second band with the same type value as the HPQ band in the first
    // test.
    EXPECT_EQ(Bands(1)[1].type, 6);
    // Every InB band is sent, one command each, as in the Out3 import.
    EXPECT_EQ(SentCount(code::Peq), kInputPeqBands);
}

TEST_F(FilterFileTest, ExportWritesTheChannelsBandsAndImportReadsThemBack) {
    Make(MainWindow::Options{});  // no unit needed
    // Band index 2 is exported as OFF and comes back below in bypass mask 0x4.
    window->context().model().SetPeqBand(kOut3, 2, {150, 100, 60, 0}, true);
    window->context().model().SetPeqBand(kOut3, 4, {120, 250, 30, 4}, false);
    // Given without an extension; the export writes path + ".txt", which is what is opened below.
    const QString path = dir.filePath(QStringLiteral("out3"));
    runner.SetNextFileName(path);
    // Opening the Out3 page makes Out3 the export dialog's default channel.
    window->rzbMenuInAClick(kOut3);
    runner.SetAnswer(QStringLiteral("ExportFiltersDialog"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("cbChannel"))->currentText(), QStringLiteral("Out3"));
        EXPECT_TRUE(d.findChild<QPlainTextEdit*>(QStringLiteral("mmBands"))->toPlainText().contains(
            QStringLiteral("Filter 3: OFF PK Fc 198.4 Hz Gain 3.0 dB Q 12.70")));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    window->Action(QStringLiteral("ExportFilters"))->trigger();
    QFile f(path + QStringLiteral(".txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The file must match, byte for byte, filters::ExportChannel run on the same model image with
    // this title.
    EXPECT_EQ(text.toStdString(), filters::ExportChannel(window->context().model().image(), kOut3, "Out3 PEQ (merida-editor)"));

    // Round trip: importing the exported text against Out3's defaults must rebuild the model's
    // bands and bypass mask exactly.
    const auto r = filters::Import(std::span(reinterpret_cast<const std::uint8_t*>(text.constData()), static_cast<std::size_t>(text.size())),
                                   filters::DefaultBands(kOut3));
    ASSERT_TRUE(r.plan) << r.error;
    EXPECT_EQ(r.plan->bands, Bands(kOut3));
    EXPECT_EQ(r.plan->bypassMask, 0x4);
}

}  // namespace
}  // namespace merida::test
