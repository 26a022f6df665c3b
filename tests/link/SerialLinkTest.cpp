#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

#include "EngineHarness.h"
#include "QtTestSupport.h"
#include "TestBytes.h"
#include "link/serial/SerialLink.h"
#include "link/serial/SerialPorts.h"
#include "protocol/Commands.h"

using namespace merida;
using namespace merida::test;

namespace {

// A pseudo-terminal pair: the link opens the slave by name, the test plays the unit on
// the master.
class PtyPair {
public:
    PtyPair() {
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
        name_ = QString::fromLocal8Bit(::ttyname(slave));
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        slave_ = slave;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    bool Ok() const { return master_ >= 0 && !name_.isEmpty(); }
    QString SlaveName() const { return name_; }
    // The link has the slave open now; our own handle would keep the line up after the
    // master hangs up.
    void DropSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }
    void Write(const Bytes& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    // Collects what the link wrote, running the event loop meanwhile.
    bool WaitRead(std::size_t n) {
        return WaitFor([&] {
            std::uint8_t buf[256];
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got > 0) read.insert(read.end(), buf, buf + got);
            return read.size() >= n;
        });
    }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    Bytes read;

private:
    int master_ = -1;
    int slave_ = -1;
    QString name_;
};

struct SerialFixture : ::testing::Test {
    void SetUp() override {
        if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminals here";
        link = std::make_unique<SerialLink>(owner, scheduler, 1, pty.SlaveName());
        link->SetTrafficLog(log.Sink());
    }
    void Open() {
        ASSERT_TRUE(link->Open()) << link->OpenError().toStdString();
        pty.DropSlave();
    }
    PtyPair pty;
    ManualScheduler scheduler;  // the time-outs run on virtual time; the bytes are real
    QtOwner owner;
    LineLog log;
    std::unique_ptr<SerialLink> link;
};

}  // namespace

TEST_F(SerialFixture, ExchangesFramesAndLogsEachOnce) {
    pty.Write(Reply(code::Ack));  // stale bytes in the port: purged when it opens
    Open();
    link->SetTimeOut(100);
    const Bytes connect = Cmd(code::Connect);
    link->Post(connect, true);
    ASSERT_TRUE(pty.WaitRead(connect.size()));
    scheduler.Advance(100);  // a resend: on the wire, but not logged again
    ASSERT_TRUE(pty.WaitRead(2 * connect.size()));
    EXPECT_EQ(Bytes(pty.read.begin(), pty.read.begin() + 9), connect);
    EXPECT_EQ(Bytes(pty.read.begin() + 9, pty.read.end()), connect);

    const Bytes reply = Reply(code::Connect);
    pty.Write(reply);
    ASSERT_TRUE(WaitFor([&] { return !owner.frames.empty(); }));
    Spin(20);
    EXPECT_EQ(owner.frames, (std::vector<Bytes>{reply}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"COM W 10 02 00 01 01 10 10 03 11 ",
                                                   "COM R 10 02 01 00 01 10 10 03 11 "}));
}

TEST_F(SerialFixture, HungUpPortStopsTheLinkWithAPortError) {
    Open();
    link->Post(Cmd(code::Connect), true);
    ASSERT_TRUE(pty.WaitRead(9));
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !link->IsOpen(); }));
    scheduler.RunPending();
    ASSERT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(owner.errors[0].first, LinkError::LINK_PORT_ERROR);
    Spin(50);  // closed at once: no flood of further errors
    scheduler.Advance(10000);
    EXPECT_EQ(owner.errors.size(), 1u);
    link->Post(Cmd(code::Identify), true);
    EXPECT_EQ(log.lines.size(), 1u);
    link->Close();  // on a link that already stopped
}

TEST_F(SerialFixture, OpenRulesRefuseWithoutTouchingThePort) {
    // Out of range: refused before the port is even looked at, so the pty stays free.
    EXPECT_FALSE(link->Open(pty.SlaveName(), 600, 8, SerialParity::None, SerialStopBits::One));
    EXPECT_FALSE(link->OpenError().isEmpty());
    EXPECT_FALSE(link->Open(QStringLiteral("/dev/ttyS98"), 115200, 8, SerialParity::None, SerialStopBits::One));
    EXPECT_FALSE(link->IsOpen());
    Open();
    EXPECT_FALSE(link->Open()) << "an open link is not opened again";
    // The port is held exclusively.
    SerialLink second(owner, scheduler, 1, pty.SlaveName());
    EXPECT_FALSE(second.Open());
    EXPECT_FALSE(second.OpenError().isEmpty());
}

TEST(SerialPorts, OpenRules) {
    struct Case {
        const char* name;
        int baud;
        int byteSize;
        bool allowed;
    };
    const Case cases[] = {
        {"/dev/ttyS0", 115200, 8, true},     // port 1
        {"/dev/ttyUSB97", 115200, 8, true},  // port 98
        {"/dev/ttyUSB98", 115200, 8, false}, // port 99
        {"/dev/ttyACM0", 1200, 8, true},     {"/dev/ttyACM0", 128000, 8, true},
        {"/dev/ttyACM0", 600, 8, false},     {"/dev/ttyACM0", 128001, 8, false},
        {"/dev/ttyS0", 115200, 9, false},    {"", 115200, 8, false},
        {"/dev/pts/4", 115200, 8, true},  // not a numbered port: no number to check
    };
    for (const auto& c : cases) EXPECT_EQ(SerialOpenAllowed(c.name, c.baud, c.byteSize), c.allowed) << c.name << " " << c.baud;
}

TEST(SerialPorts, ListedInAscendingPortOrder) {
    EXPECT_EQ(SerialPortNumber("/dev/ttyS0"), 1);
    EXPECT_EQ(SerialPortNumber("ttyUSB11"), 12);
    EXPECT_EQ(SerialPortNumber("/dev/ttyS"), std::nullopt);
    EXPECT_EQ(SerialPortNumber("/dev/ttySx1"), std::nullopt);
    EXPECT_EQ(SerialPortNumber("/tmp/ttyS1"), std::nullopt);

    std::vector<QString> names{"/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS0"};
    SortSerialPorts(names);
    EXPECT_EQ(names, (std::vector<QString>{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyS2",
                                           "/dev/ttyS10"}));

    const auto present = ListSerialPorts();
    auto sorted = present;
    SortSerialPorts(sorted);
    EXPECT_EQ(present, sorted);
    for (const auto& p : present) EXPECT_TRUE(SerialPortNumber(p.toStdString()).has_value());
}
