// Backup and restore through merida-test-proxy, a relay on 127.0.0.1 that spoils the
// virtual unit's replies in one way per run: lost replies, replies cut into small TCP
// segments, noise that reads as a frame start, a repeated earlier reply instead of the
// answer, a wrong check byte. Each run must give the unit's exact bytes (backup) or the
// file's exact memories in the unit (restore), and the CLI's traffic log must show the
// link coping the cheap way: no resend for a reply that merely came in pieces, every
// spoilt reply recognised for what it is.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <streambuf>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "app/cli/Cli.h"
#include "app/cli/OnlineCommandsRunner.h"
#include "tests/e2e/E2eFixtures.h"
#include "model/FileIo.h"
#include "model/UnitModel.h"
#include "sim/UnitCore.h"
#include "sim/server/TcpUnitServer.h"

namespace merida::test {
namespace {

namespace fs = std::filesystem;

// The relay, between the CLI and `unit`.
class Proxy {
public:
    Proxy(quint16 unitPort, const std::string& mode, unsigned every) {
        process_.start(MERIDA_PROXY_PROGRAM, {"--to", QString::number(unitPort), "--mode", QString::fromStdString(mode),
                                              "--every", QString::number(every)});
        EXPECT_TRUE(process_.waitForStarted(5000));
        while (address_.empty() && process_.waitForReadyRead(5000)) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().trimmed().toStdString();
                if (line.starts_with("proxy ")) address_ = line.substr(6);
            }
        }
        EXPECT_FALSE(address_.empty()) << "merida-test-proxy did not start";
    }
    ~Proxy() {
        Freeze(false);
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    const std::string& Address() const { return address_; }
    // Freezes and thaws the relay: nothing passes while it is frozen.
    void Freeze(bool frozen) { ::kill(static_cast<pid_t>(process_.processId()), frozen ? SIGSTOP : SIGCONT); }
    // Replies spoilt so far, as of the last connection the client closed.
    unsigned long Spoilt() {
        process_.waitForReadyRead(200);
        while (process_.canReadLine()) {
            const std::string line = process_.readLine().trimmed().toStdString();
            if (const auto at = line.find(" spoilt "); line.starts_with("closed ") && at != std::string::npos)
                spoilt_ = std::stoul(line.substr(at + 8));
        }
        return spoilt_;
    }

private:
    QProcess process_;
    std::string address_;
    unsigned long spoilt_ = 0;
};

Result Cli(const std::string& command, const std::string& file, const std::string& address) {
    std::ostringstream out, err;
    cli::OnlineEnvironment env;
    env.reconnectPauseMs = 200;
    const int status = cli::RunOnline(command, {file, "--address", address, "--trace"}, {out, err}, env);
    return {status, out.str(), err.str()};
}

std::size_t Lines(const std::string& trace, const std::string& part) {
    std::size_t n = 0;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

// Requests written, but for the preset names a backup asks for: their number varies from
// run to run at random (so that another client cannot keep in step), the rest does not.
std::size_t RequestsButNames(const std::string& trace) {
    std::size_t n = 0;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with("NET W ") && line.substr(20, 4) != " 29 ") ++n;
    return n;
}

struct Mode {
    const char* name;
    unsigned every;
    // What the CLI's traffic log must show for each reply the relay spoilt.
    const char* line;
};

class NoisyLink : public ::testing::TestWithParam<Mode> {};

TEST_P(NoisyLink, BackupAndRestoreGiveTheUnitsExactBytes) {
    const Mode& mode = GetParam();
    TempDir dir("merida-noise-");
    Unit source;
    source.core.SetMemory(3, StoredMemory(3));
    source.core.SetMemory(16, StoredMemory(16));
    // The unit as a clean link reads it, and the frames that takes.
    const auto reference = Cli("backup", dir / "reference.unt", "127.0.0.1:" + std::to_string(source.Port()));
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto expected = ReadWholeFile(dir / "reference.unt", 1 << 20);
    ASSERT_TRUE(expected.ok());

    {
        Proxy proxy(source.Port(), mode.name, mode.every);
        const auto backup = Cli("backup", dir / "backup.unt", proxy.Address());
        ASSERT_EQ(backup.status, 0) << backup.err.substr(backup.err.size() - std::min<std::size_t>(2000, backup.err.size()));
        const auto got = ReadWholeFile(dir / "backup.unt", 1 << 20);
        ASSERT_TRUE(got.ok());
        EXPECT_TRUE(got.bytes == expected.bytes) << "the backup differs from the unit";
        const unsigned long spoilt = proxy.Spoilt();
        const std::size_t resends = RequestsButNames(backup.err) - RequestsButNames(reference.err);
        if (std::string(mode.name) == "clean" || std::string(mode.name) == "split") {
            // Replies in pieces are whole replies: not one frame more than on a clean link.
            EXPECT_EQ(resends, 0u);
            EXPECT_EQ(Lines(backup.err, "NET RW "), 0u);
        } else {
            EXPECT_GT(spoilt, 0u);
        }
        if (mode.line) {
            EXPECT_EQ(Lines(backup.err, mode.line), spoilt) << "each spoilt reply seen for what it is";
        }
        if (std::string(mode.name) == "badcheck" || std::string(mode.name) == "bogus") {
            // Taken as they are: nothing to ask again.
            EXPECT_EQ(resends, 0u);
        }
        if (std::string(mode.name) == "drop" || std::string(mode.name) == "stale") {
            // About one resend per spoilt reply (one may have spoilt a resend's answer, or
            // an acknowledgement that nothing tells from another).
            // A spoilt answer to a name request is resent too, but not counted here.
            EXPECT_GE(resends + 2, spoilt * 3 / 4);
            EXPECT_LE(resends, spoilt + spoilt / 2 + 1);
        }
        if (std::string(mode.name) == "stale") {
            // Recognised as not the answer, except where nothing tells it from one (an
            // acknowledgement repeated for an acknowledgement).
            EXPECT_GE(2 * Lines(backup.err, "not the answer"), spoilt);
        }
    }

    // Restore the backup into another unit, which held a memory the file does not.
    Unit target;
    target.core.SetMemory(9, StoredMemory(9));
    Proxy proxy(target.Port(), mode.name, mode.every);
    const auto restore = Cli("restore", dir / "reference.unt", proxy.Address());
    ASSERT_EQ(restore.status, 0) << restore.err.substr(restore.err.size() - std::min<std::size_t>(2000, restore.err.size()));
    EXPECT_NE(restore.out.find("identical"), std::string::npos) << restore.out;
    EXPECT_FALSE(target.core.IsMemoryInUse(9));
    for (const int k : {3, 16})
        EXPECT_TRUE(std::equal(source.core.Memory(k).begin(), source.core.Memory(k).begin() + 1445,
                               target.core.Memory(k).begin()))
            << "memory " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NoisyLink,
    ::testing::Values(Mode{"clean", 0, nullptr}, Mode{"drop", 10, nullptr}, Mode{"drop", 3, nullptr},
                      Mode{"split", 10, nullptr}, Mode{"bogus", 10, "frame found inside noise"},
                      // Every 7th: a stale answer also hits the connection's handshake and
                      // acknowledgements, where nothing tells it from the answer.
                      Mode{"stale", 7, nullptr}, Mode{"badcheck", 5, "check byte wrong, accepted"}),
    [](const ::testing::TestParamInfo<Mode>& param) {
        return std::string(param.param.name) + (param.param.every > 0 && std::string(param.param.name) == "drop"
                                                   ? std::to_string(param.param.every)
                                                   : std::string());
    });

// An output stream that hands each complete line to a callback as it is written.
class LineStream final : public std::streambuf {
public:
    explicit LineStream(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}
    std::string all;

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return c;
        all.push_back(static_cast<char>(c));
        line_.push_back(static_cast<char>(c));
        if (c == '\n') {
            onLine_(line_);
            line_.clear();
        }
        return c;
    }

private:
    std::function<void(const std::string&)> onLine_;
    std::string line_;
};

// Ctrl-C while a request waits for its answer: the CLI stops with its part-way message
// without waiting for that answer. The relay is frozen the moment the request is written,
// so the answer cannot come; after the interrupt nothing more is written, neither a
// resend of that request nor a disconnect notice stuck behind it.
TEST(InterruptedTransfer, CtrlCWithAnAnswerOutstandingStopsWithoutWaitingForIt) {
    TempDir dir("merida-noise-");
    Unit source;
    source.core.SetMemory(3, StoredMemory(3));
    ASSERT_EQ(Cli("backup", dir / "unit.unt", "127.0.0.1:" + std::to_string(source.Port())).status, 0);
    struct Case {
        const char* command;
        std::string file;
        const char* request;  // the written frame the interrupt follows: "NET W 10 02 00 01 LL CODE"
        const char* message;
    };
    const std::vector<Case> cases = {
        {"backup", dir / "b.unt", " 28 ", "merida-cli: interrupted"},
        {"restore", dir / "unit.unt", " 25 ", "the restore stopped part way (interrupted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Unit unit;
        unit.core.SetMemory(3, StoredMemory(3));
        Proxy proxy(unit.Port(), "clean", 0);
        std::size_t linesAtInterrupt = 0;
        std::size_t lines = 0;
        LineStream err([&](const std::string& line) {
            ++lines;
            if (linesAtInterrupt != 0 || !line.starts_with("NET W ") || line.substr(20, 4) != c.request) return;
            proxy.Freeze(true);
            linesAtInterrupt = lines;
            cli::SignalGuard::Raise(SIGINT);
        });
        std::ostream errStream(&err);
        std::ostringstream out;
        cli::OnlineEnvironment env;
        const int status =
            cli::RunOnline(c.command, {c.file, "--address", proxy.Address(), "--trace"}, {out, errStream}, env);
        EXPECT_EQ(status, 130);
        ASSERT_NE(linesAtInterrupt, 0u);
        std::istringstream after(err.all);
        std::string line;
        std::vector<std::string> written;
        for (std::size_t i = 0; std::getline(after, line); ++i)
            if (i >= linesAtInterrupt && line.starts_with("NET ")) written.push_back(line);
        EXPECT_TRUE(written.empty()) << written.front();
        EXPECT_NE(err.all.find(c.message), std::string::npos) << err.all.substr(err.all.size() - 400);
    }
    EXPECT_FALSE(fs::exists(dir / "b.unt"));
}

}  // namespace
}  // namespace merida::test
