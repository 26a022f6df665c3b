#pragma once
// The network link: a non-blocking TCP client of the unit (port 9761) carrying the frames
// unchanged, one write per frame, under the request/reply rules of LinkEngine.
//
// Open starts connecting in the background and returns at once; a connect attempt that
// has not succeeded after the connect time-out is abandoned. Connection errors are not
// reported: a unit that cannot be reached simply never answers, and the link's time-outs
// (and the connection search's watchdog) decide. Frames written while the connection is
// still being made go out once it stands.
//
// A connection the unit closes is a lost link: LINK_NO_REPLY at once (after what the unit
// sent before closing has been delivered), as the time-outs would report it later.
//
// Every read goes to the frame cutter, whatever its size: TCP keeps no message
// boundaries, and a reply may arrive a byte at a time. A read of 5 bytes or fewer that
// completes no frame and leaves none begun (noise) makes the link write the last frame
// again at once ("NET RW ") so that the unit answers it afresh.
//
// Traffic log: "NET W " per frame written (resends included), "NET R " per read (up to
// the length of its first frame), "NET RW " per immediate re-write.

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "link/EngineLink.h"

class QSocketNotifier;

namespace merida {

class TcpLink final : public QObject, public EngineLink {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = kUnitTcpPort;
    static constexpr int kDefaultConnectTimeOutMs = 3000;
    // A read of at most this many bytes that is only noise asks again; see above.
    static constexpr qint64 kShortRead = 5;

    // address: the unit's IPv4 address ("192.168.1.101") or host name; port: 9761 except
    // for tests and the simulator. The unit ID goes into the keep-alive poll.
    TcpLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, QString address,
             quint16 port = kDefaultPort, QObject* parent = nullptr);
    ~TcpLink() override;

    // False when the link was opened before or the address is empty or 0.0.0.0 (no
    // address known); otherwise connecting has started.
    bool Open() override;
    void Close() override;

    // Texts for the connect dialog's status line: "Network Connecting" when the attempt
    // starts, "Connecting IP:" followed directly by the address once connected.
    void SetStatusSink(std::function<void(const QString&)> sink) { statusSink_ = std::move(sink); }
    void SetConnectTimeOut(int ms) { connectTimeOutMs_ = ms; }
    bool IsConnected() const;
    QString Address() const { return address_; }
    quint16 Port() const { return port_; }

private:
    enum class State { Unconnected, LookingUp, Connecting, Connected };
    struct Endpoint;  // one address to try, as getaddrinfo gives it
    struct Lookup;    // a name lookup on a worker thread

    static std::vector<Endpoint> Resolve(const QByteArray& host, quint16 port, bool numericOnly);
    void WriteFrame(ByteView frame, bool resend) override;
    bool BytesWaitingToLeave() const override;
    void LookUp(const QString& name);
    void OnLookedUp(std::vector<Endpoint> endpoints);
    void StartConnecting(std::vector<Endpoint> endpoints);
    void ConnectToNext();
    void OnWritable();
    void OnConnected(const Endpoint& peer);
    void Send(ByteView bytes);
    void Flush();
    void OnReadyRead();
    void ReadAvailable();
    void OnPeerClosed();
    void Lost();
    void Abort();
    void CloseSocket();
    void Status(const QString& text);

    QString address_;
    quint16 port_;
    int connectTimeOutMs_ = kDefaultConnectTimeOutMs;
    State state_ = State::Unconnected;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;  // connect finished, or room to write
    std::vector<Endpoint> endpoints_;  // addresses still to try, from next_ on
    std::size_t next_ = 0;
    std::shared_ptr<Lookup> lookup_;
    Bytes outgoing_;  // written bytes the socket did not take yet, from outgoingAt_ on
    std::size_t outgoingAt_ = 0;
    std::unique_ptr<Timer> connectTimer_;
    std::function<void(const QString&)> statusSink_;
    Bytes lastFrame_;  // the frame written last, for the immediate re-write
    bool writeOnConnect_ = false;  // a frame was handed over before the connection stood
    bool opened_ = false;
    bool readQueued_ = false;
};

}  // namespace merida
