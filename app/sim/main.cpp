// merida-sim: a virtual MERIDA unit on TCP, a pseudo-terminal and a simulated HID bus.
//
// Start-up lines go to standard output, one per transport, so that scripts can pick up the
// port and paths ("tcp 127.0.0.1:9761", "pty /dev/pts/4", "hid /tmp/NAME", "uhid"), then
// "ready". --verbose lines and errors go to standard error. Exit status: 0 after SIGINT or
// SIGTERM (the unit file written when --save asks for it), 2 for a usage error, 1 when a
// transport or a file fails.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/UnitCore.h"
#include "sim/UnitFiles.h"
#include "sim/server/HidSocket.h"
#include "sim/server/PtyUnitServer.h"
#include "sim/server/SimOptions.h"
#include "sim/server/TcpUnitServer.h"
#include "sim/server/UhidDevice.h"

namespace {

using namespace merida;
using namespace merida::sim;

// Index 1 is the end OnSignal writes to; index 0 is the end the event loop watches. Both stay -1
// until socketpair succeeds in main.
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it only writes one byte, which is async-signal-safe. It restores
// errno so the interrupted code sees its own value. The reader never looks at the byte; it only
// needs the socket to become readable.
extern "C" void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Flushing after every line lets a script reading a pipe see each start-up line at once, not when
// the buffer fills.
void Out(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The program-name prefix marks these lines as diagnostics; lines on standard output carry none,
// so scripts can parse them directly.
void Err(const QString& line) {
    std::fprintf(stderr, "merida-sim: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("merida-sim");
    QCoreApplication::setApplicationVersion("1.05");

    QString error;
    // An empty result means the arguments were rejected and error holds the reason, which leads to
    // exit status 2.
    const auto options = ParseSimOptions(QCoreApplication::arguments(), &error);
    if (!options) {
        Err(error + " (see --help)");
        return 2;
    }
    // Help is printed and the program exits with 0 before any unit or transport exists.
    if (options->helpShown) {
        std::fputs(options->text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    UnitCore unit(options->unit);
    if (options->verbose)
        unit.SetLogSink([](std::string_view line) { Err(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()))); });
    // The saved state is applied before any transport opens, so the first client already sees the
    // loaded unit.
    if (!options->loadPath.isEmpty()) {
        const UnitFileError loaded = LoadUnitState(unit, options->loadPath.toStdString());
        if (loaded != UnitFileError::None) {
            Err(options->loadPath + ": " + QString::fromLatin1(Describe(loaded).data(), static_cast<qsizetype>(Describe(loaded).size())));
            return 1;
        }
    }

    // SIGINT and SIGTERM end the event loop from the loop itself (the handler only writes
    // a byte), so the unit file is written from a normal, consistent state.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        Err("cannot set up signal handling");
        return 1;
    }
    // The notifier reacts to the byte OnSignal writes. The lambda drains that byte and quits the
    // loop, so app.exec returns and the save below runs.
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    // SA_RESTART lets system calls interrupted by SIGINT or SIGTERM resume instead of failing with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The unit line comes before every transport line, so "ready" is always the last start-up
    // line.
    Out(QStringLiteral("merida-sim: unit %1 \"%2\"%3")
            .arg(options->unit.unitId)
            .arg(QString::fromStdString(unit.Identity()))
            .arg(options->unit.lockCode ? " (locked)" : ""));

    // TCP is always opened; every other transport depends on an option.
    TcpUnitServer tcp(unit, options->faults);
    if (!tcp.Listen(options->tcpAddress, options->tcpPort, &error)) {
        Err(QStringLiteral("tcp %1:%2: %3").arg(options->tcpAddress.toString()).arg(options->tcpPort).arg(error));
        return 1;
    }
    // An IPv6 address is bracketed so a "host:port" split at the last colon still works, as in
    // "[::1]:9761". Address and port are read back from the server, not taken from the options.
    const QString host = options->tcpAddress.protocol() == QAbstractSocket::IPv6Protocol
                             ? "[" + tcp.Address().toString() + "]"
                             : tcp.Address().toString();
    Out(QStringLiteral("tcp %1:%2").arg(host).arg(tcp.Port()));
    if (options->verbose) {
        QObject::connect(&tcp, &TcpUnitServer::ClientConnected, [](const QString& peer) { Err("tcp client " + peer); });
        QObject::connect(&tcp, &TcpUnitServer::ClientDisconnected, [] { Err("tcp client gone"); });
    }

    // These transports are declared after unit, so they are destroyed before it when main returns.
    std::unique_ptr<PtyUnitServer> pty;
    if (options->pty) {
        pty = std::make_unique<PtyUnitServer>(unit, options->faults);
        if (!pty->Open(&error)) {
            Err("pty: " + error);
            return 1;
        }
        Out("pty " + pty->Path());
        if (options->verbose) QObject::connect(pty.get(), &PtyUnitServer::PeerGone, [] { Err("pty peer gone"); });
    }

    std::unique_ptr<HidSocketServer> hid;
    if (!options->hidName.isEmpty()) {
        hid = std::make_unique<HidSocketServer>(unit, options->faults);
        if (!hid->Listen(options->hidName, &error)) {
            Err("hid " + options->hidName + ": " + error);
            return 1;
        }
        Out("hid " + hid->FullName());
        if (options->verbose) {
            QObject::connect(hid.get(), &HidSocketServer::ClientConnected, [] { Err("hid host claimed the unit"); });
            QObject::connect(hid.get(), &HidSocketServer::ClientDisconnected, [] { Err("hid host released the unit"); });
        }
    }

    std::unique_ptr<UhidDevice> uhid;
    if (options->uhid) {
        // The device object is built before the availability check; if the check fails, the object
        // is simply dropped at exit.
        uhid = std::make_unique<UhidDevice>(unit, options->faults);
        if (!UhidDevice::Available()) {
            Err(QStringLiteral("--uhid: %1 does not exist on this system").arg(UhidDevice::kPath));
            return 1;
        }
        if (!uhid->Open(&error)) {
            Err("--uhid: " + error);
            return 1;
        }
        Out("uhid");
    }
    // Printed only after every requested transport has opened, so a script can start connecting
    // once it reads this line.
    Out("ready");

    // Returns only after the signal notifier calls quit, with 0 in that case.
    const int result = app.exec();

    // The save happens after the loop has stopped, so no transport is changing the unit while it
    // is written. A failed save turns the exit status into 1.
    if (!options->savePath.isEmpty()) {
        const UnitFileError saved = SaveUnitState(unit, options->savePath.toStdString());
        if (saved != UnitFileError::None) {
            Err(options->savePath + ": " + QString::fromLatin1(Describe(saved).data(), static_cast<qsizetype>(Describe(saved).size())));
            return 1;
        }
        Out("saved " + options->savePath);
    }
    return result;
}
