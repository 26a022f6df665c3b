// The window's wiring: one command path, one name conversion, every menu item and session
// call reaching its dialog, and an accessible name on every control.

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "controls/ClickLabel.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/UnlockDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/ProgressDialog.h"

namespace merida::test {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

TEST_F(WindowTest, ModelEditsWithoutASessionReachTheRecordOnce) {
    window->model().SetGain(1, 300);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, CM_MCS_GAIN(1, 1, 300));
    // The window's own commands take the same path.
    window->ConfirmExit();
    EXPECT_EQ(SentCount(code::Disconnect), 1);
}

// Names are stored in the unit's 8-bit code page: every byte is one character both ways.
TEST_F(WindowTest, NamesKeepTheUnitsCodePageEverywhere) {
    // From the session (UTF-8 after its conversion).
    window->presenter().SetPresetName(3, "B\xC3\xBChne");
    EXPECT_EQ(window->presenter().presetNames()[2], QStringLiteral("Bühne"));
    window->presenter().ShowCurrentPreset("U03", "B\xC3\xBChne     ");
    EXPECT_EQ(Text(QStringLiteral("lbPstName")), QStringLiteral("Bühne"));

    // From the model's bytes.
    window->model().SetSuppressSending(true);
    window->model().SetPresetName(Bytes({'B', 0xFC, 'h', 'n', 'e'}));
    window->model().SetChannelName(2, Bytes({'K', 0xFC, 0x80}));
    window->model().SetSuppressSending(false);
    window->RefreshAllControls();
    EXPECT_EQ(Text(QStringLiteral("lbPstName")), QStringLiteral("Bühne"));
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), QString::fromUtf8("Kü€"));
    EXPECT_EQ(Button(QStringLiteral("rzbMenuInC"))->toolTip(), QString::fromUtf8("Kü€"));
}

TEST_F(WindowTest, TheUnlockPromptLearnsWhatBecameOfTheCode) {
    window->presenter().ShowUnlockPrompt();
    auto* prompt = window->dialogs().As<UnlockDialog>(DialogId::Unlock);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->isVisible());
    auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("edName"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);

    edit->setText(QStringLiteral("12"));
    window->presenter().ShowUnlockResult(UnlockOutcome::Refused);
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("Password Error!!"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(prompt->isVisible());
    CloseMessage();

    window->presenter().ShowUnlockResult(UnlockOutcome::TimedOut);
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("Check Time Out!"));
    window->presenter().CloseUnlockPrompt();
    EXPECT_FALSE(prompt->isVisible());
}

// What the session asks the window to show returns at once with the program's own runner:
// the session asks from inside its reply handling, which must go on while the dialog waits
// for the user. A call that ran an event loop of its own would be ended by the rescue timer.
TEST(SessionCalls, ReturnAtOnceWhileTheirDialogWaits) {
    ModalDialogRunner programRunner;
    MainWindow window(programRunner, MainWindow::Options{});
    SessionPresenter& p = window.presenter();
    bool blocked = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        blocked = true;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    const struct {
        const char* what;
        std::function<void()> call;
        DialogId shows;
    } calls[] = {
        {"failure", [&] { p.SequenceFailed({Failure::Kind::NotAUnit, SessionSequence::ReadAll, "X"}); }, DialogId::Information},
        {"second message", [&] { p.ShowInformation("SID_INFO_CON_FIRST"); }, DialogId::Information},
        {"unlock prompt", [&] { p.ShowUnlockPrompt(); }, DialogId::Unlock},
        {"connect dialog", [&] { p.ShowConnectDialog(); }, DialogId::Network},
        {"progress", [&] { p.ShowProgressDialog(true); }, DialogId::Process},
        {"unit file", [&] { p.SaveUnitFile(std::vector<std::uint8_t>(kUnitFileSize)); }, DialogId::Information},
    };
    for (const auto& c : calls) {
        rescue.start(3000);
        c.call();
        rescue.stop();
        EXPECT_FALSE(blocked) << c.what;
        EXPECT_TRUE(window.dialogs().Get(c.shows)->isVisible()) << c.what;
    }
    // The second message waits behind the first; what waits for both runs once both are
    // closed.
    bool after = false;
    p.WhenMessagesClosed([&] { after = true; });
    auto& box = window.dialogs().Of<InformationDialog>(DialogId::Information);
    EXPECT_EQ(box.Message(), QStringLiteral("Wrong device !!"));
    box.accept();
    EXPECT_EQ(box.Message(), QStringLiteral("No device connected !!"));
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(after);
    box.accept();
    EXPECT_TRUE(after);
    for (DialogId id : {DialogId::Unlock, DialogId::Network, DialogId::Process}) window.dialogs().Close(id);
}

// Every menu item and button that opens a feature dialog reaches the dialog registered for
// it; the rest open their own dialog or are documented to do nothing.
TEST_F(WindowTest, EveryMenuItemAndSessionCallReachesALiveDialog) {
    struct Opens {
        const char* action;
        DialogId id;
    };
    const Opens features[] = {{"Link", DialogId::Link}, {"Copy", DialogId::Copy}, {"ChNameList", DialogId::NameList}};
    // Offline, what talks to the unit says that a unit must be connected instead.
    const Opens needUnit[] = {{"Lock", DialogId::Information},
                              {"LockSetup", DialogId::Information},
                              {"TestTone", DialogId::Information}};
    // Every feature dialog is built and registered.
    for (std::size_t i = 0; i < static_cast<std::size_t>(DialogId::Count); ++i)
        ASSERT_NE(window->dialogs().Get(static_cast<DialogId>(i)), nullptr) << i;
    auto shownAfter = [&](const std::function<void()>& act) {
        CloseMessage();
        runner.Clear();
        act();
        QCoreApplication::processEvents();  // what waits for the event loop (a file chooser)
        return runner.Shown().empty() ? QString() : runner.Shown().back();
    };
    for (const Opens& f : features) {
        const QString expected = window->dialogs().Get(f.id)->objectName();
        EXPECT_EQ(shownAfter([&] { window->Action(QLatin1String(f.action))->trigger(); }), expected) << f.action;
    }
    for (const Opens& f : needUnit) {
        const QString expected = window->dialogs().Get(f.id)->objectName();
        EXPECT_EQ(shownAfter([&] { window->Action(QLatin1String(f.action))->trigger(); }), expected) << f.action;
    }
    EXPECT_EQ(shownAfter([&] { Button(QStringLiteral("bStore"))->click(); }),
              window->dialogs().Get(DialogId::Information)->objectName());
    EXPECT_EQ(shownAfter([&] { Button(QStringLiteral("bRecall"))->click(); }),
              window->dialogs().Get(DialogId::Information)->objectName());
    QTest::mouseClick(Button(QStringLiteral("rzbMenuMatrix")), Qt::LeftButton);
    EXPECT_EQ(shownAfter([&] { QTest::mouseClick(window->Control(QStringLiteral("lbMatrixChNameOut2")), Qt::LeftButton); }),
              window->dialogs().Get(DialogId::ChannelNameEdit)->objectName());

    struct Own {
        const char* action;
        const char* dialog;  // empty: documented to show nothing here
    };
    const Own own[] = {
        {"Exit", "QuitDialog"},           {"NetworkSetup", "NetworkSetupDialog"}, {"Rs232Code", "CodeTableDialog"},
        {"MemoShow", "MemoDialog"},       {"HidData", "TrafficLogDialog"},           {"About", "AboutDialog"},
        {"Connected", "ConnectDialog"},   {"Upload", "InformationDialog"},        {"FactoryDefault", "InformationDialog"},
        {"Download", "InformationDialog"},
        {"SettingID", ""},    // no handler, as always
        {"BlockDiagram", ""}, // no handler, as always
        {"ConnectHelp", ""},  // no handler, as always
        {"Open", "OpenDialog"},  // the file chooser
        {"Save", "SaveDialog"},
    };
    for (const Own& o : own) {
        const QString shown = shownAfter([&] { window->Action(QLatin1String(o.action))->trigger(); });
        if (*o.dialog != 0) {
            EXPECT_TRUE(shown.startsWith(QLatin1String(o.dialog))) << o.action << " showed " << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << o.action << " showed " << shown.toStdString();
        }
        for (QDialog* d : window->findChildren<QDialog*>()) d->hide();
    }

    // The session's calls.
    SessionPresenter& p = window->presenter();
    EXPECT_EQ(shownAfter([&] { p.ShowConnectDialog(); }), QStringLiteral("ConnectDialog"));
    p.SetScanStatus("SID_NO_DEVICE", "");
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus(), window->context().Text(std::string_view("SID_NO_DEVICE")));
    p.CloseConnectDialog();
    EXPECT_FALSE(window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible());
    EXPECT_EQ(shownAfter([&] { p.ShowProgressDialog(false); }), QStringLiteral("ProgressDialog"));
    p.CloseProgressDialog();
    EXPECT_FALSE(window->dialogs().Of<ProgressDialog>(DialogId::Process).isVisible());
    EXPECT_EQ(shownAfter([&] { p.ShowInformation("SID_INFO_CON_FIRST"); }), QStringLiteral("InformationDialog"));
    EXPECT_EQ(shownAfter([&] { p.ShowUnlockPrompt(); }), QStringLiteral("UnlockDialog"));
    p.CloseUnlockPrompt();
    EXPECT_FALSE(window->dialogs().Get(DialogId::Unlock)->isVisible());
    QDialog* lock = window->dialogs().Get(DialogId::LockSetup);
    lock->show();
    p.CloseLockDialog();
    EXPECT_FALSE(lock->isVisible());
    // Meters reach the pages (no page shows them yet: documented no-op until the meters
    // are built); the unit file goes to a file chooser.
    p.ShowMeters(MeterFrame{});
    p.ResetMeters();
    EXPECT_EQ(shownAfter([&] { p.SaveUnitFile({}); }), QStringLiteral("SaveDialog"));
}

// Every control a user operates or reads has a name that says what it is for, in both
// languages.
TEST_F(WindowTest, EveryOperableControlHasAnAccessibleName) {
    // Pages and most dialogs are made when first needed: make them all to walk them.
    window->BuildAllPages();
    window->dialogs().MakeAll();
    for (int tag : {2, 0}) {
        window->SelectLanguage(tag);
        std::vector<QWidget*> roots{window.get()};
        for (QDialog* d : window->findChildren<QDialog*>()) {
            d->show();  // captions are set when a dialog is shown
            roots.push_back(d);
        }
        for (QWidget* root : roots) {
            for (QWidget* w : root->findChildren<QWidget*>()) {
                const bool operable = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                                      qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                                      qobject_cast<QComboBox*>(w) || qobject_cast<ClickLabel*>(w);
                // Scroll bars are announced by their role and value; Qt's own helpers
                // (qt_menubar_ext_button and the like) are not ours to name.
                if (!operable || qobject_cast<QScrollBar*>(w) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                ASSERT_NE(a, nullptr) << w->objectName().toStdString();
                EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
                    << "unnamed " << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
                    << root->objectName().toStdString();
            }
        }
        for (QDialog* d : window->findChildren<QDialog*>()) d->hide();
    }
    EXPECT_EQ(Button(QStringLiteral("rzbMenuOut3"))->accessibleName(), QString::fromUtf8("Out3 页面"));
    window->SelectLanguage(2);
    EXPECT_EQ(Button(QStringLiteral("rzbMenuOut3"))->accessibleName(), QStringLiteral("Out3 page"));
    EXPECT_EQ(window->Control(QStringLiteral("lbMatrixGainInA"))->accessibleName(), QStringLiteral("InA GAIN block"));
}

}  // namespace
}  // namespace merida::test
