// The virtual unit's USB side: reports, the in-process bus and the local-socket bus.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QUuid>

#include <functional>

#include "sim/HidReports.h"
#include "sim/server/HidSocket.h"
#include "sim/server/SimHidController.h"
#include "sim/server/UhidDevice.h"
#include "link/hid/HidApiController.h"
#include "link/hid/HidReportDescriptor.h"
#include "SimTestSupport.h"

namespace merida::sim {
namespace {

using test::Frame;

// Runs the Qt event loop in slices of at most 10 ms until done returns true, and returns false
// once limitMs has passed. The controllers deliver their signals through that loop, so a wait that
// did not process events would never see a reply.
bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Copies the frame in after one leading zero byte of a zeroed buffer of kHidReportLength bytes,
// the form WriteReport accepts. The frame must fit in the kHidReportLength - 1 bytes after that
// zero.
Bytes Report(const Bytes& frame) {
    Bytes report(kHidReportLength, 0x00);
    std::copy(frame.begin(), frame.end(), report.begin() + 1);
    return report;
}

// The frame's length comes from the byte at index 4, not from a search for DLE bytes. A length
// larger than the report is cut to the report's bytes, all-zero data yields no frame, and so does
// data too short to hold the length byte.
TEST(HidReports, FrameOfReportTakesWhatTheLengthByteAnnounces) {
    Bytes data(kHidReportDataSize, 0x10);  // padding that looks like DLE must not count
    const Bytes poll = Frame(code::Poll);
    std::copy(poll.begin(), poll.end(), data.begin());
    EXPECT_EQ(Bytes(FrameOfReport(data).begin(), FrameOfReport(data).end()), poll);

    Bytes longer = data;
    longer[4] = 200;  // announces more than the report holds: the report's bytes only
    EXPECT_EQ(FrameOfReport(longer).size(), kHidReportDataSize);
    Bytes noise(kHidReportDataSize, 0x00);
    EXPECT_TRUE(FrameOfReport(noise).empty());
    // Four bytes end just before the length byte at index 4, so no frame can be read.
    EXPECT_TRUE(FrameOfReport(ByteView(poll).first(4)).empty());
}

// Every frame starts a fresh report, and a report that a frame does not fill is padded with zeros.
// The noise fills report 0 and the first ack report 1. The 79-byte identity frame puts 64 bytes in
// report 2 and its last 15 in report 3, and the closing ack takes report 4.
TEST(HidReports, EachFrameStartsAReport) {
    const Bytes ack = Frame(code::Ack);
    Command identity(1, code::Identify);
    identity.AddBytes(Bytes(70, 'M'));  // 79-byte frame: two reports
    const Bytes idFrame = Frame(identity);
    Bytes stream{0x33, 0x44};  // noise first
    stream.insert(stream.end(), ack.begin(), ack.end());
    stream.insert(stream.end(), idFrame.begin(), idFrame.end());
    stream.insert(stream.end(), ack.begin(), ack.end());

    const auto reports = SplitIntoReports(stream);
    ASSERT_EQ(reports.size(), 5u);
    for (const auto& r : reports) EXPECT_EQ(r.size(), kHidReportDataSize);
    EXPECT_EQ(reports[0][0], 0x33);
    EXPECT_EQ(reports[1][0], kDle);
    EXPECT_EQ(reports[1][ack.size()], 0x00) << "zero padding";
    EXPECT_EQ(reports[2][0], kDle);
    EXPECT_TRUE(std::equal(idFrame.begin() + 64, idFrame.end(), reports[3].begin()));
    EXPECT_EQ(reports[4][0], kDle);
}

// What a host sees of a controller.
struct HostView {
    // Appends the data of every input report to one byte stream and keeps the report ids apart, so
    // a frame that spans several reports can still be cut out whole. The counters record unplug
    // and device-list signals.
    explicit HostView(HidController& c) {
        QObject::connect(&c, &HidController::InputReport, [this](quint8 id, const QByteArray& data) {
            ids.push_back(id);
            frames.insert(frames.end(), data.begin(), data.end());
        });
        QObject::connect(&c, &HidController::Unplugged, [this] { ++unplugged; });
        QObject::connect(&c, &HidController::DevicesChanged, [this] { ++changes; });
    }
    // Cuts the whole stream again on each call, which is why tests can poll it inside WaitFor.
    std::vector<Command> Replies() const { return test::Cut(frames); }
    std::vector<quint8> ids;
    Bytes frames;
    int unplugged = 0;
    int changes = 0;
};

// Writes are refused before a claim and at the wrong length. Replies arrive only later, through
// the event loop. After McuReset the host sees an unplug, the claim is gone and the bus is empty;
// the second DevicesChanged is awaited before the device is listed again.
TEST(SimHidBus, AnswersAsynchronouslyAndReenumeratesAfterARestart) {
    UnitCore unit;
    SimHidController hid(unit);
    HostView host(hid);
    ASSERT_EQ(hid.Enumerate().size(), 1u);
    EXPECT_EQ(hid.Enumerate()[0].vendorId, 0x0168);
    EXPECT_EQ(hid.Enumerate()[0].productId, 0x0821);
    EXPECT_FALSE(hid.WriteReport(Report(Frame(code::Connect)))) << "nothing claimed";
    ASSERT_TRUE(hid.ClaimUnit().Ok());
    EXPECT_EQ(hid.OutputReportLength(), kHidReportLength);
    EXPECT_FALSE(hid.WriteReport(Bytes(10, 0))) << "wrong report length";

    ASSERT_TRUE(hid.WriteReport(Report(Frame(code::Connect))));
    EXPECT_TRUE(host.frames.empty()) << "never from inside WriteReport";
    ASSERT_TRUE(WaitFor([&] { return host.Replies().size() == 1; }));
    EXPECT_EQ(host.Replies()[0].code, code::Connect);
    // Exactly one input report carried the Connect reply, and it had id 0.
    EXPECT_EQ(host.ids, std::vector<quint8>{0});

    // A restart takes the unit off the bus, then it comes back.
    ASSERT_TRUE(hid.WriteReport(Report(Frame(code::McuReset))));
    ASSERT_TRUE(WaitFor([&] { return host.unplugged == 1; }));
    EXPECT_FALSE(hid.IsClaimed());
    EXPECT_TRUE(hid.Enumerate().empty());
    ASSERT_TRUE(WaitFor([&] { return host.changes == 2; }));
    EXPECT_EQ(hid.Enumerate().size(), 1u);
}

// Releasing right after a write drops the pending reply, so processing events afterwards delivers
// nothing.
TEST(SimHidBus, NoReportAfterRelease) {
    UnitCore unit;
    SimHidController hid(unit);
    HostView host(hid);
    ASSERT_TRUE(hid.ClaimUnit().Ok());
    ASSERT_TRUE(hid.WriteReport(Report(Frame(code::Connect))));
    hid.Release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.frames.empty());
}

TEST(SocketHidBus, CarriesReportsBetweenProgramsAndReportsARestartAsUnplug) {
    UnitCore unit;
    HidSocketServer server(unit, {});
    // A fresh name for each run keeps this server apart from any other listener.
    const QString name = "merida-sim-test-" + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    ASSERT_TRUE(server.Listen(name, &error)) << error.toStdString();

    SocketHidController hid(name);
    HostView host(hid);
    ASSERT_EQ(hid.Enumerate().size(), 1u);
    ASSERT_TRUE(hid.ClaimUnit().Ok());
    ASSERT_TRUE(hid.WriteReport(Report(Frame(code::Identify))));
    ASSERT_TRUE(WaitFor([&] { return host.Replies().size() == 1; }));
    EXPECT_EQ(host.Replies()[0].code, code::Identify);

    ASSERT_TRUE(hid.WriteReport(Report(Frame(code::McuReset))));
    ASSERT_TRUE(WaitFor([&] { return host.unplugged == 1; }));
    EXPECT_FALSE(hid.IsClaimed());
    // The server is still there: the device can be claimed again at once.
    ASSERT_TRUE(hid.ClaimUnit().Ok());
    ASSERT_TRUE(hid.WriteReport(Report(Frame(code::Poll))));
    ASSERT_TRUE(WaitFor([&] { return host.Replies().size() == 2; }));
    EXPECT_EQ(host.Replies()[1].code, code::Ack);
}

TEST(SocketHidBus, NoServerNoDevice) {
    // A name in the temp directory on which nothing listens, so enumeration finds nothing and a
    // claim fails with NotFound.
    SocketHidController hid(QDir::temp().filePath("merida-sim-test-absent-" + QUuid::createUuid().toString(QUuid::Id128)));
    EXPECT_TRUE(hid.Enumerate().empty());
    EXPECT_EQ(hid.ClaimUnit().error, HidClaimError::NotFound);
}

}  // namespace
}  // namespace merida::sim

namespace merida::sim {
namespace {

// The descriptor's parsed lengths must equal kHidReportLength both ways, with unnumbered reports,
// or hosts would size reports differently from the in-process and socket buses.
TEST(Uhid, ReportDescriptorGivesTheReportLengthsOfTheBus) {
    const auto lengths = ParseReportDescriptor(kUnitReportDescriptor);
    ASSERT_TRUE(lengths.has_value());
    EXPECT_EQ(lengths->input, kHidReportLength);
    EXPECT_EQ(lengths->output, kHidReportLength);
    EXPECT_FALSE(lengths->numbered);
}

// Skips instead of failing when the uhid node is missing or cannot be opened. Otherwise it waits
// for the kernel device to appear in hidapi enumeration.
TEST(Uhid, CreatesAKernelDevice) {
    if (!UhidDevice::Available()) GTEST_SKIP() << UhidDevice::kPath << " does not exist on this system";
    UnitCore unit;
    UhidDevice device(unit, {});
    QString error;
    if (!device.Open(&error)) GTEST_SKIP() << "no access: " << error.toStdString();
    // The editor's own hidapi controller finds it as it would find a unit on a cable.
    HidApiController hidapi;
    EXPECT_TRUE(WaitFor([&] { return !hidapi.Enumerate().empty(); }));
}

}  // namespace
}  // namespace merida::sim
