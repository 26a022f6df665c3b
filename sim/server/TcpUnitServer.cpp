#include "sim/server/TcpUnitServer.h"

namespace merida::sim {

TcpUnitServer::TcpUnitServer(UnitCore& unit, FaultPlan faults, QObject* parent)
    : QObject(parent),
      pump_(unit, faults, [this](const QByteArray& bytes) { Write(bytes); },
            // Queued: the session that asked for it is still on the stack.
            [this] { QMetaObject::invokeMethod(this, &TcpUnitServer::Drop, Qt::QueuedConnection); }) {
    server_.setMaxPendingConnections(8);
    connect(&server_, &QTcpServer::newConnection, this, &TcpUnitServer::TakeNextClient);
}

TcpUnitServer::~TcpUnitServer() {
    // The client socket is the QTcpServer's child and would report its disconnection to
    // this half-destroyed object while the members go.
    server_.disconnect(this);
    if (!client_.isNull()) {
        client_->disconnect(this);
        client_->abort();
    }
}

bool TcpUnitServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.listen(address, port)) return true;
    if (error) *error = server_.errorString();
    return false;
}

void TcpUnitServer::TakeNextClient() {
    while (client_.isNull() && server_.hasPendingConnections()) {
        QTcpSocket* socket = server_.nextPendingConnection();
        if (socket == nullptr) return;
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();  // gave up while it waited
            continue;
        }
        client_ = socket;
        socket->setReadBufferSize(64 * 1024);  // a flooding peer waits in the kernel, not in our memory
        pump_.Reset();
        connect(socket, &QTcpSocket::readyRead, this, &TcpUnitServer::OnReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &TcpUnitServer::OnDisconnected);
        emit ClientConnected(socket->peerAddress().toString() + ':' + QString::number(socket->peerPort()));
        // Bytes that arrived while the client waited its turn.
        if (socket->bytesAvailable() > 0) OnReadyRead();
    }
}

void TcpUnitServer::OnReadyRead() {
    QTcpSocket* socket = client_.data();
    if (socket == nullptr) return;
    // Read in slices: a peer that floods us never makes one huge buffer.
    while (client_ == socket && socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(64 * 1024);
        if (bytes.isEmpty()) break;
        pump_.Received(bytes);
    }
}

void TcpUnitServer::Write(const QByteArray& bytes) {
    if (client_.isNull()) return;
    if (client_->bytesToWrite() > kMaxUnsentBytes) {
        Drop();
        return;
    }
    client_->write(bytes);
}

void TcpUnitServer::Drop() {
    if (client_.isNull()) return;
    // Sends what is queued, then closes; OnDisconnected follows.
    client_->disconnectFromHost();
}

void TcpUnitServer::OnDisconnected() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (socket == nullptr || socket != client_.data()) return;
    socket->disconnect(this);
    socket->deleteLater();
    client_.clear();
    pump_.Reset();
    emit ClientDisconnected();
    TakeNextClient();
}

}  // namespace merida::sim
