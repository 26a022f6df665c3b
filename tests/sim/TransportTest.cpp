// The virtual unit over its transports: TCP on 127.0.0.1 (port chosen by the system) and a
// pseudo-terminal.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <functional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "sim/server/PtyUnitServer.h"
#include "sim/server/TcpUnitServer.h"
#include "SimTestSupport.h"

namespace merida::sim {
namespace {

using test::Cut;
using test::Frame;

// Runs the event loop until `done` holds; the deadline only keeps a broken test from
// hanging, nothing is measured.
bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // At most 10 ms per pass, so the deadline check comes round often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Copies the frame into a QByteArray for QTcpSocket::write.
QByteArray Q(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Views the QByteArray's storage as bytes without copying and cuts the replies out of it.
std::vector<Command> CutQ(const QByteArray& bytes) {
    return Cut(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

// Test client on loopback. Everything it receives is appended to one buffer, and Replies re-cuts
// the whole buffer each time, so its counts are totals since the connection opened.
class Client {
public:
    explicit Client(quint16 port) {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }
    bool Connected() { return WaitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; }); }
    void Send(const Bytes& frame) { socket_.write(Q(frame)); }
    std::vector<Command> Replies() const { return CutQ(received_); }
    // Waits until at least n replies have arrived in total, not n more than before.
    bool WaitReplies(std::size_t n) { return WaitFor([&] { return Replies().size() >= n; }); }
    bool WaitClosed() { return WaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }); }
    void Close() { socket_.disconnectFromHost(); }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

TEST(TcpTransport, AnswersOneClientAtATimeAndTakesTheNextAfterADisconnect) {
    UnitCore unit;
    TcpUnitServer server(unit, {});
    ASSERT_TRUE(server.Listen(QHostAddress::LocalHost, 0));
    ASSERT_NE(server.Port(), 0);

    Client first(server.Port());
    ASSERT_TRUE(first.Connected());
    first.Send(Frame(code::Connect));
    ASSERT_TRUE(first.WaitReplies(1));
    EXPECT_EQ(first.Replies()[0].code, code::Connect);

    // The second client waits its turn; its request is answered once the first has gone.
    Client second(server.Port());
    ASSERT_TRUE(second.Connected());
    second.Send(Frame(code::Identify));
    // The first client's poll is answered while the second is connected but still waiting; its
    // Identify stays unanswered until the first disconnects.
    first.Send(Frame(code::Poll));
    ASSERT_TRUE(first.WaitReplies(2));
    EXPECT_TRUE(second.Replies().empty());
    first.Close();
    ASSERT_TRUE(second.WaitReplies(1));
    EXPECT_EQ(second.Replies()[0].code, code::Identify);
}

TEST(TcpTransport, RestartDropsTheConnectionAndKeepsTheState) {
    UnitCore unit;
    FaultPlan slow;
    slow.latencyMs = 20;
    TcpUnitServer server(unit, slow);
    ASSERT_TRUE(server.Listen(QHostAddress::LocalHost, 0));
    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    // With latency, replies still come back complete and in order.
    client.Send(Frame(code::Gain, {0, 7, 0}));
    client.Send(Frame(code::Connect));
    // The restart gets no reply and closes the connection. Replies to the earlier frames must
    // still arrive before the close, despite the added latency.
    client.Send(Frame(code::McuReset));
    ASSERT_TRUE(client.WaitClosed());
    const auto replies = client.Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].code, code::Ack);
    EXPECT_EQ(replies[1].code, code::Connect);

    Client again(server.Port());
    ASSERT_TRUE(again.Connected());
    // Any page read serves only to prove that the new connection is answered. The gain check shows
    // that the restart kept the live image.
    again.Send(Frame(code::ReadLivePage, {2}));
    ASSERT_TRUE(again.WaitReplies(1));
    EXPECT_EQ(ReadWord(unit.LiveImage(), layout::Gain(0)), 7);
}

TEST(TcpTransport, NoiseFloodLeavesTheUnitAnswering) {
    UnitCore unit;
    TcpUnitServer server(unit, {});
    ASSERT_TRUE(server.Listen(QHostAddress::LocalHost, 0));
    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    // 4 << 20 is 4 MiB of pseudo-random bytes from the same generator, seeded with 99.
    Bytes noise(4 << 20);
    std::uint32_t state = 99;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    noise.insert(noise.end(), kMaxFrameSize, 0x00);  // ends any frame the noise began
    client.Send(noise);
    client.Send(Frame(code::Connect));
    ASSERT_TRUE(WaitFor([&] {
        const auto replies = client.Replies();
        // Checks the last reply, not the first: noise that happens to form valid frames can draw
        // other replies before the Connect. The 60 s limit allows for pushing 4 MiB through.
        return !replies.empty() && replies.back().code == code::Connect;
    }, 60000));
}

// The far end of the pseudo-terminal, as a serial client opens it.
class PtyPeer {
public:
    explicit PtyPeer(const QString& path) {
        // Opened non-blocking, so reads in WaitReplies never stall the event loop, and without
        // becoming the controlling terminal.
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ~PtyPeer() { Close(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    bool Ok() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Succeeds only if the whole frame went out in one write.
    bool Send(const Bytes& frame) { return ::write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size()); }
    std::vector<Command> WaitReplies(std::size_t n) {
        WaitFor([&] {
            char buffer[512];
            // On the non-blocking descriptor, read returns -1 when nothing is waiting; that is
            // simply ignored and the wait goes on.
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0) received_.insert(received_.end(), buffer, buffer + got);
            return Cut(received_).size() >= n;
        });
        // Returns whatever was cut even after a timeout, so callers must check the count
        // themselves.
        return Cut(received_);
    }

private:
    int fd_ = -1;
    Bytes received_;
};

TEST(PtyTransport, AnswersAndSurvivesThePeerClosingAndReopening) {
    UnitCore unit;
    PtyUnitServer server(unit, {});
    QString error;
    if (!server.Open(&error)) GTEST_SKIP() << "no pseudo-terminal here: " << error.toStdString();
    // The server reports the slave side's device path, which is what a serial client would open.
    ASSERT_TRUE(server.Path().startsWith("/dev/"));
    {
        PtyPeer peer(server.Path());
        ASSERT_TRUE(peer.Ok());
        // A half frame is left behind when this peer goes.
        ASSERT_TRUE(peer.Send(Frame(code::Connect)));
        const auto replies = peer.WaitReplies(1);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].code, code::Connect);
        const Bytes half = Frame(code::Gain, {0, 1, 0});
        // Five bytes of a gain frame leave a half frame in the unit's cutter when this peer
        // closes.
        ASSERT_TRUE(peer.Send(Bytes(half.begin(), half.begin() + 5)));
        // A condition that never holds turns WaitFor into a 50 ms pause that still processes
        // events.
        WaitFor([] { return false; }, 50);  // let the unit read it
    }
    bool gone = false;
    // Connected after the peer closed but before the event loop runs again, so the PeerGone signal
    // cannot be missed.
    QObject::connect(&server, &PtyUnitServer::PeerGone, [&] { gone = true; });
    ASSERT_TRUE(WaitFor([&] { return gone; }));

    PtyPeer next(server.Path());
    ASSERT_TRUE(next.Ok());
    // Bytes sent before the unit notices the new peer wait in the terminal, none lost.
    ASSERT_TRUE(next.Send(Frame(code::Identify)));
    const auto replies = next.WaitReplies(1);
    // If the old half frame had been kept, it would have swallowed the Identify frame and no reply
    // would come.
    ASSERT_EQ(replies.size(), 1u) << "the half frame of the old peer was forgotten";
    EXPECT_EQ(replies[0].code, code::Identify);
}

}  // namespace
}  // namespace merida::sim
