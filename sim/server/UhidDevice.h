#pragma once
// The virtual unit as a real kernel HID device, through Linux's /dev/uhid: the editor's
// hidapi controller then finds it like a unit on a USB cable (vendor 0x0168, product
// 0x0821; 64-byte input and output reports without report IDs). Needs write access to
// /dev/uhid, which most systems grant to root only.
//
// When the unit restarts (0x04, --disconnect-after) the device is destroyed and created
// again kRestartMs later, as a real unit re-enumerates after a reset.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

#include "sim/UnitCore.h"
#include "sim/server/SessionPump.h"

namespace merida::sim {

// A vendor-defined collection with one 64-byte input and one 64-byte output report.
inline constexpr std::array<std::uint8_t, 27> kUnitReportDescriptor{
    0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x40,        //   report count 64
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input (data, variable, absolute)
    0x95, 0x40,        //   report count 64
    0x09, 0x01,        //   usage 1
    0x91, 0x02,        //   output (data, variable, absolute)
    0xC0,              // end collection
};

class UhidDevice : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestartMs = 500;
    static constexpr const char* kPath = "/dev/uhid";

    UhidDevice(UnitCore& unit, FaultPlan faults, QObject* parent = nullptr);
    ~UhidDevice() override;
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    static bool Available();
    // Opens /dev/uhid and creates the device. On failure `error` says why.
    bool Open(QString* error = nullptr);

private:
    bool Create(QString* error);
    void Destroy();
    void OnReadable();
    void SendToHost(const QByteArray& bytes);
    void Restart();
    bool WriteEvent(const void* event, std::size_t size);

    int fd_ = -1;
    bool created_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer recreate_;
    SessionPump pump_;
};

}  // namespace merida::sim
