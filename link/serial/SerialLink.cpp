/*
 * Carries the link engine over a serial port. Open validates the name and settings, opens and
 * configures a QSerialPort, discards stale buffered bytes and only then starts the engine.
 * Received bytes are not handled inside readyRead; a single queued ReadAvailable hands everything
 * available to the engine. Port errors close the port and fail the engine. ClosePort hands the
 * port to deleteLater, because it can be reached from the port's own signals.
 */
#include "link/serial/SerialLink.h"

#include <QMetaObject>

#include "link/serial/SerialPorts.h"

namespace merida {

SerialLink::SerialLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, QString portName,
                     QObject* parent)
    : QObject(parent), EngineLink(LinkKind::Serial, scheduler, owner, unitId), portName_(std::move(portName)) {}

SerialLink::~SerialLink() { Close(); }

// Default settings: kBaud, 8 data bits, no parity and one stop bit.
bool SerialLink::Open() { return Open(portName_, kBaud, 8, SerialParity::None, SerialStopBits::One); }

bool SerialLink::Open(const QString& portName, int baud, int byteSize, SerialParity parity,
                     SerialStopBits stopBits) {
    const QByteArray name = portName.toUtf8();
    if (!SerialOpenAllowed(std::string_view(name.constData(), static_cast<std::size_t>(name.size())), baud,
                           byteSize)) {
        openError_ = QStringLiteral("%1 at %2 baud cannot be opened: the port or the settings are out of range.")
                         .arg(portName)
                         .arg(baud);
        return false;
    }
    // opened_ is never cleared in this file, so a link opens at most once, even after Close.
    if (opened_) {
        openError_ = QStringLiteral("The link was opened before.");
        return false;
    }
    // portName_ changes only once the request has passed the range check.
    portName_ = portName;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        openError_ = QStringLiteral("%1 cannot be opened: %2").arg(portName, port->errorString());
        return false;
    }
    // The && chain stops at the first refused setting, so errorString describes that setting.
    const bool configured =
        port->setBaudRate(baud) && port->setDataBits(static_cast<QSerialPort::DataBits>(byteSize)) &&
        port->setParity(parity == SerialParity::None  ? QSerialPort::NoParity
                        : parity == SerialParity::Odd ? QSerialPort::OddParity
                                                      : QSerialPort::EvenParity) &&
        port->setStopBits(stopBits == SerialStopBits::One ? QSerialPort::OneStop : QSerialPort::TwoStop) &&
        port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        openError_ = QStringLiteral("%1 refused the settings: %2").arg(portName, port->errorString());
        // The closed port is destroyed when port goes out of scope on return.
        port->close();
        return false;
    }
    // Whatever an earlier user of the port left in its buffers is not ours.
    port->clear(QSerialPort::AllDirections);
    port->clearError();
    port_ = std::move(port);
    opened_ = true;
    openError_.clear();
    // Connected only after the port is stored and configured; the engine starts last, once reads
    // can arrive.
    QObject::connect(port_.get(), &QIODevice::readyRead, this, &SerialLink::OnReadyRead);
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, this, &SerialLink::OnError);
    engine_.Start();
    return true;
}

bool SerialLink::BytesWaitingToLeave() const { return port_ && port_->bytesToWrite() > 0; }

void SerialLink::Close() {
    engine_.Stop();
    ClosePort();
}

void SerialLink::ClosePort() {
    if (!port_) return;
    // Cuts every connection from the port to this link, so no OnError or OnReadyRead follows. A
    // ReadAvailable already queued still runs, but it returns because port_ is null.
    port_->disconnect(this);
    if (port_->isOpen()) {
        port_->clear(QSerialPort::AllDirections);
        port_->close();
    }
    // Destroyed later: this may run inside one of the port's own signals.
    port_.release()->deleteLater();
}

void SerialLink::WriteFrame(ByteView frame, bool resend) {
    // Resends are not logged, so the traffic log shows each frame once.
    if (!resend) Log("COM W ", frame, TrafficDirection::Sent);
    // With the port closed, the frame is dropped without any report.
    if (port_ && port_->isOpen())
        port_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
}

void SerialLink::FrameCut(ByteView frame) { Log("COM R ", frame, TrafficDirection::Received); }

void SerialLink::OnReadyRead() {
    // Taken from a queued call, not from inside the port's signal: a reply handler may
    // close the port, which must not happen inside the port's own signal.
    if (readQueued_) return;
    // Any number of readyRead signals before the queued call runs are combined into one read.
    readQueued_ = true;
    QMetaObject::invokeMethod(this, &SerialLink::ReadAvailable, Qt::QueuedConnection);
}

void SerialLink::ReadAvailable() {
    // Cleared first, so bytes arriving while the engine handles this batch queue another read.
    readQueued_ = false;
    // The port or engine may have closed between posting and running this call.
    if (!port_ || !port_->isOpen() || !engine_.IsOpen()) return;
    const QByteArray data = port_->readAll();
    if (data.isEmpty()) return;
    engine_.Received(ByteView(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
}

void SerialLink::OnError(QSerialPort::SerialPortError error) {
    // NoError and TimeoutError are ignored.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) return;
    const bool portFailed = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                            error == QSerialPort::WriteError || error == QSerialPort::DeviceNotFoundError;
    // The port is closed before Fail, so handlers of the failure already find it closed.
    ClosePort();
    engine_.Fail(portFailed ? LinkError::LINK_PORT_ERROR : LinkError::LINK_WAIT_FAILED);
}

}  // namespace merida
