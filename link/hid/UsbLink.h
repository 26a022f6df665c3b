#pragma once
// The USB link: each frame is one HID output report of the claimed device (report ID 0,
// the frame, zero padding up to the device's report length); each input report carries
// one frame from its start. The request/reply rules are LinkEngine's, with the USB
// difference that a frame is given up only after four more time-outs (none for command
// code 5).
//
// The HidController belongs to the caller and must outlive the link. The link does not
// watch for unplugging (the connection manager does, through the controller's
// Unplugged signal); with no device claimed a write is skipped and the time-outs decide.
//
// Traffic log: "USB W 00  " and the frame per report written (resends included),
// "USB R %02X  " (report ID) and the frame per input report.

#include <QByteArray>
#include <QObject>

#include "link/EngineLink.h"
#include "link/hid/HidController.h"

namespace merida {

class UsbLink final : public QObject, public EngineLink {
    Q_OBJECT
public:
    UsbLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, HidController& controller,
             QObject* parent = nullptr);
    ~UsbLink() override;

    // Starts listening to the controller's input reports; false when opened before.
    bool Open() override;
    void Close() override;

private:
    void WriteFrame(ByteView frame, bool resend) override;
    void OnInputReport(quint8 reportId, const QByteArray& data);

    HidController& controller_;
    QMetaObject::Connection reports_;
    Bytes report_;  // reused output report buffer
    bool opened_ = false;
};

}  // namespace merida
