// The editor's own links against the virtual unit, one per transport: the handshake and a
// page read go through the real link classes and come back whole.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <functional>
#include <memory>

#include "link/hid/UsbLink.h"
#include "link/qt/QtScheduler.h"
#include "link/serial/SerialLink.h"
#include "link/tcp/TcpLink.h"
#include "sim/server/HidSocket.h"
#include "sim/server/PtyUnitServer.h"
#include "sim/server/SimHidController.h"
#include "sim/server/TcpUnitServer.h"
#include "SimTestSupport.h"

namespace merida::sim {
namespace {

using test::Frame;

// Runs the Qt event loop in slices of at most 10 ms, so socket and timer callbacks of the links
// and servers get to run. It returns false once the deadline passes, and callers wrap it in
// ASSERT_TRUE.
bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Collects what the link delivers. A frame that fails Command::Decode is dropped without a record,
// so a garbled reply shows up as a missing frame rather than an error.
struct Owner : LinkOwner {
    void OnLinkFrame(ByteView frame, std::uint32_t) override {
        if (auto cmd = Command::Decode(frame)) frames.push_back(*cmd);
    }
    void OnLinkError(LinkError error, std::uint8_t) override { errors.push_back(error); }
    std::vector<Command> frames;
    std::vector<LinkError> errors;
};

enum class Wire { Tcp, Pty, HidInProcess, HidSocket };

class LinkEndToEnd : public ::testing::TestWithParam<Wire> {};

TEST_P(LinkEndToEnd, HandshakeAndPageRead) {
    UnitCore unit;
    QtScheduler scheduler;
    Owner owner;
    // The servers are held as QObject and the controller and link in their own pointers. Locals
    // are destroyed in reverse order, so the link goes before the controller and server it talks
    // through, and all of them before the unit and scheduler.
    std::unique_ptr<QObject> server;
    std::unique_ptr<HidController> hid;
    std::unique_ptr<Link> link;

    switch (GetParam()) {
    case Wire::Tcp: {
        auto tcp = std::make_unique<TcpUnitServer>(unit, FaultPlan{});
        // Port 0 lets the system pick a free port, which Port() then reports to the link.
        ASSERT_TRUE(tcp->Listen(QHostAddress::LocalHost, 0));
        link = std::make_unique<TcpLink>(owner, scheduler, 1, "127.0.0.1", tcp->Port());
        server = std::move(tcp);
        break;
    }
    case Wire::Pty: {
        auto pty = std::make_unique<PtyUnitServer>(unit, FaultPlan{});
        QString error;
        // A system without pseudo-terminals skips this transport instead of failing it.
        if (!pty->Open(&error)) GTEST_SKIP() << "no pseudo-terminal: " << error.toStdString();
        link = std::make_unique<SerialLink>(owner, scheduler, 1, pty->Path());
        server = std::move(pty);
        break;
    }
    // The in-process HID controller talks to the unit directly, so no server is created and
    // `server` stays empty.
    case Wire::HidInProcess:
        hid = std::make_unique<SimHidController>(unit);
        ASSERT_TRUE(hid->ClaimUnit().Ok());
        link = std::make_unique<UsbLink>(owner, scheduler, 1, *hid);
        break;
    case Wire::HidSocket: {
        auto socket = std::make_unique<HidSocketServer>(unit, FaultPlan{});
        // A fresh UUID in the socket name keeps concurrent or leftover test runs from colliding on
        // the same local socket.
        const QString name = "merida-sim-e2e-" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(socket->Listen(name));
        hid = std::make_unique<SocketHidController>(name);
        ASSERT_TRUE(hid->ClaimUnit().Ok());
        link = std::make_unique<UsbLink>(owner, scheduler, 1, *hid);
        server = std::move(socket);
        break;
    }
    }
    ASSERT_TRUE(link->Open());
    link->SetTimeOut(2000);
    link->SetRetries(3);
    link->Post(Frame(code::Connect), true);
    link->Post(Frame(code::Identify), true);
    // Page 28 is the last of the 29 pages. Its reply uses the SelectPreset code and carries the
    // page number plus 50 page bytes, which the size check below expects as 51.
    link->Post(Frame(code::ReadLivePage, {28}), true);
    link->Post(Frame(code::ReadLevels), true);
    // Stops as soon as four frames or any error arrive, so a link error ends the wait at once
    // instead of running out the deadline.
    ASSERT_TRUE(WaitFor([&] { return owner.frames.size() >= 4 || !owner.errors.empty(); }));
    EXPECT_TRUE(owner.errors.empty());
    ASSERT_EQ(owner.frames.size(), 4u);
    EXPECT_EQ(owner.frames[0].code, code::Connect);
    EXPECT_EQ(owner.frames[1].code, code::Identify);
    EXPECT_EQ(std::string(owner.frames[1].data.begin(), owner.frames[1].data.end()), kDefaultIdentity);
    EXPECT_EQ(owner.frames[2].code, code::SelectPreset);
    EXPECT_EQ(owner.frames[2].data.size(), 51u);
    EXPECT_EQ(owner.frames[3].code, code::ReadLevels);
    EXPECT_EQ(owner.frames[3].data.size(), 38u);
    // Every reply is sent with the unit's ID, 1 by default.
    for (const auto& f : owner.frames) EXPECT_EQ(f.id, 1);
    link->Close();
}

// The final "unknown" return is reached only for a value outside the enum.
INSTANTIATE_TEST_SUITE_P(Sim, LinkEndToEnd,
                         ::testing::Values(Wire::Tcp, Wire::Pty, Wire::HidInProcess, Wire::HidSocket),
                         [](const auto& p) {
                             switch (p.param) {
                             case Wire::Tcp: return std::string("Tcp");
                             case Wire::Pty: return std::string("Pty");
                             case Wire::HidInProcess: return std::string("HidInProcess");
                             case Wire::HidSocket: return std::string("HidSocket");
                             }
                             return std::string("unknown");
                         });

}  // namespace
}  // namespace merida::sim
