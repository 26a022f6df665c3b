#pragma once
// The virtual unit on TCP: one client at a time. Further clients wait in the listen queue
// (their connect succeeds, nothing is answered) and are taken in turn after the current one
// disconnects. A client that stops reading its replies is dropped once more than
// kMaxUnsentBytes wait to be sent, so the server's memory stays bounded.

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include "sim/UnitCore.h"
#include "sim/server/SessionPump.h"

namespace merida::sim {

class TcpUnitServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 1 << 20;

    TcpUnitServer(UnitCore& unit, FaultPlan faults, QObject* parent = nullptr);
    ~TcpUnitServer() override;
    TcpUnitServer(const TcpUnitServer&) = delete;
    TcpUnitServer& operator=(const TcpUnitServer&) = delete;

    // Starts listening; port 0 lets the system choose (see Port()). On failure `error`
    // says why.
    bool Listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    QHostAddress Address() const { return server_.serverAddress(); }
    quint16 Port() const { return server_.serverPort(); }
    bool HasClient() const { return !client_.isNull(); }

signals:
    void ClientConnected(const QString& peer);
    void ClientDisconnected();

private:
    void TakeNextClient();
    void OnReadyRead();
    void OnDisconnected();
    void Write(const QByteArray& bytes);
    void Drop();

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    SessionPump pump_;
};

}  // namespace merida::sim
