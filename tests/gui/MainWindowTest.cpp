/*
 * Drives the whole main window through its own controls and checks what a user would see: start-up
 * state, page switching, linked channel panels, the block diagram, preset files, closing, language
 * and layout. Each test gets a fresh window from WindowTest, whose scripted dialog runner records
 * every dialog shown instead of blocking, and whose command observer collects each command the
 * window sends into `sent`. Tests that change the model directly wrap the change in
 * SetSuppressSending(true/false) so the model changes without producing commands, then clear or
 * check `sent` to see whether the window itself sent anything. Controls are found by object name,
 * so a renamed widget shows up as a null pointer or a "<missing name>" text.
 */
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "controls/Tag.h"
#include "controls/ToggleButton.h"
#include "link/engine/ManualScheduler.h"
#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "tests/gui/GuiFixture.h"
#include "ui/dialogs/QuitDialog.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/Theme.h"

namespace merida::test {
namespace {

// Object name of the gain page's upper frame; used to check it is shown at start-up and as the
// `upper` panel whose height and width the layout test follows.
const QString kGainPage = QStringLiteral("rzgFftGain");

// ---- Start-up ------------------------------------------------------------------------------------

TEST_F(WindowTest, StartsOnTheGainPageInEnglishWithUnitOne) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("the Halvane MERIDA Processor Editor V1.05"));
    EXPECT_EQ(window->size(), QSize(1125, 727));
    // Page 14 is the gain page: the page-switch test reaches it again by clicking rzbMenuGain.
    EXPECT_EQ(window->currentPage(), 14);
    // Page buttons are ToggleButtons: the current page's button is checked and its caption drawn
    // in theme::kSelectedCaption, every other one in theme::kCaption.
    auto* gain = window->Control<ToggleButton>(QStringLiteral("rzbMenuGain"));
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(gain->isChecked());
    EXPECT_EQ(gain->CaptionColor(), theme::kSelectedCaption);
    EXPECT_EQ(window->Control<ToggleButton>(QStringLiteral("rzbMenuGate"))->CaptionColor(), theme::kCaption);
    // Each page is an upper frame (rzgFft...) and a lower frame (rzgParam...); at start-up only
    // the gain pair is visible, so an input page such as rzgFftInA must be hidden.
    EXPECT_FALSE(window->Control(kGainPage)->isHidden());
    EXPECT_FALSE(window->Control(QStringLiteral("rzgParamGain"))->isHidden());
    EXPECT_TRUE(window->Control(QStringLiteral("rzgFftInA"))->isHidden());

    EXPECT_EQ(window->currentLanguage(), QStringLiteral("English"));
    EXPECT_TRUE(window->Action(QStringLiteral("English"))->isChecked());
    EXPECT_FALSE(window->Action(QStringLiteral("ChineseSimplified"))->isChecked());
    // The unit id starts at 1 and the header label reads "ID : " plus the number; the link button
    // reads OffLine and is unchecked because no unit is connected.
    EXPECT_EQ(Text(QStringLiteral("lbShowIdNumber")), QStringLiteral("ID : 1"));
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
    EXPECT_FALSE(Button(QStringLiteral("rzbMenuLink"))->isChecked());
    EXPECT_EQ(Text(QStringLiteral("lbPstNum")), QStringLiteral("F00"));
    EXPECT_EQ(Text(QStringLiteral("lbPstName")), QStringLiteral("Default Preset"));
    // The dynamics pages open on a default channel: the gate on channel 0 (InA), compressor and
    // limiter on channel 4 (Out1), matching the "InA  Gate" and "Out1 ..." headings checked in the
    // menu test.
    EXPECT_EQ(DynamicsChannel(page::kGate), 0);
    EXPECT_EQ(DynamicsChannel(page::kComp), 4);
    EXPECT_EQ(DynamicsChannel(page::kLimit), 4);
    // At the design height the matrix page has no extra height to spread; the layout test shows it
    // growing with the window.
    EXPECT_EQ(Matrix().extraHeight(), 0);
    // The start-up refresh sent nothing.
    EXPECT_TRUE(sent.empty());
}

TEST_F(WindowTest, MenuShowsTheLanguageTextsAndHidesTheHiddenItems) {
    // Each row names a menu action by object name, its English caption from the language table and
    // whether the menu shows it.
    const struct {
        const char* item;
        const char* caption;
        bool visible;
    } items[] = {
        {"File", "File", true},           {"Open", "Open", true},
        {"Save", "Save", true},           {"Upload", "Upload", true},
        {"Download", "Download", true},   {"FactoryDefault", "Factory Default", false},
        {"Exit", "Exit", true},           {"Link", "Link", true},
        {"Copy", "Copy", true},           {"Lock", "Lock", true},
        {"SettingID", "Setting ID", false}, {"NetworkSetup", "Setting ID/IP", true},
        {"TestTone", "Test Tone", true},  {"ChNameList", "Channel Name", true},
        {"LanguageSel", "语言", false},   {"ChineseTraditional", "Troditional Chinese", false},
        {"Help", "Help", true},           {"Rs232Code", "RS232 Code Table", true},
        {"MemoShow", "Memo Show", false}, {"HidData", "HidData", false},
        {"LockSetup", "Lock", false},     {"BlockDiagram", "Diagram", false},
        {"Connect", "Connect", false},    {"Connected", "Connect", true},
        {"ConnectHelp", "Connect Help", false}, {"About", "About", true},
    };
    for (const auto& i : items) {
        QAction* action = window->Action(QLatin1String(i.item));
        // ASSERT stops at the first missing action so the following lines never dereference a null
        // action.
        ASSERT_NE(action, nullptr) << i.item;
        EXPECT_EQ(action->text(), QString::fromUtf8(i.caption)) << i.item;
        EXPECT_EQ(action->isVisible(), i.visible) << i.item;
    }
    // The preset bar and the dynamics headings also take their text from the current language; the
    // headings join channel name and block name with two spaces.
    EXPECT_EQ(Text(QStringLiteral("bStore")), QStringLiteral("Store"));
    EXPECT_EQ(Text(QStringLiteral("bRecall")), QStringLiteral("Recall"));
    EXPECT_EQ(Text(QStringLiteral("lPreset")), QStringLiteral("Preset"));
    EXPECT_EQ(Text(QStringLiteral("lbGateName")), QStringLiteral("InA  Gate"));
    EXPECT_EQ(Text(QStringLiteral("lbCompName")), QStringLiteral("Out1  RMS Compressor"));
    EXPECT_EQ(Text(QStringLiteral("lbLimitName")), QStringLiteral("Out1  Peak Limit"));
}

TEST_F(WindowTest, UnitIdOutsideItsRangeIsIgnored) {
    // 254 is the highest accepted id; each out-of-range value afterwards must leave the window's
    // id, the header label and the model's id at 254, so 0 and -1 are dropped, not raised to 1.
    window->SetUnitId(254);
    EXPECT_EQ(Text(QStringLiteral("lbShowIdNumber")), QStringLiteral("ID : 254"));
    for (int bad : {0, 255, -1}) {
        window->SetUnitId(bad);
        EXPECT_EQ(window->unitId(), 254);
        EXPECT_EQ(Text(QStringLiteral("lbShowIdNumber")), QStringLiteral("ID : 254"));
    }
    EXPECT_EQ(window->model().UnitId(), 254);
}

// The search starts by itself 300 ms after start-up, once, and the editor stays offline
// until a unit is found.
class NoLinks final : public LinkProvider {
public:
    // Every query reports no USB device, no known network address and no serial ports, and
    // CreateLink returns null, so the search has no candidate to try.
    bool UsbDeviceClaimed() const override { return false; }
    bool NetworkAddressKnown() const override { return false; }
    std::vector<std::string> SerialPorts() override { return {}; }
    std::unique_ptr<Link> CreateLink(LinkKind, const std::string&, LinkOwner&, std::uint8_t) override { return nullptr; }
};

TEST_F(WindowTest, TheConnectionSearchStartsByItselfAfter300Ms) {
    // ManualScheduler moves time only when Advance is called, so the delayed start can be pinned
    // exactly: 299 ms shows no dialog, the 300th shows one.
    ManualScheduler clock;
    NoLinks links;
    MainWindow::Options options;
    options.scheduler = &clock;
    options.links = &links;
    // Make destroys the window from SetUp and builds a new one with these options, so the
    // scheduler and provider must be set before the call.
    Make(options);
    ASSERT_NE(window->session(), nullptr);
    clock.Advance(299);
    EXPECT_EQ(runner.Count(QStringLiteral("ConnectDialog")), 0);
    clock.Advance(1);
    EXPECT_EQ(runner.Count(QStringLiteral("ConnectDialog")), 1);
    // No candidate at all: the dialog says so at once and offers its buttons.
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus(), QStringLiteral("No Device found."));
    // While the search dialog is up the link button stays OffLine and is disabled.
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
    EXPECT_FALSE(Button(QStringLiteral("rzbMenuLink"))->isEnabled());
    EXPECT_FALSE(window->IsOnline());
    // A further 5000 ms still counts one ConnectDialog: the search starts once, not on every tick;
    // by then the dialog's buttons are enabled.
    clock.Advance(5000);
    EXPECT_EQ(runner.Count(QStringLiteral("ConnectDialog")), 1);
    EXPECT_TRUE(window->dialogs().Of<ConnectDialog>(DialogId::Network).ButtonsEnabled());

    // Demo: the dialog closes and the connection button works again.
    QTest::mouseClick(window->dialogs().Of<ConnectDialog>(DialogId::Network).findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    // Exit hides the dialog, and the link button is enabled again though the window is still
    // offline.
    EXPECT_FALSE(window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible());
    EXPECT_TRUE(Button(QStringLiteral("rzbMenuLink"))->isEnabled());
    EXPECT_FALSE(window->IsOnline());
}

// ---- Pages ----------------------------------------------------------------------------------------

TEST_F(WindowTest, PageButtonsSwitchPagesAndColourTheirCaptions) {
    // QSignalSpy counts pageShown emissions: one per real switch, none for a click on the page
    // already shown.
    QSignalSpy shown(window.get(), &MainWindow::pageShown);
    // Left to right as the bar shows them.
    const char* order[] = {"rzbMenuGain", "rzbMenuGate", "rzbMenuComp", "rzbMenuLimit", "rzbMenuDelay",
                           "rzbMenuMatrix", "rzbMenuGeq", "rzbMenuInA", "rzbMenuInD", "rzbMenuOut1", "rzbMenuOut8"};
    // Each button's x must be strictly greater than the previous one's; lastX starts at -1 so a
    // first button at x 0 still passes.
    int lastX = -1;
    for (const char* name : order) {
        QAbstractButton* b = Button(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_GT(b->x(), lastX) << name;
        lastX = b->x();
    }

    struct Case {
        const char* button;
        int page;
        const char* upper;
        const char* lower;
    };
    // The cases jump between output, matrix, input, GEQ and gain pages so every switch hides a
    // different pair: Out3 is page 6, Matrix 15, InB 1, GEQ 18, Gain 14.
    const Case cases[] = {
        {"rzbMenuOut3", 6, "rzgFftOut3", "rzgParamOut3"}, {"rzbMenuMatrix", 15, "rzgFftMatrix", "rzgParamMatrix"},
        {"rzbMenuInB", 1, "rzgFftInB", "rzgParamInB"},    {"rzbMenuGeq", 18, "rzgFftGeq", "rzgParamGeq"},
        {"rzbMenuGain", 14, "rzgFftGain", "rzgParamGain"},
    };
    // previous starts on the gain button, the start-up page, so the first case checks that its
    // caption falls back to theme::kCaption.
    QString previous = QStringLiteral("rzbMenuGain");
    for (const Case& c : cases) {
        QTest::mouseClick(Button(QLatin1String(c.button)), Qt::LeftButton);
        EXPECT_EQ(window->currentPage(), c.page);
        EXPECT_FALSE(window->Control(QLatin1String(c.upper))->isHidden()) << c.button;
        EXPECT_FALSE(window->Control(QLatin1String(c.lower))->isHidden()) << c.button;
        EXPECT_EQ(window->Control<ToggleButton>(QLatin1String(c.button))->CaptionColor(), theme::kSelectedCaption);
        if (previous != QLatin1String(c.button)) {
            EXPECT_EQ(window->Control<ToggleButton>(previous)->CaptionColor(), theme::kCaption);
        }
        // Exactly one page pair on screen.
        int visible = 0;
        // Counts every upper and lower page frame by the rzgFft/rzgParam name prefix; exactly two
        // visible means the old pair was hidden when the new one showed.
        for (QFrame* f : window->findChildren<QFrame*>(QRegularExpression(QStringLiteral("^rzg(Fft|Param)")))) {
            visible += f->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(visible, 2) << c.button;
        previous = QLatin1String(c.button);
    }
    // Five cases, five distinct switches, five pageShown signals.
    EXPECT_EQ(shown.count(), 5);

    // The page already shown: nothing happens, not even a redraw.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuGain")), Qt::LeftButton);
    // Clicking the current page's button again emits nothing and leaves it checked instead of
    // toggling it off.
    EXPECT_EQ(shown.count(), 5);
    EXPECT_TRUE(Button(QStringLiteral("rzbMenuGain"))->isChecked());
}

TEST_F(WindowTest, ALinkedChannelShowsItsGroupHeadsPanelsUnderItsOwnHeading) {
    UnitModel& model = window->model();
    // Sending is suppressed so the link words change in the model without producing commands.
    model.SetSuppressSending(true);
    model.SetLinkWord(4, 0x3);  // output 1 heads outputs 1 and 2
    model.SetLinkWord(5, 0x0);
    // 0xB sets bits 0, 1 and 3 (A, B, D); A's own word 0x1 holds only A's bit and D's word is 0,
    // so B is the lowest input whose word holds D's bit.
    model.SetLinkWord(1, 0xB);  // input B heads... but input A is not in its group
    model.SetLinkWord(0, 0x1);
    model.SetLinkWord(3, 0x0);  // input D belongs to the group input B heads
    model.SetSuppressSending(false);

    // Out2 is page 5, yet Out1's frames are shown, Out2's hidden, and Out1's channel and gain
    // headings are retitled Out2; the Out2 button still gets the selected caption.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuOut2")), Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), 5);
    EXPECT_FALSE(window->Control(QStringLiteral("rzgFftOut1"))->isHidden());
    EXPECT_FALSE(window->Control(QStringLiteral("rzgParamOut1"))->isHidden());
    EXPECT_TRUE(window->Control(QStringLiteral("rzgFftOut2"))->isHidden());
    EXPECT_EQ(Text(QStringLiteral("lbFftChannelOut1")), QStringLiteral("Out2"));
    EXPECT_EQ(Text(QStringLiteral("lbGainNameOut1")), QStringLiteral("Out2"));
    EXPECT_EQ(window->Control<ToggleButton>(QStringLiteral("rzbMenuOut2"))->CaptionColor(), theme::kSelectedCaption);

    // Output 1 itself: the same panels under its own heading.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuOut1")), Qt::LeftButton);
    // Clicking Out1 itself shows the same frames with their heading back to Out1.
    EXPECT_FALSE(window->Control(QStringLiteral("rzgFftOut1"))->isHidden());
    EXPECT_EQ(Text(QStringLiteral("lbFftChannelOut1")), QStringLiteral("Out1"));

    // Input D shows input B's panels (the lowest input whose link word holds D's bit).
    QTest::mouseClick(Button(QStringLiteral("rzbMenuInD")), Qt::LeftButton);
    EXPECT_FALSE(window->Control(QStringLiteral("rzgFftInB"))->isHidden());
    EXPECT_TRUE(window->Control(QStringLiteral("rzgFftOut1"))->isHidden());
    EXPECT_EQ(Text(QStringLiteral("lbFftChannelInB")), QStringLiteral("InD"));

    // Link words change; the panels on screen still go away with the next switch.
    model.SetSuppressSending(true);
    // D's word becomes 0x8 while InB's panels are on screen, so D would no longer map to B;
    // switching to Delay must still hide the InB frames that are actually showing.
    model.SetLinkWord(3, 0x8);
    model.SetSuppressSending(false);
    QTest::mouseClick(Button(QStringLiteral("rzbMenuDelay")), Qt::LeftButton);
    EXPECT_TRUE(window->Control(QStringLiteral("rzgFftInB"))->isHidden());
    EXPECT_FALSE(window->Control(QStringLiteral("rzgFftDelay"))->isHidden());
}

TEST_F(WindowTest, BlockDiagramLabelsNavigate) {
    struct Case {
        const char* label;
        int tag;
        int page;
    };
    // Each case: a block label on the matrix page, the channel index held in its Tag, and the page
    // a click opens. Gain, HP/LP, PEQ, crossover and mute labels open the channel's own page (tag
    // equals page); gate, delay, GEQ, compressor and phase-row labels open pages 16, 13, 18, 12
    // and 17.
    const Case cases[] = {
        {"lbMatrixGainInA", 0, 0},     {"lbMatrixHpLpInB", 1, 1},      {"lbMatrixPeqInD", 3, 3},
        {"lbMatrixGateInC", 2, 16},    {"lbMatrixDelayInA", 0, 13},    {"lbMatrixGeqInC", 2, 18},
        {"lbMatrixXoverOut1", 4, 4},   {"lbMatrixPeqOut2", 5, 5},      {"lbMatrixGainOut7", 10, 10},
        {"lbMatrixMuteOut8", 11, 11},  {"lbMatrixCompOut3", 6, 12},    {"lbMatrixPhaseOut4", 7, 17},
        {"lbMatrixDelayOut5", 8, 13},
    };
    for (const Case& c : cases) {
        // Each case starts from the matrix page, and after the click the matrix button must lose
        // both its check and its selected caption.
        QTest::mouseClick(Button(QStringLiteral("rzbMenuMatrix")), Qt::LeftButton);
        ASSERT_EQ(window->currentPage(), 15);
        QWidget* label = window->Control(QLatin1String(c.label));
        ASSERT_NE(label, nullptr) << c.label;
        EXPECT_EQ(Tag(label), c.tag) << c.label;
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor) << c.label;
        // The label is shown explicitly so QTest's click lands on a visible widget.
        label->show();
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(window->currentPage(), c.page) << c.label;
        EXPECT_FALSE(Button(QStringLiteral("rzbMenuMatrix"))->isChecked()) << c.label;
        EXPECT_EQ(window->Control<ToggleButton>(QStringLiteral("rzbMenuMatrix"))->CaptionColor(), theme::kCaption);
    }
    // The captions of the blocks, in drawing order.
    EXPECT_EQ(Text(QStringLiteral("lbMatrixPhaseOut1")), QStringLiteral("LIMIT"));
    EXPECT_EQ(Text(QStringLiteral("lbMatrixHpLpInA")), QStringLiteral("HP/LP"));
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameOut8")), QStringLiteral("Out8"));
}

// The routing drawing follows the model's routing words: input A (purple) starts at the
// drawing's left edge, 16 pixels down.
TEST_F(WindowTest, RoutingLinesFollowTheRoutingWords) {
    // pbMatrix is the routing drawing; grabbing it renders the lines into an image the lambda
    // reads pixel by pixel.
    QWidget* pb = window->Control(QStringLiteral("pbMatrix"));
    ASSERT_NE(pb, nullptr);
    auto purpleNearStartOfA = [&] {
        const QImage image = pb->grab().toImage();
        // Searches x 1..4, y 12..20, around input A's start 16 pixels down, for a pixel strong in
        // red and blue with little green, that is purple.
        for (int x = 1; x <= 4; ++x) {
            for (int y = 12; y <= 20; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 90 && c.green() < 50 && c.blue() > 90) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(purpleNearStartOfA());  // outputs 1 and 5 are fed by input A by default
    window->model().SetSuppressSending(true);
    // Routing (4, 0) and (8, 0) are outputs 1 and 5 fed by input A; with both cleared no line
    // leaves A, so the purple is gone once the drawing is redrawn.
    window->model().SetRouting(4, 0, false);
    window->model().SetRouting(8, 0, false);
    window->model().SetSuppressSending(false);
    // The redraw is called explicitly before the pixels are read again; the model change alone is
    // not relied on to repaint.
    Matrix().RedrawRouting();
    EXPECT_FALSE(purpleNearStartOfA());
}

TEST_F(WindowTest, ChannelNamesFromTheModelReachTheDiagramAndTheButtonHints) {
    window->model().SetSuppressSending(true);
    // Channel 2 is InC, the label and page button named ...InC below.
    window->model().SetChannelName(2, std::string_view("Kick"));
    window->model().SetSuppressSending(false);
    // sent is cleared so the check below sees only what RefreshAllControls sends.
    sent.clear();
    window->RefreshAllControls();
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), QStringLiteral("Kick"));
    EXPECT_EQ(Button(QStringLiteral("rzbMenuInC"))->toolTip(), QStringLiteral("Kick"));
    // The refresh sends nothing and leaves sending as the caller had it.
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(window->model().IsSendingSuppressed());
    // Repeated with sending suppressed to show the refresh restores whichever suppression flag the
    // caller had set, not a fixed value.
    window->model().SetSuppressSending(true);
    window->RefreshAllControls();
    EXPECT_TRUE(window->model().IsSendingSuppressed());
    window->model().SetSuppressSending(false);

    // Clicking a channel-name label on the diagram emits channelNameRequested with the channel
    // index instead of navigating, so the page stays 15.
    QSignalSpy nameRequests(&Matrix(), &MatrixPage::channelNameRequested);
    QWidget* name = window->Control(QStringLiteral("lbMatrixChNameInC"));
    QTest::mouseClick(Button(QStringLiteral("rzbMenuMatrix")), Qt::LeftButton);
    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_EQ(nameRequests.count(), 1);
    EXPECT_EQ(nameRequests.at(0).at(0).toInt(), 2);
    EXPECT_EQ(window->currentPage(), 15);
}

// ---- Files ----------------------------------------------------------------------------------------

TEST_F(WindowTest, SavedPresetFilesOpenAgainWithoutSending) {
    // QTemporaryDir removes its folder and files when it goes out of scope; isValid is false if it
    // could not be created.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    window->model().SetSuppressSending(true);
    window->model().SetChannelName(5, std::string_view("Sub"));
    window->model().SetSuppressSending(false);
    // The runner answers the next file chooser with this name; saving "live" without an extension
    // must produce live.prs.
    runner.SetNextFileName(dir.filePath(QStringLiteral("live")));
    window->Action(QStringLiteral("Save"))->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("live.prs"))));

    // Defaults wipe the Sub name, so reading it back proves it came from the file; sent is cleared
    // to show opening sends no commands.
    window->model().LoadDefaults();
    sent.clear();
    runner.SetNextFileName(dir.filePath(QStringLiteral("live.prs")));
    window->Action(QStringLiteral("Open"))->trigger();
    EXPECT_EQ(window->model().GetNameText(5), "Sub");
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameOut2")), QStringLiteral("Sub"));
    EXPECT_TRUE(sent.empty());

    // A file that is not a preset file changes nothing and says so.
    QFile bad(dir.filePath(QStringLiteral("bad.prs")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The bad file has exactly the preset size, filled with 'x', so it fails on its content, not
    // its length, and the error must leave the model untouched.
    bad.write(QByteArray(kPresetFileSize, 'x'));
    bad.close();
    runner.SetNextFileName(bad.fileName());
    window->Action(QStringLiteral("Open"))->trigger();
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("Open File Error !!"));
    EXPECT_EQ(window->model().GetNameText(5), "Sub");

    // Cancelled choosers do nothing.
    window->Action(QStringLiteral("Open"))->trigger();
    window->Action(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(runner.Count(QStringLiteral("InformationDialog")), 1);
}

// ---- Closing ----------------------------------------------------------------------------------------

TEST_F(WindowTest, ClosingAsksFirstAndOkSendsOneDisconnectNotice) {
    // close() returns false because it only shows the confirmation through the non-blocking
    // runner; the window stays visible until the user answers.
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->dialogs().Of<QuitDialog>(DialogId::Exit).isVisible());
    EXPECT_EQ(window->dialogs().Of<QuitDialog>(DialogId::Exit).windowTitle(), QStringLiteral("Information"));

    // Cancel: the confirmation goes, the window stays, and closing asks again.
    QTest::mouseClick(window->dialogs().Of<QuitDialog>(DialogId::Exit).findChild<QAbstractButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    // Cancel hides the dialog without confirming; a second close asks again, so the runner counts
    // two QuitDialogs and no disconnect has been sent.
    EXPECT_FALSE(window->dialogs().Of<QuitDialog>(DialogId::Exit).isVisible());
    EXPECT_FALSE(window->exitConfirmed());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->dialogs().Of<QuitDialog>(DialogId::Exit).isVisible());
    EXPECT_EQ(runner.Count(QStringLiteral("QuitDialog")), 2);
    EXPECT_EQ(SentCount(code::Disconnect), 0);

    // OK: one disconnect notice, queued on its own, and the window closes (no unit needed).
    QTest::mouseClick(window->dialogs().Of<QuitDialog>(DialogId::Exit).findChild<QAbstractButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // OK marks the exit confirmed and closes the window; exactly one disconnect is recorded, it is
    // the last command and it is flagged keep, with no unit connected.
    EXPECT_TRUE(window->exitConfirmed());
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(SentCount(code::Disconnect), 1);
    EXPECT_EQ(sent.back().cmd, CM_MCS_CMD(1, code::Disconnect));
    EXPECT_TRUE(sent.back().keep);
}

TEST_F(WindowTest, FileExitShowsTheConfirmationModally) {
    window->show();
    // The scripted answer clicks OK as soon as QuitDialog is shown, so the Exit action runs the
    // whole confirmation within trigger().
    runner.SetAnswer(QStringLiteral("QuitDialog"), [](QDialog& d) {
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    window->Action(QStringLiteral("Exit"))->trigger();
    EXPECT_EQ(runner.Count(QStringLiteral("QuitDialog")), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(SentCount(code::Disconnect), 1);
}

// ---- Language ----------------------------------------------------------------------------------------

TEST_F(WindowTest, SwitchingToChineseRewritesEveryCaption) {
    // Tag 0 selects Simplified Chinese (ChineseGB), 1 Traditional Chinese, 2 English, as the rest
    // of this test shows.
    window->SelectLanguage(0);
    EXPECT_EQ(window->currentLanguage(), QStringLiteral("ChineseGB"));
    EXPECT_TRUE(window->Action(QStringLiteral("ChineseSimplified"))->isChecked());
    EXPECT_FALSE(window->Action(QStringLiteral("English"))->isChecked());
    EXPECT_EQ(window->Action(QStringLiteral("File"))->text(), QString::fromUtf8("文件"));
    EXPECT_EQ(window->Action(QStringLiteral("Exit"))->text(), QString::fromUtf8("退出"));
    // Switching to page 5 (Out2) builds that page so its magnitude and phase buttons can be read.
    window->rzbMenuInAClick(5);  // Out2
    EXPECT_EQ(Text(QStringLiteral("rbShowGainOut2")), QString::fromUtf8("幅度"));
    EXPECT_EQ(Text(QStringLiteral("rbShowPhaseOut2")), QString::fromUtf8("相位"));
    window->rzbMenuInAClick(page::kGain);
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QString::fromUtf8("离线"));
    EXPECT_EQ(Text(QStringLiteral("bStore")), QString::fromUtf8("存储"));
    EXPECT_EQ(Text(QStringLiteral("lbFftGainIn")), QString::fromUtf8("输入"));
    EXPECT_EQ(Text(QStringLiteral("lbGateName")), QString::fromUtf8("InA  噪声门"));
    // Page buttons keep their form captions.
    EXPECT_EQ(Text(QStringLiteral("rzbMenuGain")), QStringLiteral("Gain"));

    // Dialogs read the table when they are shown.
    window->ExitClick();
    // The dialog's title and OK caption come from the current language when it is shown; hide()
    // keeps it out of the later steps.
    EXPECT_EQ(window->dialogs().Of<QuitDialog>(DialogId::Exit).windowTitle(), QString::fromUtf8("讯息"));
    EXPECT_EQ(window->dialogs().Of<QuitDialog>(DialogId::Exit).findChild<QAbstractButton*>(QStringLiteral("btnOK"))->text(), QString::fromUtf8("确定"));
    window->dialogs().Of<QuitDialog>(DialogId::Exit).hide();

    // The item already checked changes nothing on screen.
    QSignalSpy applied(window.get(), &MainWindow::captionsApplied);
    // captionsApplied counts re-captioning passes: re-selecting the checked language emits none.
    window->SelectLanguage(0);
    EXPECT_EQ(applied.count(), 0);

    // Traditional Chinese is never taken.
    window->SelectLanguage(1);
    // Selecting 1 leaves ChineseGB current and never checks the Traditional item.
    EXPECT_EQ(window->currentLanguage(), QStringLiteral("ChineseGB"));
    EXPECT_FALSE(window->Action(QStringLiteral("ChineseTraditional"))->isChecked());

    // Back to English: one captionsApplied, and menu and link captions read English again.
    window->SelectLanguage(2);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(window->Action(QStringLiteral("File"))->text(), QStringLiteral("File"));
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
}

TEST_F(WindowTest, TheCodeTableViewerFollowsTheLanguage) {
    // Each language has its own code table dialog; Shown lists dialog names in the order they
    // appeared, so back() is the one just opened.
    window->Rs232CodeClick();
    EXPECT_EQ(runner.Shown().back(), QStringLiteral("CodeTableDialogEnglish"));
    window->SelectLanguage(0);
    window->Rs232CodeClick();
    EXPECT_EQ(runner.Shown().back(), QStringLiteral("CodeTableDialog"));
}

// ---- Layout ----------------------------------------------------------------------------------------

// The layout rules take the window's outer size: the frame the platform draws (the offscreen
// platform reports one too) counts, so the client area is that much smaller.
TEST_F(WindowTest, ATallerWindowMovesTheLowerPagesDownAndStretchesTheUpperPanels) {
    window->show();
    // frame is outer minus client size; resizeOuter subtracts it so every size below is the outer
    // size the layout rules use.
    const QSize frame = window->frameGeometry().size() - window->size();
    EXPECT_EQ(window->frameGeometry().size(), QSize(1125, 727));
    auto resizeOuter = [&](int w, int h) { window->resize(QSize(w, h) - frame); };
    const QWidget* lower = window->Control(QStringLiteral("rzgParamGain"));
    const QWidget* upper = window->Control(kGainPage);
    const QWidget* preset = window->Control(QStringLiteral("rzgPresetBar"));
    const QWidget* pb = window->Control(QStringLiteral("pbMatrix"));
    const QPoint lowerAt = lower->pos();
    const int upperHeight = upper->height();
    // At the design height 727: lower pages at y 292, upper panel 284 tall, preset bar at 626,
    // routing drawing at y 38 and 210 tall.
    EXPECT_EQ(lower->y(), 727 - 435);
    EXPECT_EQ(upperHeight, 727 - 443);
    EXPECT_EQ(preset->y(), 727 - 101);
    EXPECT_EQ(pb->geometry(), QRect(465, 38, 97, 727 - 517));

    // 100 pixels taller: extraHeight becomes 100, every lower page moves down 100, the upper panel
    // grows 100, the preset bar sits at 726 and rzgMain is 729 tall.
    resizeOuter(1125, 827);
    EXPECT_EQ(Matrix().extraHeight(), 100);
    EXPECT_EQ(lower->pos(), lowerAt + QPoint(0, 100));
    for (const char* other : {"rzgParamInA", "rzgParamOut8", "rzgParamMatrix"}) {
        EXPECT_EQ(window->Control(QLatin1String(other))->y(), lowerAt.y() + 100) << other;
    }
    EXPECT_EQ(upper->height(), upperHeight + 100);
    EXPECT_EQ(preset->y(), 827 - 101);
    EXPECT_EQ(window->Control(QStringLiteral("rzgMain"))->height(), 827 - 98);
    // Integer halving: 2 * (827 / 2) - 471 = 826 - 471 = 355, so an odd height loses one pixel.
    EXPECT_EQ(window->Control(QStringLiteral("pnChartGainIn"))->height(), 2 * (827 / 2) - 471);
    // The routing drawing moves down a ninth of the extra height, 100 / 9 = 11, so y = 49, and
    // grows by the full 100.
    EXPECT_EQ(pb->geometry(), QRect(465, 100 / 9 + 38, 97, 827 - 517));
    const auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
    // At or above the design width the horizontal scroll bar is always off.
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Wider: the lower pages stay centred and the block diagram spreads.
    resizeOuter(1425, 827);
    // 300 pixels wider: lower pages shift by half, 20 + 150 = 170; the link button keeps 85 from
    // the right edge, at 1340; the preset bar moves to 160.
    EXPECT_EQ(lower->x(), 20 + 300 / 2);
    EXPECT_EQ(window->Control(QStringLiteral("rzbMenuLink"))->x(), 1425 - 85);
    EXPECT_EQ(window->Control(QStringLiteral("rzgPresetBar"))->x(), 300 / 2 + 10);
    // The diagram takes a third of the extra width in x and width, x 565 and width 197; the Out1
    // row moves two thirds, 200 + 561 = 761; block labels widen by a 24th, 58 + 12 = 70; the
    // output chart starts at 700; the upper panel is 1412 wide.
    EXPECT_EQ(pb->geometry(), QRect(300 / 3 + 465, 100 / 9 + 38, 300 / 3 + 97, 827 - 517));
    EXPECT_EQ(window->Control(QStringLiteral("pnMatrixRowOut1"))->x(), 2 * 300 / 3 + 561);
    EXPECT_EQ(window->Control(QStringLiteral("lbMatrixGateInA"))->width(), 58 + 300 / 24);
    EXPECT_EQ(window->Control(QStringLiteral("pnChartGainOut"))->geometry().left(), 300 / 2 + 550);
    EXPECT_EQ(upper->width(), 1425 - 13);

    // Narrower than the design: scroll bars, and nothing moves sideways.
    resizeOuter(1125, 727);
    // Measured after returning to the design size, so it holds the positions with no extra width.
    const QPoint designLower = lower->pos();
    // At 1000 wide the scroll bar is always on and the design layout stays: lower pages don't move
    // and the link button stays at 1125 - 85 = 1040.
    resizeOuter(1000, 727);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(lower->pos(), designLower);
    EXPECT_EQ(window->Control(QStringLiteral("rzbMenuLink"))->x(), 1125 - 85);
}

// No caption clipped at the design size: every label, button and block fits its text.
TEST_F(WindowTest, NoCaptionIsClippedAtTheDesignSizeInEitherLanguage) {
    // show() lays out every built page at the design size before any width is measured.
    window->BuildAllPages();  // pages are built when first shown: walk them all
    window->show();
    // Tag 2 is English, 0 Simplified Chinese; the whole check runs once per language.
    for (int tag : {2, 0}) {
        window->SelectLanguage(tag);
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            // Skips empty captions and buttons whose top-level window is not the main window, such
            // as dialog buttons; a button needs 6 pixels beyond its text's advance.
            if (b->text().isEmpty() || b->window() != window.get()) continue;
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 6, b->width()) << b->objectName().toStdString();
        }
        for (QLabel* l : window->findChildren<QLabel*>()) {
            // Word-wrapped labels are skipped since they break lines instead of clipping; every
            // other label must hold its text's full advance.
            if (l->text().isEmpty() || l->window() != window.get() || l->wordWrap()) continue;
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace merida::test
