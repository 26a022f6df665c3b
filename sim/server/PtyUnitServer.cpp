#include "sim/server/PtyUnitServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace merida::sim {

PtyUnitServer::PtyUnitServer(UnitCore& unit, FaultPlan faults, QObject* parent)
    : QObject(parent),
      pump_(unit, faults, [this](const QByteArray& bytes) { Write(bytes); },
            // A restart over a serial line: the line stays, the session is forgotten (queued,
            // the session that asked for it is still on the stack).
            [this] { QMetaObject::invokeMethod(this, [this] { pump_.Reset(); }, Qt::QueuedConnection); }) {
    peerCheck_.setInterval(kPeerCheckMs);
    connect(&peerCheck_, &QTimer::timeout, this, &PtyUnitServer::CheckPeer);
}

PtyUnitServer::~PtyUnitServer() {
    readNotifier_.reset();
    writeNotifier_.reset();
    if (master_ >= 0) ::close(master_);
}

bool PtyUnitServer::Open(QString* error) {
    auto fail = [&](const char* what) {
        if (error) *error = QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
        if (master_ >= 0) ::close(master_);
        master_ = -1;
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0) return fail("grantpt");
    if (::unlockpt(master_) != 0) return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
    // Raw line: no echo, no line editing, no CR/LF translation, 8 bits. A serial client sets
    // its own attributes on open as well; these cover clients that do not.
    termios tio{};
    if (::tcgetattr(master_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B115200);
        ::tcsetattr(master_, TCSANOW, &tio);
    }
    path_ = QString::fromLocal8Bit(name);

    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PtyUnitServer::OnReadable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PtyUnitServer::OnWritable);
    return true;
}

void PtyUnitServer::OnReadable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            pump_.Received(ByteView(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // EIO: nobody holds the terminal any more.
        LosePeer();
        return;
    }
}

void PtyUnitServer::LosePeer() {
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    unsent_.clear();
    pump_.Reset();
    peerCheck_.start();
    emit PeerGone();
}

void PtyUnitServer::CheckPeer() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return;
    // The hang-up condition clears as soon as someone opens the terminal again.
    if (p.revents & POLLHUP) return;
    peerCheck_.stop();
    readNotifier_->setEnabled(true);
}

void PtyUnitServer::Write(const QByteArray& bytes) {
    if (master_ < 0 || peerCheck_.isActive()) return;
    if (unsent_.size() + bytes.size() > kMaxUnsentBytes) return;  // nobody reads: drop
    unsent_.append(bytes);
    Flush();
}

void PtyUnitServer::Flush() {
    while (!unsent_.isEmpty()) {
        const ssize_t n = ::write(master_, unsent_.constData(), static_cast<std::size_t>(unsent_.size()));
        if (n > 0) {
            unsent_.remove(0, static_cast<qsizetype>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        unsent_.clear();  // EIO: the peer went; OnReadable notices
        break;
    }
    writeNotifier_->setEnabled(false);
}

void PtyUnitServer::OnWritable() { Flush(); }

}  // namespace merida::sim
