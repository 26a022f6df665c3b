/*
 * Drives the unit's HID devices through hidapi. Enumerate lists matching devices, one entry per
 * path, sorted by path. Claim checks access, opens the path twice and starts a reader thread;
 * Release stops and joins that thread before closing both handles. The reader posts each report or
 * read failure back to this object's thread as a queued call tagged with the claim's generation,
 * and calls whose generation no longer matches are dropped. A QTimer drives CheckDevices, which
 * compares a fresh enumeration with lastSeen_ and releases the claimed device when its path has
 * vanished.
 */
#include "link/hid/HidApiController.h"

#include <hidapi.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "link/hid/HidReportDescriptor.h"

namespace merida {

namespace {

// A device whose descriptor cannot be read gets the full-speed interrupt report size.
constexpr std::size_t kFallbackReportLength = 65;
// How long a blocking read may hold up Release.
constexpr int kReadSliceMs = 50;

// Initialises hidapi at most once per process, even when called from several threads; a failed
// hid_init is remembered, so every later call returns false without retrying.
bool EnsureHidApi() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = hid_init() == 0; });
    return ok;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    // Characters below 0x80 are kept and every other wide character becomes '?', so the result has
    // one char per wchar_t; a null pointer gives an empty string.
    for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// Report lengths from the hidraw node's descriptor in sysfs (/dev/hidrawN ->
// /sys/class/hidraw/hidrawN/device/report_descriptor).
std::optional<HidReportLengths> ReadLengths(const std::string& path) {
    // Only the last path component is used: /dev/hidraw3 gives hidraw3. Any other kind of path
    // yields nullopt, and Claim then uses the fallback lengths.
    const QString node = QFileInfo(QString::fromStdString(path)).fileName();
    if (!node.startsWith(QStringLiteral("hidraw"))) return std::nullopt;
    QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 4096 bytes are read, so a longer descriptor reaches the parser cut short.
    const QByteArray bytes = file.read(4096);
    return ParseReportDescriptor(
        ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

void HidApiController::HidCloser::operator()(hid_device_* device) const {
    if (device) hid_close(device);
}

HidApiController::HidApiController(QObject* parent) : HidController(parent) {
    QObject::connect(&watch_, &QTimer::timeout, this, &HidApiController::CheckDevices);
    SetWatchInterval(kDefaultWatchIntervalMs);
    // Filled before the first tick, so devices already present at construction do not count as a
    // change on the first CheckDevices.
    lastSeen_ = Enumerate();
}

HidApiController::~HidApiController() { Release(); }

void HidApiController::SetWatchInterval(int ms) {
    if (ms <= 0) {
        watch_.stop();
        return;
    }
    watch_.start(ms);
}

std::vector<HidDeviceInfo> HidApiController::Enumerate() {
    std::vector<HidDeviceInfo> devices;
    if (!EnsureHidApi()) return devices;
    hid_device_info* list = hid_enumerate(kUnitVendorId, kUnitProductId);
    for (const hid_device_info* d = list; d; d = d->next) {
        if (!d->path || d->vendor_id != kUnitVendorId || d->product_id != kUnitProductId) continue;
        // hidraw lists a device once per top-level collection, all with the same path.
        const std::string path = d->path;
        if (std::any_of(devices.begin(), devices.end(), [&](const auto& e) { return e.path == path; })) continue;
        devices.push_back({path, d->vendor_id, d->product_id, Narrow(d->product_string), Narrow(d->serial_number)});
    }
    hid_free_enumeration(list);
    // Sorting gives the stable order the base class promises and makes the vector comparison in
    // CheckDevices independent of hidapi's listing order.
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return devices;
}

HidClaimResult HidApiController::Claim(const HidDeviceInfo& device) {
    // Released first, so even a failed claim leaves nothing claimed and the previous reader thread
    // joined.
    Release();
    const QString path = QString::fromStdString(device.path);
    if (device.vendorId != kUnitVendorId || device.productId != kUnitProductId)
        return {HidClaimError::NotFound, QStringLiteral("%1 is not a MERIDA unit.").arg(path)};
    if (!EnsureHidApi()) return {HidClaimError::Failed, QStringLiteral("The HID library could not be started.")};
    // hidapi does not say why an open failed; ask the system first.
    if (::access(device.path.c_str(), R_OK | W_OK) != 0) {
        // errno is saved at once, before building the message can overwrite it.
        const int error = errno;
        if (error == EACCES || error == EPERM) return {HidClaimError::PermissionDenied, PermissionDeniedText(path)};
        if (error == ENOENT) return {HidClaimError::NotFound, QStringLiteral("The MERIDA unit at %1 is gone.").arg(path)};
        return {HidClaimError::Failed,
                QStringLiteral("The MERIDA unit at %1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)))};
    }
    Handle writer(hid_open_path(device.path.c_str()));
    // The second handle is opened only if the first one opened; on failure, whatever handle did
    // open is closed when it goes out of scope.
    Handle reader(writer ? hid_open_path(device.path.c_str()) : nullptr);
    if (!writer || !reader) {
        const int error = errno;
        if (error == EACCES || error == EPERM) return {HidClaimError::PermissionDenied, PermissionDeniedText(path)};
        return {HidClaimError::Failed, QStringLiteral("The MERIDA unit at %1 cannot be opened: %2")
                                           .arg(path, QString::fromLocal8Bit(std::strerror(error)))};
    }
    const auto lengths = ReadLengths(device.path);
    // A parsed length of 0, meaning no output report was found, is replaced by the fallback of 65.
    outputLength_ = lengths && lengths->output > 1 ? lengths->output : kFallbackReportLength;
    numbered_ = lengths && lengths->numbered;
    // The read buffer is never smaller than one maximal frame plus its ID byte, even when the
    // descriptor states less. Without a descriptor it is the larger of 65 and kMaxFrameSize + 1.
    const std::size_t inputSize =
        std::max<std::size_t>(lengths && lengths->input > 1 ? lengths->input : kFallbackReportLength, kMaxFrameSize + 1);

    writer_ = std::move(writer);
    reader_ = std::move(reader);
    claimed_ = device;
    stopReading_ = false;
    ++generation_;
    // The thread gets the raw reader pointer and this claim's generation by value. The pointer
    // stays valid because Release joins the thread before resetting reader_.
    readThread_ = std::thread(&HidApiController::ReadLoop, this, reader_.get(), generation_, inputSize, numbered_);
    return {};
}

void HidApiController::Release() {
    if (readThread_.joinable()) {
        // The loop checks this flag between reads of at most kReadSliceMs, so join normally waits
        // about one 50 ms slice.
        stopReading_ = true;
        readThread_.join();
    }
    ++generation_;  // reports still queued belong to the released device
    reader_.reset();
    writer_.reset();
    claimed_.reset();
    // numbered_ is left as it was; the next Claim sets it again before any read.
    outputLength_ = 0;
}

bool HidApiController::WriteReport(ByteView report) {
    // The size must match exactly: with outputLength_ 65, a 64-byte report is refused before it
    // reaches hidapi.
    if (!writer_ || report.size() != outputLength_) return false;
    return hid_write(writer_.get(), report.data(), report.size()) == static_cast<int>(report.size());
}

void HidApiController::ReadLoop(hid_device_* device, std::uint64_t generation, std::size_t reportSize,
                                bool numbered) {
    // Runs on the reader thread and uses only its arguments, the atomic stopReading_ and queued
    // calls, never the GUI-side members.
    std::vector<unsigned char> buffer(reportSize);
    while (!stopReading_) {
        const int n = hid_read_timeout(device, buffer.data(), buffer.size(), kReadSliceMs);
        // A timed-out read returns 0; looping back re-checks the stop flag.
        if (n == 0) continue;
        if (n < 0) {
            const int error = errno;
            QMetaObject::invokeMethod(
                this, [this, generation, error] { OnReadFailed(generation, error); }, Qt::QueuedConnection);
            // The thread ends after a failure but stays joinable until Release joins it.
            return;
        }
        // The report is copied out because the buffer is reused by the next read.
        QByteArray report(reinterpret_cast<const char*>(buffer.data()), n);
        // With this, OnReport can always treat byte 0 as the report ID.
        if (!numbered) report.prepend('\0');  // the same shape either way: ID byte first
        QMetaObject::invokeMethod(
            this, [this, generation, report] { OnReport(generation, report); }, Qt::QueuedConnection);
    }
}

void HidApiController::OnReport(std::uint64_t generation, const QByteArray& report) {
    // Drops calls queued by a released claim and empty reads.
    if (generation != generation_ || report.isEmpty()) return;
    emit InputReport(static_cast<quint8>(report[0]), report.mid(1));
}

void HidApiController::OnReadFailed(std::uint64_t generation, int error) {
    if (generation != generation_) return;
    // A device pulled out fails its read first; that is an unplug, not a read error.
    CheckDevices();
    // Checked again because CheckDevices may have released the device, bumping generation_ and
    // emitting Unplugged; no ReadError follows in that case.
    if (generation != generation_ || !claimed_) return;
    emit ReadError(error, QStringLiteral("READ ERROR: ") + QString::fromLocal8Bit(std::strerror(error)));
}

void HidApiController::CheckDevices() {
    auto now = Enumerate();
    // The defaulted == compares every field, so a changed product or serial string also counts as
    // a change.
    const bool changed = now != lastSeen_;
    lastSeen_ = now;
    // The claimed device is matched by path only.
    if (claimed_ && std::none_of(now.begin(), now.end(), [&](const auto& d) { return d.path == claimed_->path; })) {
        // Released before the signal, so Unplugged handlers already see nothing claimed.
        Release();
        emit Unplugged();
    }
    if (changed) emit DevicesChanged();
}

}  // namespace merida
