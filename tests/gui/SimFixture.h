#pragma once
// A window whose session talks to merida-sim on 127.0.0.1.

#include <QProcess>
#include <QTest>
#include <functional>
#include <optional>

#include "link/qt/QtScheduler.h"
#include "session/Session.h"
#include "tests/gui/GuiFixture.h"
#include "ui/EditorLinks.h"

namespace merida::test {

// Runs the event loop until cond holds; false when it does not within the limit (which
// only bounds a failing test).
inline bool WaitUntil(const std::function<bool()>& cond, int limitMs = 15000) {
    for (int waited = 0; !cond(); waited += 10) {
        if (waited >= limitMs) return false;
        QTest::qWait(10);
    }
    return true;
}

// A virtual unit on 127.0.0.1 with a port of the system's choice; with `verbose` its
// standard error lists the commands it took.
class SimProcess {
public:
    explicit SimProcess(bool verbose = false) {
        process_.setProgram(QStringLiteral(MERIDA_SIM_PATH));
        QStringList args{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")};
        if (verbose) args << QStringLiteral("--verbose");
        process_.setArguments(args);
        process_.start();
        if (!process_.waitForStarted(10000)) return;
        QByteArray out;
        while (!out.contains("ready\n") && process_.waitForReadyRead(10000)) out += process_.readAllStandardOutput();
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("tcp 127.0.0.1:")) port_ = static_cast<quint16>(line.mid(14).toUInt());
        }
    }
    ~SimProcess() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    quint16 port() const { return port_; }
    // What the unit has written to standard error so far.
    QString Log() {
        log_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return log_;
    }

private:
    QProcess process_;
    quint16 port_ = 0;
    QString log_;
};

class SimWindowTest : public WindowTest {
protected:
    void SetUp() override {}
    void TearDown() override { window.reset(); }

    // A window connected to the unit at `port` that has read it and polls its levels.
    bool Connect(quint16 port) {
        window.reset();
        port_ = port;
        links.emplace(scheduler, nullptr, [this] {
            NetworkSettings a;
            a.octets = {127, 0, 0, 1};
            a.port = port_;
            return a;
        });
        links->SetSystemSerialPorts(false);
        TfmMain::Options options;
        options.scheduler = &scheduler;
        options.links = &*links;
        Make(options);
        window->context().SetAddress({127, 0, 0, 1});
        window->show();
        return WaitUntil([&] { return window->session()->IsLevelPolling(); });
    }

    QtScheduler scheduler;
    std::optional<EditorLinks> links;
    quint16 port_ = 0;
};

}  // namespace merida::test
