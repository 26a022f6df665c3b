#pragma once
// The HidController of the programs: hidapi with its hidraw backend.
//
// The claimed device is opened twice: one handle is read by a thread of its own (hidapi
// reads block), the other is written on the GUI thread, so that no hidapi handle is ever
// used by two threads. The reader hands each report to the GUI thread with a queued call
// and is stopped and joined before the device is closed. Reports still queued from a
// released device are dropped.
//
// Devices are looked at every second (and on CheckDevices): a cheap enumeration that
// needs no udev daemon, so arrival and removal are noticed in containers too.

#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "link/hid/HidController.h"

struct hid_device_;

namespace merida {

class HidApiController final : public HidController {
    Q_OBJECT
public:
    static constexpr int kDefaultWatchIntervalMs = 1000;

    explicit HidApiController(QObject* parent = nullptr);
    ~HidApiController() override;

    std::vector<HidDeviceInfo> Enumerate() override;
    HidClaimResult Claim(const HidDeviceInfo& device) override;
    void Release() override;
    std::optional<HidDeviceInfo> Claimed() const override { return claimed_; }
    std::size_t OutputReportLength() const override { return claimed_ ? outputLength_ : 0; }
    bool WriteReport(ByteView report) override;
    void CheckDevices() override;

    // 0 stops watching; CheckDevices still works.
    void SetWatchInterval(int ms);

private:
    struct HidCloser {
        void operator()(hid_device_* device) const;
    };
    using Handle = std::unique_ptr<hid_device_, HidCloser>;

    void ReadLoop(hid_device_* device, std::uint64_t generation, std::size_t reportSize, bool numbered);
    void OnReport(std::uint64_t generation, const QByteArray& report);
    void OnReadFailed(std::uint64_t generation, int error);

    std::optional<HidDeviceInfo> claimed_;
    std::vector<HidDeviceInfo> lastSeen_;
    std::size_t outputLength_ = 0;
    bool numbered_ = false;
    Handle writer_;
    Handle reader_;
    std::thread readThread_;
    std::atomic<bool> stopReading_{false};
    std::uint64_t generation_ = 0;  // which claim queued reports belong to
    QTimer watch_;
};

}  // namespace merida
