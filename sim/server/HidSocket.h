#pragma once
// The simulated HID bus between two programs: merida-sim --hid NAME serves the unit on a
// local socket, and the editor or the CLI uses a SocketHidController(NAME) in place of the
// hidapi controller, so the USB link runs end to end without hardware.
//
// NAME is a QLocalServer name: a plain name lives in the system's temporary folder, an
// absolute path is used as it stands. Only the user who started merida-sim may connect.
//
// On the socket both directions carry fixed records of kHidReportLength (65) bytes: the
// report ID (0) and the 64 data bytes of one output report (to the unit) or one input report
// (from it), one frame per report as in HidReports.h. One connection is one claim of the
// device: the unit forgets its partial frame when a connection ends. When the unit restarts
// it closes the connection; the controller reports the device unplugged and, as long as
// the server is there, present again.

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "link/hid/HidController.h"
#include "sim/UnitCore.h"
#include "sim/server/SessionPump.h"

namespace merida::sim {

// The unit's side, in merida-sim.
class HidSocketServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 1 << 20;

    HidSocketServer(UnitCore& unit, FaultPlan faults, QObject* parent = nullptr);
    ~HidSocketServer() override;
    HidSocketServer(const HidSocketServer&) = delete;
    HidSocketServer& operator=(const HidSocketServer&) = delete;

    // Replaces a stale socket of the same name left by a crashed run.
    bool Listen(const QString& name, QString* error = nullptr);
    QString FullName() const { return server_.fullServerName(); }
    bool HasClient() const { return !client_.isNull(); }

signals:
    void ClientConnected();
    void ClientDisconnected();

private:
    void TakeNextClient();
    void OnReadyRead();
    void OnDisconnected();
    void Write(const QByteArray& bytes);
    void Drop();

    QLocalServer server_;
    QPointer<QLocalSocket> client_;
    QByteArray partial_;  // less than one record
    SessionPump pump_;
};

// The editor's side: a HidController whose one possible device is the unit behind the
// socket. Presence is the socket being there (looked at every kPresenceCheckMs and on
// CheckDevices); claiming connects.
class SocketHidController : public HidController {
    Q_OBJECT
public:
    static constexpr int kPresenceCheckMs = 500;

    explicit SocketHidController(QString serverName, QObject* parent = nullptr);
    ~SocketHidController() override;
    SocketHidController(const SocketHidController&) = delete;
    SocketHidController& operator=(const SocketHidController&) = delete;

    std::vector<HidDeviceInfo> Enumerate() override;
    HidClaimResult Claim(const HidDeviceInfo& device) override;
    void Release() override;
    std::optional<HidDeviceInfo> Claimed() const override;
    std::size_t OutputReportLength() const override;
    bool WriteReport(ByteView report) override;
    void CheckDevices() override;

    HidDeviceInfo Device() const;

private:
    bool Present() const;
    void OnReadyRead();
    void OnDisconnected();

    QString name_;
    QString path_;  // the socket file
    QLocalSocket socket_;
    QByteArray partial_;
    bool claimed_ = false;
    quint64 generation_ = 0;  // one per claim
    bool lastSeen_ = false;
    QTimer presence_;
};

}  // namespace merida::sim
