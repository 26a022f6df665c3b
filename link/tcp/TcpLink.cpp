#include "link/tcp/TcpLink.h"

#include <QHostAddress>
#include <QMetaObject>

namespace merida {

TcpLink::TcpLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, QString address,
                   quint16 port, QObject* parent)
    : QObject(parent),
      EngineLink(LinkKind::Network, scheduler, owner, unitId),
      address_(std::move(address)),
      port_(port) {
    connectTimer_ = scheduler.CreateTimer([this] {
        // QTcpSocket would wait about 30 s on an unreachable host; give up much sooner.
        if (socket_ && socket_->state() != QAbstractSocket::ConnectedState) socket_->abort();
    });
}

TcpLink::~TcpLink() { Close(); }

bool TcpLink::Open() {
    if (opened_) return false;
    const QString address = address_.trimmed();
    if (address.isEmpty() || QHostAddress(address) == QHostAddress(QHostAddress::AnyIPv4)) return false;
    opened_ = true;
    socket_ = std::make_unique<QTcpSocket>();
    QObject::connect(socket_.get(), &QAbstractSocket::stateChanged, this,
                     [this](QAbstractSocket::SocketState state) {
                         if (state == QAbstractSocket::ConnectingState) Status(QStringLiteral("Network Connecting"));
                     });
    QObject::connect(socket_.get(), &QAbstractSocket::connected, this, [this] {
        connectTimer_->Stop();
        // One small frame per request: Nagle's algorithm would hold each one back.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Status(QStringLiteral("Connecting IP:") + socket_->peerAddress().toString());
        if (writeOnConnect_) {
            writeOnConnect_ = false;
            socket_->write(reinterpret_cast<const char*>(lastFrame_.data()), static_cast<qint64>(lastFrame_.size()));
            socket_->flush();
        }
    });
    // Errors are left to the link's time-outs: a unit that cannot be reached never answers.
    QObject::connect(socket_.get(), &QIODevice::readyRead, this, &TcpLink::OnReadyRead);
    // A unit that closes the connection will answer nothing more: report the link lost at
    // once instead of after every resend has timed out. Queued behind the read of what it
    // sent before closing, which is still delivered.
    QObject::connect(socket_.get(), &QAbstractSocket::disconnected, this, &TcpLink::OnPeerClosed,
                     Qt::QueuedConnection);
    engine_.Start();
    connectTimer_->Start(connectTimeOutMs_);
    socket_->connectToHost(address, port_);
    return true;
}

bool TcpLink::BytesWaitingToLeave() const { return socket_ && socket_->bytesToWrite() > 0; }

void TcpLink::Close() {
    engine_.Stop();
    connectTimer_->Stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.reset();
    }
}

bool TcpLink::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TcpLink::Status(const QString& text) {
    if (statusSink_) statusSink_(text);
}

void TcpLink::WriteFrame(ByteView frame, bool resend) {
    (void)resend;
    lastFrame_.assign(frame.begin(), frame.end());
    // A frame handed over while the connection is still being made goes out once it
    // stands (only the latest: the engine has one request in flight). Writing into a
    // socket that is not connected yet would be refused by Qt with a warning.
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        socket_->flush();
    } else if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState) {
        writeOnConnect_ = true;
    }
    Log("NET W ", frame, TrafficDirection::Sent);
}

void TcpLink::OnReadyRead() {
    // The bytes are taken from a queued call, not from inside the socket's signal: a reply
    // handler may run a nested event loop, close this link or destroy it.
    if (readQueued_) return;
    readQueued_ = true;
    QMetaObject::invokeMethod(this, &TcpLink::ReadAvailable, Qt::QueuedConnection);
}

void TcpLink::OnPeerClosed() {
    if (!socket_ || !engine_.IsOpen()) return;
    engine_.Fail(LinkError::LINK_NO_REPLY);
}

void TcpLink::ReadAvailable() {
    readQueued_ = false;
    if (!socket_ || !engine_.IsOpen()) return;
    const QByteArray data = socket_->readAll();
    if (data.isEmpty()) return;
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                         static_cast<std::size_t>(data.size()));
    if (Logging()) Log("NET R ", UpToFrameLength(bytes), TrafficDirection::Received);
    if (data.size() > kShortRead) {
        if (!engine_.Received(bytes)) return;  // this link is gone
        return;
    }
    if (lastFrame_.empty()) return;
    socket_->write(reinterpret_cast<const char*>(lastFrame_.data()), static_cast<qint64>(lastFrame_.size()));
    socket_->flush();
    Log("NET RW ", lastFrame_, TrafficDirection::Sent);
}

}  // namespace merida
