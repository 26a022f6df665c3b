/*
 * Claim always releases first, then returns a configured failure for the device's path, or claims
 * it only if it equals a listed device. The claimed device gates OutputReportLength and
 * WriteReport, which records each accepted report in reports. Unplug, Inject and FailRead emit the
 * controller's signals on demand.
 */
#pragma once
// A HidController for the tests: devices, claims, report writes and the controller's
// signals are all under the test's control.

#include <map>

#include "link/hid/HidController.h"

namespace merida::test {

class FakeHidController final : public HidController {
    Q_OBJECT
public:
    std::vector<HidDeviceInfo> Enumerate() override { return devices; }

    HidClaimResult Claim(const HidDeviceInfo& device) override {
        // Releasing first means a failed or not-found claim leaves nothing claimed.
        Release();
        // A path in failures wins even when that device is listed.
        if (auto it = failures.find(device.path); it != failures.end()) return {it->second, QStringLiteral("no")};
        for (const auto& d : devices)
            if (d == device) {
                claimed = device;
                return {};
            }
        return {HidClaimError::NotFound, QStringLiteral("gone")};
    }
    void Release() override { claimed.reset(); }
    std::optional<HidDeviceInfo> Claimed() const override { return claimed; }
    std::size_t OutputReportLength() const override { return claimed ? reportLength : 0; }
    bool WriteReport(ByteView report) override {
        // Rejected reports are not recorded; with the default length of 65, a 64-byte report
        // returns false.
        if (!claimed || report.size() != reportLength) return false;
        reports.emplace_back(report.begin(), report.end());
        return true;
    }
    void CheckDevices() override {}

    // The unit sends a report.
    void Inject(quint8 reportId, const Bytes& data) {
        emit InputReport(reportId, QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    }
    void FailRead(int error) { emit ReadError(error, QStringLiteral("READ ERROR: test")); }
    void Unplug() {
        // State is cleared before the signals, so their handlers already see no devices and no
        // claim.
        devices.clear();
        claimed.reset();
        emit Unplugged();
        emit DevicesChanged();
    }

    std::vector<HidDeviceInfo> devices{{"/dev/hidraw7", kUnitVendorId, kUnitProductId, "MERIDA", ""}};
    std::map<std::string, HidClaimError> failures;
    std::optional<HidDeviceInfo> claimed;
    std::size_t reportLength = 65;
    std::vector<Bytes> reports;
};

}  // namespace merida::test
