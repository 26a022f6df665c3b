// merida-cli's online commands end to end: the real TCP and serial links against the
// virtual unit's servers, on 127.0.0.1 with a port the system chooses, and over a
// pseudo-terminal. The CLI runs in-process; its event loop runs the servers too.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>

#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

#include "app/cli/Cli.h"
#include "app/cli/OnlineCommandsRunner.h"
#include "tests/e2e/E2eFixtures.h"
#include "curves/ControlRanges.h"
#include "model/FileIo.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "protocol/Commands.h"
#include "session/AnsiText.h"
#include "sim/UnitCore.h"
#include "sim/server/PtyUnitServer.h"
#include "sim/server/SimHidController.h"
#include "sim/server/TcpUnitServer.h"

namespace merida::test {
namespace {

namespace fs = std::filesystem;
using cli::Args;

Result Cli(const std::string& command, Args args, const std::string& address, cli::OnlineEnvironment env = {}) {
    args.push_back("--address");
    args.push_back(address);
    std::ostringstream out, err;
    env.reconnectPauseMs = 200;
    const int status = cli::RunOnline(command, args, {out, err}, env);
    return {status, out.str(), err.str()};
}

Result Cli(const std::string& command, Args args, const Unit& unit, cli::OnlineEnvironment env = {}) {
    return Cli(command, std::move(args), unit.Address(), env);
}

// Runs `action` once, from the CLI's own event loop, as soon as `when` holds.
class WhenThen {
public:
    WhenThen(std::function<bool()> when, std::function<void()> action) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, when = std::move(when), action = std::move(action)] {
            if (!when()) return;
            timer_.stop();
            action();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The command code of every frame the CLI wrote, from its --trace lines ("NET W 10 02 ...").
std::vector<int> WrittenCodes(const std::string& trace) {
    std::vector<int> codes;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("NET W ") && !line.starts_with("COM W ")) continue;
        std::istringstream bytes(line.substr(6));
        std::string byte;
        for (int i = 0; i < 6 && bytes >> byte; ++i)
            if (i == 5) codes.push_back(std::stoi(byte, nullptr, 16));
    }
    return codes;
}


TEST(CliOnline, InfoConnectsAndReadsInTheEditorsOrder) {
    Unit unit;
    const auto r = Cli("info", {"--trace"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "MERIDA V010 VIRTUAL UNIT"));
    EXPECT_TRUE(Contains(r.out, "Locked:         no"));
    EXPECT_TRUE(Contains(r.out, "Current preset: F00"));
    // Handshake, what info prints (flags, current preset, 20 names; not the live image),
    // poll, goodbye.
    std::vector<int> expected = {0x10, 0x13, 0x2C, 0x22, 0x14};
    for (int i = 0; i < 20; ++i) expected.push_back(0x29);
    expected.push_back(0x12);
    auto codes = WrittenCodes(r.err);
    ASSERT_GE(codes.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(codes.back(), 0x11) << "the unit is told goodbye";
}

TEST(CliOnline, DiffComparesTheLiveUnitWithAFileOnEitherSide) {
    Unit unit;
    TempDir dir;
    ASSERT_EQ(Cli("pull", {dir / "live.prs"}, unit).status, 0);
    {
        SuppressSending quiet(unit.core.Live());
        unit.core.Live().SetGain(6, 295);
    }
    const auto run = [&](Args args) {
        std::ostringstream out, err;
        const int status = cli::RunDiffWith(args, {out, err}, {});
        return Result{status, out.str(), err.str()};
    };
    const auto r = run({dir / "live.prs", "--address", unit.Address()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Out3 gain: +0.0dB \u2192 +1.5dB\n");
    // The live side first: the other way round.
    const auto back = run({"--address", unit.Address(), dir / "live.prs"});
    EXPECT_EQ(back.out, "Out3 gain: +1.5dB \u2192 +0.0dB\n");
    ASSERT_EQ(Cli("pull", {dir / "now.prs"}, unit).status, 0);
    EXPECT_EQ(run({"--address", unit.Address(), dir / "now.prs"}).status, 0);
    // A unit that cannot be reached is an error, not a difference.
    const auto closed = run({dir / "now.prs", "--address", "127.0.0.1:1"});
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.out, "");
}

TEST(CliOnline, BackupThenRestoreIntoAFreshUnitReproducesEveryMemory) {
    TempDir dir;
    Unit source;
    for (int n : {1, 7, 20}) source.core.SetMemory(n, StoredMemory(n));
    const std::array<std::uint8_t, 18> settings{0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    source.core.SetSettingsBlock(settings);
    const auto backup = Cli("backup", {dir / "unit.unt"}, source);
    ASSERT_EQ(backup.status, 0) << backup.err;
    ASSERT_EQ(fs::file_size(dir / "unit.unt"), kUnitFileSize);

    Unit target;
    target.core.SetMemory(3, StoredMemory(99));  // gone after the restore's factory reset
    const auto restore = Cli("restore", {dir / "unit.unt"}, target);
    ASSERT_EQ(restore.status, 0) << restore.err << restore.out;
    EXPECT_TRUE(Contains(restore.out, "identical"));
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(target.core.IsMemoryInUse(n), source.core.IsMemoryInUse(n)) << n;
        if (!source.core.IsMemoryInUse(n)) continue;
        // A unit file carries image bytes 0-1444 of each memory.
        const auto& a = source.core.Memory(n);
        const auto& b = target.core.Memory(n);
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 1445, b.begin())) << "memory " << n;
    }
    const auto copied = target.core.Settings();
    EXPECT_TRUE(std::equal(copied.begin() + 1, copied.end(), settings.begin() + 1));
}

TEST(CliOnline, PushPlaysEveryParameterThenTheEndMarkerAndVerifies) {
    TempDir dir;
    Unit unit;
    Image image = DefaultImage();
    WriteWord(image, layout::Gain(0), 300);
    WriteWord(image, layout::Gain(11), 123);
    image[layout::Name(5)] = 'Z';
    WriteWord(image, layout::Band(6, 8), 200);
    ASSERT_EQ(SavePresetFile(dir / "p.prs", image), PresetFileError::None);
    const auto r = Cli("push", {dir / "p.prs", "--trace"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto codes = WrittenCodes(r.err);
    const auto start = std::find(codes.begin(), codes.end(), 0x26);
    ASSERT_NE(start, codes.end());
    const auto marker = std::find(start, codes.end(), 0x40);
    ASSERT_NE(marker, codes.end());
    EXPECT_EQ(marker - start, static_cast<long>(kPresetPlayCount));
    const auto& live = unit.core.LiveImage();
    EXPECT_TRUE(std::equal(image.begin() + 2, image.begin() + 1436, live.begin() + 2));
}

// A file whose link group holds different settings cannot live on a unit, which applies
// every edit to the whole group: the read-back shows where the unit differs.
TEST(CliOnline, PushListsWhatTheUnitDidNotTake) {
    TempDir dir;
    Unit unit;
    Image image = DefaultImage();
    WriteWord(image, layout::Link(0), 0x3);  // B follows A ...
    WriteWord(image, layout::Link(1), 0x0);
    PeqBand a = PeqBand::Read(image, layout::Band(0, 0));
    PeqBand b = a;
    a.gain = 130;  // ... but their first PEQ bands differ
    b.gain = 110;
    a.Write(image, layout::Band(0, 0));
    b.Write(image, layout::Band(1, 0));
    ASSERT_EQ(SavePresetFile(dir / "p.prs", image), PresetFileError::None);
    const auto r = Cli("push", {dir / "p.prs"}, unit);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "InA PEQ band 1: written 82 00")) << r.out;
    EXPECT_TRUE(Contains(r.err, "did not take every setting")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST(CliOnline, StoreRecallAndFactoryDefault) {
    Unit unit;
    auto r = Cli("store", {"5", "Stage"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(unit.core.IsMemoryInUse(5));
    EXPECT_EQ(std::string(unit.core.Memory(5).begin() + 2, unit.core.Memory(5).begin() + 16), "Stage         ");

    r = Cli("recall", {"U05"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unit.core.CurrentPreset(), 5);
    EXPECT_TRUE(Contains(r.out, "U05  Stage"));

    r = Cli("info", {}, unit);
    EXPECT_TRUE(Contains(r.out, "U05  stored   Stage"));

    r = Cli("factory-reset", {}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(unit.core.IsMemoryInUse(5));
    EXPECT_EQ(unit.core.LiveImage(), DefaultImage());
}

// A Chinese user's names (code page 936): a preset name and a channel name go to the unit
// as GBK bytes and read back as the same characters, through the whole program.
TEST(CliOnline, ChineseNamesInCodePage936ReachTheUnitAsGbk) {
    TempDir dir;
    Unit unit;
    // The runs below leave the process in 936; the tests after this one expect 1252.
    struct Restore {
        ~Restore() { SetAnsiCodePage(CodePage::Western); }
    } restore;
    const auto main = [&](Args args) {
        args.insert(args.begin(), {"merida-cli", "--code-page", "936"});
        std::ostringstream out, err;
        const int status = cli::Main(args, {out, err});
        return Result{status, out.str(), err.str()};
    };
    const std::string stage = "\xE8\x88\x9E\xE5\x8F\xB0";      // 舞台: CE E8 CC A8
    const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";   // 中文: D6 D0 CE C4
    auto r = main({"store", "5", stage, "--address", unit.Address()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::string(unit.core.Memory(5).begin() + 2, unit.core.Memory(5).begin() + 16),
              "\xCE\xE8\xCC\xA8          ");
    r = main({"info", "--address", unit.Address()});
    EXPECT_TRUE(Contains(r.out, "U05  stored   " + stage)) << r.out;

    // A channel name typed into a JSON document, played to the unit and read back.
    ASSERT_EQ(SavePresetFile(dir / "default.prs", DefaultImage()), PresetFileError::None);
    ASSERT_EQ(main({"convert", dir / "default.prs", dir / "named.json"}).status, 0);
    auto json = ReadWholeFile(dir / "named.json", 1 << 20);
    std::string text(json.bytes.begin(), json.bytes.end());
    const auto at = text.find("\"name\": \"InC\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string_view("\"name\": \"InC\"").size(), "\"name\": \"" + zhongwen + "A\"");
    ASSERT_EQ(WriteFileAtomic(dir / "named.json", std::vector<std::uint8_t>(text.begin(), text.end())), FileError::None);
    r = main({"convert", dir / "named.json", dir / "named.prs"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = main({"push", dir / "named.prs", "--address", unit.Address()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::array<std::uint8_t, 8> gbk{0xD6, 0xD0, 0xCE, 0xC4, 'A', 0, 0, 0};
    EXPECT_TRUE(std::equal(gbk.begin(), gbk.end(), unit.core.LiveImage().begin() + static_cast<std::ptrdiff_t>(layout::Name(2))));

    r = main({"pull", dir / "back.prs", "--address", unit.Address()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = main({"preset", "show", dir / "back.prs"});
    EXPECT_TRUE(Contains(r.out, "Input C  \"" + zhongwen + "A\"")) << r.out;
}

TEST(CliOnline, LockThenUnlockWithAWrongAndARightCode) {
    Unit unit;
    auto r = Cli("lock", {"4321"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(unit.core.IsLocked());

    r = Cli("info", {}, unit);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "Locked:         yes"));
    EXPECT_TRUE(Contains(r.err, "--code")) << r.err;

    r = Cli("unlock", {"0000"}, unit);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "refused")) << r.err;
    EXPECT_TRUE(unit.core.IsLocked());

    r = Cli("recall", {"0", "--code", "4321"}, unit);
    EXPECT_EQ(r.status, 0) << r.err;

    r = Cli("unlock", {"4321"}, unit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(unit.core.IsLocked());
}

TEST(CliOnline, LevelsToneAndCopy) {
    Unit unit;
    auto r = Cli("tone", {"sine", "1KHz"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWord(unit.core.LiveImage(), layout::kTestToneMode), 3);
    EXPECT_EQ(ReadWord(unit.core.LiveImage(), layout::kTestToneIndex), 17);

    r = Cli("levels", {"--count", "2"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line.starts_with("InA ")) << line;
        EXPECT_FALSE(line.starts_with("InA 0 ")) << "the tone shows on the input meters: " << line;
    }
    EXPECT_EQ(count, 2);

    r = Cli("tone", {"analog"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadWord(unit.core.LiveImage(), layout::kTestToneMode), 0);

    unit.core.Live().SetGain(4, 111);
    r = Cli("copy", {"out1", "Out3"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(unit.core.Live().GetGain(6), 111);
    EXPECT_EQ(unit.core.Live().GetRouting(6), 0x4) << "routing is not copied";
}

// levels reads the preset flags and only the live pages with the outputs' compressor
// ratios and limiter thresholds: the lamps still follow the unit's settings.
TEST(CliOnline, LevelsReadsOnlyWhatTheLampsNeed) {
    Unit unit;
    ASSERT_EQ(Cli("tone", {"pink"}, unit).status, 0);
    CompParams comp;
    comp.ratio = 5;
    comp.threshold = 150;  // far below the tone: the compressor acts
    unit.core.Live().SetComp(4, comp);
    LimitParams limit;
    limit.threshold = 150;
    unit.core.Live().SetLimit(11, limit);
    const auto r = Cli("levels", {"--count", "2", "--trace"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(Contains(line, "Out1 ") && Contains(line.substr(line.find("Out1 ")), "C ")) << line;
        EXPECT_TRUE(line.ends_with("L")) << "Out8's limiter: " << line;
        EXPECT_FALSE(Contains(line.substr(line.find("Out2 "), line.find("Out8 ") - line.find("Out2 ")), "C"))
            << line;
    }
    EXPECT_EQ(count, 2);
    const auto codes = WrittenCodes(r.err);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x29), 0) << "no preset names";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x14), 0) << "no current preset";
    const auto pages = std::count(codes.begin(), codes.end(), 0x27);
    EXPECT_GT(pages, 0);
    EXPECT_LT(pages, 29) << "not the whole live image";
}

struct RefusedCase {
    const char* command;
    Args args;
    const char* message;
};

TEST(CliOnline, UsageErrorsExitWithTwoBeforeConnecting) {
    const RefusedCase cases[] = {
        {"recall", {"21"}, "0 (F00) or 1-20"},
        {"store", {"0", "x"}, "1-20"},
        {"store", {"1", "a name longer than 14"}, "14 characters"},
        {"copy", {"InA", "Out1"}, "inputs copy onto inputs"},
        {"copy", {"InA", "InE"}, "InA..InD"},
        {"tone", {"square"}, "analog, pink, white or sine"},
        {"tone", {"sine", "1001"}, "not one of the sine frequencies"},
        {"tone", {"pink", "1KHz"}, "only the sine wave"},
        {"lock", {"12345"}, "one to four characters"},
        {"push", {"/nonexistent/file.prs"}, "cannot open"},
        {"restore", {"/nonexistent/file.unt"}, "cannot open"},
        {"info", {"--id", "255"}, "1 to 254"},
        {"info", {"--bogus"}, "unknown option"},
        {"pull", {}, "usage"},
    };
    for (const auto& c : cases) {
        const auto r = Cli(c.command, c.args, "127.0.0.1:1");
        EXPECT_EQ(r.status, 2) << c.command;
        EXPECT_TRUE(Contains(r.err, c.message)) << c.command << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    }
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunOnline("info", {}, {out, err}), 2);
    EXPECT_TRUE(Contains(err.str(), "--address HOST[:PORT], --serial DEVICE or --usb"));
}

// Sends every byte it receives straight back, as a looped-back line does.
class EchoServer {
public:
    EchoServer() {
        EXPECT_TRUE(server_.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
        });
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Each way of not finding the unit has its own message.
TEST(CliOnline, SilentUnitRefusedAddressAndEchoingLine) {
    Unit silent({}, sim::FaultPlan{.silent = true});
    auto r = Cli("info", {}, silent);
    EXPECT_EQ(r.status, 1);
    // The connection stands and nothing answers: most often another program holds the unit.
    EXPECT_TRUE(Contains(r.err, "the connection to 127.0.0.1:" + std::to_string(silent.server.Port()) +
                                    " was accepted, but nothing answered: another program"))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    // A unit that answers the connect request, but too slowly for what follows, did answer.
    Unit slow({}, sim::FaultPlan{.latencyMs = 1500});
    r = Cli("info", {}, slow);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "the unit at 127.0.0.1:" + std::to_string(slow.server.Port()) +
                                    " answered the connect request, but not the requests after it in time\n"))
        << r.err;

    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = probe.serverPort();
    }
    r = Cli("info", {}, "127.0.0.1:" + std::to_string(closedPort));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "nothing accepts a connection at 127.0.0.1:")) << r.err;

    EchoServer echo;
    r = Cli("info", {}, echo.Address());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "sends back frames with ID 0, which no unit has")) << r.err;
    EXPECT_FALSE(Contains(r.err, "--id")) << r.err;

    // Two places to look for the unit is a usage error, before anything is tried.
    r = Cli("info", {"--serial", "/dev/null"}, silent);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "give one of --address, --serial and --usb")) << r.err;
}

TEST(CliOnline, WrongIdentityVersionOrUnitId) {
    struct Case {
        sim::UnitConfig config;
        sim::FaultPlan faults;
        const char* message;
    };
    const Case cases[] = {
        {{1, "MERIDX V010", std::nullopt}, {}, "is not a MERIDA"},
        {{1, "MERIDA V011 NEWER", std::nullopt}, {}, "another protocol version"},
        // It answers requests for ID 1 as ID 2, and ignores requests for ID 2: no hint.
        {{1, std::string(sim::kDefaultIdentity), std::nullopt},
         {.wrongId = true},
         "a unit at 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        Unit unit(c.config, c.faults);
        const auto r = Cli("info", {}, unit);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    }
    {
        Unit unit({}, {.wrongId = true});
        const auto r = Cli("info", {}, unit);
        EXPECT_TRUE(Contains(r.err, " answered as ID 2 to a request for ID 1, and does not answer requests for ID 2\n"))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "--id")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // A unit with another ID is found when asked for by its ID.
    Unit seven({7, std::string(sim::kDefaultIdentity), std::nullopt});
    EXPECT_EQ(Cli("info", {"--id", "7"}, seven).status, 0);
    EXPECT_EQ(Cli("info", {}, seven).status, 1);
}

// A unit that drops the connection in the middle: a clean failure and no file.
TEST(CliOnline, UnitThatStopsAnsweringLeavesNoFile) {
    TempDir dir;
    {
        Unit unit({}, sim::FaultPlan{.disconnectAfter = 30});  // inside the read-all
        const auto r = Cli("pull", {dir / "live.prs"}, unit);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "lost")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    {
        Unit unit({}, sim::FaultPlan{.disconnectAfter = 80});  // inside the upload
        unit.core.SetMemory(2, StoredMemory(2));
        unit.core.SetMemory(3, StoredMemory(3));
        const auto r = Cli("backup", {dir / "unit.unt"}, unit);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "lost")) << r.err;
    }
    EXPECT_TRUE(dir.Empty());
}

TEST(CliOnline, SerialLinkOverAPseudoTerminal) {
    sim::UnitCore core;
    sim::PtyUnitServer pty(core, {});
    QString error;
    if (!pty.Open(&error)) GTEST_SKIP() << "no pseudo-terminal: " << error.toStdString();
    TempDir dir;
    std::ostringstream out, err;
    const Args args = {"merida-cli", "store", "2", "Over serial", "--serial", pty.Path().toStdString()};
    ASSERT_EQ(cli::Main(args, {out, err}), 0) << err.str();
    EXPECT_TRUE(core.IsMemoryInUse(2));
    std::ostringstream out2, err2;
    ASSERT_EQ(cli::RunOnline("backup", {dir / "s.unt", "--serial", pty.Path().toStdString()}, {out2, err2}), 0)
        << err2.str();
    UnitFileData data;
    ASSERT_EQ(LoadUnitFile(dir / "s.unt", data), UnitFileError::None);
    EXPECT_TRUE(data.IsStored(1));
}

// USB through the virtual HID bus; the restore's restart takes the unit off the bus for a
// moment, and the read-back finds it again.
TEST(CliOnline, UsbLinkBackupAndRestore) {
    sim::UnitCore core;
    core.SetMemory(4, StoredMemory(4));
    sim::SimHidController hid(core);
    cli::OnlineEnvironment env;
    env.hid = &hid;
    env.reconnectPauseMs = 200;
    TempDir dir;
    auto run = [&](const std::string& command, Args args) {
        args.push_back("--usb");
        std::ostringstream out, err;
        const int status = cli::RunOnline(command, args, {out, err}, env);
        return Result{status, out.str(), err.str()};
    };
    auto r = run("info", {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "Connected over: USB"));
    r = run("backup", {dir / "usb.unt"});
    ASSERT_EQ(r.status, 0) << r.err;
    core.SetMemory(4, StoredMemory(5));
    r = run("restore", {dir / "usb.unt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::equal(core.Memory(4).begin(), core.Memory(4).begin() + 1445, StoredMemory(4).begin()));

    hid.Unplug();
    r = run("info", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "no MERIDA is plugged in over USB")) << r.err;
}

TEST(CliOnline, SerialDeviceThatCannotOpen) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunOnline("info", {"--serial", "/nonexistent/tty"}, {out, err}), 1);
    EXPECT_TRUE(Contains(err.str(), "cannot open /nonexistent/tty")) << err.str();
}

}  // namespace
}  // namespace merida::test

namespace merida::test {
namespace {

// A line that loses one answer in ten: backup and restore finish and verify, each loss
// costing about one reply time-out. A short stall limit shows that a transfer counts every
// answered step as progress, not only the progress bar's once-per-preset moves.
TEST(CliOnlineFaults, LossyLineBackupAndRestoreFinish) {
    TempDir dir;
    cli::OnlineEnvironment env;
    env.stallMs = 5000;
    Unit source({}, sim::FaultPlan{.dropEvery = 10});
    source.core.SetMemory(4, StoredMemory(4));
    const auto backup = Cli("backup", {dir / "unit.unt"}, source, env);
    ASSERT_EQ(backup.status, 0) << backup.err;

    Unit target({}, sim::FaultPlan{.dropEvery = 10});
    target.core.SetMemory(9, StoredMemory(9));
    const auto restore = Cli("restore", {dir / "unit.unt"}, target, env);
    ASSERT_EQ(restore.status, 0) << restore.err << restore.out;
    EXPECT_TRUE(Contains(restore.out, "identical"));
    EXPECT_FALSE(target.core.IsMemoryInUse(9));
    EXPECT_TRUE(std::equal(source.core.Memory(4).begin(), source.core.Memory(4).begin() + 1445,
                           target.core.Memory(4).begin()));
}

// The unit file of memories 1 and 7, made by a backup of a clean unit.
std::string TwoMemoryFile(const TempDir& dir) {
    Unit source;
    source.core.SetMemory(1, StoredMemory(1));
    source.core.SetMemory(7, StoredMemory(7));
    const auto backup = Cli("backup", {dir / "two.unt"}, source);
    EXPECT_EQ(backup.status, 0) << backup.err;
    return dir / "two.unt";
}

// The line breaks while memory 7 is written: the message says the unit was reset, what
// was written in full and what not, and that running the restore again finishes it.
TEST(CliOnlineFaults, RestoreThatStopsAfterTheResetSaysWhatTheUnitHolds) {
    TempDir dir;
    const std::string file = TwoMemoryFile(dir);
    // Connection and read (about 56 frames), reset, settings, 29 pages of U01, then a few
    // pages of U07.
    Unit target({}, sim::FaultPlan{.disconnectAfter = 100});
    target.core.SetMemory(3, StoredMemory(3));
    const auto r = Cli("restore", {file}, target);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "the unit was reset to its factory settings")) << r.err;
    EXPECT_TRUE(Contains(r.err, "written in full: U01;")) << r.err;
    EXPECT_TRUE(Contains(r.err, "not written in full: U07 (")) << r.err;
    EXPECT_TRUE(Contains(r.err, "run the restore again")) << r.err;
}

// The line breaks while the restarted unit is read back: every record was written, only
// the check is missing, and the message says so.
TEST(CliOnlineFaults, RestoreLostDuringItsReadBackSaysOnlyTheCheckIsMissing) {
    TempDir dir;
    const std::string file = TwoMemoryFile(dir);
    // The restore's connection takes about 120 frames; the read-back's connection needs
    // about 56 for the connection and read, then 120 for the upload of two memories.
    Unit target({}, sim::FaultPlan{.disconnectAfter = 150});
    const auto r = Cli("restore", {file}, target);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "every record of " + file + " was written and the unit restarted, but the read-back")) << r.err;
    EXPECT_TRUE(Contains(r.err, "only the check is missing")) << r.err;
    EXPECT_TRUE(target.core.IsMemoryInUse(1) && target.core.IsMemoryInUse(7));
}

// Ctrl-C during a restore stops it at once with exit 130 and the unit's state; SIGTERM
// during a backup leaves no file (143).
TEST(CliOnlineFaults, InterruptedRestoreAndBackup) {
    TempDir dir;
    const std::string file = TwoMemoryFile(dir);
    // Ctrl-C, and a closed terminal or a dropped SSH session (SIGHUP), alike.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Unit target({}, sim::FaultPlan{.latencyMs = 5});
        WhenThen interrupt([&] { return target.core.IsMemoryInUse(1); }, [signal] { cli::SignalGuard::Raise(signal); });
        const auto r = Cli("restore", {file}, target);
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        EXPECT_TRUE(Contains(r.err, "(interrupted)")) << r.err;
        EXPECT_TRUE(Contains(r.err, "the unit was reset")) << r.err;
        EXPECT_TRUE(Contains(r.err, "run the restore again")) << r.err;
        EXPECT_FALSE(target.core.IsMemoryInUse(7)) << "nothing more was written";
    }
    {
        Unit unit({}, sim::FaultPlan{.latencyMs = 5});
        unit.core.SetMemory(2, StoredMemory(2));
        int polls = 0;
        WhenThen interrupt([&] { return ++polls > 100; }, [] { cli::SignalGuard::Raise(SIGTERM); });
        const auto r = Cli("backup", {dir / "b.unt"}, unit);
        EXPECT_EQ(r.status, 143) << r.err;
        EXPECT_TRUE(Contains(r.err, "interrupted")) << r.err;
        EXPECT_FALSE(fs::exists(dir / "b.unt"));
    }
}

// Two clients on one unit: the preset selected for reading is one setting for the whole
// unit, and another client (here its frames reach the unit between the backup's) moves
// it while the backup reads. The backup never writes a file that differs from what the
// unit holds: it reads again and recovers, or says that another client uses the unit.
TEST(CliOnlineFaults, BackupWhileAnotherClientSelectsPresets) {
    TempDir dir;
    for (const int moves : {3, 1000000}) {
        SCOPED_TRACE(moves);
        Unit unit({}, sim::FaultPlan{.latencyMs = 1});
        for (int n = 1; n <= 20; ++n) unit.core.SetMemory(n, StoredMemory(n));
        // The other client moves the selection once every `spacing` frames the unit
        // handles, from the backup's first preset pages on (the connection and the read of
        // the unit's names and live settings come first).
        int frames = 0;
        unit.core.SetLogSink([&](std::string_view) { ++frames; });
        int made = 0;
        int other = 0;
        int lastMove = 250;
        // A few moves far apart disturb a few reads; endless ones disturb every read.
        const int spacing = moves < 1000 ? 100 : 20;
        QTimer otherClient;
        otherClient.setInterval(1);
        QObject::connect(&otherClient, &QTimer::timeout, [&] {
            if (made >= moves || frames < lastMove + spacing) return;
            lastMove = frames;
            ++made;
            other = other % 20 + 1;
            unit.core.HandleFrame(MakeFrame(CM_MCS_CMD(1, code::SelectPreset, static_cast<unsigned>(other))));
        });
        otherClient.start();
        const std::string file = dir / ("backup-" + std::to_string(moves) + ".unt");
        const auto r = Cli("backup", {file}, unit);
        EXPECT_GT(made, 0);
        if (moves < 1000) {
            ASSERT_EQ(r.status, 0) << r.err;
            UnitFileData backup;
            ASSERT_EQ(LoadUnitFile(file, backup), UnitFileError::None);
            for (int n = 1; n <= 20; ++n) {
                const auto& record = backup.records[static_cast<std::size_t>(n - 1)];
                EXPECT_TRUE(std::equal(record.begin() + 1, record.begin() + 1446, unit.core.Memory(n).begin())) << n;
            }
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Contains(r.err, "merida-cli: Another client is using the unit: preset U")) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// push takes a preset file; a JSON document is named as such, whatever its size.
TEST(CliOnlineFaults, PushOfAJsonDocumentSaysItIsNoPresetFile) {
    TempDir dir;
    const std::string json = dir / "live.json";
    ASSERT_EQ(cli::Main({"merida-cli", "preset", "new", dir / "live.prs"}, {std::cout, std::cerr}), 0);
    ASSERT_EQ(cli::Main({"merida-cli", "convert", dir / "live.prs", json}, {std::cout, std::cerr}), 0);
    Unit unit;
    const auto r = Cli("push", {json}, unit);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, json + ": not a .prs file (convert it first: merida-cli convert ")) << r.err;
}

// Recalling an empty memory is refused before anything is sent: the unit would
// acknowledge it and change nothing.
TEST(CliOnlineFaults, RecallOfAnEmptyMemoryIsRefused) {
    Unit unit;
    const auto r = Cli("recall", {"7", "--trace"}, unit);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "merida-cli: U07 holds no stored preset; nothing was recalled\n")) << r.err;
    const auto codes = WrittenCodes(r.err);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x20), 0);
    EXPECT_TRUE(r.out.empty());
}

// A name the unit cannot hold is refused; what a unit sends is shown without control
// characters reaching the terminal.
TEST(CliOnlineFaults, NamesThatReachTheUnitOrTheTerminal) {
    Unit unit({1, "MERIDA V010 \x1B[31mRED\x07", std::nullopt});
    for (const std::string name : {"a\nb\x1B[31mX", "\xCE\xA9mega", "tab\there", "c1\xC2\x85"}) {
        const auto r = Cli("store", {"3", name}, unit);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
    }
    EXPECT_FALSE(unit.core.IsMemoryInUse(3));
    EXPECT_EQ(Cli("store", {"3", "Caf\xC3\xA9 \xE2\x82\xAC" "5"}, unit).status, 0) << "code page 1252 characters";

    Image named = StoredMemory(6);
    const std::string raw = "a\x1B]0;x\x07\x81z";
    std::copy(raw.begin(), raw.end(), named.begin() + 2);
    unit.core.SetMemory(6, named);
    const auto r = Cli("info", {}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    EXPECT_TRUE(Contains(r.out, "MERIDA V010 \\x1B[31mRED\\x07")) << r.out;
    EXPECT_TRUE(Contains(r.out, "a\\x1B]0;x\\x07\\x81z")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Caf\xC3\xA9 \xE2\x82\xAC" "5")) << r.out;
}

// A code given with --code unlocks the unit for good: the user is told.
TEST(CliOnlineFaults, UnlockingWithTheCodeOptionIsAnnounced) {
    Unit unit({1, std::string(sim::kDefaultIdentity), sim::LockCode{'1', '2', '3', '4'}});
    const auto r = Cli("info", {"--code", "1234"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "merida-cli: unlocked with the code; the unit stays unlocked until it is locked again\n");
    EXPECT_FALSE(unit.core.IsLocked());
}

// Raw steps no control can hold reach the unit only with --force.
TEST(CliOnlineFaults, PushOfValuesNoControlHoldsNeedsForce) {
    TempDir dir;
    Unit unit;
    Image image = DefaultImage();
    WriteWord(image, layout::Gain(5), 999);
    ASSERT_EQ(SavePresetFile(dir / "odd.prs", image), PresetFileError::None);
    auto r = Cli("push", {dir / "odd.prs", "--trace"}, unit);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "value(s) the unit's controls cannot hold (first: Output 2 gain: steps 999)")) << r.err;
    EXPECT_TRUE(WrittenCodes(r.err).empty());
    r = Cli("push", {dir / "odd.prs", "--force"}, unit);
    EXPECT_NE(r.status, 2) << r.err;
    EXPECT_EQ(Cli("push", {dir / "odd.prs", "--bogus"}, unit).status, 2);
}

// A stored preset goes live as it stands on a recall: restore checks the file's presets
// as push checks a preset file, and names the first value with its preset.
TEST(CliOnlineFaults, RestoreOfValuesNoControlHoldsNeedsForce) {
    TempDir dir;
    const std::string file = TwoMemoryFile(dir);
    auto bytes = ReadWholeFile(file, 1 << 20).bytes;
    ASSERT_EQ(bytes.size(), kUnitFileSize);
    // U07's record: its number, then image bytes 0-1444.
    const std::size_t gain = kUnitFileHeaderSize + 6 * kUnitRecordSize + 1 + layout::Gain(5);
    bytes[gain] = 0xE7;
    bytes[gain + 1] = 0x03;  // 999 steps
    ASSERT_EQ(WriteFileAtomic(dir / "odd.unt", bytes), FileError::None);
    Unit unit;
    auto r = Cli("restore", {dir / "odd.unt", "--trace"}, unit);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "value(s) the unit's controls cannot hold (first: U07 Output 2 gain: steps 999)"))
        << r.err;
    EXPECT_TRUE(WrittenCodes(r.err).empty());
    EXPECT_FALSE(unit.core.IsMemoryInUse(1));
    r = Cli("restore", {dir / "odd.unt", "--force"}, unit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(unit.core.IsMemoryInUse(7));
}

// Commands that do not need the unit's parameters read only the flags after the
// handshake: a store at 400 ms a reply takes seconds, not the 55 requests of a full read.
TEST(CliOnlineFaults, StoreAndLockReadOnlyWhatTheyNeed) {
    Unit unit;
    auto r = Cli("store", {"5", "Stage", "--trace"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    auto codes = WrittenCodes(r.err);
    std::erase(codes, 0x40);  // the meters run between the steps
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 8),
              (std::vector<int>{0x10, 0x13, 0x2C, 0x22, 0x12, 0x26, 0x21, 0x12}));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x27), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x29), 0);
    EXPECT_TRUE(unit.core.IsMemoryInUse(5));

    r = Cli("lock", {"4321", "--trace"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    codes = WrittenCodes(r.err);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x27), 0);
    EXPECT_TRUE(unit.core.IsLocked());
    r = Cli("unlock", {"4321", "--trace"}, unit);
    ASSERT_EQ(r.status, 0) << r.err;
    codes = WrittenCodes(r.err);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x27), 0);
}

// The output file's folder is checked before the unit is asked for anything.
TEST(CliOnlineFaults, BackupToAMissingFolderFailsBeforeConnecting) {
    Unit unit;
    unit.core.SetMemory(2, StoredMemory(2));
    const auto r = Cli("backup", {"/nonexistent/dir/b.unt", "--trace"}, unit);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "does not exist")) << r.err;
    EXPECT_TRUE(WrittenCodes(r.err).empty()) << r.err;
}

}  // namespace
}  // namespace merida::test
