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

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/UnitImage.h"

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

namespace {

// A unit file whose stored presets 1-5 differ from each other in three channel gains only
// (a few pages), each under its own name.
std::vector<std::uint8_t> FivePresetFile() {
    const std::string mark = "***MERIDAV010***";
    std::vector<std::uint8_t> bytes(mark.begin(), mark.end());
    for (int i = 0; i < 18; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    for (int n = 1; n <= 20; ++n) {
        if (n > 5) {
            bytes.insert(bytes.end(), 1446, 0x64);
        } else {
            merida::Image image = merida::DefaultImage();
            image[0] = 0xFF;
            const std::string name = "Preset " + std::to_string(n) + "       ";
            std::copy_n(name.begin(), 14, image.begin() + 2);
            for (const int ch : {0, 6, 11}) merida::WriteWord(image, merida::layout::Gain(ch), static_cast<unsigned>(200 + 10 * n));
            bytes.push_back(static_cast<std::uint8_t>(n));
            bytes.insert(bytes.end(), image.begin(), image.begin() + 1445);
        }
        bytes.push_back(0x0D);
        bytes.push_back(0x0A);
    }
    return bytes;
}

std::string Slurp(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// Two backups of one unit at the same moment, one over the network and one over the
// serial line: the preset selected for reading is one setting of the whole unit, and
// two copies of the same program fall into step (each selecting just after the other).
// Whatever happens, a backup that exits 0 holds exactly what the unit holds.
TEST(Programs, TwoBackupsAtOnceNeverSaveAMixedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unit = dir.filePath("unit.unt");
    ASSERT_TRUE(WriteBytes(unit, FivePresetFile()));
    Sim sim;
    ASSERT_TRUE(sim.Start({"--load", unit}));
    if (sim.pty.isEmpty()) GTEST_SKIP() << "no pseudo-terminal";
    const QString reference = dir.filePath("reference.unt");
    ASSERT_EQ(Cli({"backup", reference, "--address", sim.tcp}).status, 0);
    const std::string expected = Slurp(reference);
    int saved = 0;
    std::vector<std::string> mixed;
    for (int pair = 0; pair < 12; ++pair) {
        const QString a = dir.filePath(QString("a%1.unt").arg(pair));
        const QString b = dir.filePath(QString("b%1.unt").arg(pair));
        QProcess overTcp, overPty;
        overTcp.start(MERIDA_CLI_PROGRAM, {"backup", a, "--address", sim.tcp});
        overPty.start(MERIDA_CLI_PROGRAM, {"backup", b, "--serial", sim.pty});
        ASSERT_TRUE(overTcp.waitForFinished(60000));
        ASSERT_TRUE(overPty.waitForFinished(60000));
        for (auto [process, file] : {std::pair{&overTcp, a}, std::pair{&overPty, b}}) {
            if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) continue;
            ++saved;
            if (Slurp(file) != expected) mixed.push_back(file.toStdString());
        }
    }
    EXPECT_TRUE(mixed.empty()) << mixed.size() << " backup(s) exited 0 with a file that differs from the unit, first "
                               << mixed.front();
    EXPECT_GT(saved, 0);
}

// A restore cut short leaves a journal on the PC. SIGHUP (a closed terminal) gets the
// part-way message; after SIGKILL the next command on the unit names the preset and page
// it stopped at, and `restore --resume` writes the rest and checks the whole unit.
TEST(Programs, RestoreCutShortIsJournaledAndResumed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("five.unt");
    ASSERT_TRUE(WriteBytes(file, FivePresetFile()));
    const QString state = dir.filePath("state");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_STATE_HOME", state);
    Sim sim;
    ASSERT_TRUE(sim.Start({"--latency", "4"}));
    const auto journalPreset = [&]() -> int {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator((state + "/merida").toStdString(), ec)) {
            if (entry.path().extension() != ".journal") continue;
            std::istringstream lines(Slurp(QString::fromStdString(entry.path().string())));
            std::string line;
            while (std::getline(lines, line))
                if (line.starts_with("preset ")) return std::stoi(line.substr(7));
        }
        return -1;
    };
    const auto start = [&](QProcess& cli, const QStringList& args) {
        cli.setProcessEnvironment(env);
        cli.start(MERIDA_CLI_PROGRAM, args);
        return cli.waitForStarted(5000);
    };
    const auto waitForPreset = [&](QProcess& cli, int preset) {
        while (journalPreset() < preset && cli.state() != QProcess::NotRunning) cli.waitForFinished(5);
        return cli.state() != QProcess::NotRunning;
    };
    const auto run = [&](const QStringList& args) {
        QProcess cli;
        ::Run r;
        if (!start(cli, args) || !cli.waitForFinished(60000)) return r;
        r.status = cli.exitCode();
        r.out = cli.readAllStandardOutput().toStdString();
        r.err = cli.readAllStandardError().toStdString();
        return r;
    };
    {
        QProcess cli;
        ASSERT_TRUE(start(cli, {"restore", file, "--address", sim.tcp}));
        ASSERT_TRUE(waitForPreset(cli, 2));
        ::kill(static_cast<pid_t>(cli.processId()), SIGHUP);
        ASSERT_TRUE(cli.waitForFinished(10000));
        const std::string err = cli.readAllStandardError().toStdString();
        EXPECT_EQ(cli.exitCode(), 129) << err;
        EXPECT_NE(err.find("the restore stopped part way (interrupted)"), std::string::npos) << err;
        EXPECT_NE(err.find("run the restore again"), std::string::npos) << err;
    }
    {
        QProcess cli;
        ASSERT_TRUE(start(cli, {"restore", file, "--address", sim.tcp}));
        ASSERT_TRUE(waitForPreset(cli, 3));
        cli.kill();  // SIGKILL: nothing of the program runs any more
        cli.waitForFinished(10000);
    }
    auto r = run({"info", "--address", sim.tcp});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string said = "merida-cli: A restore of " + file.toStdString() + " to this unit was interrupted at U0";
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" of 29); run `merida-cli restore " + file.toStdString() + "` again to finish"),
              std::string::npos)
        << r.err;
    r = run({"restore", "--resume", file, "--address", sim.tcp});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("read back, identical"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(journalPreset(), -1) << "the journal goes after the read-back";
    r = run({"info", "--address", sim.tcp});
    EXPECT_EQ(r.err.find("interrupted"), std::string::npos) << r.err;
    // Nothing left to resume.
    r = run({"restore", "--resume", file, "--address", sim.tcp});
    EXPECT_EQ(r.status, 2) << r.err;
}
