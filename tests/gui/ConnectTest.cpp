// The connect dialog and the on-line indicators against merida-sim on 127.0.0.1.

#include <QDialog>
#include <QProcess>
#include <QTcpServer>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <optional>

#include "link/qt/QtScheduler.h"
#include "protocol/Commands.h"
#include "session/Session.h"
#include "tests/gui/GuiFixture.h"
#include "tests/link/FakeHidController.h"
#include "tests/gui/SimFixture.h"
#include "app/editor/EditorLinks.h"
#include "ui/dialogs/TrafficLogDialog.h"
#include "ui/window/FileCommands.h"
#include "ui/dialogs/InformationDialog.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/ProgressDialog.h"

namespace merida::test {
namespace {

// A unit on 127.0.0.1 that answers the connect command and nothing else: it has answered
// but never identifies itself, so the editor never goes on line.
class AnswersOnlyConnect {
public:
    AnswersOnlyConnect() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            if (client == nullptr) return;
            QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
                const QByteArray frame = client->readAll();
                if (frame.size() >= 9 && static_cast<std::uint8_t>(frame[5]) == code::Connect)
                    client->write(QByteArray::fromHex("100201000110100311"));
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
};

class ConnectTest : public SimWindowTest {
protected:
    QAbstractButton* DialogButton(const char* name) {
        return window->dialogs().Of<ConnectDialog>(DialogId::Network).findChild<QAbstractButton*>(QLatin1String(name));
    }
};

TEST_F(ConnectTest, FindsTheUnitReadsItAndGoesOnline) {
    Simulator sim;
    ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
    Start(sim.port());
    // A local change the read must replace.
    window->model().SetSuppressSending(true);
    window->model().SetChannelName(0, std::string_view("Local"));
    window->model().SetSuppressSending(false);
    window->RefreshAllControls();
    ASSERT_EQ(Text(QStringLiteral("lbMatrixChNameInA")), QStringLiteral("Local"));
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));

    // Found and read: the dialog closes and the level polling starts.
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling() && !window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible(); }))
        << window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus().toStdString();
    EXPECT_EQ(runner.Count(QStringLiteral("ConnectDialog")), 1);
    EXPECT_FALSE(window->dialogs().Of<ProgressDialog>(DialogId::Process).isVisible());
    EXPECT_TRUE(window->IsOnline());
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OnLine"));
    EXPECT_TRUE(Button(QStringLiteral("rzbMenuLink"))->isChecked());
    EXPECT_EQ(Text(QStringLiteral("lbConInterface")), QStringLiteral("NET"));
    EXPECT_EQ(window->Action(QStringLiteral("Connect"))->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInA")), QStringLiteral("InA"));
    EXPECT_EQ(Text(QStringLiteral("lbPstNum")), QStringLiteral("F00"));

    // The traffic log shows the link's frames while it is open; the record of sent commands
    // sees the model's edits at the session, as without one.
    window->Action(QStringLiteral("HidData"))->trigger();
    sent.clear();
    window->model().SetGain(1, 300);
    EXPECT_EQ(SentCount(code::Gain), 1);
    ASSERT_TRUE(WaitFor([&] {
        return !window->dialogs().Of<TrafficLogDialog>(DialogId::HidData).Lines().filter(QStringLiteral("NET W 10 02 00 01 04 34 01 2C 01")).isEmpty();
    }));

    // The connection button disconnects: the notice, then offline 300 ms later.
    QTest::mouseClick(Button(QStringLiteral("rzbMenuLink")), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !window->IsOnline() && !window->session()->ActiveLinkKind(); }));
    EXPECT_EQ(window->dialogs().Of<TrafficLogDialog>(DialogId::HidData).Lines().filter(QStringLiteral("NET W 10 02 00 01 01 11 10 03 10")).size(), 1);
    window->dialogs().Of<TrafficLogDialog>(DialogId::HidData).hide();
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
    EXPECT_EQ(Text(QStringLiteral("lbConInterface")), QString());
    EXPECT_TRUE(Button(QStringLiteral("rzbMenuLink"))->isEnabled());
}

TEST_F(ConnectTest, FindsTheUnitOnTheSerialPortNamedOnTheCommandLine) {
    Simulator sim({QStringLiteral("--pty")});
    if (sim.pty().isEmpty()) GTEST_SKIP() << "no pseudo-terminal here";
    Start(sim.port(), false);
    links->AddSerialPort(sim.pty());
    window->context().SetAddress({0, 0, 0, 0});  // the network is no candidate
    window->rzbMenuLinkClick();
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus(), QStringLiteral("Scanning") + sim.pty() + QStringLiteral(" ......"));
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).Counter(), QStringLiteral("1/1"));
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling() && !window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible(); }));
    EXPECT_EQ(Text(QStringLiteral("lbConInterface")), sim.pty());
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OnLine"));
}

TEST_F(ConnectTest, LeavingWhileOnlineTellsTheUnitFirst) {
    Simulator sim;
    ASSERT_NE(sim.port(), 0);
    Start(sim.port());
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling() && !window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible(); }));
    window->Action(QStringLiteral("HidData"))->trigger();
    runner.SetAnswer(QStringLiteral("QuitDialog"), [](QDialog& d) {
        QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    window->ExitClick();
    EXPECT_EQ(SentCount(code::Disconnect), 1);
    // The notice goes out before the window closes and the link with it.
    ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->dialogs().Of<TrafficLogDialog>(DialogId::HidData).Lines().filter(QStringLiteral("NET W 10 02 00 01 01 11 10 03 10")).size(), 1);
    EXPECT_FALSE(window->session()->ActiveLinkKind());
}

// A locked unit asks for its code before anything is read: a wrong code is refused and the
// prompt stays; the right one unlocks the unit, which is then read.
TEST_F(ConnectTest, ALockedUnitAsksForItsCodeFirst) {
    Simulator sim({QStringLiteral("--locked"), QStringLiteral("1234")});
    ASSERT_NE(sim.port(), 0);
    Start(sim.port());
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("UnlockDialog")) == 1; }));
    auto* prompt = window->dialogs().Get(DialogId::Unlock);
    ASSERT_TRUE(prompt->isVisible());
    EXPECT_FALSE(window->session()->IsLevelPolling());
    auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("edName"));
    auto* ok = prompt->findChild<QAbstractButton*>(QStringLiteral("btnOK"));

    edit->setText(QStringLiteral("9999"));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("InformationDialog")) == 1; }));
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("Password Error!!"));
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());

    edit->setText(QStringLiteral("1234"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return window->session()->IsLevelPolling(); }));
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_TRUE(window->IsOnline());
    EXPECT_EQ(Text(QStringLiteral("lbMatrixChNameInA")), QStringLiteral("InA"));
}

TEST_F(ConnectTest, AUnitOfTheWrongModelOrVersionIsRefused) {
    const struct {
        const char* identity;
        const char* message;
    } cases[] = {{"OTHERBOX V010", "Wrong device !!"}, {"MERIDA V011", "Wrong device version !!"}};
    for (const auto& c : cases) {
        Simulator sim({QStringLiteral("--identity"), QLatin1String(c.identity)});
        ASSERT_NE(sim.port(), 0);
        runner.Clear();
        Start(sim.port());
        ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("InformationDialog")) == 1; })) << c.identity;
        EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QLatin1String(c.message));
        EXPECT_TRUE(window->session()->ActiveLinkKind()) << "the link stays while the box is read";
        CloseMessage();
        // The dialog closes whatever the check found; the link goes 300 ms after the box.
        ASSERT_TRUE(WaitFor([&] { return !window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible() && !window->session()->ActiveLinkKind(); }))
            << c.identity;
        EXPECT_FALSE(window->IsOnline());
        EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
        window.reset();
    }
}

// A failed HID read leaves the device deaf: it is closed, the message reaches the user
// as it stands, and the next check (every search makes one) opens the device again.
TEST_F(WindowTest, UsbReadErrorClosesTheDeviceAndTheNextCheckReopensIt) {
    QtScheduler scheduler;
    FakeHidController hid;
    EditorLinks links(scheduler, &hid, [] { return EditorLinks::Address{}; });
    links.SetReadErrorHandler([this](const QString& message) { window->presenter().ShowInformationText(message.toStdString()); });
    links.ClaimUsb();
    ASSERT_TRUE(links.UsbDeviceClaimed());
    hid.FailRead(5);
    EXPECT_FALSE(links.UsbDeviceClaimed());
    EXPECT_EQ(runner.Count(QStringLiteral("InformationDialog")), 1);
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("READ ERROR: test"));
    links.RecheckDevices();
    EXPECT_TRUE(links.UsbDeviceClaimed());
}

// Factory default asks whether the unit has answered, not whether it is on line.
TEST_F(ConnectTest, FactoryDefaultNeedsAnAnsweringUnit) {
    Start(ClosedPort(), false);
    auto* factory = new QDialog(window.get());
    factory->setObjectName(QStringLiteral("FactoryResetQuestion"));
    window->files().FactoryDefault();  // no unit
    EXPECT_EQ(window->dialogs().Of<InformationDialog>(DialogId::Information).Message(), QStringLiteral("No device connected !!"));
    EXPECT_EQ(runner.Count(QStringLiteral("FactoryResetQuestion")), 0);
    window.reset();

    AnswersOnlyConnect unit;
    Start(unit.port());
    ASSERT_TRUE(WaitFor([&] { return window->session()->HasAnswered(); }));
    EXPECT_FALSE(window->IsOnline());
    factory = new QDialog(window.get());
    factory->setObjectName(QStringLiteral("FactoryResetQuestion"));
    runner.Clear();
    window->files().FactoryDefault();
    EXPECT_EQ(runner.Count(QStringLiteral("FactoryResetQuestion")), 1);
    EXPECT_EQ(runner.Count(QStringLiteral("InformationDialog")), 0);
}

// A unit that closes the connection after it had answered has gone, just as one that
// falls silent: the window goes off line and the connect dialog says "Link Broken".
TEST_F(ConnectTest, AConnectionTheUnitClosesIsALostLink) {
    for (const char* after : {"50", "70"}) {  // inside the first read, and while polling levels
        SCOPED_TRACE(after);
        Simulator sim({QStringLiteral("--disconnect-after"), QLatin1String(after)});
        ASSERT_NE(sim.port(), 0);
        runner.Clear();
        Start(sim.port());
        // The unit identified itself (so it was on line), then the link was lost.
        ASSERT_TRUE(WaitFor(
            [&] {
                return !window->session()->Identity().empty() && !window->IsOnline() &&
                       window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus() == QLatin1String("Link Broken");
            },
            60000));
        EXPECT_TRUE(window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible());
        EXPECT_TRUE(window->dialogs().Of<ConnectDialog>(DialogId::Network).ButtonsEnabled());
        EXPECT_FALSE(window->session()->ActiveLinkKind());
        EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));
        window.reset();
    }
}

TEST_F(ConnectTest, NoDeviceThenDemo) {
    Start(ClosedPort());
    ASSERT_TRUE(WaitFor([&] { return runner.Count(QStringLiteral("ConnectDialog")) == 1; }));
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).windowTitle(), QStringLiteral("Connect"));
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus(), QStringLiteral("Scan Ethernet"));
    // The network link reports its progress on the same line.
    ASSERT_TRUE(WaitFor([&] { return window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus() == QLatin1String("Network Connecting"); }));
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).Counter(), QStringLiteral("1/1"));
    EXPECT_FALSE(window->dialogs().Of<ConnectDialog>(DialogId::Network).ButtonsEnabled());
    EXPECT_EQ(DialogButton("btnOK")->text(), QStringLiteral("Scanning"));
    EXPECT_EQ(DialogButton("btnId")->text(), QStringLiteral("Set"));
    EXPECT_EQ(DialogButton("btnExit")->text(), QStringLiteral("Demo"));

    ASSERT_TRUE(WaitFor([&] { return window->dialogs().Of<ConnectDialog>(DialogId::Network).ScanStatus() == QLatin1String("No Device found."); }));
    EXPECT_TRUE(window->dialogs().Of<ConnectDialog>(DialogId::Network).ButtonsEnabled());
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).Counter(), QString());
    EXPECT_EQ(window->dialogs().Of<ConnectDialog>(DialogId::Network).Position(), window->dialogs().Of<ConnectDialog>(DialogId::Network).Maximum());
    EXPECT_TRUE(window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible());

    // Demo: no unit; edits change the model and go nowhere.
    QTest::mouseClick(DialogButton("btnExit"), Qt::LeftButton);
    EXPECT_FALSE(window->dialogs().Of<ConnectDialog>(DialogId::Network).isVisible());
    EXPECT_TRUE(Button(QStringLiteral("rzbMenuLink"))->isEnabled());
    window->model().SetGain(0, 250);
    EXPECT_EQ(window->model().GetGain(0), 250);
    EXPECT_FALSE(window->session()->ActiveLinkKind());
    EXPECT_EQ(Text(QStringLiteral("rzbMenuLink")), QStringLiteral("OffLine"));

    // Set opens the network settings from the dialog.
    window->rzbMenuLinkClick();
    ASSERT_TRUE(WaitFor([&] { return window->dialogs().Of<ConnectDialog>(DialogId::Network).ButtonsEnabled(); }));
    QTest::mouseClick(DialogButton("btnId"), Qt::LeftButton);
    EXPECT_EQ(runner.Shown().back(), QStringLiteral("NetworkSetupDialog"));
}

}  // namespace
}  // namespace merida::test
