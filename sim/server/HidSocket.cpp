/*
 * Carries unit frames over a local socket as fixed records of one report ID byte followed by one
 * report. The server serves one client at a time: it cuts whole records from partial_, hands each
 * record's frame to the SessionPump, and writes the pump's replies back as records; further peers
 * wait as pending connections until the current one goes. The controller treats the socket file as
 * the device and one connection as one claim, and it counts claims in generation_ so no record of
 * an ended claim is delivered.
 */
#include "sim/server/HidSocket.h"

#include <QDir>
#include <QFileInfo>

#include "sim/HidReports.h"

namespace merida::sim {
namespace {

constexpr qsizetype kRecord = static_cast<qsizetype>(kHidReportLength);

ByteView View(const QByteArray& bytes, qsizetype from = 0) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + from,
                    static_cast<std::size_t>(bytes.size() - from));
}

}  // namespace

// ---- HidSocketServer ----------------------------------------------------------------------

HidSocketServer::HidSocketServer(UnitCore& unit, FaultPlan faults, QObject* parent)
    : QObject(parent),
      pump_(unit, faults, [this](const QByteArray& bytes) { Write(bytes); },
            [this] { QMetaObject::invokeMethod(this, &HidSocketServer::Drop, Qt::QueuedConnection); }) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Peers beyond the first queue here until OnDisconnected takes the next one.
    server_.setMaxPendingConnections(8);
    connect(&server_, &QLocalServer::newConnection, this, &HidSocketServer::TakeNextClient);
}

HidSocketServer::~HidSocketServer() {
    // Closing the server closes the client, which would report that to this
    // half-destroyed object while the members go.
    server_.disconnect(this);
    if (!client_.isNull()) {
        client_->disconnect(this);
        client_->abort();
    }
}

bool HidSocketServer::Listen(const QString& name, QString* error) {
    QLocalServer::removeServer(name);
    if (server_.listen(name)) return true;
    if (error) *error = server_.errorString();
    return false;
}

void HidSocketServer::TakeNextClient() {
    // A peer that has already gone while pending is discarded, and the loop tries the next one.
    while (client_.isNull() && server_.hasPendingConnections()) {
        QLocalSocket* socket = server_.nextPendingConnection();
        if (socket == nullptr) return;
        if (socket->state() != QLocalSocket::ConnectedState) {
            socket->deleteLater();
            continue;
        }
        client_ = socket;
        socket->setReadBufferSize(kRecord * 256);  // a flooding peer waits in the kernel
        // A new peer starts with no partial record and a fresh session, so nothing left over from
        // the previous peer can join its frames.
        partial_.clear();
        pump_.Reset();
        connect(socket, &QLocalSocket::readyRead, this, &HidSocketServer::OnReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &HidSocketServer::OnDisconnected);
        emit ClientConnected();
        // Bytes that arrived before the connect call produce no later readyRead, so they are read
        // now.
        if (socket->bytesAvailable() > 0) OnReadyRead();
    }
}

void HidSocketServer::OnReadyRead() {
    QLocalSocket* socket = client_.data();
    if (socket == nullptr) return;
    // Checking client_ stops the loop when a reply write dropped this socket while Received ran.
    while (client_ == socket && socket->bytesAvailable() > 0) {
        partial_ += socket->read(kRecord * 256);
        qsizetype at = 0;
        // Each record's first byte (the report ID) is skipped. For example, with 150 bytes
        // buffered, the records at 0 and 65 are handled, at ends at 130, and 20 bytes wait for the
        // rest of their record.
        for (; at + kRecord <= partial_.size(); at += kRecord)
            pump_.Received(FrameOfReport(View(partial_.mid(at + 1, kRecord - 1))));
        partial_.remove(0, at);
    }
}

void HidSocketServer::Write(const QByteArray& bytes) {
    if (client_.isNull()) return;
    // A peer that stops reading would make the write buffer grow without bound, so past 1 MiB
    // unsent the connection is dropped.
    if (client_->bytesToWrite() > kMaxUnsentBytes) {
        Drop();
        return;
    }
    for (const Bytes& report : SplitIntoReports(View(bytes))) {
        // A report ID byte of 0 goes in front of each report to make one record.
        QByteArray record(1, '\0');
        record.append(reinterpret_cast<const char*>(report.data()), static_cast<qsizetype>(report.size()));
        client_->write(record);
    }
}

void HidSocketServer::Drop() {
    // Pending output is written first; the disconnected signal then runs OnDisconnected.
    if (!client_.isNull()) client_->disconnectFromServer();
}

void HidSocketServer::OnDisconnected() {
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    // Late signals from a socket that is no longer the client are ignored.
    if (socket == nullptr || socket != client_.data()) return;
    socket->disconnect(this);
    socket->deleteLater();
    client_.clear();
    partial_.clear();
    pump_.Reset();
    emit ClientDisconnected();
    TakeNextClient();
}

// ---- SocketHidController ------------------------------------------------------------------

SocketHidController::SocketHidController(QString serverName, QObject* parent)
    : HidController(parent),
      name_(std::move(serverName)),
      path_(QDir::isAbsolutePath(name_) ? name_ : QDir(QDir::tempPath()).filePath(name_)) {
    connect(&socket_, &QLocalSocket::readyRead, this, &SocketHidController::OnReadyRead);
    connect(&socket_, &QLocalSocket::disconnected, this, &SocketHidController::OnDisconnected);
    // Starting from the current presence means the first timer tick reports only a real change.
    lastSeen_ = Present();
    presence_.setInterval(kPresenceCheckMs);
    connect(&presence_, &QTimer::timeout, this, &SocketHidController::CheckDevices);
    presence_.start();
}

SocketHidController::~SocketHidController() {
    socket_.disconnect(this);
    socket_.abort();
}

HidDeviceInfo SocketHidController::Device() const {
    // Claim checks a device by this path, so only the device Enumerate returned can be claimed.
    return {"merida-sim:" + name_.toStdString(), kUnitVendorId, kUnitProductId, "MERIDA (virtual unit)", {}};
}

bool SocketHidController::Present() const { return QFileInfo(path_).exists(); }

std::vector<HidDeviceInfo> SocketHidController::Enumerate() {
    if (!Present()) return {};
    return {Device()};
}

HidClaimResult SocketHidController::Claim(const HidDeviceInfo& device) {
    // Any earlier claim ends first, and its generation along with it.
    Release();
    if (device.path != Device().path || !Present())
        return {HidClaimError::NotFound, QStringLiteral("No MERIDA unit is connected by USB.")};
    // A local socket connects at once or not at all.
    socket_.connectToServer(name_);
    if (socket_.state() != QLocalSocket::ConnectedState) {
        const QString why = socket_.errorString();
        socket_.abort();
        return {HidClaimError::Failed, QStringLiteral("The virtual unit at %1 does not answer: %2").arg(path_, why)};
    }
    partial_.clear();
    // A new generation makes OnReadyRead loops of an earlier claim stop delivering records.
    ++generation_;
    claimed_ = true;
    return {};
}

void SocketHidController::Release() {
    if (!claimed_) return;
    // claimed_ is cleared before the abort, so the disconnected signal that abort may raise
    // returns early in OnDisconnected and no Unplugged is reported for this release.
    claimed_ = false;
    ++generation_;
    // No report of this claim may follow Release: drop the connection and what it holds.
    socket_.abort();
    partial_.clear();
}

std::optional<HidDeviceInfo> SocketHidController::Claimed() const {
    if (!claimed_) return std::nullopt;
    return Device();
}

std::size_t SocketHidController::OutputReportLength() const { return claimed_ ? kHidReportLength : 0; }

bool SocketHidController::WriteReport(ByteView report) {
    if (!claimed_ || report.size() != kHidReportLength) return false;
    // Only whole records go out; a short write counts as a failure.
    const auto written = socket_.write(reinterpret_cast<const char*>(report.data()), kRecord);
    return written == kRecord;
}

void SocketHidController::OnReadyRead() {
    if (!claimed_) {
        // Bytes that arrive with no claim are read and discarded, so they cannot join a later
        // claim's records.
        socket_.readAll();
        return;
    }
    partial_ += socket_.readAll();
    QList<QByteArray> records;
    // All whole records are cut out before any is emitted, so a handler that claims again sees an
    // empty partial_.
    while (partial_.size() >= kRecord) {
        records.append(partial_.left(kRecord));
        partial_.remove(0, kRecord);
    }
    // A handler may release (or release and claim again): nothing of this claim follows.
    const quint64 generation = generation_;
    for (const QByteArray& record : records) {
        if (!claimed_ || generation != generation_) return;
        // Byte 0 is the report ID; the other 64 bytes are the report.
        emit InputReport(static_cast<quint8>(record[0]), record.mid(1));
    }
}

void SocketHidController::OnDisconnected() {
    if (!claimed_) return;
    claimed_ = false;
    partial_.clear();
    emit Unplugged();
    emit DevicesChanged();
    // Presence is taken again here, so the next CheckDevices reports only later changes.
    lastSeen_ = Present();
}

void SocketHidController::CheckDevices() {
    const bool present = Present();
    if (present == lastSeen_) return;
    lastSeen_ = present;
    // If the socket file goes away while a claim is held, the claim ends and the device is
    // reported unplugged; any change in presence emits DevicesChanged.
    if (!present && claimed_) {
        Release();
        emit Unplugged();
    }
    emit DevicesChanged();
}

}  // namespace merida::sim
