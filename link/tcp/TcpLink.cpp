#include "link/tcp/TcpLink.h"

// The socket is a plain non-blocking POSIX TCP socket watched by two QSocketNotifiers, so
// the editor and merida-cli need QtCore only: QtNetwork and the libraries it loads would
// cost every start of the editor for this one client socket.
//
// Connecting follows QTcpSocket: a numeric address (IPv4 or IPv6) is used at once, a host
// name is looked up on a worker of Qt's global thread pool (a lookup may wait seconds on a
// DNS server, the GUI thread must not), and the addresses are tried in the order the
// lookup gives them until one connects. The connection counts as made only once the event
// loop has seen the socket writable without a pending error.

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace merida {

struct TcpLink::Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
};

// Shared between the link and the worker doing its lookup. Only the GUI thread reads or
// changes `link`: Abort (Close, the destructor, the connect time-out) clears it, so a late
// answer finds no link.
struct TcpLink::Lookup {
    TcpLink* link = nullptr;
};

namespace {

// Bytes read in one go at most; the rest waits for the next turn of the event loop.
constexpr std::size_t kReadLimit = std::size_t{1} << 20;

// The address as QHostAddress::toString writes it: "127.0.0.1", "::1", "fe80::1%eth0".
QString AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        if (!inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text)) return {};
        return QString::fromLatin1(text);
    }
    if (address.ss_family != AF_INET6) return {};
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (!inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text)) return {};
    QString result = QString::fromLatin1(text);
    if (v6.sin6_scope_id != 0) {
        char name[IF_NAMESIZE] = {};
        result += QLatin1Char('%') + (if_indextoname(v6.sin6_scope_id, name) != nullptr
                                          ? QString::fromLatin1(name)
                                          : QString::number(v6.sin6_scope_id));
    }
    return result;
}

bool IsAnyIPv4(const sockaddr_storage& address) {
    return address.ss_family == AF_INET &&
           reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == htonl(INADDR_ANY);
}

}  // namespace

TcpLink::TcpLink(LinkOwner& owner, Scheduler& scheduler, std::uint8_t unitId, QString address,
                   quint16 port, QObject* parent)
    : QObject(parent),
      EngineLink(LinkKind::Network, scheduler, owner, unitId),
      address_(std::move(address)),
      port_(port) {
    readNotifier_ = std::make_unique<QSocketNotifier>(QSocketNotifier::Read);
    writeNotifier_ = std::make_unique<QSocketNotifier>(QSocketNotifier::Write);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadyRead(); });
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] { OnWritable(); });
    connectTimer_ = scheduler.CreateTimer([this] {
        // An unreachable host would keep the attempt going for a minute or more; give up
        // much sooner.
        if (state_ != State::Connected) Abort();
    });
}

TcpLink::~TcpLink() { Close(); }

// Every IPv4 and IPv6 address of host, in getaddrinfo's order. No AI_ADDRCONFIG: with only
// the loopback interface up it would drop "localhost"; an address of a family the machine
// cannot reach fails at once and the next one is tried.
std::vector<TcpLink::Endpoint> TcpLink::Resolve(const QByteArray& host, quint16 port, bool numericOnly) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<Endpoint> endpoints;
    if (getaddrinfo(host.constData(), service.c_str(), &hints, &found) != 0) return endpoints;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Endpoint e;
        std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
        e.length = a->ai_addrlen;
        endpoints.push_back(e);
    }
    freeaddrinfo(found);
    return endpoints;
}

bool TcpLink::Open() {
    if (opened_) return false;
    const QString address = address_.trimmed();
    if (address.isEmpty()) return false;
    // A literal address never waits for a lookup.
    std::vector<Endpoint> literal = Resolve(address.toUtf8(), port_, true);
    if (literal.size() == 1 && IsAnyIPv4(literal.front().address)) return false;
    opened_ = true;
    engine_.Start();
    connectTimer_->Start(connectTimeOutMs_);
    if (literal.empty()) {
        LookUp(address);
    } else {
        StartConnecting(std::move(literal));
    }
    return true;
}

void TcpLink::LookUp(const QString& name) {
    state_ = State::LookingUp;
    const QByteArray host = QUrl::toAce(name);
    // The answer comes back through the application object, which outlives the pool's
    // workers (its destructor waits for them); the link may be gone by then.
    QCoreApplication* app = QCoreApplication::instance();
    if (host.isEmpty() || app == nullptr) {
        state_ = State::Unconnected;
        return;
    }
    auto lookup = std::make_shared<Lookup>();
    lookup->link = this;
    lookup_ = lookup;
    const quint16 port = port_;
    QThreadPool::globalInstance()->start([lookup, host, port, app] {
        std::vector<Endpoint> endpoints = Resolve(host, port, false);
        QMetaObject::invokeMethod(
            app,
            [lookup, endpoints = std::move(endpoints)]() mutable {
                if (lookup->link) lookup->link->OnLookedUp(std::move(endpoints));
            },
            Qt::QueuedConnection);
    });
}

void TcpLink::OnLookedUp(std::vector<Endpoint> endpoints) {
    lookup_.reset();
    if (state_ != State::LookingUp) return;
    if (endpoints.empty()) {
        state_ = State::Unconnected;  // unknown name: left to the time-outs like any error
        return;
    }
    StartConnecting(std::move(endpoints));
}

void TcpLink::StartConnecting(std::vector<Endpoint> endpoints) {
    endpoints_ = std::move(endpoints);
    next_ = 0;
    state_ = State::Connecting;
    Status(QStringLiteral("Network Connecting"));
    if (state_ == State::Connecting) ConnectToNext();
}

void TcpLink::ConnectToNext() {
    while (next_ < endpoints_.size()) {
        const Endpoint& e = endpoints_[next_++];
        const int fd = ::socket(e.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) continue;
        // Even a connection that stands at once is reported from the event loop, once the
        // socket shows writable.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&e.address), e.length) == 0 || errno == EINPROGRESS ||
            errno == EINTR) {
            fd_ = fd;
            writeNotifier_->setSocket(fd_);
            writeNotifier_->setEnabled(true);
            return;
        }
        ::close(fd);
    }
    // Every address refused or unreachable: not reported, a unit that cannot be reached
    // never answers and the link's time-outs decide.
    Abort();
}

void TcpLink::OnWritable() {
    if (state_ == State::Connected) {
        Flush();
        return;
    }
    if (state_ != State::Connecting || fd_ < 0) return;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    Endpoint peer;
    peer.length = sizeof peer.address;
    if (error == 0 && ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer.address), &peer.length) != 0)
        error = errno;
    if (error != 0) {
        CloseSocket();
        ConnectToNext();
        return;
    }
    OnConnected(peer);
}

void TcpLink::OnConnected(const Endpoint& peer) {
    writeNotifier_->setEnabled(false);
    state_ = State::Connected;
    endpoints_.clear();
    connectTimer_->Stop();
    // One small frame per request: Nagle's algorithm would hold each one back.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    readNotifier_->setSocket(fd_);
    readNotifier_->setEnabled(true);
    Status(QStringLiteral("Connecting IP:") + AddressText(peer.address));
    if (writeOnConnect_ && state_ == State::Connected) {
        writeOnConnect_ = false;
        Send(lastFrame_);
    }
}

bool TcpLink::BytesWaitingToLeave() const { return outgoingAt_ < outgoing_.size(); }

void TcpLink::Close() {
    engine_.Stop();
    connectTimer_->Stop();
    Abort();
}

void TcpLink::Abort() {
    if (lookup_) {
        lookup_->link = nullptr;
        lookup_.reset();
    }
    CloseSocket();
    endpoints_.clear();
    state_ = State::Unconnected;
}

void TcpLink::CloseSocket() {
    // The notifiers let go of the socket before it is closed.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    outgoing_.clear();
    outgoingAt_ = 0;
}

bool TcpLink::IsConnected() const { return state_ == State::Connected; }

void TcpLink::Status(const QString& text) {
    if (statusSink_) statusSink_(text);
}

void TcpLink::WriteFrame(ByteView frame, bool resend) {
    (void)resend;
    lastFrame_.assign(frame.begin(), frame.end());
    // A frame handed over while the connection is still being made goes out once it
    // stands (only the latest: the engine has one request in flight).
    if (state_ == State::Connected) {
        Send(frame);
    } else if (state_ != State::Unconnected) {
        writeOnConnect_ = true;
    }
    Log("NET W ", frame, TrafficDirection::Sent);
}

void TcpLink::Send(ByteView bytes) {
    if (state_ != State::Connected) return;
    if (BytesWaitingToLeave()) {  // behind what is still waiting
        outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
        return;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            Lost();
            return;
        }
    }
    if (sent == bytes.size()) return;
    outgoing_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(sent), bytes.end());
    outgoingAt_ = 0;
    writeNotifier_->setEnabled(true);
}

void TcpLink::Flush() {
    while (BytesWaitingToLeave()) {
        const ssize_t n =
            ::send(fd_, outgoing_.data() + outgoingAt_, outgoing_.size() - outgoingAt_, MSG_NOSIGNAL);
        if (n >= 0) {
            outgoingAt_ += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;  // the notifier stays on
        } else if (errno != EINTR) {
            Lost();
            return;
        }
    }
    outgoing_.clear();
    outgoingAt_ = 0;
    writeNotifier_->setEnabled(false);
}

void TcpLink::OnReadyRead() {
    // The bytes are taken from a queued call, not from inside the notifier's signal: a
    // reply handler may close this link, which deletes the notifier, and a notifier must not
    // be deleted inside its own signal. The notifier rests until then (the socket stays
    // readable and would fire again and again).
    readNotifier_->setEnabled(false);
    if (readQueued_) return;
    readQueued_ = true;
    QMetaObject::invokeMethod(this, &TcpLink::ReadAvailable, Qt::QueuedConnection);
}

void TcpLink::OnPeerClosed() {
    if (!engine_.IsOpen()) return;
    engine_.Fail(LinkError::LINK_NO_REPLY);
}

// The connection broke while writing: lost like a connection the unit closes.
void TcpLink::Lost() {
    Abort();
    QMetaObject::invokeMethod(this, &TcpLink::OnPeerClosed, Qt::QueuedConnection);
}

void TcpLink::ReadAvailable() {
    readQueued_ = false;
    if (state_ != State::Connected || !engine_.IsOpen()) return;
    Bytes data;
    bool closed = false;  // end of stream, or the connection was reset
    std::uint8_t chunk[16384];
    while (data.size() < kReadLimit) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            data.insert(data.end(), chunk, chunk + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            closed = true;
            break;
        }
    }
    // A unit that closes the connection will answer nothing more: the link is reported
    // lost at once instead of after every resend has timed out, but only after what it
    // sent before closing has been delivered.
    if (closed) {
        Abort();
    } else {
        readNotifier_->setEnabled(true);  // bytes that arrive while a handler runs are read too
    }
    if (!data.empty()) {
        const ByteView bytes(data.data(), data.size());
        if (Logging()) Log("NET R ", UpToFrameLength(bytes), TrafficDirection::Received);
        // TCP keeps no message boundaries: a reply may come a byte at a time, or its last
        // bytes a little later, so every read goes to the cutter. Only a short read that
        // neither finished a frame nor left one begun is taken as the unit's hint to say
        // it again.
        const std::size_t delivered = engine_.FramesDelivered();
        engine_.Received(bytes);
        if (bytes.size() <= static_cast<std::size_t>(kShortRead) && engine_.IsOpen() && state_ == State::Connected &&
            engine_.FramesDelivered() == delivered && engine_.PartialFrameBytes() == 0 && !lastFrame_.empty()) {
            Send(lastFrame_);
            Log("NET RW ", lastFrame_, TrafficDirection::Sent);
        }
    }
    if (closed) QMetaObject::invokeMethod(this, &TcpLink::OnPeerClosed, Qt::QueuedConnection);
}

}  // namespace merida
