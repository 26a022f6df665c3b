#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <array>
#include <memory>

#include "EngineHarness.h"
#include "QtTestSupport.h"
#include "TestBytes.h"
#include "link/qt/QtScheduler.h"
#include "link/tcp/TcpLink.h"
#include "protocol/Commands.h"

using namespace merida;
using namespace merida::test;

namespace {

// The unit's side of the connection: a server on 127.0.0.1 that the test scripts.
struct ScriptedPeer {
    ScriptedPeer() {
        EXPECT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QIODevice::readyRead, [this] {
                const QByteArray data = socket->readAll();
                received.insert(received.end(), data.begin(), data.end());
            });
        });
    }
    void Send(const Bytes& bytes) {
        socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket->flush();
    }
    bool WaitReceived(std::size_t n) { return WaitFor([&] { return received.size() >= n; }); }
    quint16 Port() const { return server.serverPort(); }

    QTcpServer server;
    QTcpSocket* socket = nullptr;
    Bytes received;
};

struct NetFixture : ::testing::Test {
    void SetUp() override {
        link = std::make_unique<TcpLink>(owner, scheduler, 1, QStringLiteral("127.0.0.1"), peer.Port());
        link->SetTrafficLog(log.Sink());
        link->SetStatusSink([this](const QString& s) { status.push_back(s); });
        ASSERT_TRUE(link->Open());
        ASSERT_TRUE(WaitFor([&] { return peer.socket != nullptr && link->IsConnected(); }));
    }
    ScriptedPeer peer;
    QtScheduler scheduler;
    QtOwner owner;
    LineLog log;
    std::vector<QString> status;
    std::unique_ptr<TcpLink> link;
};

}  // namespace

TEST_F(NetFixture, ExchangesFramesAndLogsThem) {
    EXPECT_EQ(status, (std::vector<QString>{QStringLiteral("Network Connecting"),
                                            QStringLiteral("Connecting IP:127.0.0.1")}));
    const Bytes connect = Cmd(code::Connect);
    link->Post(connect, true);
    ASSERT_TRUE(peer.WaitReceived(connect.size()));
    EXPECT_EQ(peer.received, connect);

    const Bytes reply = Reply(code::Connect);
    peer.Send(reply);
    ASSERT_TRUE(WaitFor([&] { return !owner.frames.empty(); }));
    EXPECT_EQ(owner.frames[0], reply);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"NET W 10 02 00 01 01 10 10 03 11 ",
                                                   "NET R 10 02 01 00 01 10 10 03 11 "}));
}

TEST_F(NetFixture, ShortReadIsNotPassedOnAndTheLastFrameGoesOutAgain) {
    const Bytes identify = Cmd(code::Identify);
    link->Post(identify, true);
    ASSERT_TRUE(peer.WaitReceived(identify.size()));
    peer.Send(Hex("10 02 01"));
    ASSERT_TRUE(peer.WaitReceived(2 * identify.size()));
    EXPECT_EQ(Bytes(peer.received.begin() + static_cast<long>(identify.size()), peer.received.end()), identify);
    EXPECT_EQ(log.lines.back(), "NET RW 10 02 00 01 01 13 10 03 12 ");
    EXPECT_EQ(log.lines[log.lines.size() - 2], "NET R 10 02 01 ");
    EXPECT_TRUE(owner.frames.empty());
    // The answer to the re-written frame is taken as usual.
    const Bytes reply = Reply(code::Identify, Bytes{'M', 'E', 'R', 'I', 'D', 'A', ' ', 'V', '0', '1', '0'});
    peer.Send(reply);
    ASSERT_TRUE(WaitFor([&] { return !owner.frames.empty(); }));
    EXPECT_EQ(owner.frames[0], reply);
}

TEST_F(NetFixture, LockCodeIsMaskedInTheLogButNotOnTheWire) {
    const Bytes submit = MakeFrame(CM_MCS_PASS_SUBMIT(1, std::array<std::uint8_t, 4>{'4', '3', '2', '1'}));
    link->Post(submit, true);
    ASSERT_TRUE(peer.WaitReceived(submit.size()));
    EXPECT_EQ(peer.received, submit);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].find("34 33 32 31"), std::string::npos);
    EXPECT_NE(log.lines[0].find("2D 00 ** ** ** ** 10 03"), std::string::npos);
}

TEST_F(NetFixture, HandlerMayDestroyTheLinkWhileMoreBytesArrive) {
    link->Post(Cmd(code::Connect), true);
    link->Post(Cmd(code::Identify), true);
    ASSERT_TRUE(peer.WaitReceived(9));
    owner.onFrame = [&](ByteView) {
        peer.Send(Reply(code::Identify));  // arrives while the handler's loop runs
        Spin(50);
        link.reset();
    };
    peer.Send(Reply(code::Connect));
    ASSERT_TRUE(WaitFor([&] { return link == nullptr; }));
    Spin(50);
    EXPECT_EQ(owner.frames.size(), 1u);
}

TEST(NetworkLink, UnreachableUnitIsLeftToTheTimeOuts) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        closedPort = probe.serverPort();
    }
    ManualScheduler scheduler;
    QtOwner owner;
    LineLog log;
    TcpLink link(owner, scheduler, 1, QStringLiteral("127.0.0.1"), closedPort);
    link.SetTrafficLog(log.Sink());
    ASSERT_TRUE(link.Open());
    link.Post(Cmd(code::Connect), true);
    Spin(100);  // the refusal comes and is not reported
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.IsOpen());
    scheduler.Advance(3 * kDefaultReplyTimeOutMs);
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].first, LinkError::LINK_NO_REPLY);
    EXPECT_EQ(log.lines.size(), 3u) << "the writes are logged even when they cannot go out";
}

// A unit that closes the connection is reported lost at once, on virtual time that never
// moves (no time-out is involved); what it sent before closing is still delivered.
TEST(NetworkLink, ConnectionClosedByTheUnitIsALostLinkAtOnce) {
    ScriptedPeer peer;
    ManualScheduler scheduler;
    QtOwner owner;
    TcpLink link(owner, scheduler, 1, QStringLiteral("127.0.0.1"), peer.Port());
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(WaitFor([&] { return peer.socket != nullptr && link.IsConnected(); }));
    link.Post(Cmd(code::Connect), true);
    ASSERT_TRUE(peer.WaitReceived(9));
    peer.Send(Reply(code::Connect));
    peer.socket->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] {
        scheduler.RunPending();
        return !owner.errors.empty();
    }));
    EXPECT_EQ(owner.frames, (std::vector<Bytes>{Reply(code::Connect)}));
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].first, LinkError::LINK_NO_REPLY);
    EXPECT_FALSE(link.IsOpen());
    link.Post(Cmd(code::Identify), true);  // a stopped link takes nothing
    Spin(50);
    EXPECT_EQ(peer.received.size(), 9u);
}

TEST(NetworkLink, NoAddressDoesNotOpen) {
    ManualScheduler scheduler;
    QtOwner owner;
    for (const char* address : {"", "0.0.0.0"}) {
        TcpLink link(owner, scheduler, 1, QString::fromLatin1(address));
        EXPECT_FALSE(link.Open());
        link.Post(Cmd(code::Connect), true);
        EXPECT_FALSE(link.IsOpen());
    }
}

TEST(NetworkLink, ConnectAttemptGivesUpByItself) {
    ScriptedPeer peer;
    ManualScheduler scheduler;
    QtOwner owner;
    TcpLink link(owner, scheduler, 1, QStringLiteral("127.0.0.1"), peer.Port());
    link.SetConnectTimeOut(500);
    ASSERT_TRUE(link.Open());
    // The connection is still being made (that happens in the event loop) when the
    // attempt's time runs out.
    scheduler.Advance(500);
    Spin(100);
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.IsOpen()) << "the link itself stays; its time-outs decide";
}
