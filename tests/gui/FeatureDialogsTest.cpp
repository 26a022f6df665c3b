// The feature dialogs driven as a user would, against merida-sim on 127.0.0.1: what the
// unit holds afterwards (read back through a fresh connection) and the commands it logged.

#include <QComboBox>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "model/FileIo.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "model/PresetFile.h"
#include "session/AnsiText.h"
#include "session/Session.h"
#include "tests/gui/SimFixture.h"
#include "ui/dialogs/TrafficLogDialog.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/LinkCopyDialog.h"
#include "ui/dialogs/PresetsDialog.h"
#include "ui/dialogs/ProgressDialog.h"

namespace merida::test {
namespace {

// Types text as key presses, characters beyond ASCII included.
void Type(QWidget* widget, const QString& text) {
    // Each character goes as the event's text with Qt::Key_unknown, so the line edit inserts it as
    // typed input and its length limit sees each character as a user would type it.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The fixture's helpers look dialogs and their children up by object name, so a renamed widget
// shows up as a null pointer where it is used.
class FeatureDialogsTest : public SimWindowTest {
protected:
    // A fresh window and connection to the same unit: what the unit holds.
    void Reconnect(Simulator& sim) {
        // Destroying the window first drops the old connection and its model, so everything read
        // after Connect comes from the unit and not from the previous window's state.
        window.reset();
        Connect(sim);
    }
    // The lookup goes through the current window on each call, so it still works after Reconnect
    // has replaced the window.
    QDialog* Dialog(DialogId id) const { return window->dialogs().Get(id); }
    // Finds a child of the given dialog by object name and type; a missing or differently typed
    // child gives nullptr.
    template <typename T = QWidget>
    T* In(DialogId id, const char* name) const {
        return Dialog(id)->findChild<T*>(QLatin1String(name));
    }
    // Clicks the centre of column 1 of the row, the name beside the number (U05, F00) in column 0,
    // so the dialog reacts to a real mouse click.
    void ClickCell(QTableWidget* table, int row) {
        const QRect cell = table->visualItemRect(table->item(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The text of the information dialog, which the refusals and the download report through.
    QString Message() const { return window->dialogs().Of<InformationDialog>(DialogId::Information).Message(); }
};

// ---- Presets -----------------------------------------------------------------------------------------

TEST_F(FeatureDialogsTest, StoredPresetKeepsItsNameAcrossConnectionsAndRecalls) {
    // The tests that read sim.Log() start the simulator with --verbose.
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    const QString name = QString::fromUtf8("Bühne");

    // Store opens the list of user memories; the name is entered in a second dialog reached by
    // clicking a row.
    Button(QStringLiteral("bStore"))->click();
    auto* store = window->dialogs().As<PresetListDialog>(DialogId::StorePreset);
    ASSERT_TRUE(store->isVisible());
    auto* table = store->findChild<QTableWidget*>(QStringLiteral("vledPresetName"));
    // Twenty user memories with U01 in row 0, so row 4 is U05.
    ASSERT_EQ(table->rowCount(), 20);
    EXPECT_EQ(table->item(4, 0)->text(), QStringLiteral("U05"));
    ClickCell(table, 4);
    ASSERT_TRUE(Dialog(DialogId::StoreName)->isVisible());
    EXPECT_EQ(In<QLabel>(DialogId::StoreName, "lTitle")->text(), QStringLiteral("U05 : "));
    auto* edit = In<QLineEdit>(DialogId::StoreName, "edName");
    EXPECT_TRUE(edit->isEnabled());
    // Fourteen characters is the name length: the five-character name later comes back with nine
    // spaces of padding.
    EXPECT_EQ(edit->maxLength(), 14);
    edit->selectAll();
    Type(edit, name);
    // Return in the name edit confirms the store and closes both dialogs.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(store->isVisible());
    EXPECT_FALSE(Dialog(DialogId::StoreName)->isVisible());
    // The labels are checked only once the editor has settled after the store.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Text(QStringLiteral("lbPstNum")), QStringLiteral("U05"));
    EXPECT_EQ(Text(QStringLiteral("lbPstName")), name);
    for (DialogId id : {DialogId::StorePreset, DialogId::RecallPreset})
        EXPECT_EQ(window->dialogs().As<PresetListDialog>(id)->PresetListName(5), name + QString(9, QLatin1Char(' ')));
    const QString log = sim.Log();
    // The simulator's log shows it received a preset-name command.
    EXPECT_TRUE(log.contains(QStringLiteral("preset name"))) << log.toStdString();

    // A fresh connection reads the name from the unit; recalling the preset reads it back.
    Reconnect(sim);
    // Read straight after Reconnect, the list holds the names the new connection read from the
    // unit.
    auto* recall = window->dialogs().As<PresetListDialog>(DialogId::RecallPreset);
    EXPECT_EQ(recall->PresetListName(5).trimmed(), name);
    EXPECT_EQ(recall->PresetListName(0).trimmed(), QStringLiteral("Default Preset"));
    Button(QStringLiteral("bRecall"))->click();
    auto* recallTable = recall->findChild<QTableWidget*>(QStringLiteral("vledPresetName"));
    // The recall list has one row more than the store list, F00 in row 0, so row 5 is U05 again.
    ASSERT_EQ(recallTable->rowCount(), 21);
    EXPECT_EQ(recallTable->item(0, 0)->text(), QStringLiteral("F00"));
    ClickCell(recallTable, 5);
    EXPECT_FALSE(In<QLineEdit>(DialogId::StoreName, "edName")->isEnabled());  // recalling shows the name only
    EXPECT_EQ(In<QLineEdit>(DialogId::StoreName, "edName")->text(), name);
    // Only commands sent from here on are kept, so the first one is the recall.
    sent.clear();
    In<QPushButton>(DialogId::StoreName, "btnOK")->click();
    ASSERT_TRUE(Idle());
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent.front().cmd.code, code::RecallPreset);
    // The recall carries the list index 5, F00 counted as 0.
    EXPECT_EQ(sent.front().cmd.data, (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(Text(QStringLiteral("lbPstNum")), QStringLiteral("U05"));
    EXPECT_EQ(Text(QStringLiteral("lbPstName")), name);
}

// Between the editor and merida-sim on 127.0.0.1: passes bytes both ways until muted, then
// drops the unit's answers (a unit that stops answering mid-way).
class MutingProxy : public QObject {
public:
    // Each editor connection to the proxy gets its own connection to the simulator's port, and
    // bytes are copied between the two sockets as they arrive.
    explicit MutingProxy(quint16 unitPort) : unitPort_(unitPort) {
        // Port 0 lets the system choose a free port, which port() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            // The unit socket is a child of the client socket, so it is deleted together with the
            // client once that disconnects.
            auto* unit = new QTcpSocket(client);
            unit->connectToHost(QHostAddress::LocalHost, unitPort_);
            // Bytes from the editor reach the unit whether muted or not, so the unit still acts on
            // commands whose answers are then dropped.
            connect(client, &QTcpSocket::readyRead, unit, [client, unit] { unit->write(client->readAll()); });
            // muted_ is read on each arrival, so Mute takes effect at once, also on a connection
            // opened earlier; muted answers are still read, so they do not pile up in the socket.
            connect(unit, &QTcpSocket::readyRead, client, [this, client, unit] {
                const QByteArray bytes = unit->readAll();
                if (!muted_) client->write(bytes);
            });
            // Disconnect ends the pair through deleteLater; the proxy itself owns only the server.
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void Mute() { muted_ = true; }

private:
    quint16 unitPort_;
    QTcpServer server_;
    // Set by Mute and never cleared.
    bool muted_ = false;
};

// A store the unit never answers ends: the progress closes, the window is usable and the
// connect dialog reports the broken link.
TEST_F(FeatureDialogsTest, AStoreWithoutAnswerEndsWithTheWindowEnabled) {
    Simulator sim;
    ASSERT_NE(sim.port(), 0);
    // The editor talks to the proxy, not to the simulator, so the unit's answers can be cut while
    // the editor's commands still go through.
    MutingProxy proxy(sim.port());
    Start(proxy.port());
    ASSERT_TRUE(Idle());
    // Muting only after Idle lets the connection and the first read complete normally; the first
    // unanswered command is the store.
    proxy.Mute();
    // Clearing the runner's counts makes the ConnectDialog count below come only from the broken
    // link.
    runner.Clear();
    Button(QStringLiteral("bStore"))->click();
    // SelectRow(0) picks U01 without a mouse click and opens the name dialog whose OK sends the
    // store.
    window->dialogs().As<PresetListDialog>(DialogId::StorePreset)->SelectRow(0);
    In<QPushButton>(DialogId::StoreName, "btnOK")->click();
    EXPECT_TRUE(window->dialogs().Of<ProgressDialog>(DialogId::Process).isVisible());
    // Ninety seconds bound the wait for the progress to close on its own, so the test fails
    // instead of hanging.
    ASSERT_TRUE(WaitFor([&] { return !window->dialogs().Of<ProgressDialog>(DialogId::Process).isVisible(); }, 90000));
    // Going offline is waited for separately after the progress has closed.
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline(); }, 10000));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(runner.Count(QStringLiteral("ConnectDialog")), 1);  // the link broke; the search is offered
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
    EXPECT_FALSE(Dialog(DialogId::StorePreset)->isVisible());
}

// The window here is offline; sent still records any command the dialogs would issue.
TEST_F(WindowTest, PresetNamesTheUnitCannotStoreAreRefused) {
    auto* store = window->dialogs().As<PresetListDialog>(DialogId::StorePreset);
    window->dialogs().Exec(DialogId::StorePreset);  // offline the button only says to connect
    store->SelectRow(2);
    auto* nameDialog = window->dialogs().Get(DialogId::StoreName);
    auto* edit = nameDialog->findChild<QLineEdit*>(QStringLiteral("edName"));
    // These two characters have no place in the active code page, so the name cannot be stored;
    // the refusal names them.
    edit->setText(QString::fromUtf8("舞台 Main"));
    sent.clear();
    nameDialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(window->dialogs().Of<InformationDialog>(DialogId::Information).Message().contains(QString::fromUtf8("舞台"))) << window->dialogs().Of<InformationDialog>(DialogId::Information).Message().toStdString();
    EXPECT_TRUE(nameDialog->isVisible());
    // PresetListName(3) is row 2's memory, U03, which keeps its default name after the refusal.
    EXPECT_EQ(store->PresetListName(3).trimmed(), QStringLiteral("Default Preset"));
    EXPECT_TRUE(sent.empty());
    // Fourteen characters are the most the edit takes.
    edit->clear();
    // Seventeen letters are typed; maxLength keeps the first fourteen.
    QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJKLMN"));
}

TEST_F(FeatureDialogsTest, FactoryResetAsksFirstAndReadsTheResetUnit) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    // Gain index 5 is Out2; 200 differs from the 280 a factory reset gives it.
    window->model().SetGain(5, 200);  // Out2 away from its default
    // Waiting for the simulator's gain entry makes the unit, not only the model, hold the changed
    // value before the reset.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("gain")); }));

    // Cancel changes nothing.
    runner.SetAnswer(QStringLiteral("FactoryResetQuestion"), [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("bnCancel"))->click(); });
    sent.clear();
    window->Action(QStringLiteral("FactoryDefault"))->trigger();
    // The question came once and Cancel sent no FactoryDefault command.
    EXPECT_EQ(runner.Count(QStringLiteral("FactoryResetQuestion")), 1);
    EXPECT_EQ(SentCount(code::FactoryDefault), 0);

    // The second answer checks the question's wording before confirming.
    runner.SetAnswer(QStringLiteral("FactoryResetQuestion"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lbMessage"))->text(), QStringLiteral("Really reset to Factory Default?"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    window->Action(QStringLiteral("FactoryDefault"))->trigger();
    EXPECT_EQ(SentCount(code::FactoryDefault), 1);
    // The model reaches 280 from what the editor reads after the reset; Reconnect below confirms
    // the unit itself holds it.
    ASSERT_TRUE(WaitFor([&] { return window->model().GetGain(5) == 280; }));
    ASSERT_TRUE(Idle());
    Reconnect(sim);
    EXPECT_EQ(window->model().GetGain(5), 280);
}

// ---- Link and copy -------------------------------------------------------------------------------------

TEST_F(FeatureDialogsTest, LinkingInputsAAndBMovesBothOnTheUnit) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    // One at a time: a queued gain command gives way to the next one.
    window->model().SetGain(0, 300);
    // Each gain is waited for in the log before the next edit, so neither command replaces the
    // other in the queue.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("ch=0(InA) gain=300")); })) << sim.Log().toStdString();
    window->model().SetGain(1, 250);
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("ch=1(InB) gain=250")); }));

    window->Action(QStringLiteral("Link"))->trigger();
    auto* link = window->dialogs().As<LinkDialog>(DialogId::Link);
    ASSERT_TRUE(link->isVisible());
    // Toggle(row, column): row 1 is B, and its own column being checked means B leads itself.
    EXPECT_TRUE(link->Toggle(1, 1)->isChecked());
    QTest::mouseClick(link->Toggle(1, 0), Qt::LeftButton);  // B follows A
    // C may no longer follow B, which follows A.
    EXPECT_FALSE(link->Toggle(2, 1)->isEnabled());
    // bnSet applies the links and closes the dialog.
    QTest::mouseClick(In<QPushButton>(DialogId::Link, "bnSet"), Qt::LeftButton);
    EXPECT_FALSE(link->isVisible());
    ASSERT_TRUE(Idle());
    // Word 0, A's, is 0x3, bits 0 and 1: A and B under A; B's word is 0 because B leads nothing.
    EXPECT_EQ(window->model().GetLinkWord(0), 0x3);
    EXPECT_EQ(window->model().GetLinkWord(1), 0x0);
    // 300 is A's gain from above, replacing B's 250.
    EXPECT_EQ(window->model().GetGain(1), 300);  // B took A's settings when it was linked
    EXPECT_EQ(Text(QStringLiteral("rzbMenuInB")), QStringLiteral("B=A"));
    EXPECT_EQ(Text(QStringLiteral("rzbMenuInA")), QStringLiteral("InA"));
    // Setting the links leaves the window on the gain page.
    EXPECT_EQ(window->currentPage(), page::kGain);

    // An edit of B now moves both, on the unit too.
    window->model().SetGain(1, 320);
    // The log is searched for the value only, not for a channel number.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("gain=320")); })) << sim.Log().toStdString();
    Reconnect(sim);
    // Both channels hold 320 after a fresh read, so the link lives on the unit, not only in the
    // model.
    EXPECT_EQ(window->model().GetGain(0), 320);
    EXPECT_EQ(window->model().GetGain(1), 320);
    EXPECT_EQ(Text(QStringLiteral("rzbMenuInB")), QStringLiteral("B=A"));
    window->Action(QStringLiteral("Link"))->trigger();
    // The dialog, opened after the reconnect, shows B following A from what was read.
    EXPECT_TRUE(window->dialogs().As<LinkDialog>(DialogId::Link)->Toggle(1, 0)->isChecked());
}

TEST_F(WindowTest, LinkRowsFollowTheRulesAndExitRestoresThem) {
    window->Action(QStringLiteral("Link"))->trigger();
    auto* link = window->dialogs().As<LinkDialog>(DialogId::Link);
    // Toggles are also reachable by object name: rzbCLinkInA is row 2 (C), column 0 (A);
    // rzb5LinkOut2 is row 8, column 5.
    EXPECT_EQ(link->findChild<QPushButton*>(QStringLiteral("rzbCLinkInA")), link->Toggle(2, 0));
    EXPECT_EQ(link->findChild<QPushButton*>(QStringLiteral("rzb5LinkOut2")), link->Toggle(8, 5));
    // Columns exist only up to the row's own index, so row 1 (B) has no column 2.
    EXPECT_EQ(link->Toggle(1, 2), nullptr);  // nobody follows a higher channel
    link->Toggle(2, 1)->click();  // C follows B
    EXPECT_TRUE(link->Toggle(2, 1)->isChecked());
    // Once B follows A, C may not follow B: C falls back to leading itself and its B toggle is
    // disabled.
    link->Toggle(1, 0)->click();  // now B follows A: C becomes its own leader
    EXPECT_TRUE(link->Toggle(2, 2)->isChecked());
    EXPECT_FALSE(link->Toggle(2, 1)->isEnabled());
    // C now follows A.
    link->Toggle(2, 0)->click();
    link->Toggle(7, 4)->click();  // Out4 follows Out1
    // WordsFromRows builds the words from the toggles without sending; the expected values fit one
    // bit per channel counted within its group: 0x7 is A, B and C under A, 0x8 is D alone at bit
    // 3, 0x9 is Out1 and Out4 under Out1, and each follower's word is 0.
    const auto words = link->WordsFromRows();
    EXPECT_EQ(words[0], 0x7);
    EXPECT_EQ(words[1], 0x0);
    EXPECT_EQ(words[2], 0x0);
    EXPECT_EQ(words[3], 0x8);
    EXPECT_EQ(words[4], 0x9);
    EXPECT_EQ(words[7], 0x0);
    // Exit drops the edits: the toggles return to their state from before and nothing is sent.
    link->findChild<QPushButton*>(QStringLiteral("bnExit"))->click();
    EXPECT_FALSE(link->isVisible());
    EXPECT_TRUE(link->Toggle(2, 2)->isChecked());
    EXPECT_TRUE(link->Toggle(1, 1)->isChecked());
    EXPECT_TRUE(link->Toggle(2, 1)->isEnabled());
    EXPECT_TRUE(sent.empty());
}

TEST_F(FeatureDialogsTest, CopyingOut1OntoOut3ReachesTheUnit) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    // Channel 4 is Out1: its gain 190 and delay 480 are what the copy carries.
    window->model().SetGain(4, 190);
    window->model().SetDelay(4, 480);
    // Channel 6 is Out3; its routing is set and saved first to show that the copy leaves it alone.
    window->model().SetRouting(6, 3, true);  // Out3's routing is not copied
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("routing ch=6")); })) << sim.Log().toStdString();
    const auto routing = window->model().GetRouting(6);

    // This answer confirms the copy's question each time it appears.
    runner.SetAnswer(QStringLiteral("QuestionDialog"), [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); });
    window->Action(QStringLiteral("Copy"))->trigger();
    auto* copy = Dialog(DialogId::Copy);
    ASSERT_TRUE(copy->isVisible());
    // Index 2 of the output destinations is Out3, Out1 being 0, which is channel 6.
    In<QComboBox>(DialogId::Copy, "cbOutDestination")->setCurrentIndex(2);
    QTest::mouseClick(In<QPushButton>(DialogId::Copy, "bnOutChCopy"), Qt::LeftButton);
    EXPECT_TRUE(copy->isVisible());  // open for further copies
    // The model of Out3 reaching 190 shows the copy was applied.
    ASSERT_TRUE(WaitFor([&] { return window->model().GetGain(6) == 190; }));
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(sim.Log().contains(QStringLiteral("copy channel"))) << sim.Log().toStdString();
    // The same channel as source and destination does nothing.
    sent.clear();
    In<QComboBox>(DialogId::Copy, "cbInDestination")->setCurrentIndex(0);
    In<QPushButton>(DialogId::Copy, "bnInChCopy")->click();
    EXPECT_TRUE(sent.empty());
    In<QPushButton>(DialogId::Copy, "bnExit")->click();
    EXPECT_FALSE(copy->isVisible());

    Reconnect(sim);
    EXPECT_EQ(window->model().GetGain(6), 190);
    EXPECT_EQ(window->model().GetDelay(6), 480);
    // The routing is compared with the value saved before the copy.
    EXPECT_EQ(window->model().GetRouting(6), routing);
}

// ---- Channel names -------------------------------------------------------------------------------------

TEST_F(FeatureDialogsTest, RenamingInCFromTheDiagramAndFromTheList) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    // The matrix page shows the channel names as labels that open the rename dialog when clicked.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuMatrix")), Qt::LeftButton);
    QTest::mouseClick(window->Control(QStringLiteral("lbMatrixChNameInC")), Qt::LeftButton);
    auto* single = Dialog(DialogId::ChannelNameEdit);
    ASSERT_TRUE(single->isVisible());
    EXPECT_EQ(In<QLabel>(DialogId::ChannelNameEdit, "lbChannel")->text(), QStringLiteral("InC :"));
    auto* edit = In<QLineEdit>(DialogId::ChannelNameEdit, "edName");
    EXPECT_EQ(edit->text(), QStringLiteral("InC"));
    edit->selectAll();
    sent.clear();
    // ü is typed as text; code page 1252 stores it as the byte 0xFC.
    Type(edit, QString::fromUtf8("Flüte"));
    QTest::keyClick(edit, Qt::Key_Return);  // Enter acts as OK
    EXPECT_FALSE(single->isVisible());
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), QString::fromUtf8("Flüte"));
    // The menu button's tooltip follows the new name.
    EXPECT_EQ(Button(QStringLiteral("rzbMenuInC"))->toolTip(), QString::fromUtf8("Flüte"));
    ASSERT_EQ(SentCount(code::ChannelName), 1);
    // The data is channel index 2 (InC), then eight name bytes in code page 1252: F, l, 0xFC for
    // ü, t, e and three zero bytes of padding.
    EXPECT_EQ(sent.back().cmd.data, (std::vector<std::uint8_t>{2, 'F', 'l', 0xFC, 't', 'e', 0, 0, 0}));

    // The list: one changed name, one command.
    window->Action(QStringLiteral("ChNameList"))->trigger();
    // The list shows every channel name at once, in edits named after the channels.
    auto* list = Dialog(DialogId::NameList);
    ASSERT_TRUE(list->isVisible());
    auto* field = In<QLineEdit>(DialogId::NameList, "edMatrixChNameInC");
    EXPECT_EQ(field->text(), QString::fromUtf8("Flüte"));
    EXPECT_EQ(In<QLineEdit>(DialogId::NameList, "edMatrixChNameOut8")->text(), QStringLiteral("Out8"));
    // Only InC differs from its current name, so OK sends a single ChannelName command.
    field->setText(QStringLiteral("Keys"));
    sent.clear();
    In<QPushButton>(DialogId::NameList, "btnOK")->click();
    EXPECT_FALSE(list->isVisible());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd.code, code::ChannelName);
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), QStringLiteral("Keys"));
    ASSERT_TRUE(WaitFor([&] { return sim.Log().contains(QStringLiteral("Keys")); })) << sim.Log().toStdString();

    Reconnect(sim);
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), QStringLiteral("Keys"));
    EXPECT_EQ(Button(QStringLiteral("rzbMenuInC"))->toolTip(), QStringLiteral("Keys"));
}

// A Chinese user (code page 936 from the Edit menu) names a channel and a preset in Chinese:
// eight bytes hold four characters, a fifth is not taken, and the unit stores the GBK bytes.
TEST_F(FeatureDialogsTest, ChineseNamesInCodePage936ReachTheUnitAsGbk) {
    // The destructor puts the process-wide code page back to Western even when an ASSERT ends the
    // test early, so later tests do not run under 936.
    struct Restore {
        ~Restore() { SetAnsiCodePage(CodePage::Western); }
    } restore;
    Simulator sim;
    Connect(sim);
    // The menu action switches the code page and becomes the checked choice in place of the
    // automatic one.
    window->Action(QStringLiteral("CodePage936"))->trigger();
    EXPECT_EQ(AnsiCodePage(), CodePage::SimplifiedChinese);
    EXPECT_TRUE(window->Action(QStringLiteral("CodePage936"))->isChecked());
    EXPECT_FALSE(window->Action(QStringLiteral("CodePageAuto"))->isChecked());

    QTest::mouseClick(Button(QStringLiteral("rzbMenuMatrix")), Qt::LeftButton);
    QTest::mouseClick(window->Control(QStringLiteral("lbMatrixChNameInC")), Qt::LeftButton);
    ASSERT_TRUE(Dialog(DialogId::ChannelNameEdit)->isVisible());
    auto* edit = In<QLineEdit>(DialogId::ChannelNameEdit, "edName");
    edit->selectAll();
    // Each of these four characters takes two GBK bytes, filling the eight-byte name.
    const QString name = QString::fromUtf8("舞台中文");  // CE E8 CC A8 D6 D0 CE C4
    // A fifth character would be a ninth byte, so the edit refuses it: the limit is counted in
    // encoded bytes, not characters.
    Type(edit, name + QStringLiteral("A"));
    EXPECT_EQ(edit->text(), name) << "a ninth byte is not taken";
    sent.clear();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(Dialog(DialogId::ChannelNameEdit)->isVisible());
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), name);
    ASSERT_EQ(SentCount(code::ChannelName), 1);
    // Channel index 2 followed by the eight GBK bytes, with no padding because the name fills the
    // field.
    const std::vector<std::uint8_t> gbk{0xCE, 0xE8, 0xCC, 0xA8, 0xD6, 0xD0, 0xCE, 0xC4};
    std::vector<std::uint8_t> payload{2};
    payload.insert(payload.end(), gbk.begin(), gbk.end());
    EXPECT_EQ(sent.back().cmd.data, payload);

    // A Chinese preset name, stored on the unit.
    ASSERT_TRUE(Idle());
    // Two characters, four GBK bytes.
    const QString preset = QString::fromUtf8("主厅");  // D6 F7 CC FC
    Button(QStringLiteral("bStore"))->click();
    auto* store = window->dialogs().As<PresetListDialog>(DialogId::StorePreset);
    ASSERT_TRUE(store->isVisible());
    // Row 4 is U05, as in the first preset test.
    ClickCell(store->findChild<QTableWidget*>(QStringLiteral("vledPresetName")), 4);
    auto* presetEdit = In<QLineEdit>(DialogId::StoreName, "edName");
    presetEdit->selectAll();
    Type(presetEdit, preset);
    QTest::keyClick(presetEdit, Qt::Key_Return);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Text(QStringLiteral("lbPstName")), preset);

    // The unit's live image holds the GBK bytes, and its memory U05 the preset's name.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuLink")), Qt::LeftButton);
    // The link button disconnects; the pull waits until no link is active, then opens its own
    // connection.
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline() && !window->session()->ActiveLinkKind(); }));
    // An empty optional means the image could not be pulled.
    const std::optional<Image> pulled = PullUnitImage(sim.port());
    ASSERT_TRUE(pulled);
    const Image& image = *pulled;
    // layout::Name(2) is the offset of channel 2's name in the image; the eight GBK bytes lie
    // there unchanged.
    EXPECT_TRUE(std::equal(gbk.begin(), gbk.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::Name(2))));
    const std::array<std::uint8_t, 4> presetGbk{0xD6, 0xF7, 0xCC, 0xFC};
    // The four GBK bytes of the preset name lie at layout::kPresetName.
    EXPECT_TRUE(std::equal(presetGbk.begin(), presetGbk.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::kPresetName)));

    // Read in 1252 the same bytes are other characters; back in 936 the name again.
    auto* recall = window->dialogs().As<PresetListDialog>(DialogId::RecallPreset);
    // Offline, switching to 1252 reinterprets the bytes already held, so the same names show as
    // other Latin characters.
    window->SelectCodePage(1252);
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), QString::fromUtf8("ÎèÌ¨ÖÐÎÄ"));
    EXPECT_EQ(recall->PresetListName(5).trimmed(), QString::fromUtf8("Ö÷Ìü"));
    // Back in 936 the same stored bytes give the Chinese names again; nothing was lost on the way.
    window->SelectCodePage(936);
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInC")), name);
    EXPECT_EQ(recall->PresetListName(5).trimmed(), preset);
}

TEST_F(WindowTest, NameListRefusesWhatTheUnitCannotStoreAndSendsNothing) {
    window->Action(QStringLiteral("ChNameList"))->trigger();
    auto* list = window->dialogs().Get(DialogId::NameList);
    // An ASCII name beside a Cyrillic one; only the Cyrillic one falls outside the code page.
    list->findChild<QLineEdit*>(QStringLiteral("edMatrixChNameInA"))->setText(QStringLiteral("Vox"));
    list->findChild<QLineEdit*>(QStringLiteral("edMatrixChNameOut2"))->setText(QString::fromUtf8("Бас"));
    sent.clear();
    list->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    // The list stays open and sends nothing, not even the acceptable InA name: one refused name
    // holds back the whole list.
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(window->dialogs().Of<InformationDialog>(DialogId::Information).Message().contains(QString::fromUtf8("Бас")));
    EXPECT_TRUE(sent.empty());
    // Unchanged, OK sends nothing at all.
    list->findChild<QLineEdit*>(QStringLiteral("edMatrixChNameInA"))->setText(QStringLiteral("InA"));
    list->findChild<QLineEdit*>(QStringLiteral("edMatrixChNameOut2"))->setText(QStringLiteral("Out2"));
    // Names equal to the current ones count as unchanged, so OK closes the list without any
    // command.
    list->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(sent.empty());
}

// ---- Lock ------------------------------------------------------------------------------------------------

TEST_F(FeatureDialogsTest, LockingEndsTheConnectionAndTheCodeOpensItAgain) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    QStringList traffic;
    // Every line the session writes to its traffic log is collected, to check later that the code
    // never shows there.
    window->session()->SetTrafficLog([&](std::string_view line) { traffic << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())); });

    window->Action(QStringLiteral("Lock"))->trigger();
    auto* lock = Dialog(DialogId::LockSetup);
    ASSERT_TRUE(lock->isVisible());
    auto* code = In<QLineEdit>(DialogId::LockSetup, "edName");
    auto* repeat = In<QLineEdit>(DialogId::LockSetup, "edRepeat");
    EXPECT_TRUE(code->text().isEmpty());  // no built-in code
    // The code is masked while typed.
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);
    // Two different codes lock nothing.
    QTest::keyClicks(code, QStringLiteral("1234"));
    // 1243 differs from 1234.
    QTest::keyClicks(repeat, QStringLiteral("1243"));
    sent.clear();
    In<QPushButton>(DialogId::LockSetup, "btnOK")->click();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(lock->isVisible());
    // After a mismatch the code edit is emptied for a fresh entry.
    EXPECT_TRUE(code->text().isEmpty());

    QTest::keyClicks(code, QStringLiteral("1234"));
    // Return in the first edit moves on to the repeat edit rather than confirming.
    QTest::keyClick(code, Qt::Key_Return);  // on to the repetition
    QTest::keyClicks(repeat, QStringLiteral("1234"));
    QTest::keyClick(repeat, Qt::Key_Return);
    // Exactly two commands: the lock first, then the disconnect.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].cmd.code, code::SetLock);
    // The code goes as its ASCII bytes, with no padding.
    EXPECT_EQ(sent[0].cmd.data, (std::vector<std::uint8_t>{'1', '2', '3', '4'}));
    EXPECT_EQ(sent[1].cmd.code, code::Disconnect);
    ASSERT_TRUE(WaitFor([&] { return !lock->isVisible() && !window->IsOnline(); }));
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_TRUE(repeat->text().isEmpty());

    // The next connection meets the prompt before anything is read.
    window.reset();
    // Clears the dialog counts left by the previous window.
    runner.Clear();
    // The new window connects to the same unit, which is now locked.
    Start(sim.port());
    // The unlock prompt comes once, before anything is read.
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("UnlockDialog")) == 1; }));
    auto* prompt = Dialog(DialogId::Unlock);
    auto* entry = prompt->findChild<QLineEdit*>(QStringLiteral("edName"));
    entry->setText(QStringLiteral("4321"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("InformationDialog")) == 1; }));
    // A wrong code brings this message and empties the entry.
    EXPECT_EQ(Message(), QStringLiteral("Password Error!!"));
    EXPECT_TRUE(entry->text().isEmpty());
    entry->setText(QStringLiteral("1234"));
    QTest::keyClick(entry, Qt::Key_Return);
    // With the right code the connection goes on and the editor settles.
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_TRUE(entry->text().isEmpty());

    // Nowhere in the clear: not in the unit's log nor in the traffic log.
    const QString log = sim.Log();
    // The simulator logs that a lock code was set, without the code itself.
    EXPECT_TRUE(log.contains(QStringLiteral("set lock code"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("1234")));
    EXPECT_FALSE(log.contains(QStringLiteral("4321")));
    // 31 32 33 34 are the ASCII bytes of 1234 in hex; the traffic log must not hold them in that
    // form.
    EXPECT_FALSE(traffic.join(QLatin1Char('\n')).contains(QStringLiteral("31 32 33 34")));
}

TEST_F(WindowTest, CodesTheUnitCannotTakeAreRefused) {
    window->dialogs().Exec(DialogId::LockSetup);  // offline the menu item only says to connect
    auto* lock = window->dialogs().Get(DialogId::LockSetup);
    // The Western code page has a byte for € but none for √.
    lock->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QString::fromUtf8("12€√"));
    lock->findChild<QLineEdit*>(QStringLiteral("edRepeat"))->setText(QString::fromUtf8("12€√"));
    sent.clear();
    lock->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(window->dialogs().Of<InformationDialog>(DialogId::Information).Message().contains(QString::fromUtf8("√")));
    EXPECT_FALSE(window->dialogs().Of<InformationDialog>(DialogId::Information).Message().contains(QString::fromUtf8("€")));  // the code page has it
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(lock->isVisible());
    // An empty code locks nothing either.
    lock->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    // An empty code, after the refused one, sends nothing.
    EXPECT_TRUE(sent.empty());

    // The window is offline, so the unlock prompt is opened directly; its entry is checked against
    // the code page the same way.
    window->presenter().ShowUnlockPrompt();
    auto* prompt = window->dialogs().Get(DialogId::Unlock);
    prompt->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(QString::fromUtf8("ab√"));
    prompt->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(window->dialogs().Of<InformationDialog>(DialogId::Information).Message().contains(QString::fromUtf8("√")));
    // The refused entry is emptied.
    EXPECT_TRUE(prompt->findChild<QLineEdit*>(QStringLiteral("edName"))->text().isEmpty());
}

// ---- Test tone --------------------------------------------------------------------------------------------

TEST_F(FeatureDialogsTest, TestTonePinkNoiseThenAOneKilohertzSine) {
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);
    window->Action(QStringLiteral("TestTone"))->trigger();
    auto* tone = Dialog(DialogId::TestTone);
    ASSERT_TRUE(tone->isVisible());
    // Analog Input is selected when the dialog first opens.
    auto* analog = In<QRadioButton>(DialogId::TestTone, "rbAnalogIn");
    EXPECT_TRUE(analog->isChecked());
    EXPECT_EQ(analog->text(), QStringLiteral("Analog Input"));
    auto* frequency = In<QComboBox>(DialogId::TestTone, "cbSineFreq");
    // Thirty-one sine frequencies, 1KHz at index 17.
    ASSERT_EQ(frequency->count(), 31);
    EXPECT_EQ(frequency->itemText(17), QStringLiteral("1KHz"));

    sent.clear();
    // Pink noise goes out at once as WorkMode with mode 1 and index 0.
    QTest::mouseClick(In<QRadioButton>(DialogId::TestTone, "rbPinkNoise"), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd.code, code::WorkMode);
    EXPECT_EQ(sent[0].cmd.data, (std::vector<std::uint8_t>{1, 0}));

    // Choosing 1KHz switches to the sine wave: the command goes out twice.
    frequency->setFocus();
    // Setting index 16 from code sends nothing; the Down key then moves to 17 as a user would, and
    // only that change sends.
    frequency->setCurrentIndex(16);
    QTest::keyClick(frequency, Qt::Key_Down);
    ASSERT_EQ(sent.size(), 3u);
    // Both commands carry mode 3 and index 17, the sine at 1KHz.
    EXPECT_EQ(sent[1].cmd.data, (std::vector<std::uint8_t>{3, 17}));
    EXPECT_EQ(sent[2].cmd.data, (std::vector<std::uint8_t>{3, 17}));
    EXPECT_TRUE(In<QRadioButton>(DialogId::TestTone, "rbSineWave")->isChecked());

    // Closing leaves the tone on.
    In<QPushButton>(DialogId::TestTone, "bnExit")->click();
    EXPECT_FALSE(tone->isVisible());
    // Exit sends nothing, so the unit keeps the sine running.
    EXPECT_EQ(sent.size(), 3u);
    // All three work-mode commands must reach the unit before Reconnect reads it.
    ASSERT_TRUE(WaitFor([&] { return sim.Log().count(QStringLiteral("work mode")) >= 3; })) << sim.Log().toStdString();
    Reconnect(sim);
    EXPECT_EQ(window->model().GetTestToneMode(), 3);
    EXPECT_EQ(window->model().GetTestToneIndex(), 17);
    // Showing the dialog selects what the unit runs, and sends nothing.
    sent.clear();
    // The dialog opens on the sine and 1KHz that were read back.
    window->Action(QStringLiteral("TestTone"))->trigger();
    EXPECT_TRUE(In<QRadioButton>(DialogId::TestTone, "rbSineWave")->isChecked());
    EXPECT_EQ(In<QComboBox>(DialogId::TestTone, "cbSineFreq")->currentIndex(), 17);
    EXPECT_TRUE(sent.empty());
}

// ---- File > Download ----------------------------------------------------------------------------------

TEST_F(FeatureDialogsTest, DownloadAsksFirstThenReadsTheUnitBack) {
    // The temporary directory holds the unit file and is removed when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Hall.unt"));
    {
        // A unit file with one stored preset, as a unit writes it.
        Simulator source({QStringLiteral("--save"), file});
        // A simulator started with --save and the path writes the unit file as a unit would; the
        // inner scope ends it before the second simulator starts.
        Connect(source);
        window->dialogs().As<PresetListDialog>(DialogId::StorePreset)->show();
        // Preset 2 is stored as Hall; the recall list later shows it at index 3, F00 being 0.
        window->session()->StorePreset(2, "Hall");
        ASSERT_TRUE(Idle());
        window.reset();
        // Stopping the first unit after the window is gone leaves the file holding what it stored.
        source.Stop();
    }
    // A second, fresh simulator is the unit the file goes into; it starts with preset 2 unused.
    Simulator sim({QStringLiteral("--verbose")});
    Connect(sim);

    // The question's text is captured, then Cancel is pressed.
    QString question;
    runner.SetAnswer(QStringLiteral("DownloadQuestion"), [&](QDialog& d) {
        question = d.findChild<QLabel*>(QStringLiteral("lbMessage"))->text();
        d.findChild<QPushButton*>(QStringLiteral("bnCancel"))->click();
    });
    // Download takes its file name from the runner, so it is set again before each attempt.
    runner.SetNextFileName(file);
    sent.clear();
    window->Action(QStringLiteral("Download"))->trigger();
    EXPECT_TRUE(question.contains(QStringLiteral("Hall.unt"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("1 stored preset")));
    EXPECT_TRUE(question.contains(QStringLiteral("into the unit")));
    EXPECT_TRUE(question.contains(QStringLiteral("live settings"))) << "it names everything the unit loses";
    EXPECT_TRUE(sent.empty());
    // Cancel leaves the unit untouched: no command, and preset 2 still unused.
    EXPECT_FALSE(window->model().IsPresetInUse(2));

    runner.SetAnswer(QStringLiteral("DownloadQuestion"), [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click(); });
    runner.SetNextFileName(file);
    window->Action(QStringLiteral("Download"))->trigger();
    // Up to sixty seconds for the download and the read-back to end in this message.
    ASSERT_TRUE(WaitFor([&] { return Message().contains(QStringLiteral("read back")); }, 60000)) << Message().toStdString();
    EXPECT_EQ(Message(), QStringLiteral("The unit was read back: it now holds \"Hall.unt\" (1 stored preset(s) and its settings) "
                                        "and plays the factory settings (F00)."));
    EXPECT_TRUE(window->IsOnline());
    // Preset 2 is now in use and named Hall, as read back from the unit.
    EXPECT_TRUE(window->model().IsPresetInUse(2));
    EXPECT_EQ(window->dialogs().As<PresetListDialog>(DialogId::RecallPreset)->PresetListName(3).trimmed(), QStringLiteral("Hall"));
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// Every caption of every feature dialog fits, in both languages.
TEST_F(WindowTest, FeatureDialogCaptionsAreNotClipped) {
    // Each caption is checked under language tags 2 and 0, after switching to each.
    for (int tag : {2, 0}) {
        window->SelectLanguage(tag);
        // Every dialog id below Count is shown in turn.
        for (std::size_t i = 0; i < static_cast<std::size_t>(DialogId::Count); ++i) {
            QDialog* dialog = window->dialogs().Get(static_cast<DialogId>(i));
            dialog->show();
            // adjustSize and processEvents let the layout take the current language's texts before
            // widths are read.
            dialog->adjustSize();
            QCoreApplication::processEvents();
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                // Hidden children are skipped.
                if (!w->isVisible()) continue;
                auto* label = qobject_cast<QLabel*>(w);
                auto* button = qobject_cast<QAbstractButton*>(w);
                // Only buttons and labels that do not wrap are checked; a wrapping label fits by
                // breaking its lines.
                if ((label == nullptr || label->wordWrap()) && button == nullptr) continue;
                const QString text = label != nullptr ? label->text() : button->text();
                if (text.isEmpty()) continue;
                // A push button's size hint has a style minimum beyond its text; its text
                // and a little margin must fit.
                const int needed = qobject_cast<QPushButton*>(w) != nullptr
                                       ? w->fontMetrics().horizontalAdvance(text) + 8
                                       : w->sizeHint().width();
                // The failure names the dialog, the widget, its text and the language tag.
                EXPECT_GE(w->width(), needed)
                    << dialog->objectName().toStdString() << " " << w->objectName().toStdString() << " \""
                    << text.toStdString() << "\" tag " << tag;
            }
            dialog->hide();
        }
    }
}

}  // namespace
}  // namespace merida::test
