#pragma once
// merida-sim on 127.0.0.1 and a window whose session's only candidate is the network link
// to it.

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "link/qt/QtScheduler.h"
#include "model/PresetFile.h"
#include "session/Session.h"
#include "tests/gui/GuiFixture.h"
#include "app/editor/EditorLinks.h"
#include "ui/dialogs/ConnectDialog.h"
#include "ui/dialogs/ProgressDialog.h"

namespace merida::test {

// Runs the event loop until cond holds; false when it does not within the limit. The
// limit only bounds a failing test; no test depends on how fast anything happens.
inline bool WaitFor(const std::function<bool()>& cond, int limitMs = 15000) {
    for (int waited = 0; !cond(); waited += 10) {
        if (waited >= limitMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// A virtual unit on 127.0.0.1 with a port of the system's choice.
class Simulator {
public:
    explicit Simulator(const QStringList& extra = {}) {
        process_.setProgram(QStringLiteral(MERIDA_SIM_PATH));
        process_.setArguments(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + extra);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        QByteArray out;
        while (!out.contains("ready\n") && process_.waitForReadyRead(10000)) out += process_.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("tcp 127.0.0.1:")) port_ = static_cast<quint16>(line.mid(14).toUInt());
            if (line.startsWith("pty ")) pty_ = QString::fromLocal8Bit(line.mid(4));
        }
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    quint16 port() const { return port_; }
    // What the simulator has logged so far (--verbose: one line per command received).
    QString Log() {
        log_ += process_.readAllStandardError();
        return QString::fromLatin1(log_);
    }
    // Ends the simulator (it writes its --save file on the way out).
    void Stop() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& pty() const { return pty_; }

private:
    QProcess process_;
    quint16 port_ = 0;
    QString pty_;
    QByteArray log_;
};

// The unit's live image, read by a fresh merida-cli pull (after the window let go of the
// unit); none, with the test failed, when the pull or the file fails.
inline std::optional<Image> PullUnitImage(quint16 port) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unit.prs"));
    QProcess cli;
    cli.start(QStringLiteral(MERIDA_CLI_PATH),
              {QStringLiteral("pull"), file, QStringLiteral("--address"), QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
        ADD_FAILURE() << "merida-cli pull: " << cli.readAllStandardError().toStdString();
        return std::nullopt;
    }
    Image image{};
    if (const PresetFileError e = LoadPresetFile(file.toStdString(), image); e != PresetFileError::None) {
        ADD_FAILURE() << "unit.prs: " << Describe(e);
        return std::nullopt;
    }
    return image;
}

inline quint16 ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

class SimWindowTest : public WindowTest {
protected:
    void SetUp() override {}

    // A window with the real session, whose only candidate is the network at 127.0.0.1.
    void Start(quint16 port, bool autoConnect = true) {
        links.emplace(scheduler, nullptr, [this] {
            NetworkSettings a;
            if (window) a = window->context().network();
            else a.octets = {127, 0, 0, 1};
            a.port = port_;
            return a;
        });
        links->SetSystemSerialPorts(false);
        links->SetNetworkStatusHandler([this](const QString& text) { window->dialogs().Of<ConnectDialog>(DialogId::Network).SetScanStatus(QString(), text); });
        port_ = port;
        MainWindow::Options options;
        options.scheduler = &scheduler;
        options.links = &*links;
        options.autoConnect = autoConnect;
        Make(options);
        window->context().SetAddress({127, 0, 0, 1});
        window->show();
    }

    void TearDown() override { window.reset(); }

    // A window connected to sim and done reading it.
    void Connect(Simulator& sim) {
        ASSERT_NE(sim.port(), 0) << "merida-sim did not start";
        Start(sim.port());
        ASSERT_TRUE(Idle()) << "the window never went on line";
    }
    // On line, the level polling running again: no sequence is in progress.
    bool Idle() {
        return WaitFor([&] { return window->session()->IsLevelPolling() && !window->dialogs().Of<ProgressDialog>(DialogId::Process).isVisible(); });
    }

    // A window connected to the unit at `port` that has read it and polls its levels.
    bool Connect(quint16 port) {
        window.reset();
        Start(port);
        return WaitFor([&] { return window->session()->IsLevelPolling(); });
    }

    QtScheduler scheduler;
    std::optional<EditorLinks> links;
    quint16 port_ = 0;
};

}  // namespace merida::test
