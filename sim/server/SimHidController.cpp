/*
 * Simulates a HID bus holding one virtual unit. Enumerate and Claim see the device only while
 * plugged_; WriteReport passes each report to the SessionPump, and SendToHost splits the pump's
 * replies into reports emitted as InputReport through queued calls. When the session asks to
 * close, Restart unplugs, which releases any claim, and replug_ plugs the unit back after
 * kRestartMs. Each Release bumps generation_ so reports queued for an old claim are dropped.
 * ReportChange emits DevicesChanged only when the plugged state differs from what was last
 * reported.
 */
#include "sim/server/SimHidController.h"

#include "sim/HidReports.h"

namespace merida::sim {

SimHidController::SimHidController(UnitCore& unit, FaultPlan faults, QObject* parent)
    : HidController(parent),
      pump_(unit, faults, [this](const QByteArray& bytes) { SendToHost(bytes); },
            [this] { QMetaObject::invokeMethod(this, &SimHidController::Restart, Qt::QueuedConnection); }) {
    replug_.setSingleShot(true);
    replug_.setInterval(kRestartMs);
    connect(&replug_, &QTimer::timeout, this, &SimHidController::PlugIn);
}

HidDeviceInfo SimHidController::Device() {
    return {"merida-sim:in-process", kUnitVendorId, kUnitProductId, std::string(kSimHidProduct), {}};
}

std::vector<HidDeviceInfo> SimHidController::Enumerate() {
    if (!plugged_) return {};
    return {Device()};
}

HidClaimResult SimHidController::Claim(const HidDeviceInfo& device) {
    // Releasing first means even a failed Claim ends any earlier claim and invalidates its queued
    // reports.
    Release();
    if (!plugged_ || device.path != Device().path)
        return {HidClaimError::NotFound, QStringLiteral("No MERIDA unit is connected by USB.")};
    claimed_ = true;
    // A new claim is a new peer: no partial frame or queued reply of the last one carries over.
    pump_.Reset();
    return {};
}

void SimHidController::Release() {
    if (!claimed_) return;
    claimed_ = false;
    ++generation_;
    pump_.Reset();
}

std::optional<HidDeviceInfo> SimHidController::Claimed() const {
    if (!claimed_) return std::nullopt;
    return Device();
}

std::size_t SimHidController::OutputReportLength() const { return claimed_ ? kHidReportLength : 0; }

bool SimHidController::WriteReport(ByteView report) {
    if (!claimed_ || report.size() != kHidReportLength) return false;
    // subspan(1) skips the report ID byte; the length check above guarantees it exists.
    pump_.Received(FrameOfReport(report.subspan(1)));
    return true;
}

void SimHidController::SendToHost(const QByteArray& bytes) {
    if (!claimed_) return;
    const ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    for (const Bytes& report : SplitIntoReports(view)) {
        QByteArray data(reinterpret_cast<const char*>(report.data()), static_cast<qsizetype>(report.size()));
        // Never from inside WriteReport: the host may answer a report with the next write.
        QMetaObject::invokeMethod(
            this,
            [this, data, generation = generation_] {
                // Checked when the queued call runs, not when it was queued: the claim may have
                // ended in between.
                if (claimed_ && generation == generation_) emit InputReport(0, data);
            },
            Qt::QueuedConnection);
    }
}

void SimHidController::Restart() {
    Unplug();
    replug_.start();
}

void SimHidController::Unplug() {
    plugged_ = false;
    const bool wasClaimed = claimed_;
    Release();
    // Unplugged goes only to a host that held the device; DevicesChanged goes out either way
    // through ReportChange.
    if (wasClaimed) emit Unplugged();
    ReportChange();
}

void SimHidController::PlugIn() {
    // Stopping replug_ means a PlugIn called by hand during a restart is not repeated when the
    // timer fires.
    replug_.stop();
    plugged_ = true;
    ReportChange();
}

void SimHidController::ReportChange() {
    // Example: Unplug twice emits once; Unplug then PlugIn emits twice.
    if (plugged_ == lastSeen_) return;
    lastSeen_ = plugged_;
    emit DevicesChanged();
}

void SimHidController::CheckDevices() { ReportChange(); }

}  // namespace merida::sim
