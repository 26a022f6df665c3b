/*
 * Exercises the editor's dialogs inside a WindowTest window: the network ID/IP dialog, the EQ
 * reset confirmation, the traffic log, the progress and information boxes, and the RS232 code
 * table with the HTML it is built from. Each dialog is the window's instance fetched by DialogId
 * through dialogs().Of<T>(), so what one step of a test leaves in a dialog is seen by the next,
 * including after it is reopened. Tests act through Qt Test clicks and keys or the window's own
 * handlers. They then read back widget text, the window's unit ID and network context, signal
 * spies, and the fixture runner's count of boxes shown.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "protocol/Catalogue.h"
#include "tests/gui/GuiFixture.h"
#include "ui/CodeTable.h"
#include "ui/dialogs/TrafficLogDialog.h"
#include "ui/window/FileCommands.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/NetworkSetupDialog.h"
#include "ui/dialogs/EqResetDialog.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/dialogs/CodeTableDialog.h"

namespace merida::test {
namespace {

// ---- Network settings ------------------------------------------------------------------------------

class NetworkSetupTest : public WindowTest {
protected:
    // Looked up on every call rather than kept; it returns the window's dialog for that id, so a
    // reopened dialog is the same object and still shows what the last Set or Exit left in it.
    NetworkSetupDialog& dialog() { return window->dialogs().Of<NetworkSetupDialog>(DialogId::NetworkSetup); }
    // findChild gives null for an unknown name and the tests use the result directly, so every
    // name passed here must exist in the dialog.
    QLineEdit* Edit(const char* name) { return dialog().findChild<QLineEdit*>(QLatin1String(name)); }
    // Opens through the window's own click handler, which loads the stored address and ID into the
    // edits; the online test instead prepares and runs the dialog itself.
    void Open() { window->NetworkSetupClick(); }
    void Set() { QTest::mouseClick(dialog().findChild<QAbstractButton*>(QStringLiteral("bnSet")), Qt::LeftButton); }
    // setText sends no key events, so no Enter or focus-out correction runs and the raw text
    // reaches Set as typed; the 300 octet case depends on this.
    void Type(const char* edit, const char* text) { Edit(edit)->setText(QLatin1String(text)); }
};

// Stored values are address 192.x.x.101 and unit ID 1, and with the dialog offline every address
// and ID edit is enabled.
TEST_F(NetworkSetupTest, OpensWithTheStoredAddressAndEditableFields) {
    Open();
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().windowTitle(), QStringLiteral("Setting ID/IP"));
    EXPECT_EQ(Edit("edIp1")->text(), QStringLiteral("192"));
    EXPECT_EQ(Edit("edIp4")->text(), QStringLiteral("101"));
    EXPECT_EQ(Edit("edId")->text(), QStringLiteral("1"));
    for (const char* name : {"edIp1", "edIp2", "edIp3", "edIp4", "edId"}) EXPECT_TRUE(Edit(name)->isEnabled()) << name;
}

TEST_F(NetworkSetupTest, SetAppliesAValidIdAndTheAddress) {
    Open();
    Type("edId", "7");
    Type("edIp1", "10");
    Type("edIp4", "300");  // cut to 8 bits when read without leaving the edit first
    Set();
    EXPECT_FALSE(dialog().isVisible());
    // The ID reaches both the window and its model, and the status label is rewritten from it.
    EXPECT_EQ(window->unitId(), 7);
    EXPECT_EQ(window->model().UnitId(), 7);
    EXPECT_EQ(Text(QStringLiteral("lbShowIdNumber")), QStringLiteral("ID : 7"));
    EXPECT_EQ(window->context().network().octets, (std::array<int, 4>{10, 168, 1, 300 & 0xFF}));
    EXPECT_EQ(Text(QStringLiteral("lbShowIp")), QStringLiteral("IP : 10.168.1.44"));
}

TEST_F(NetworkSetupTest, AnIdOutsideOneTo250IsReportedAndNotApplied) {
    // 0 and 251 sit just outside the range and 999 far outside it; each pass opens the same dialog
    // again.
    for (const char* bad : {"0", "251", "999"}) {
        Open();
        Type("edId", bad);
        Set();
        // The ID error box is shown, the unit ID stays 1 and the edit is put back to the ID in
        // use.
        EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("ID Setting Error")) << bad;
        EXPECT_EQ(window->unitId(), 1) << bad;
        EXPECT_EQ(Edit("edId")->text(), QStringLiteral("1")) << bad;
        // The address part of the same click still applies, so the dialog closes.
        EXPECT_FALSE(dialog().isVisible()) << bad;
        // The error box is closed before the next pass, so each bad ID adds exactly one box and
        // the count below expects three.
        CloseMessage();
    }
    EXPECT_EQ(runner.Count(QStringLiteral("InformationDialog")), 3);
}

TEST_F(NetworkSetupTest, TextThatIsNotANumberChangesNothing) {
    Open();
    // A non-numeric ID stops the whole Set: the octet typed beside it is not applied either, and
    // the dialog stays open.
    Type("edId", "x5");
    Type("edIp2", "10");
    Set();
    EXPECT_EQ(window->unitId(), 1);
    // The unreadable text is replaced by the ID in use.
    EXPECT_EQ(Edit("edId")->text(), QStringLiteral("1"));
    EXPECT_EQ(window->context().network().octets, (std::array<int, 4>{192, 168, 1, 101}));
    EXPECT_TRUE(dialog().isVisible());

    // A valid ID with an empty octet is still rejected as a whole, and the emptied edit gets its
    // stored 1 back.
    Type("edId", "9");
    Type("edIp3", "");
    Set();
    EXPECT_EQ(window->unitId(), 1);
    EXPECT_EQ(window->context().network().octets, (std::array<int, 4>{192, 168, 1, 101}));
    EXPECT_EQ(Edit("edIp3")->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialog().isVisible());
    // The IP label is still blank, since no Set has succeeded in this test.
    EXPECT_EQ(Text(QStringLiteral("lbShowIp")), QString());
}

TEST_F(NetworkSetupTest, LeavingAnEditCorrectsItsValue) {
    Open();
    dialog().activateWindow();
    struct Case {
        const char* edit;
        const char* typed;
        const char* shown;
    };
    // Each case types, presses Return and expects the clamped text: octets top out at 255 and IDs
    // are held to 1..250, so 300 shows 255, 251 shows 250 and 0 shows 1, while in-range values
    // stay as typed.
    const Case cases[] = {{"edIp2", "300", "255"}, {"edIp2", "255", "255"}, {"edId", "251", "250"},
                          {"edId", "0", "1"},      {"edId", "42", "42"}};
    for (const Case& c : cases) {
        QLineEdit* edit = Edit(c.edit);
        edit->setText(QLatin1String(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QLatin1String(c.shown)) << c.edit << " " << c.typed;
        // After correcting, the whole text is selected, so the next keystrokes replace it.
        EXPECT_EQ(edit->selectedText(), QLatin1String(c.shown)) << c.edit;
        // Enter only corrects: it does not press Set for the half-typed values.
        EXPECT_TRUE(dialog().isVisible()) << c.edit << " " << c.typed;
    }
    QTest::keyClick(Edit("edIp4"), Qt::Key_Enter);  // the keypad's Enter alike
    EXPECT_TRUE(dialog().isVisible());
    // Neither Return nor Enter applied anything: the unit ID and octets still hold their stored
    // values.
    EXPECT_EQ(window->unitId(), 1);
    EXPECT_EQ(window->context().network().octets, (std::array<int, 4>{192, 168, 1, 101}));
    // Only Set applies the corrected edits, which are the last values left in them: edIp2 at 255
    // and edId at 42.
    Set();
    EXPECT_EQ(window->context().network().octets[1], 255);
    EXPECT_EQ(window->unitId(), 42);
}

TEST_F(NetworkSetupTest, AutomaticModeDisablesTheAddressAndIsStoredOnlyWithAValidId) {
    Open();
    // Automatic mode greys the address edits at once, before any Set.
    dialog().findChild<QRadioButton*>(QStringLiteral("rbAutoSetting"))->click();
    EXPECT_FALSE(Edit("edIp1")->isEnabled());
    // 300 is out of range, so automatic mode is not stored and, unlike the manual case, the dialog
    // stays open.
    Type("edId", "300");
    Set();
    EXPECT_FALSE(window->context().network().automatic);
    EXPECT_TRUE(dialog().isVisible());
    Type("edId", "3");
    Set();
    // With ID 3, automatic mode is stored and the stored octets are unchanged.
    EXPECT_TRUE(window->context().network().automatic);
    EXPECT_EQ(window->context().network().octets, (std::array<int, 4>{192, 168, 1, 101}));
    // Reopened in automatic mode: neither the address nor the ID can be edited.
    Open();
    EXPECT_FALSE(Edit("edIp1")->isEnabled());
    EXPECT_FALSE(Edit("edId")->isEnabled());
    // Exit puts the unit ID in use back.
    Type("edId", "77");
    QTest::mouseClick(dialog().findChild<QAbstractButton*>(QStringLiteral("bnExit")), Qt::LeftButton);
    EXPECT_EQ(Edit("edId")->text(), QStringLiteral("3"));
    EXPECT_FALSE(dialog().isVisible());
}

TEST_F(NetworkSetupTest, WhileOnlineTheEditsAreLockedAndSetReappliesTheShownId) {
    // On line as the session reports it (the window asks the session, which it has none of).
    dialog().PrepareForOpen(true);
    runner.Exec(dialog());
    // Online locks the address group, the automatic option and each edit checked here.
    EXPECT_FALSE(dialog().findChild<QWidget*>(QStringLiteral("gbIpSetting"))->isEnabled());
    EXPECT_FALSE(dialog().findChild<QWidget*>(QStringLiteral("rbAutoSetting"))->isEnabled());
    for (const char* name : {"edIp1", "edIp4", "edId"}) EXPECT_FALSE(Edit(name)->isEnabled()) << name;
    // The Set slot is called directly; it reapplies the shown ID 1, so the unit ID is unchanged
    // and the dialog closes.
    dialog().bnSetClick();
    EXPECT_EQ(window->unitId(), 1);
    EXPECT_FALSE(dialog().isVisible());
    // Reopened through the window, which is offline, the ID edit is unlocked again, so the lock
    // lasts only for that opening.
    Open();
    EXPECT_TRUE(Edit("edId")->isEnabled());
}

// ---- Small dialogs -------------------------------------------------------------------------------

TEST_F(WindowTest, EqResetConfirmationResetsTheTarget) {
    EqResetDialog& dialog = window->dialogs().Of<EqResetDialog>(DialogId::PeqReset);
    QSignalSpy peq(&dialog, &EqResetDialog::resetPeq);
    QSignalSpy geq(&dialog, &EqResetDialog::resetGeq);
    // Sets the target, shows the box through the runner and clicks one of its buttons; either
    // button closes it.
    auto press = [&](const char* button, int target) {
        dialog.SetTarget(target);
        runner.Exec(dialog);
        QTest::mouseClick(dialog.findChild<QAbstractButton*>(QLatin1String(button)), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    };
    // Target 13 comes out as one resetGeq carrying 1 and target 5 as one resetPeq carrying 5;
    // Cancel with target 2 emits neither, though the target stays 2.
    press("btnOK", 13);
    press("btnOK", 5);
    press("btnCancel", 2);
    ASSERT_EQ(geq.count(), 1);
    EXPECT_EQ(geq.at(0).at(0).toInt(), 1);
    ASSERT_EQ(peq.count(), 1);
    EXPECT_EQ(peq.at(0).at(0).toInt(), 5);
    EXPECT_EQ(dialog.Target(), 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Information"));
}

TEST_F(WindowTest, TrafficLogCollectsOnlyWhileShown) {
    TrafficLogDialog& log = window->dialogs().Of<TrafficLogDialog>(DialogId::HidData);
    // Written while the log is hidden, so it is dropped rather than kept for later.
    log.LogTraffic(QStringLiteral("NET W 10 02"));
    EXPECT_TRUE(log.Lines().isEmpty());
    // Opening the log through the window's HidData action is what starts collection.
    window->Action(QStringLiteral("HidData"))->trigger();
    ASSERT_TRUE(log.isVisible());
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Hid Data"));
    log.LogTraffic(QStringLiteral("NET W 10 02 00 01 01 12 10 03 00 "));
    log.LogTraffic(QStringLiteral("NET R 10 02 01 00 01 01 10 03 13 "));
    EXPECT_EQ(log.Lines().size(), 2);
    // Clear empties the collected lines; hiding again stops collection, so the last line is
    // dropped too.
    QTest::mouseClick(log.findChild<QAbstractButton*>(QStringLiteral("bnClear")), Qt::LeftButton);
    EXPECT_TRUE(log.Lines().isEmpty());
    log.hide();
    log.LogTraffic(QStringLiteral("NET W"));
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(WindowTest, ProgressDialogShowsItsStatusByKeyAndClampsThePosition) {
    // The status is given by key and shown as its text; SetProgress(0, 29) sets position 0 of a
    // maximum of 29.
    window->presenter().SetProgressStatus("SID_UPLOAD_PARAMETER");
    window->presenter().SetProgress(0, 29);
    window->presenter().ShowProgressDialog(true);
    ProgressDialog& process = window->dialogs().Of<ProgressDialog>(DialogId::Process);
    EXPECT_TRUE(process.isVisible());
    EXPECT_EQ(process.windowTitle(), QStringLiteral("Process"));
    EXPECT_EQ(process.StatusText(), QStringLiteral("Uploading parameters, please wait..."));
    // A position of 40 is held at the maximum 29, and -1 as the maximum leaves 29 in place.
    window->presenter().SetProgress(40, -1);
    EXPECT_EQ(process.Position(), 29);
    EXPECT_EQ(process.Maximum(), 29);
    window->presenter().CloseProgressDialog();
    EXPECT_FALSE(process.isVisible());
    // Escape does not end a transfer.
    window->presenter().ShowProgressDialog(false);
    QTest::keyClick(&process, Qt::Key_Escape);
    EXPECT_TRUE(process.isVisible());
}

TEST_F(WindowTest, InformationBoxShowsTheKeysText) {
    // The key is turned into its message text in the information box.
    window->presenter().ShowInformation("SID_INFO_CON_FIRST");
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("No device connected !!"));
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).windowTitle(), QStringLiteral("Information"));
    CloseMessage();
    // Upload without a connected unit shows the same box, so the runner counts two.
    window->files().Upload();  // no unit: the same box
    EXPECT_EQ(runner.Count(QStringLiteral("InformationDialog")), 2);
}

// ---- Code table ------------------------------------------------------------------------------------

TEST(CodeTable, ListsEveryCommandWithAnExampleFrame) {
    // Both languages are checked: every command's example frame and every reply code must appear
    // in each.
    for (DocLanguage language : {DocLanguage::English, DocLanguage::Chinese}) {
        const QString html = CodeTableHtml(language);
        for (const CommandInfo& command : Commands()) {
            EXPECT_TRUE(html.contains(ExampleFrameText(command))) << int(command.code);
        }
        for (const ReplyInfo& reply : Replies()) {
            // Reply codes appear as two uppercase hex digits between tags: code 0x0a is formatted
            // as ">0a<" and then becomes ">0A<".
            EXPECT_TRUE(html.contains(QStringLiteral(">%1<").arg(reply.code, 2, 16, QLatin1Char('0')).toUpper()))
                << int(reply.code);
        }
    }
    // A Chinese term appears only in the Chinese table, so the language changes the body text and
    // not just the title.
    EXPECT_TRUE(CodeTableHtml(DocLanguage::Chinese).contains(QString::fromUtf8("增益")));
    EXPECT_FALSE(CodeTableHtml(DocLanguage::English).contains(QString::fromUtf8("增益")));
}

TEST(CodeTable, ExampleFramesAreRealFramesAndHideLockCodes) {
    // FindCommand gives null for an unknown code; the assertion stops the test before the result
    // is dereferenced.
    const CommandInfo* gain = FindCommand(code::Gain);
    ASSERT_NE(gain, nullptr);
    // Channel 0, gain 280 (0 dB), to unit 1.
    EXPECT_EQ(ExampleFrameText(*gain), QStringLiteral("10 02 00 01 04 34 00 18 01 10 03 29"));
    // Both lock commands are checked, and the framing bytes stay readable around the masked ones.
    for (std::uint8_t c : {code::SetLock, code::PassSubmit}) {
        const CommandInfo* lock = FindCommand(c);
        ASSERT_NE(lock, nullptr);
        const QString text = ExampleFrameText(*lock);
        EXPECT_EQ(text.count(QStringLiteral("**")), 5) << text.toStdString();  // four code bytes, the check
        EXPECT_TRUE(text.endsWith(QStringLiteral("10 03 **"))) << text.toStdString();
    }
}

TEST_F(WindowTest, CodeTableViewerCentresAndScrolls) {
    CodeTableDialog& viewer = window->dialogs().Of<CodeTableDialog>(DialogId::CodeTableEnglish);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("RS232 Protocal Code"));
    EXPECT_EQ(window->dialogs().Of<CodeTableDialog>(DialogId::CodeTable).windowTitle(), QString::fromUtf8("232通讯协议控制代码"));
    EXPECT_TRUE(viewer.DocumentText().isEmpty());  // built when first wanted
    // Opening through the window shows the English viewer and builds its document.
    window->Rs232CodeClick();
    ASSERT_TRUE(viewer.isVisible());
    EXPECT_FALSE(viewer.DocumentText().isEmpty());

    QWidget* text = viewer.findChild<QWidget*>(QStringLiteral("RTFLabel"));
    QWidget* picture = viewer.findChild<QWidget*>(QStringLiteral("AdvOfficeImage1"));
    // ContentLeft centres the content for a width w as 50 + (w - 750) / 2, so 755 gives 52 and 850
    // gives 100.
    EXPECT_EQ(viewer.width(), 755);
    EXPECT_EQ(text->x(), 52);
    viewer.resize(850, 666);
    EXPECT_EQ(text->x(), 100);
    EXPECT_EQ(picture->x(), 100);
    // At 749, (749 - 750) / 2 truncates to 0 in integer division, so the left edge stays at 50.
    viewer.resize(749, 666);
    EXPECT_EQ(text->x(), 50);
    for (int w : {750, 751, 752, 1000}) EXPECT_EQ(CodeTableDialog::ContentLeft(w), 50 + (w - 750) / 2);

    QScrollBar* v = viewer.Scroller().verticalScrollBar();
    ASSERT_GT(v->maximum(), 1000);
    // Down scrolls 30 and PageDown one viewer height; PageUp followed by Up returns to the top.
    QTest::keyClick(&viewer, Qt::Key_Down);
    EXPECT_EQ(v->value(), 30);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 30 + viewer.height());
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    QTest::keyClick(&viewer, Qt::Key_Up);
    EXPECT_EQ(v->value(), 0);
    // Other keys do nothing: the viewer stays open where it was.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A}) {
        QTest::keyClick(&viewer, key);
        EXPECT_TRUE(viewer.isVisible()) << key;
        EXPECT_EQ(v->value(), 0) << key;
    }
    // One wheel notch down (angle delta -120) scrolls the same 30 as the Down key.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer.Scroller().viewport(), &wheel);
    EXPECT_EQ(v->value(), 30);

    // Closing restores its usual size for next time.
    viewer.resize(900, 700);
    viewer.hide();
    // Hiding puts back 755 x 666 even after a resize to 900 x 700.
    EXPECT_EQ(viewer.size(), QSize(755, 666));
}

}  // namespace
}  // namespace merida::test
