#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    explicit ScriptedPeer(const QHostAddress& at = QHostAddress(QStringLiteral("127.0.0.1"))) {
        EXPECT_TRUE(server.listen(at, 0));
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

// A port on 127.0.0.1 that nothing listens on (0 when none could be found).
quint16 ClosedPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0) ? probe.serverPort() : quint16{0};
}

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

// TCP keeps no message boundaries: the reply's bytes reach the cutter however they are
// cut into reads, and only a short read that is nothing but noise (no frame begun, none
// finished) makes the link write its last frame again.
TEST(NetworkLink, ShortReadsGoToTheCutterAndOnlyNoiseAsksAgain) {
    const Bytes identify = Cmd(code::Identify);
    const Bytes reply = Reply(code::Identify, Bytes{'M', 'E', 'R', 'I', 'D', 'A', ' ', 'V', '0', '1', '0'});
    const auto part = [&](std::size_t from, std::size_t to) {
        return Bytes(reply.begin() + static_cast<long>(from), reply.begin() + static_cast<long>(to));
    };
    std::vector<Bytes> byteByByte;
    for (std::size_t i = 0; i < reply.size(); ++i) byteByByte.push_back(part(i, i + 1));
    struct Case {
        const char* name;
        std::vector<Bytes> reads;  // each one arrives once the one before was read
        std::size_t rewrites;      // "NET RW" lines
    };
    const std::vector<Case> cases = {
        {"a byte at a time", byteByByte, 0},
        {"the last three bytes late", {part(0, reply.size() - 3), part(reply.size() - 3, reply.size())}, 0},
        {"the first three bytes early", {part(0, 3), part(3, reply.size())}, 0},
        {"noise, then the reply", {Hex("55 AA"), reply}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        QtScheduler scheduler;
        QtOwner owner;
        LineLog log;
        TcpLink link(owner, scheduler, 1, QStringLiteral("127.0.0.1"), peer.Port());
        link.SetTrafficLog(log.Sink());
        ASSERT_TRUE(link.Open());
        ASSERT_TRUE(WaitFor([&] { return peer.socket != nullptr && link.IsConnected(); }));
        link.Post(identify, true);
        ASSERT_TRUE(peer.WaitReceived(identify.size()));
        for (const auto& read : c.reads) {
            const std::size_t lines = log.lines.size();
            peer.Send(read);
            ASSERT_TRUE(WaitFor([&] { return log.lines.size() > lines; }));
        }
        ASSERT_TRUE(WaitFor([&] { return !owner.frames.empty(); }));
        EXPECT_EQ(owner.frames, std::vector<Bytes>{reply});
        const auto rewrites = static_cast<std::size_t>(std::count_if(
            log.lines.begin(), log.lines.end(), [](const std::string& l) { return l.starts_with("NET RW "); }));
        EXPECT_EQ(rewrites, c.rewrites);
        ASSERT_TRUE(peer.WaitReceived((1 + c.rewrites) * identify.size()));
        Spin(20);
        EXPECT_EQ(peer.received.size(), (1 + c.rewrites) * identify.size()) << "nothing else was written";
        if (c.rewrites > 0) {
            EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "NET RW 10 02 00 01 01 13 10 03 12 "),
                      log.lines.end());
        }
    }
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

TEST_F(NetFixture, HandlerMayCloseTheLinkWhileMoreBytesArrive) {
    link->Post(Cmd(code::Connect), true);
    link->Post(Cmd(code::Identify), true);
    ASSERT_TRUE(peer.WaitReceived(9));
    owner.onFrame = [&](ByteView) { link->Close(); };
    Bytes both = Reply(code::Connect);
    const Bytes second = Reply(code::Identify);
    both.insert(both.end(), second.begin(), second.end());
    peer.Send(both);
    ASSERT_TRUE(WaitFor([&] { return !owner.frames.empty(); }));
    peer.Send(second);
    Spin(50);
    EXPECT_EQ(owner.frames.size(), 1u);
    link.reset();  // later, as its owner does
}

TEST(NetworkLink, UnreachableUnitIsLeftToTheTimeOuts) {
    const quint16 closedPort = ClosedPort();
    ASSERT_NE(closedPort, 0);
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

namespace {

// A unit that takes the connection but reads nothing until told to, with a small receive
// buffer: what the link writes meanwhile piles up on the link's side.
struct SilentPeer {
    SilentPeer() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
    }
    ~SilentPeer() {
        if (client >= 0) ::close(client);
        ::close(listener);
    }
    bool Accept() {
        client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        return client >= 0;
    }
    // Takes what has arrived so far.
    void Read() {
        std::uint8_t chunk[65536];
        ssize_t n = 0;
        while ((n = ::recv(client, chunk, sizeof chunk, 0)) > 0) received.insert(received.end(), chunk, chunk + n);
    }

    int listener = -1;
    int client = -1;
    quint16 port = 0;
    Bytes received;
};

long OpenDescriptors() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
}

bool HasIPv6Loopback() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

}  // namespace

// Frames far larger than the socket takes at once: the rest waits in the link and leaves,
// in order and whole, as the unit reads; until then the bytes count as not yet sent.
TEST(NetworkLink, WritesThePeerDoesNotTakeYetWaitAndLeaveInOrder) {
    SilentPeer peer;
    ManualScheduler scheduler;
    QtOwner owner;
    TcpLink link(owner, scheduler, 1, QStringLiteral("127.0.0.1"), peer.port);
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(WaitFor([&] { return link.IsConnected(); }));
    ASSERT_TRUE(peer.Accept());

    Bytes payload(std::size_t{8} << 20);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const Bytes frame = Cmd(code::ReadLevels, payload);
    link.Post(frame, true);
    EXPECT_TRUE(link.Unsent(code::ReadLevels)) << "the socket cannot have taken 8 MiB at once";
    // Two resends join the queue behind the rest of the first write.
    scheduler.Advance(kDefaultReplyTimeOutMs);
    scheduler.Advance(kDefaultReplyTimeOutMs);
    Spin(50);
    EXPECT_TRUE(link.Unsent(code::ReadLevels));

    ASSERT_TRUE(WaitFor([&] {
        peer.Read();
        return peer.received.size() >= 3 * frame.size();
    }, 20000));
    EXPECT_FALSE(link.Unsent(code::ReadLevels));
    ASSERT_EQ(peer.received.size(), 3 * frame.size());
    for (std::size_t copy = 0; copy < 3; ++copy)
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(),
                               peer.received.begin() + static_cast<std::ptrdiff_t>(copy * frame.size())))
            << "copy " << copy;
    EXPECT_TRUE(link.IsConnected());
}

// The forms of address the link takes besides a dotted IPv4 one. The frame is handed over
// before the connection stands (for a name, while it is being looked up) and goes out once.
struct AddressCase {
    const char* address;
    const char* listenAt;
    const char* shownPeer;
};

class NetworkLinkAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NetworkLinkAddress, ConnectsAndExchangesFrames) {
    const AddressCase c = GetParam();
    const QHostAddress listenAt(QString::fromLatin1(c.listenAt));
    if (listenAt.protocol() == QAbstractSocket::IPv6Protocol && !HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    ScriptedPeer peer(listenAt);
    ManualScheduler scheduler;
    QtOwner owner;
    std::vector<QString> status;
    TcpLink link(owner, scheduler, 1, QString::fromLatin1(c.address), peer.Port());
    link.SetStatusSink([&](const QString& s) { status.push_back(s); });
    ASSERT_TRUE(link.Open());
    const Bytes connect = Cmd(code::Connect);
    link.Post(connect, true);
    ASSERT_TRUE(WaitFor([&] { return link.IsConnected(); }));
    ASSERT_TRUE(peer.WaitReceived(connect.size()));
    Spin(50);
    EXPECT_EQ(peer.received, connect);
    EXPECT_EQ(status, (std::vector<QString>{QStringLiteral("Network Connecting"),
                                            QStringLiteral("Connecting IP:") + QString::fromLatin1(c.shownPeer)}));
    peer.Send(Reply(code::Connect));
    ASSERT_TRUE(WaitFor([&] { return !owner.frames.empty(); }));
    EXPECT_EQ(owner.frames[0], Reply(code::Connect));
}

// "localhost" may name ::1 first: the peer listens on IPv4 only, so that address is
// refused and the next one taken.
INSTANTIATE_TEST_SUITE_P(Forms, NetworkLinkAddress,
                         ::testing::Values(AddressCase{"::1", "::1", "::1"},
                                           AddressCase{"localhost", "127.0.0.1", "127.0.0.1"}),
                         [](const auto& p) {
                             return p.index == 0 ? std::string("IPv6Loopback") : std::string("HostName");
                         });

// A link closed or destroyed while its name is still being looked up never connects, and
// the late answer of the lookup touches nothing.
TEST(NetworkLink, LookupOutlivedByTheLinkIsDropped) {
    ScriptedPeer peer;
    ManualScheduler scheduler;
    QtOwner owner;
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        std::vector<QString> status;
        auto link = std::make_unique<TcpLink>(owner, scheduler, 1, QStringLiteral("localhost"), peer.Port());
        link->SetStatusSink([&](const QString& s) { status.push_back(s); });
        ASSERT_TRUE(link->Open());
        link->Post(Cmd(code::Connect), true);
        if (destroy) {
            link.reset();
        } else {
            link->Close();
        }
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        Spin(100);
        EXPECT_TRUE(status.empty());
        EXPECT_EQ(peer.socket, nullptr) << "nothing connected";
        if (link) {
            EXPECT_FALSE(link->IsConnected());
        }
    }
}

// Every way a connection ends gives its socket back.
TEST(NetworkLink, NoDescriptorOutlivesTheConnection) {
    enum class End { Close, Destroy, PeerCloses, Refused };
    const std::pair<End, const char*> ends[] = {{End::Close, "closed"},
                                                {End::Destroy, "destroyed"},
                                                {End::PeerCloses, "closed by the peer"},
                                                {End::Refused, "refused"}};
    for (const auto& [end, name] : ends) {
        SCOPED_TRACE(name);
        const quint16 closedPort = ClosedPort();
        ASSERT_NE(closedPort, 0);
        ScriptedPeer peer;
        ManualScheduler scheduler;
        QtOwner owner;
        const long before = OpenDescriptors();
        auto link = std::make_unique<TcpLink>(owner, scheduler, 1, QStringLiteral("127.0.0.1"),
                                               end == End::Refused ? closedPort : peer.Port());
        ASSERT_TRUE(link->Open());
        if (end != End::Refused) {
            ASSERT_TRUE(WaitFor([&] { return peer.socket != nullptr && link->IsConnected(); }));
            EXPECT_GT(OpenDescriptors(), before);
        }
        switch (end) {
        case End::Close: link->Close(); break;
        case End::Destroy: link.reset(); break;
        case End::PeerCloses:
            peer.socket->disconnectFromHost();
            ASSERT_TRUE(WaitFor([&] {
                scheduler.RunPending();
                return !owner.errors.empty();
            }));
            break;
        case End::Refused: break;  // the link stays open and tries nothing more
        }
        // The peer's side of the connection closes once it sees the end.
        EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() == before; })) << OpenDescriptors() << " vs " << before;
    }
}
