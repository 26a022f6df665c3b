#pragma once
// The HID side of the USB link: finds the unit among the system's HID devices, claims one,
// writes its output reports and reports what happens to it. The controller lives for the
// whole run (the claimed device outlives any one link); UsbLink borrows it while a USB
// link exists.
//
// Implementations: HidApiController (hidapi, hidraw backend), the simulator's virtual
// bus, and the tests' fake. All member functions are called on the GUI thread, and every
// signal is emitted on the GUI thread.
//
// Contract for implementations:
//  - Only devices with vendor ID 0x0168 and product ID 0x0821 are ever listed, claimed or
//    reported; nothing else about a device is looked at.
//  - At most one device is claimed at a time; Claim releases the one claimed before.
//  - Input reports are emitted in arrival order, and asynchronously: never from inside
//    WriteReport, Claim or Release. (UsbLink copes if a report arrives from inside
//    WriteReport, but a unit that answers a report synchronously would otherwise recurse
//    through the whole request sequence.)
//  - After Release returns no further InputReport or ReadError of that device is emitted.
//  - A claimed device that disappears is released by the controller itself, which then
//    emits Unplugged (once) and DevicesChanged.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Command.h"

namespace merida {

inline constexpr std::uint16_t kUnitVendorId = 0x0168;
inline constexpr std::uint16_t kUnitProductId = 0x0821;

// Name of the udev rule shipped for the unit (installed under lib/udev/rules.d).
inline constexpr const char* kUdevRuleName = "70-merida.rules";

struct HidDeviceInfo {
    std::string path;  // identifies the device to Claim; unique among the present devices
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string product;  // product string for display; may be empty
    std::string serial;   // serial number string for display; may be empty

    bool operator==(const HidDeviceInfo&) const = default;
};

enum class HidClaimError : std::uint8_t {
    None,
    NotFound,          // no matching device at that path (or none present at all)
    PermissionDenied,  // the device exists but this user may not open it
    Failed,            // any other failure to open it
};

struct HidClaimResult {
    HidClaimError error = HidClaimError::None;
    // Plain words for the user when error != None. For PermissionDenied it names the
    // udev rule that grants access (see PermissionDeniedText).
    QString message;

    bool Ok() const { return error == HidClaimError::None; }
};

class HidController : public QObject {
    Q_OBJECT
public:
    explicit HidController(QObject* parent = nullptr) : QObject(parent) {}
    ~HidController() override = default;
    HidController(const HidController&) = delete;
    HidController& operator=(const HidController&) = delete;

    // The unit's devices present now, in a stable order. Never fails: a system without
    // HID support simply has none.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;

    // Opens the device and starts reading its input reports (releasing any device claimed
    // before). On failure nothing is claimed.
    virtual HidClaimResult Claim(const HidDeviceInfo& device) = 0;

    // Stops reading and closes the claimed device; does nothing when none is claimed.
    virtual void Release() = 0;

    virtual std::optional<HidDeviceInfo> Claimed() const = 0;
    bool IsClaimed() const { return Claimed().has_value(); }

    // Length L in bytes of the claimed device's output report, report ID byte included,
    // as the device's descriptor states it; 0 when nothing is claimed.
    virtual std::size_t OutputReportLength() const = 0;

    // Writes one output report to the claimed device: report[0] is the report ID, and
    // report.size() must equal OutputReportLength(). False when nothing is claimed, the
    // size is wrong or the write failed.
    virtual bool WriteReport(ByteView report) = 0;

    // Takes a fresh look at the devices now instead of waiting for the next notice:
    // emits DevicesChanged when the set of the unit's devices differs from the last look,
    // and Unplugged when the claimed device has gone.
    virtual void CheckDevices() = 0;

    // Enumerates and claims the first of the unit's devices that opens. When none opens,
    // returns the first failure (PermissionDenied ranks above the others, so the user learns
    // about the udev rule); NotFound when no device is present. Keeps a claimed device.
    HidClaimResult ClaimUnit();

    // The user-facing message for a device this user may not open.
    static QString PermissionDeniedText(const QString& path);

signals:
    // One input report of the claimed device: its report ID (0 for a device without
    // numbered reports) and its data bytes without the ID byte.
    void InputReport(quint8 reportId, const QByteArray& data);
    // Reading the claimed device failed. text is the whole message for the user:
    // "READ ERROR: " followed by the system's text for errorCode. Nothing else changes.
    void ReadError(int errorCode, const QString& text);
    // The set of the unit's devices changed (one arrived or one left).
    void DevicesChanged();
    // The claimed device went away; it has been released already.
    void Unplugged();
};

}  // namespace merida
