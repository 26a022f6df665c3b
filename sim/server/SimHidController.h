#pragma once
// The virtual unit as a HID device, for the editor's USB link without hardware.
//
// SimHidController: in-process, a simulated bus with one unit on it, backed by a UnitCore.
// For tests and for running the editor and the unit in one program.
//
// The device: vendor 0x0168, product 0x0821, output and input reports of
// kHidReportLength bytes (report ID 0 and 64 data bytes), one frame per report
// (HidReports.h). Replies are emitted as InputReport from the event loop, never from
// inside WriteReport. When the unit restarts (command 0x04, or the --disconnect-after
// fault) it leaves the bus: the claimed device is released, Unplugged and DevicesChanged
// are emitted, and kRestartMs later it is back (DevicesChanged again), as a real unit
// re-enumerates after a reset.

#include <QByteArray>
#include <QTimer>

#include <string>

#include "link/hid/HidController.h"
#include "sim/UnitCore.h"
#include "sim/server/SessionPump.h"

namespace merida::sim {

inline constexpr std::string_view kSimHidProduct = "MERIDA (virtual unit)";

class SimHidController : public HidController {
    Q_OBJECT
public:
    static constexpr int kRestartMs = 500;

    SimHidController(UnitCore& unit, FaultPlan faults = {}, QObject* parent = nullptr);

    std::vector<HidDeviceInfo> Enumerate() override;
    HidClaimResult Claim(const HidDeviceInfo& device) override;
    void Release() override;
    std::optional<HidDeviceInfo> Claimed() const override;
    std::size_t OutputReportLength() const override;
    bool WriteReport(ByteView report) override;
    void CheckDevices() override;

    // The simulated cable.
    void PlugIn();
    void Unplug();
    bool IsPluggedIn() const { return plugged_; }

    static HidDeviceInfo Device();

private:
    void SendToHost(const QByteArray& bytes);
    void Restart();
    void ReportChange();

    bool plugged_ = true;
    bool lastSeen_ = true;
    bool claimed_ = false;
    quint64 generation_ = 0;  // reports queued before a Release or unplug are dropped
    SessionPump pump_;
    QTimer replug_;
};

}  // namespace merida::sim
