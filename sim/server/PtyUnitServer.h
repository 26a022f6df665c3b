#pragma once
// The virtual unit behind a pseudo-terminal, for the editor's and the CLI's serial link:
// open Path() as a serial port (any baud rate works; the line is raw).
//
// The far end can come and go: when the last process holding the terminal closes it, the
// unit forgets the partial frame and queued replies, and it notices the next open by
// checking the line every kPeerCheckMs. When the session drops the connection (restart,
// --disconnect-after) the line itself stays, as a serial cable would: the unit only
// forgets the session, as a restarting unit does.

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

#include "sim/UnitCore.h"
#include "sim/server/SessionPump.h"

namespace merida::sim {

class PtyUnitServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeerCheckMs = 100;
    static constexpr qsizetype kMaxUnsentBytes = 1 << 20;

    PtyUnitServer(UnitCore& unit, FaultPlan faults, QObject* parent = nullptr);
    ~PtyUnitServer() override;
    PtyUnitServer(const PtyUnitServer&) = delete;
    PtyUnitServer& operator=(const PtyUnitServer&) = delete;

    // Creates the pseudo-terminal. On failure `error` says why.
    bool Open(QString* error = nullptr);
    // The terminal's path (/dev/pts/N); empty before Open.
    QString Path() const { return path_; }

signals:
    void PeerGone();

private:
    void OnReadable();
    void OnWritable();
    void CheckPeer();
    void Write(const QByteArray& bytes);
    void Flush();
    void LosePeer();

    int master_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer peerCheck_;
    QByteArray unsent_;  // what the terminal's buffer could not take yet
    SessionPump pump_;
};

}  // namespace merida::sim
