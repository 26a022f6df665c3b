#pragma once
// Carries one connection's bytes through a UnitSession and its replies back to the peer,
// with the session's latency: replies leave in order, each `latencyMs` after the bytes that
// caused it arrived. The transport supplies how to write and how to drop the connection.
//
// Memory stays bounded: replies waiting for their time beyond kMaxQueuedBytes are dropped,
// as a unit with a full transmit buffer would.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

#include "sim/UnitCore.h"

namespace merida::sim {

class SessionPump : public QObject {
    Q_OBJECT
public:
    using WriteFunction = std::function<void(const QByteArray& bytes)>;
    using CloseFunction = std::function<void()>;

    static constexpr qsizetype kMaxQueuedBytes = 1 << 20;

    SessionPump(UnitCore& unit, FaultPlan faults, WriteFunction write, CloseFunction close,
                QObject* parent = nullptr);

    // Bytes from the peer. Ignored after the session asked to drop the connection, until
    // Reset.
    void Received(ByteView bytes);
    void Received(const QByteArray& bytes);
    // A new peer (or the old one gone): forgets queued replies, the partial frame and the
    // fault counters.
    void Reset();

    bool Closing() const { return closing_; }

private:
    struct Pending {
        QByteArray bytes;
        bool close = false;
        qint64 dueMs = 0;
    };
    void Deliver(Pending pending);
    void OnTimer();

    UnitSession session_;
    WriteFunction write_;
    CloseFunction close_;
    std::deque<Pending> queue_;
    qsizetype queuedBytes_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
    bool closing_ = false;
};

}  // namespace merida::sim
