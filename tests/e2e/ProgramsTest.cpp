// The shipped programs together: merida-cli and merida-editor against a merida-sim process, over
// TCP on 127.0.0.1 (a port the system chooses) and over the simulator's pseudo-terminal.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace {

struct Sim {
    QProcess process;
    QString tcp;  // "127.0.0.1:PORT"
    QString pty;  // "/dev/pts/N"

    bool Start(const QStringList& extra) {
        process.start(MERIDA_SIM_PROGRAM, QStringList{"--tcp", "127.0.0.1:0", "--pty"} + extra);
        if (!process.waitForStarted(5000)) return false;
        // Start-up lines: "tcp 127.0.0.1:PORT", "pty PATH", then "ready".
        while (process.waitForReadyRead(5000) || process.canReadLine()) {
            while (process.canReadLine()) {
                const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
                if (line.startsWith("tcp ")) tcp = line.mid(4);
                if (line.startsWith("pty ")) pty = line.mid(4);
                if (line == "ready") return !tcp.isEmpty();
            }
        }
        return false;
    }
    ~Sim() {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
    }
};

struct Run {
    int status = -1;
    std::string out, err;
};

Run Cli(const QStringList& args) {
    QProcess cli;
    cli.start(MERIDA_CLI_PROGRAM, args);
    Run r;
    if (!cli.waitForFinished(60000)) return r;
    r.status = cli.exitCode();
    r.out = cli.readAllStandardOutput().toStdString();
    r.err = cli.readAllStandardError().toStdString();
    return r;
}

TEST(Programs, CliTalksToTheSimulatorOverTcpAndAPseudoTerminal) {
    Sim sim;
    ASSERT_TRUE(sim.Start({})) << "merida-sim did not start";
    auto r = Cli({"store", "9", "Programs", "--address", sim.tcp});
    ASSERT_EQ(r.status, 0) << r.err;
    if (sim.pty.isEmpty()) GTEST_SKIP() << "no pseudo-terminal";
    r = Cli({"info", "--serial", sim.pty});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("U09  stored   Programs"), std::string::npos) << r.out;
}

TEST(Programs, LockedSimulatorAsksForTheCode) {
    Sim sim;
    ASSERT_TRUE(sim.Start({"--locked", "7777"}));
    auto r = Cli({"info", "--address", sim.tcp});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("locked"), std::string::npos) << r.err;
    r = Cli({"info", "--address", sim.tcp, "--code", "7777"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// --help and option errors of the editor need no display: run where none can be opened.
TEST(Programs, EditorHelpAndOptionErrorsNeedNoDisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    const auto run = [&env](const QStringList& args) {
        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.start(MERIDA_EDITOR_PROGRAM, args);
        ::Run r;
        if (!editor.waitForFinished(30000)) {
            editor.kill();
            editor.waitForFinished();
            return r;
        }
        r.status = editor.exitStatus() == QProcess::NormalExit ? editor.exitCode() : -2;
        r.out = editor.readAllStandardOutput().toStdString();
        r.err = editor.readAllStandardError().toStdString();
        return r;
    };
    for (const QStringList& help : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"-platform", "xcb", "--help"}}) {
        const ::Run r = run(help);
        EXPECT_EQ(r.status, 0) << help.join(' ').toStdString() << ": " << r.err;
        EXPECT_NE(r.out.find("merida-editor"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--address <HOST[:PORT]>"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--code-page <N>"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("--screenshot"), std::string::npos) << "hidden helpers stay hidden";
    }
    const struct {
        QStringList args;
        const char* says;
    } errors[] = {
        {{"--nosuch"}, "nosuch"},
        {{"--address"}, "address"},
        {{"--address", "300.1.1.1"}, "--address wants"},
        {{"--language", "klingon"}, "--language is"},
        {{"--code-page", "1251"}, "--code-page must be 1252, 936, 950, 932 or 949"},
        {{"--code-page", "65001"}, "--code-page must be"},
        {{"--code-page"}, "code-page"},
    };
    for (const auto& e : errors) {
        const ::Run r = run(e.args);
        EXPECT_EQ(r.status, 2) << e.args.join(' ').toStdString() << ": " << r.err;
        EXPECT_NE(r.err.find(e.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The editor as shipped (its main, its links to the unit, the window), offscreen. Under the
// sanitizers these are the runs of the whole program from start-up to the end of main.
Run Editor(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.start(MERIDA_EDITOR_PROGRAM, args);
    Run r;
    if (!editor.waitForFinished(60000)) {
        editor.kill();
        editor.waitForFinished();
        r.err = "the editor did not quit";
        return r;
    }
    r.status = editor.exitStatus() == QProcess::NormalExit ? editor.exitCode() : -2;
    r.out = editor.readAllStandardOutput().toStdString();
    r.err = editor.readAllStandardError().toStdString();
    return r;
}

// It reads the unit, shows every page once and quits cleanly (--memory-report 4: after four
// seconds, well after the unit has been read).
TEST(Programs, EditorReadsTheSimulatorShowsEveryPageAndQuits) {
    Sim sim;
    ASSERT_TRUE(sim.Start({})) << "merida-sim did not start";
    const ::Run r = Editor({"--address", sim.tcp, "--memory-report", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("online=1"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("rss_mib_every_page="), std::string::npos) << r.out << r.err;
}

// The documentation's pictures: a measurement loaded onto a channel page once the unit has
// been read, fitted, a band selected, the picture saved, and nothing of it left at the end.
TEST(Programs, EditorPictureOfAFittedMeasurement) {
    Sim sim;
    ASSERT_TRUE(sim.Start({})) << "merida-sim did not start";
    const QString picture = QDir(QDir::tempPath()).filePath(
        QStringLiteral("merida-e2e-%1.png").arg(QCoreApplication::applicationPid()));
    const ::Run r = Editor({"--address", sim.tcp, "--page", "5", "--select-band", "2", "--measurement",
                          MERIDA_TEST_DATA "/../measure/data/kef-r3-in-room.txt", "--fit", "--screenshot",
                          picture, "--screenshot-delay", "2500"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(QFileInfo(picture).size(), 0) << r.err;
    QFile::remove(picture);
}

}  // namespace
