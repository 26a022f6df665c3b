/*
 * Presents the virtual unit as a kernel HID device by writing uhid_event structs to /dev/uhid and
 * reading the kernel's events back. Open opens the file without blocking, watches it with a
 * QSocketNotifier and sends UHID_CREATE2 with kUnitReportDescriptor. OnReadable feeds output
 * reports to the SessionPump and resets it when the device is opened or closed, and SendToHost
 * splits the pump's replies into UHID_INPUT2 events. When the session asks to close, Restart
 * destroys the device, and recreate_ creates it again after kRestartMs.
 */
#include "sim/server/UhidDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <unistd.h>

#include "sim/HidReports.h"

namespace merida::sim {

UhidDevice::UhidDevice(UnitCore& unit, FaultPlan faults, QObject* parent)
    : QObject(parent),
      pump_(unit, faults, [this](const QByteArray& bytes) { SendToHost(bytes); },
            [this] { QMetaObject::invokeMethod(this, &UhidDevice::Restart, Qt::QueuedConnection); }) {
    recreate_.setSingleShot(true);
    recreate_.setInterval(kRestartMs);
    // No error text is wanted here; a failed Create leaves created_ false, so SendToHost sends
    // nothing.
    connect(&recreate_, &QTimer::timeout, this, [this] { Create(nullptr); });
}

UhidDevice::~UhidDevice() {
    // Destroy needs fd_ still open, and the notifier goes before the descriptor it watches is
    // closed.
    Destroy();
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

bool UhidDevice::Available() { return ::access(kPath, F_OK) == 0; }

bool UhidDevice::Open(QString* error) {
    // With O_NONBLOCK a read that finds no event returns at once; a write that cannot proceed
    // fails, and WriteEvent treats that as failure.
    fd_ = ::open(kPath, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        if (error) *error = QStringLiteral("%1: %2").arg(kPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UhidDevice::OnReadable);
    return Create(error);
}

bool UhidDevice::WriteEvent(const void* event, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd_, event, size);
        // A short write counts as failure; only an interrupted write (EINTR) is tried again.
        if (n == static_cast<ssize_t>(size)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool UhidDevice::Create(QString* error) {
    // Returns false while the file is not open and true once the device exists, so repeated calls
    // create it only once.
    if (fd_ < 0 || created_) return created_;
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    // ev is zero-filled and strncpy copies at most size - 1 bytes, so both strings stay
    // NUL-terminated.
    std::strncpy(reinterpret_cast<char*>(ev.u.create2.name), "Halvane MERIDA (merida-sim)", sizeof ev.u.create2.name - 1);
    std::strncpy(reinterpret_cast<char*>(ev.u.create2.phys), "merida-sim", sizeof ev.u.create2.phys - 1);
    ev.u.create2.rd_size = static_cast<__u16>(kUnitReportDescriptor.size());
    ev.u.create2.bus = BUS_USB;
    ev.u.create2.vendor = 0x0168;
    ev.u.create2.product = 0x0821;
    ev.u.create2.version = 0x0105;
    std::memcpy(ev.u.create2.rd_data, kUnitReportDescriptor.data(), kUnitReportDescriptor.size());
    if (!WriteEvent(&ev, sizeof ev)) {
        if (error) *error = QStringLiteral("creating the HID device failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    created_ = true;
    // A newly created device is a new peer, so no state of the previous one is kept.
    pump_.Reset();
    return true;
}

void UhidDevice::Destroy() {
    if (fd_ < 0 || !created_) return;
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    WriteEvent(&ev, sizeof ev);
    // Cleared even when the write fails, so SendToHost stops sending to the old device.
    created_ = false;
}

void UhidDevice::Restart() {
    Destroy();
    // Destroy leaves the pump alone; this Reset drops replies queued for the old device and clears
    // the closing state before the device returns.
    pump_.Reset();
    recreate_.start();
}

void UhidDevice::OnReadable() {
    uhid_event ev{};
    const ssize_t n = ::read(fd_, &ev, sizeof ev);
    // No event (EAGAIN), an error or end of file: nothing to do.
    if (n <= 0) return;
    switch (ev.type) {
    case UHID_OPEN:
    case UHID_CLOSE:
        // A host opened or closed the device: a new peer, nothing of the old one is kept.
        pump_.Reset();
        break;
    case UHID_OUTPUT: {
        // The size comes from the kernel's event; clamping it to UHID_DATA_MAX keeps the view
        // inside the data array.
        const std::size_t size = std::min<std::size_t>(ev.u.output.size, UHID_DATA_MAX);
        ByteView data(ev.u.output.data, size);
        // The report ID (0) may come first; the frame starts with DLE STX either way.
        if (!data.empty() && data[0] == 0x00) data = data.subspan(1);
        pump_.Received(FrameOfReport(data));
        break;
    }
    case UHID_GET_REPORT: {
        // The unit has no feature reports: refuse, so the host does not wait for a time-out.
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        // The reply carries the request's id, which is how the kernel matches it to the request.
        reply.u.get_report_reply.id = ev.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
        WriteEvent(&reply, sizeof reply);
        break;
    }
    case UHID_SET_REPORT: {
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = ev.u.set_report.id;
        reply.u.set_report_reply.err = EIO;
        WriteEvent(&reply, sizeof reply);
        break;
    }
    default: break;
    }
}

void UhidDevice::SendToHost(const QByteArray& bytes) {
    if (!created_) return;
    const ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    for (const Bytes& report : SplitIntoReports(view)) {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = static_cast<__u16>(report.size());
        std::memcpy(ev.u.input2.data, report.data(), report.size());
        // A failed write loses that report; the loop still sends the ones after it.
        WriteEvent(&ev, sizeof ev);
    }
}

}  // namespace merida::sim
