/*
 * Tests UsbLink's framing over HID reports using a fake controller and a manually advanced
 * scheduler. Each posted frame goes out as one output report of report ID, frame and zero padding,
 * and input reports are joined into whole frames handed to the owner. Every write and read is
 * checked against the traffic log sink. The file also tests unit selection on the fake controller,
 * the hidapi-backed controller's refusal of devices that are not the unit, and the report lengths
 * parsed from HID report descriptors.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "FakeHidController.h"
#include "QtTestSupport.h"
#include "TestBytes.h"
#include "link/hid/HidApiController.h"
#include "link/hid/HidReportDescriptor.h"
#include "link/hid/UsbLink.h"
#include "protocol/Commands.h"

using namespace merida;
using namespace merida::test;

namespace {

// The unit is claimed and the log sink attached before Open, so the very first write already lands
// in the log.
struct UsbFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(hid.ClaimUnit().Ok());
        link.SetTrafficLog(log.Sink());
        ASSERT_TRUE(link.Open());
    }
    ManualScheduler scheduler;
    FakeHidController hid;
    QtOwner owner;
    LineLog log;
    // Declared after everything it references, so it is built after them and destroyed before
    // them.
    UsbLink link{owner, scheduler, 1, hid};
};

// Zero-fills a frame to a fixed input report size; a frame longer than size would be cut off by
// the resize.
Bytes Padded(const Bytes& frame, std::size_t size) {
    Bytes r = frame;
    r.resize(size, 0);
    return r;
}

}  // namespace

TEST_F(UsbFixture, OneFullOutputReportPerFrame) {
    const Bytes poll = Hex("10 02 00 01 01 12 10 03 13");
    link.Post(poll, false);
    ASSERT_EQ(hid.reports.size(), 1u);
    Bytes expected{0x00};  // report ID, then the frame, then padding to the report length
    expected.insert(expected.end(), poll.begin(), poll.end());
    // 65 is the fake's report length: one ID byte plus 64 data bytes.
    expected.resize(65, 0);
    EXPECT_EQ(hid.reports[0], expected);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "USB W 00  10 02 00 01 01 12 10 03 13 ");

    // Resends are whole reports too, and logged as written.
    scheduler.Advance(kDefaultReplyTimeOutMs);
    ASSERT_EQ(hid.reports.size(), 2u);
    EXPECT_EQ(hid.reports[1], expected);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(UsbFixture, InputReportCarriesOneFrameFromItsStart) {
    link.Post(Cmd(code::Identify), true);
    const Bytes reply = Reply(code::Identify, {'M', 'E', 'R', 'I', 'D', 'A'});
    hid.Inject(0, Padded(reply, 64));
    ASSERT_EQ(owner.frames.size(), 1u);
    EXPECT_EQ(owner.frames[0], reply);
    // The log shows the report ID and the frame, not the padding.
    EXPECT_EQ(log.lines.back(), FormatTrafficLine("USB R 00  ", reply, TrafficDirection::Received));
    // rfind at position 0 is a prefix test: the log line starts with the ID byte and the whole
    // reply.
    EXPECT_EQ(log.lines.back().rfind("USB R 00  10 02 01 00 07 13 4D 45 52 49 44 41 10 03 ", 0), 0u);
    // 10 characters of prefix plus three per frame byte; the 15-byte reply gives 55, so no padding
    // byte was logged.
    EXPECT_EQ(log.lines.back().size(), 10 + 3 * reply.size());
}

TEST_F(UsbFixture, FrameLongerThanItsReportWaitsForTheRest) {
    link.Post(Cmd(code::ReadLivePage, {0}), true);
    Bytes page = Reply(code::SelectPreset, Bytes(51, 0x10));  // DLE bytes in the payload
    // The first 20 bytes hold no complete frame, so the owner must still get nothing.
    hid.Inject(0, Bytes(page.begin(), page.begin() + 20));
    EXPECT_TRUE(owner.frames.empty());
    hid.Inject(0, Bytes(page.begin() + 20, page.end()));
    ASSERT_EQ(owner.frames.size(), 1u);
    EXPECT_EQ(owner.frames[0], page);
}

TEST_F(UsbFixture, NothingIsWrittenWithoutADeviceOrWhenTheFrameCannotFit) {
    hid.reportLength = 9;  // one byte short for a 9-byte frame behind the report ID
    link.Post(Cmd(code::Connect), true);
    EXPECT_TRUE(hid.reports.empty());
    EXPECT_TRUE(log.lines.empty());

    hid.reportLength = 65;
    hid.Unplug();
    scheduler.Advance(kDefaultReplyTimeOutMs);  // the resend finds no device
    EXPECT_TRUE(hid.reports.empty());
    // Unplugging drops the claim as well.
    EXPECT_FALSE(hid.IsClaimed());
    EXPECT_TRUE(link.IsOpen()) << "the connection manager, not the link, reacts to the unplug";
}

TEST_F(UsbFixture, ReadErrorChangesNothing) {
    hid.FailRead(5);
    link.Post(Cmd(code::Connect), true);
    hid.Inject(0, Padded(Reply(code::Connect), 64));
    EXPECT_EQ(owner.frames.size(), 1u);
    // Only the original write: the failing read triggers no extra resend, and the later reply is
    // still delivered.
    EXPECT_EQ(hid.reports.size(), 1u);
}

TEST_F(UsbFixture, ClosedLinkIgnoresReportsAndLogsNothing) {
    link.Post(Cmd(code::Connect), true);
    link.Close();
    // Cleared after Close so that any line the injected report produced would show up.
    log.lines.clear();
    hid.Inject(0, Padded(Reply(code::Connect), 64));
    EXPECT_TRUE(owner.frames.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST(HidController, ClaimUnitPrefersAWorkingDeviceAndExplainsPermissions) {
    FakeHidController hid;
    hid.devices = {{"/dev/hidraw1", kUnitVendorId, kUnitProductId, "", ""},
                   {"/dev/hidraw2", kUnitVendorId, kUnitProductId, "", ""}};
    // The first device refuses, so the claim moves on and takes the second.
    hid.failures["/dev/hidraw1"] = HidClaimError::PermissionDenied;
    EXPECT_TRUE(hid.ClaimUnit().Ok());
    EXPECT_EQ(hid.Claimed()->path, "/dev/hidraw2");

    hid.Release();
    hid.failures["/dev/hidraw2"] = HidClaimError::Failed;
    // With every device failing, PermissionDenied is reported rather than the generic failure.
    EXPECT_EQ(hid.ClaimUnit().error, HidClaimError::PermissionDenied);

    hid.devices.clear();
    EXPECT_EQ(hid.ClaimUnit().error, HidClaimError::NotFound);

    const QString text = HidController::PermissionDeniedText(QStringLiteral("/dev/hidraw1"));
    EXPECT_TRUE(text.contains(QStringLiteral("70-merida.rules")));
    EXPECT_TRUE(text.contains(QStringLiteral("not allowed")));
}

TEST(HidApiController, EnumeratesAndRefusesWhatIsNotTheUnit) {
    HidApiController hid;
    int changes = 0;
    QObject::connect(&hid, &HidController::DevicesChanged, [&] { ++changes; });
    const auto devices = hid.Enumerate();  // none on a test machine, but no error either
    for (const auto& d : devices) {
        EXPECT_EQ(d.vendorId, kUnitVendorId);
        EXPECT_EQ(d.productId, kUnitProductId);
    }
    hid.CheckDevices();
    EXPECT_EQ(changes, 0);

    // The vendor and product ids are not the unit's, so the claim is refused before the path
    // matters.
    EXPECT_EQ(hid.Claim({"/dev/null", 0x0168, 0x0822, "", ""}).error, HidClaimError::NotFound);
    EXPECT_EQ(hid.Claim({"/dev/hidraw-none", kUnitVendorId, kUnitProductId, "", ""}).error, HidClaimError::NotFound);
    EXPECT_FALSE(hid.IsClaimed());
    EXPECT_EQ(hid.OutputReportLength(), 0u);
    EXPECT_FALSE(hid.WriteReport(Bytes(65, 0)));
}

TEST(HidReportDescriptor, LengthsCountTheLongestReportPlusItsIdByte) {
    // Vendor page, 64-byte input and output reports, no report IDs: the usual shape.
    const Bytes plain = Hex(
        "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 40 09 01 81 02 95 40 09 01 91 02 C0");
    // Report count 0x40 of 8-bit fields is 64 bytes, plus the ID byte, even though the descriptor
    // uses no IDs.
    auto lengths = ParseReportDescriptor(plain);
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->input, 65u);
    EXPECT_EQ(lengths->output, 65u);
    EXPECT_FALSE(lengths->numbered);

    // Two numbered output reports (8 and 32 bytes) and one input report of 2 x 16 bits,
    // with Push/Pop around a changed report size.
    const Bytes numbered = Hex(
        "06 00 FF 09 01 A1 01 85 01 75 08 95 08 91 02 85 02 95 20 91 02 "
        "A4 75 10 95 02 81 02 B4 95 01 81 02 C0");
    lengths = ParseReportDescriptor(numbered);
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->output, 33u);
    // 2 x 16 bits is 4 bytes, the pop restores 8-bit size for 1 more byte, and the ID byte makes
    // 6.
    EXPECT_EQ(lengths->input, 6u);  // 2 x 16 bits, then 1 x 8 after the pop, report 2
    EXPECT_TRUE(lengths->numbered);

    EXPECT_FALSE(ParseReportDescriptor(Hex("06 00")));  // cut off inside an item
    // Report size and count given as 4-byte values multiply to a length the parser refuses.
    EXPECT_FALSE(ParseReportDescriptor(Hex("77 FF FF FF FF 97 FF FF FF FF 91 02")));  // absurd size
    // An empty descriptor still parses, with zero lengths.
    EXPECT_EQ(ParseReportDescriptor({})->output, 0u);
}
