#pragma once
// The serial link: the frames travel unchanged on a serial port (115200 8N1), under the
// request/reply rules of LinkEngine. The port is read and written event-driven on the
// GUI thread (QSerialPort).
//
// Opening purges both directions of the port; so does closing. Any port error (a
// USB adapter pulled out, a hung-up pseudo-terminal) closes the port at once, since such
// a port otherwise keeps reporting errors, and stops the link: LINK_PORT_ERROR for
// errors of the port itself (gone, read, write), LINK_WAIT_FAILED for anything else.
//
// Traffic log: "COM W " once per frame handed to the link (resends are not logged
// again), "COM R " per complete frame received.

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <memory>

#include "link/EngineLink.h"

namespace merida {

enum class SerialParity : std::uint8_t { None, Odd, Even };
enum class SerialStopBits : std::uint8_t { One, Two };

class SerialLink final : public QObject, public EngineLink {
    Q_OBJECT
public:
    static constexpr int kBaud = 115200;

    // portName: a device path from ListSerialPorts, or any serial device path (a
    // pseudo-terminal for the simulator). The unit ID goes into the keep-alive poll.
    SerialLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, QString portName,
              QObject* parent = nullptr);
    ~SerialLink() override;

    // Opens the port given at construction at 115200 8N1.
    bool Open() override;
    // False, without touching the system, when SerialOpenAllowed refuses the settings or
    // the link was opened before; false when the port cannot be opened exclusively or
    // refuses the settings.
    bool Open(const QString& portName, int baud, int byteSize, SerialParity parity,
              SerialStopBits stopBits);
    void Close() override;

    QString PortName() const { return portName_; }
    // Why the last Open failed, in plain words (empty after a successful Open).
    QString OpenError() const { return openError_; }

private:
    void WriteFrame(ByteView frame, bool resend) override;
    bool BytesWaitingToLeave() const override;
    void FrameCut(ByteView frame) override;
    void OnReadyRead();
    void ReadAvailable();
    void OnError(QSerialPort::SerialPortError error);
    void ClosePort();

    QString portName_;
    QString openError_;
    std::unique_ptr<QSerialPort> port_;
    bool opened_ = false;
    bool readQueued_ = false;
};

}  // namespace merida
