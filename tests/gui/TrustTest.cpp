// What keeps a live unit from being changed by accident and the user from being told
// nothing: against merida-sim on 127.0.0.1 through the window's own controls.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QProcess>

#include "model/PresetFile.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "ui/EditHistory.h"
#include "tests/gui/SimFixture.h"
#include "ui/dialogs/DifferencesDialog.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/LinkCopyDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/pages/GeqPage.h"

namespace merida::test {
namespace {

// Between the editor and merida-sim: passes bytes both ways; Cut closes every connection
// (the unit went away) while it keeps listening, so the unit can be found again.
class CuttingProxy : public QObject {
public:
    explicit CuttingProxy(quint16 unitPort) : unitPort_(unitPort) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            if (refusing_) {
                client->abort();
                client->deleteLater();
                return;
            }
            auto* unit = new QTcpSocket(client);
            unit->connectToHost(QHostAddress::LocalHost, unitPort_);
            connect(client, &QTcpSocket::readyRead, unit, [client, unit] { unit->write(client->readAll()); });
            connect(unit, &QTcpSocket::readyRead, client, [client, unit] { client->write(unit->readAll()); });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            clients_.push_back(client);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // Closes the connections; while refusing, new ones are closed at once.
    void Cut(bool refusing) {
        refusing_ = refusing;
        for (const QPointer<QTcpSocket>& c : clients_)
            if (c) c->abort();
        clients_.clear();
    }
    void Accept() { refusing_ = false; }

private:
    quint16 unitPort_;
    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> clients_;
    bool refusing_ = false;
};

class TrustTest : public SimWindowTest {
protected:
    QDialog* Dialog(DialogId id) const { return window->dialogs().Get(id); }
    template <typename T = QWidget>
    T* In(DialogId id, const char* name) const {
        return Dialog(id)->findChild<T*>(QLatin1String(name));
    }
    // A dialog label's text, or "<missing>" (so that a window without it fails, not crashes).
    QString LabelIn(DialogId id, const char* name) const {
        auto* label = In<QLabel>(id, name);
        return label != nullptr ? label->text() : QStringLiteral("<missing>");
    }
    bool Visible(const char* name) const {
        QWidget* w = window->Control(QLatin1String(name));
        return w != nullptr && w->isVisible();
    }
    QString Message() const { return window->dialogs().Of<InformationDialog>(DialogId::Information).Message(); }
    QString Question() const { return window->dialogs().Of<QuestionDialog>(DialogId::Question).Message(); }
    void ClickCell(QTableWidget* table, int row) {
        const QRect cell = table->visualItemRect(table->item(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QTableWidget* Table(DialogId id) const { return In<QTableWidget>(id, "vledPresetName"); }
    // Answers the window's question box with its OK (true) or Cancel button.
    void AnswerQuestion(bool ok) {
        runner.SetAnswer(QStringLiteral("QuestionDialog"), [ok](QDialog& d) {
            d.findChild<QPushButton*>(ok ? QStringLiteral("btnOK") : QStringLiteral("bnCancel"))->click();
        });
    }
    // Stores the live settings into user memory `number` under `name` through the lists.
    void Store(int number, const QString& name) {
        Button(QStringLiteral("bStore"))->click();
        ClickCell(Table(DialogId::StorePreset), number - 1);
        auto* edit = In<QLineEdit>(DialogId::StoreName, "edName");
        edit->setText(name);
        In<QPushButton>(DialogId::StoreName, "btnOK")->click();
        ASSERT_TRUE(Idle());
    }
    static void Wheel(QWidget* w, int delta) {
        const QPoint at(w->width() / 2, w->height() / 2);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(w, &e);
    }
};

// ---- Offline ------------------------------------------------------------------------------------------

// Without a unit every action that needs one says so, sends nothing and changes nothing.
TEST_F(TrustTest, OfflineActionsSayAUnitMustBeConnected) {
    Start(ClosedPort(), /*autoConnect=*/false);
    const Image before = window->model().image();
    const std::function<void()> actions[] = {
        [&] { Button(QStringLiteral("bStore"))->click(); },
        [&] { Button(QStringLiteral("bRecall"))->click(); },
        [&] { window->Action(QStringLiteral("Lock"))->trigger(); },
        [&] { window->Action(QStringLiteral("LockSetup"))->trigger(); },
        [&] { window->Action(QStringLiteral("TestTone"))->trigger(); },
        [&] { window->Action(QStringLiteral("Upload"))->trigger(); },
        [&] { window->Action(QStringLiteral("Download"))->trigger(); },
        [&] { window->Action(QStringLiteral("FactoryDefault"))->trigger(); },
    };
    int k = 0;
    for (const auto& act : actions) {
        runner.Clear();
        sent.clear();
        act();
        ASSERT_EQ(runner.Shown().size(), 1u) << "action " << k;
        EXPECT_EQ(runner.Shown().front(), QStringLiteral("InformationDialog")) << "action " << k;
        EXPECT_EQ(Message(), QStringLiteral("No device connected !!")) << "action " << k;
        EXPECT_TRUE(sent.empty()) << "action " << k;
        Dialog(DialogId::Information)->hide();
        ++k;
    }
    EXPECT_TRUE(window->model().image() == before);
    // The name dialog, if it is reached at all, stores nothing into the lists.
    window->dialogs().Exec(DialogId::StorePreset);
    window->dialogs().As<PresetListDialog>(DialogId::StorePreset)->SelectRow(2);
    In<QLineEdit>(DialogId::StoreName, "edName")->setText(QStringLiteral("Stage"));
    In<QPushButton>(DialogId::StoreName, "btnOK")->click();
    EXPECT_EQ(Message(), QStringLiteral("No device connected !!"));
    EXPECT_EQ(window->dialogs().As<PresetListDialog>(DialogId::StorePreset)->PresetListName(3).trimmed(),
              QStringLiteral("Default Preset"));
}

// ---- Preset memories -------------------------------------------------------------------------------------

TEST_F(TrustTest, PresetListsShowWhichMemoriesHoldAPreset) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    Store(5, QStringLiteral("Stage"));

    // The lists tell a memory in use from an empty one.
    Button(QStringLiteral("bRecall"))->click();
    QTableWidget* recall = Table(DialogId::RecallPreset);
    EXPECT_EQ(recall->item(0, 1)->text().trimmed(), QStringLiteral("Default Preset"));  // F00
    EXPECT_EQ(recall->item(5, 1)->text().trimmed(), QStringLiteral("Stage"));
    EXPECT_EQ(recall->item(6, 1)->text(), QStringLiteral("(empty)"));

    // Recalling an empty memory is refused: nothing is sent, the preset bar stays.
    sent.clear();
    runner.Clear();
    ClickCell(recall, 6);
    EXPECT_EQ(runner.Count(QStringLiteral("PresetNameDialog")), 0);
    EXPECT_EQ(Message(), QStringLiteral("U06 holds no preset. Nothing was recalled; the unit is unchanged."));
    EXPECT_EQ(SentCount(code::RecallPreset), 0);
    EXPECT_EQ(Text(QStringLiteral("lbPstNum")), QStringLiteral("U05"));
    EXPECT_FALSE(sim.Log().contains(QStringLiteral("memory not in use")));

    // Recalling one in use asks a plain question that names it.
    ClickCell(recall, 5);
    EXPECT_EQ(LabelIn(DialogId::StoreName, "lbName"),
              QStringLiteral("Recall U05 \"Stage\"? The unit's live settings are replaced by it."));
    In<QPushButton>(DialogId::StoreName, "btnOK")->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SentCount(code::RecallPreset), 1);

    // Storing over a memory in use asks first, naming what is replaced; Cancel stores nothing.
    AnswerQuestion(false);
    sent.clear();
    Button(QStringLiteral("bStore"))->click();
    ClickCell(Table(DialogId::StorePreset), 4);
    In<QLineEdit>(DialogId::StoreName, "edName")->setText(QStringLiteral("Other"));
    In<QPushButton>(DialogId::StoreName, "btnOK")->click();
    EXPECT_EQ(Question(), QStringLiteral("U05 already holds \"Stage\". Store the live settings over it? \"Stage\" is replaced."));
    EXPECT_EQ(SentCount(code::StorePreset), 0);
    EXPECT_EQ(SentCount(code::PresetName), 0);
    EXPECT_TRUE(Dialog(DialogId::StoreName)->isVisible());
    AnswerQuestion(true);
    In<QPushButton>(DialogId::StoreName, "btnOK")->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SentCount(code::StorePreset), 1);
    EXPECT_EQ(window->dialogs().As<PresetListDialog>(DialogId::RecallPreset)->PresetListName(5).trimmed(), QStringLiteral("Other"));

    // An empty memory is stored into without a question.
    runner.Clear();
    Store(7, QStringLiteral("Seven"));
    EXPECT_EQ(runner.Count(QStringLiteral("QuestionDialog")), 0);
}

// ---- Lock and unlock -------------------------------------------------------------------------------------

TEST_F(TrustTest, LockSaysTheLinkClosedAndAnEmptyUnlockSendsNothing) {
    Simulator sim;
    Connect(sim);
    window->Action(QStringLiteral("Lock"))->trigger();
    In<QLineEdit>(DialogId::LockSetup, "edName")->setText(QStringLiteral("1234"));
    In<QLineEdit>(DialogId::LockSetup, "edRepeat")->setText(QStringLiteral("1234"));
    runner.Clear();
    In<QPushButton>(DialogId::LockSetup, "btnOK")->click();
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline(); }));
    EXPECT_EQ(runner.Count(QStringLiteral("InformationDialog")), 1);
    EXPECT_EQ(Message(), QStringLiteral("The unit is locked and the link is closed. Connect again and give the password to unlock it."));

    window.reset();
    runner.Clear();
    Start(sim.port());
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("UnlockDialog")) == 1; }));
    auto* entry = In<QLineEdit>(DialogId::Unlock, "edName");
    EXPECT_TRUE(entry->text().isEmpty());
    sent.clear();
    In<QPushButton>(DialogId::Unlock, "btnOK")->click();
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(SentCount(code::PassSubmit), 0);
    EXPECT_TRUE(Dialog(DialogId::Unlock)->isVisible());
    entry->setText(QStringLiteral("1234"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(SentCount(code::PassSubmit), 1);
}

// ---- Files ----------------------------------------------------------------------------------------------------

// File > Open on a live unit asks first; sending is one undo step that sends the previous
// values back. Upload ends by saying what it saved.
// A file holding a value no control can hold (a damaged file) is not sent as it stands:
// the window names it and offers to bring it within the controls, or to cancel.
TEST_F(TrustTest, AFileWithValuesNoControlHoldsIsClampedOrNotOpened) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.prs"));
    Image damaged = window->model().image();
    WriteWord(damaged, layout::Gain(5), 5891);  // Out2
    damaged[layout::Band(6, 2) + 5] = 40;        // Out3 band 3: a type past the list
    const PresetFileBytes bytes = MakePresetFile(damaged);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    ASSERT_TRUE(Idle());
    const Image live = window->model().image();

    AnswerQuestion(false);
    sent.clear();
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Open"))->trigger();
    EXPECT_TRUE(Question().contains(QStringLiteral("2 value(s) the controls cannot hold (first: Output 2 gain: steps 5891)")))
        << Question().toStdString();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(window->model().image() == live);

    AnswerQuestion(true);
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Open"))->trigger();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window->model().GetGain(5), kMaxChannelGain);
    EXPECT_EQ(window->model().GetPeqBand(6, 2).type, 0);
    // The unit holds what the window shows.
    window.reset();
    Connect(sim);
    EXPECT_EQ(window->model().GetGain(5), kMaxChannelGain);
    EXPECT_EQ(window->model().GetPeqBand(6, 2).type, 0);
}

TEST_F(TrustTest, OpeningAFileOnALiveUnitAsksAndIsOneUndoStep) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("loud.prs"));
    window->model().SetGain(5, 200);
    window->model().SetGain(8, 150);
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Save"))->trigger();
    window->model().SetGain(5, 280);
    window->model().SetGain(8, 280);
    ASSERT_TRUE(Idle());
    const Image live = window->model().image();

    // Cancel: nothing is sent, nothing changes.
    AnswerQuestion(false);
    sent.clear();
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Open"))->trigger();
    EXPECT_EQ(Question(), QStringLiteral("Send the settings of \"loud.prs\" to the unit? The unit's live settings are "
                                         "replaced; Edit > Undo sends them back."));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(window->model().image() == live);

    AnswerQuestion(true);
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Open"))->trigger();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window->model().GetGain(5), 200);
    EXPECT_EQ(window->history().UndoCount(), 1);
    EXPECT_EQ(window->Action(QStringLiteral("Undo"))->text(), QStringLiteral("Undo Open loud.prs"));
    sent.clear();
    const QString out5Back = QStringLiteral("gain ch=8(Out5) gain=280");
    const auto backBefore = sim.Log().count(out5Back);
    window->Action(QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(SentCount(code::Gain), 2);
    EXPECT_TRUE(window->model().image() == live);
    ASSERT_TRUE(WaitFor([&] { return sim.Log().count(out5Back) > backBefore; }));
    // The unit has its previous values back.
    window.reset();
    Connect(sim);
    EXPECT_EQ(window->model().GetGain(5), 280);
    EXPECT_EQ(window->model().GetGain(8), 280);

    // Upload says what it saved.
    window->session()->StorePreset(0, "One");
    ASSERT_TRUE(Idle());
    runner.Clear();
    runner.SetNextFileName(dir.filePath(QStringLiteral("unit")));
    window->Action(QStringLiteral("Upload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("InformationDialog")) == 1; }));
    EXPECT_EQ(Message(), QStringLiteral("The unit's settings and 1 stored preset(s) were saved to \"unit.unt\"."));
}

// ---- Link and copy -------------------------------------------------------------------------------------

// C led D; C now follows A. The dialog says what Set replaces, the page shown stays, only C
// takes A's settings (on the unit too) and the change is one undo step.
TEST_F(TrustTest, RelinkingCopiesOntoTheNewFollowerOnlyAndIsOneUndoStep) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    window->model().SetGain(2, 200);  // C
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("ch=2(InC) gain=200")); }));
    window->model().SetGain(0, 333);  // A
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("ch=0(InA) gain=333")); }));
    auto* link = window->dialogs().As<LinkDialog>(DialogId::Link);
    window->Action(QStringLiteral("Link"))->trigger();
    QTest::mouseClick(link->Toggle(3, 2), Qt::LeftButton);  // D follows C
    EXPECT_EQ(LabelIn(DialogId::Link, "lbReplaced"),
              QStringLiteral("InD takes the settings of InC.\nEdit > Undo takes the change back."));
    QTest::mouseClick(In<QPushButton>(DialogId::Link, "bnSet"), Qt::LeftButton);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(window->model().GetGain(3), 200);

    window->rzbMenuInAClick(page::kDelay);
    window->Action(QStringLiteral("Link"))->trigger();
    QTest::mouseClick(link->Toggle(2, 0), Qt::LeftButton);  // C follows A; D is on its own again
    EXPECT_TRUE(link->Toggle(3, 3)->isChecked());
    EXPECT_EQ(LabelIn(DialogId::Link, "lbReplaced"),
              QStringLiteral("InC takes the settings of InA.\nEdit > Undo takes the change back."));
    QTest::mouseClick(In<QPushButton>(DialogId::Link, "bnSet"), Qt::LeftButton);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window->currentPage(), page::kDelay);
    EXPECT_EQ(window->model().GetGain(2), 333);
    EXPECT_EQ(window->model().GetGain(3), 200);
    EXPECT_EQ(window->history().UndoCount(), 1);
    EXPECT_EQ(window->Action(QStringLiteral("Undo"))->text(), QStringLiteral("Undo link change"));
    window.reset();
    Connect(sim);  // what the unit holds
    EXPECT_EQ(window->model().GetLinkWord(0), 0x5);
    EXPECT_EQ(window->model().GetGain(2), 333);
    EXPECT_EQ(window->model().GetGain(3), 200);
}

TEST_F(TrustTest, CopyAsksAndIsOneUndoStep) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    window->model().SetGain(4, 190);  // Out1
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("ch=4(Out1) gain=190")); }));
    window->Action(QStringLiteral("Copy"))->trigger();
    In<QComboBox>(DialogId::Copy, "cbOutDestination")->setCurrentIndex(2);
    AnswerQuestion(false);
    sent.clear();
    In<QPushButton>(DialogId::Copy, "bnOutChCopy")->click();
    EXPECT_EQ(Question(), QStringLiteral("Copy Out1 onto Out3? Out3's settings are replaced."));
    EXPECT_TRUE(sent.empty());

    AnswerQuestion(true);
    In<QPushButton>(DialogId::Copy, "bnOutChCopy")->click();
    ASSERT_TRUE(WaitFor([&] { return window->model().GetGain(6) == 190; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window->history().UndoCount(), 1);
    const QString back = QStringLiteral("ch=6(Out3) gain=280");
    const auto before = sim.Log().count(back);
    window->Action(QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(window->model().GetGain(6), 280);
    ASSERT_TRUE(WaitFor([&] { return sim.Log().count(back) > before; }));
    window.reset();
    Connect(sim);
    EXPECT_EQ(window->model().GetGain(6), 280);
    EXPECT_EQ(window->model().GetGain(4), 190);
}

// ---- Test tone ---------------------------------------------------------------------------------------------

// A tone left playing is shown in the main window, also right after connecting to a unit
// that already plays one, and one click turns it off.
TEST_F(TrustTest, ATestToneLeftPlayingIsShownWithItsOff) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    EXPECT_FALSE(Visible("lbTestTone"));
    window->Action(QStringLiteral("TestTone"))->trigger();
    auto* frequency = In<QComboBox>(DialogId::TestTone, "cbSineFreq");
    frequency->setFocus();
    frequency->setCurrentIndex(16);
    QTest::keyClick(frequency, Qt::Key_Down);  // 1KHz: the sine wave
    In<QPushButton>(DialogId::TestTone, "bnExit")->click();
    EXPECT_TRUE(Visible("lbTestTone"));
    EXPECT_EQ(Text(QStringLiteral("lbTestTone")), QStringLiteral("Test tone: Sine Wave 1KHz"));
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("work mode mode=3 setting=17")); }));
    ASSERT_TRUE(Idle());

    // A new window meets the tone the unit plays.
    window.reset();
    Connect(sim);
    EXPECT_TRUE(Visible("lbTestTone"));
    EXPECT_EQ(Text(QStringLiteral("lbTestTone")), QStringLiteral("Test tone: Sine Wave 1KHz"));
    sent.clear();
    QTest::mouseClick(Button(QStringLiteral("bTestToneOff")), Qt::LeftButton);
    ASSERT_EQ(SentCount(code::WorkMode), 1);
    EXPECT_EQ(sent.back().cmd.data.front(), 0);
    EXPECT_FALSE(Visible("lbTestTone"));
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("work mode mode=0 setting=17")); }));
    window.reset();
    Connect(sim);
    EXPECT_EQ(window->model().GetTestToneMode(), 0);
    EXPECT_FALSE(Visible("lbTestTone"));
}

// ---- Unsaved changes -----------------------------------------------------------------------------------------

// The title says when the unit's settings differ from the preset last stored or recalled;
// the exit question says so too.
TEST_F(TrustTest, TheTitleAndTheExitQuestionTellUnstoredChanges) {
    Simulator sim;
    Connect(sim);
    const QString clean = window->windowTitle();
    EXPECT_FALSE(clean.contains(QStringLiteral("changed")));
    auto* gain = window->Control<QSlider>(QStringLiteral("isGainBackupOut2"));
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_Up);
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle().contains(QStringLiteral("changed since F00")); }))
        << window->windowTitle().toStdString();
    window->ExitClick();
    EXPECT_EQ(LabelIn(DialogId::Exit, "lbNote"),
              QStringLiteral("The unit's settings have changed since preset F00 was stored or recalled. They stay on the "
                             "unit but are in no preset."));
    In<QPushButton>(DialogId::Exit, "btnCancel")->click();

    // Storing makes the live settings the preset's; an edit after it is named against it.
    Store(3, QStringLiteral("Three"));
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == clean; })) << window->windowTitle().toStdString();
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_Up);
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle().contains(QStringLiteral("changed since U03")); }));
    // Undoing back to the stored state is clean again.
    window->Action(QStringLiteral("Undo"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == clean; })) << window->windowTitle().toStdString();
    window->ExitClick();
    EXPECT_EQ(LabelIn(DialogId::Exit, "lbNote"), QString());
    In<QPushButton>(DialogId::Exit, "btnCancel")->click();
}

// ---- Lost link -------------------------------------------------------------------------------------------------

// A lost link names the link and the reason, counts down to the next search by itself until
// the unit answers; Stop ends the countdown, Close the search.
TEST_F(TrustTest, ALostLinkSaysWhatWasLostAndReconnectsByItself) {
    Simulator sim;
    ASSERT_NE(sim.port(), 0);
    CuttingProxy proxy(sim.port());
    Start(proxy.port());
    ASSERT_TRUE(Idle());
    window->presenter().SetReconnectSeconds(1);
    ConnectDialog& network = window->dialogs().Of<ConnectDialog>(DialogId::Network);

    proxy.Cut(/*refusing=*/true);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline(); }));
    ASSERT_TRUE(network.isVisible());
    EXPECT_EQ(network.Lost(), QStringLiteral("The link to the unit at 127.0.0.1 was lost: the unit stopped answering "
                                             "or closed the connection."))
        << network.Lost().toStdString();
    EXPECT_TRUE(network.findChild<QPushButton*>(QStringLiteral("bnClose"))->isVisible());
    EXPECT_TRUE(network.Countdown().startsWith(QStringLiteral("Connecting again")));
    // The first search finds nothing; the countdown starts again and the next one finds it.
    ASSERT_TRUE(WaitFor([&] { return window->presenter().IsReconnecting() && network.Countdown() == QStringLiteral("Connecting again in 1 s."); }));
    proxy.Accept();
    ASSERT_TRUE(WaitFor([&] { return window->IsOnline(); }));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(WaitFor([&] { return !network.isVisible(); }));
    EXPECT_FALSE(window->presenter().IsReconnecting());

    // Stop: no more searches; Close: off line, the box gone.
    proxy.Cut(/*refusing=*/false);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline() && network.isVisible(); }));
    QTest::mouseClick(network.findChild<QPushButton*>(QStringLiteral("bnStopReconnect")), Qt::LeftButton);
    EXPECT_TRUE(network.Countdown().isEmpty());
    QTest::qWait(2500);
    EXPECT_FALSE(window->IsOnline());
    QTest::mouseClick(network.findChild<QPushButton*>(QStringLiteral("bnClose")), Qt::LeftButton);
    EXPECT_FALSE(network.isVisible());
    EXPECT_FALSE(window->IsOnline());
}

// ---- Editor and unit agree -----------------------------------------------------------------------------------

// Runs merida-cli against the unit directly (a second client while the editor is away).
bool Cli(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(MERIDA_CLI_PATH), args);
    return cli.waitForFinished(20000) && cli.exitCode() == 0;
}

// A second client changes the unit while the editor is away: after the reconnection the
// editor lists the difference in words; either choice ends with editor and unit equal.
TEST_F(TrustTest, AfterAReconnectionTheEditorSaysWhereTheUnitDiffers) {
    Simulator sim;
    ASSERT_NE(sim.port(), 0);
    CuttingProxy proxy(sim.port());
    Start(proxy.port());
    ASSERT_TRUE(Idle());
    window->presenter().SetReconnectSeconds(1);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    window->model().SetGain(4, 150);  // Out1
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }));
    QTest::qWait(300);

    // On demand, with nothing changed: said so.
    runner.Clear();
    window->Action(QStringLiteral("CompareUnit"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("InformationDialog")) == 1; }));
    EXPECT_EQ(Message(), QStringLiteral("The unit holds what the editor shows."));
    ASSERT_TRUE(Idle());

    const auto awayAndBack = [&](const QStringList& change) {
        proxy.Cut(/*refusing=*/true);
        ASSERT_TRUE(WaitFor([&] { return !window->IsOnline(); }));
        const QStringList args = change + QStringList{QStringLiteral("--address"), address};
        ASSERT_TRUE(Cli(args));
        proxy.Accept();
        ASSERT_TRUE(WaitFor([&] { return window->IsOnline(); }));
        ASSERT_TRUE(Idle());
    };
    const auto differences = [&] { return Dialog(DialogId::Differences)->findChild<QTreeWidget*>(QStringLiteral("lvDifferences")); };
    const auto listed = [&] { return window->dialogs().Of<DifferencesDialog>(DialogId::Differences).Lines().join(QLatin1Char('\n')); };
    const auto choose = [&](const char* button) {
        In<QPushButton>(DialogId::Differences, button)->click();
        ASSERT_TRUE(Idle());
    };
    // Take the unit's settings. Until the choice the window shows the editor's.
    const int editorOut3 = window->model().GetGain(6);
    runner.Clear();
    awayAndBack({QStringLiteral("copy"), QStringLiteral("Out1"), QStringLiteral("Out3")});
    ASSERT_EQ(runner.Count(QStringLiteral("DifferencesDialog")), 1);
    EXPECT_TRUE(listed().contains(QStringLiteral("Out3 / gain: +0.0dB, -13.0dB"))) << listed().toStdString();
    EXPECT_EQ(differences()->topLevelItem(0)->text(0), QStringLiteral("Out3")) << "grouped under the channel";
    EXPECT_EQ(window->model().GetGain(6), editorOut3);
    choose("btnTakeUnit");
    EXPECT_EQ(window->model().GetGain(6), 150);
    // Taking them is a step: undo would send the editor's back.
    EXPECT_TRUE(window->Action(QStringLiteral("Undo"))->isEnabled());

    // Send the editor's.
    runner.Clear();
    awayAndBack({QStringLiteral("copy"), QStringLiteral("Out2"), QStringLiteral("Out3")});
    ASSERT_EQ(runner.Count(QStringLiteral("DifferencesDialog")), 1);
    choose("btnSendEditor");
    EXPECT_EQ(window->model().GetGain(6), 150);

    // A name is quoted as it reads, not as escaped bytes: the unit renamed Out2 "Bühne".
    QTemporaryDir dir;
    const QString renamed = dir.filePath(QStringLiteral("renamed.prs"));
    Image image = window->model().image();
    const std::array<std::uint8_t, 5> buehne{'B', 0xFC, 'h', 'n', 'e'};  // code page 1252
    std::copy(buehne.begin(), buehne.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::Name(5)));
    ASSERT_EQ(SavePresetFile(renamed.toStdString(), image), PresetFileError::None);
    runner.Clear();
    awayAndBack({QStringLiteral("push"), QStringLiteral("--force"), renamed});
    ASSERT_EQ(runner.Count(QStringLiteral("DifferencesDialog")), 1);
    EXPECT_TRUE(listed().contains(QStringLiteral("'B\u00FChne'"))) << listed().toStdString();
    choose("btnTakeUnit");
    QTest::qWait(500);
    window.reset();
    Connect(sim);
    EXPECT_EQ(window->model().GetGain(6), 150);
}

// Edits made off line are not replaced by the unit's values without a word when the window
// goes on line again: the differences are listed and either choice keeps the undo history.
TEST_F(TrustTest, OfflineEditsSurviveGoingOnlineUntilTheUserChooses) {
    Simulator sim;
    Connect(sim);
    const int unitOut1 = window->model().GetGain(4);
    const auto offlineEdit = [&](int gain) {
        QTest::mouseClick(Button(QStringLiteral("rzbMenuLink")), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !window->IsOnline() && !window->session()->ActiveLinkKind(); }));
        window->model().SetGain(4, gain);
        window->history().CloseStep();
        runner.Clear();
        QTest::mouseClick(Button(QStringLiteral("rzbMenuLink")), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return window->IsOnline() && window->session()->IsLevelPolling(); }));
        ASSERT_TRUE(WaitFor([&] { return window->dialogs().Get(DialogId::Differences)->isVisible(); }));
        EXPECT_EQ(window->model().GetGain(4), gain) << "the editor's value stays while the user chooses";
        EXPECT_TRUE(window->dialogs().Of<DifferencesDialog>(DialogId::Differences).Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Out1 / gain:")));
    };
    // Send the editor's: the unit takes the offline edit.
    offlineEdit(200);
    In<QPushButton>(DialogId::Differences, "btnSendEditor")->click();
    ASSERT_TRUE(Idle());
    QTest::qWait(300);
    EXPECT_EQ(window->model().GetGain(4), 200);
    EXPECT_TRUE(window->Action(QStringLiteral("Undo"))->isEnabled());

    // Take the unit's: one step that undo reverses, sending the editor's value again.
    offlineEdit(100);
    In<QPushButton>(DialogId::Differences, "btnTakeUnit")->click();
    EXPECT_EQ(window->model().GetGain(4), 200);
    ASSERT_TRUE(window->Action(QStringLiteral("Undo"))->isEnabled());
    window->Action(QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(window->model().GetGain(4), 100);
    ASSERT_TRUE(Idle());
    QTest::qWait(300);

    // The unit holds what the window showed last.
    window.reset();
    Connect(sim);
    EXPECT_EQ(window->model().GetGain(4), 100);
    EXPECT_NE(unitOut1, 100);
}

// The link goes part way through a whole-unit move: on reconnection the window says what
// did not happen, never that the unit holds what the editor shows, and offers to finish.
TEST_F(TrustTest, AnInterruptedDownloadIsNamedAndFinishedOnReconnection) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Hall.unt"));
    {
        Simulator source({QStringLiteral("--save"), file});
        Connect(source);
        window->session()->StorePreset(0, "Hall");
        ASSERT_TRUE(Idle());
        window->session()->StorePreset(2, "Stage");
        ASSERT_TRUE(Idle());
        window.reset();
        source.Stop();
    }
    // Slow enough to be cut part way whatever the machine's load.
    Simulator sim({QStringLiteral("--verbose"), QStringLiteral("--latency"), QStringLiteral("20")});
    ASSERT_NE(sim.port(), 0);
    CuttingProxy proxy(sim.port());
    Start(proxy.port());
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }, 30000));
    window->presenter().SetReconnectSeconds(1);
    runner.SetAnswer(QStringLiteral("DownloadQuestion"), [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); });
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Download"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return sim.Log().count(QStringLiteral("write preset page")) >= 35; }, 30000));
    proxy.Cut(/*refusing=*/true);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline(); }));
    runner.Clear();
    proxy.Accept();
    QDialog* question = window->dialogs().Get(DialogId::Question);
    ASSERT_TRUE(WaitFor([&] { return question->isVisible(); }, 30000));
    EXPECT_TRUE(Question().contains(QStringLiteral("interrupted"))) << Question().toStdString();
    EXPECT_TRUE(Question().contains(QStringLiteral("U03"))) << Question().toStdString();
    EXPECT_EQ(runner.Count(QStringLiteral("DifferencesDialog")), 0);
    EXPECT_FALSE(Message().contains(QStringLiteral("holds what the editor shows")));
    Shot("trust-download-interrupted.png", question);
    In<QPushButton>(DialogId::Question, "btnOK")->click();
    ASSERT_TRUE(WaitFor([&] { return Message().contains(QStringLiteral("read back")); }, 60000)) << Message().toStdString();
    EXPECT_TRUE(Message().startsWith(QStringLiteral("The unit was read back: it now holds \"Hall.unt\" (2 stored"))) << Message().toStdString();
    Shot("trust-download-verified.png", window->dialogs().Get(DialogId::Information));
    EXPECT_TRUE(window->model().IsPresetInUse(0));
    EXPECT_TRUE(window->model().IsPresetInUse(2));
}

TEST_F(TrustTest, AStoreTheUnitNeverConfirmedIsOfferedAgain) {
    Simulator sim({QStringLiteral("--verbose"), QStringLiteral("--latency"), QStringLiteral("400")});
    ASSERT_NE(sim.port(), 0);
    CuttingProxy proxy(sim.port());
    Start(proxy.port());
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }, 30000));
    window->presenter().SetReconnectSeconds(1);
    window->session()->StorePreset(2, "Kill test");
    // The unit carries out the store; its confirmation never reaches the window.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("store preset")); }, 10000));
    proxy.Cut(/*refusing=*/true);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline(); }));
    EXPECT_NE(Text(QStringLiteral("lbPstNum")), QStringLiteral("U03")) << sim.Log().toStdString();
    EXPECT_FALSE(window->model().IsPresetInUse(2)) << "shown stored although the unit never confirmed it";
    proxy.Accept();
    QDialog* question = window->dialogs().Get(DialogId::Question);
    ASSERT_TRUE(WaitFor([&] { return question->isVisible(); }, 30000));
    EXPECT_TRUE(Question().contains(QStringLiteral("\"Kill test\" in U03"))) << Question().toStdString();
    In<QPushButton>(DialogId::Question, "btnOK")->click();
    ASSERT_TRUE(WaitFor([&] { return Text(QStringLiteral("lbPstNum")) == QStringLiteral("U03"); }, 30000));
    EXPECT_TRUE(window->model().IsPresetInUse(2));
}

// A second client changes the unit over its serial port while the window is connected:
// the window lists the change in words, well within 15 s, and keeps its own values until
// the user chooses.
TEST_F(TrustTest, AnotherClientsChangeAppearsInWords) {
    Simulator sim({QStringLiteral("--pty")});
    if (sim.pty().isEmpty()) GTEST_SKIP() << "no pseudo-terminal here";
    Connect(sim);
    window->model().SetGain(4, 150);  // Out1
    const int editorOut3 = window->model().GetGain(6);
    QTest::qWait(1500);
    runner.Clear();
    ASSERT_TRUE(Cli({QStringLiteral("copy"), QStringLiteral("Out1"), QStringLiteral("Out3"), QStringLiteral("--serial"), sim.pty()}));
    QDialog* differences = window->dialogs().Get(DialogId::Differences);
    ASSERT_TRUE(WaitFor([&] { return differences->isVisible(); }, 20000));
    const QString listed = window->dialogs().Of<DifferencesDialog>(DialogId::Differences).Lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(listed.contains(QStringLiteral("Out3 / gain:"))) << listed.toStdString();
    EXPECT_EQ(window->model().GetGain(6), editorOut3);
    Shot("trust-other-client.png", differences);
    In<QPushButton>(DialogId::Differences, "btnTakeUnit")->click();
    EXPECT_EQ(window->model().GetGain(6), 150);
    EXPECT_TRUE(window->Action(QStringLiteral("Undo"))->isEnabled());
}

// ---- The wheel ---------------------------------------------------------------------------------------------

// The wheel over a control without the focus changes nothing on the unit; with the focus it
// does. Sliders, spin boxes and list boxes alike.
TEST_F(TrustTest, TheWheelChangesOnlyTheFocusedControl) {
    Simulator sim;
    Connect(sim);
    window->activateWindow();
    struct Case {
        int page;
        QWidget* control;
    };
    window->rzbMenuInAClick(page::kGeq);
    QWidget* geq = window->pageAs<GeqPage>(page::kGeq)->slider(2, 17);
    window->rzbMenuInAClick(page::kFirstOutput + 2);
    QWidget* lowCut = window->Control(QStringLiteral("isLowCutFreqOut3"));
    window->rzbMenuInAClick(page::kComp);
    QWidget* arrows = window->page(page::kComp)->lower()->findChild<QSpinBox*>();
    window->rzbMenuInAClick(page::kGain);
    QWidget* gain = window->Control(QStringLiteral("isGainBackupOut5"));
    const Case cases[] = {{page::kGeq, geq}, {page::kFirstOutput + 2, lowCut}, {page::kComp, arrows}, {page::kGain, gain}};
    for (const Case& c : cases) {
        ASSERT_NE(c.control, nullptr) << c.page;
        window->rzbMenuInAClick(c.page);
        window->Control(QStringLiteral("rzbMenuGain"))->setFocus();
        const Image before = window->model().image();
        sent.clear();
        Wheel(c.control, 120);
        Wheel(c.control, -240);
        EXPECT_TRUE(window->model().image() == before) << c.control->objectName().toStdString();
        EXPECT_TRUE(sent.empty()) << c.control->objectName().toStdString();
        EXPECT_FALSE(c.control->hasFocus()) << c.control->objectName().toStdString();
        // Once it has the focus (a click or Tab), the wheel turns it.
        c.control->setFocus();
        Wheel(c.control, 120);
        EXPECT_FALSE(window->model().image() == before) << c.control->objectName().toStdString();
        EXPECT_FALSE(sent.empty()) << c.control->objectName().toStdString();
    }
}

}  // namespace
}  // namespace merida::test
