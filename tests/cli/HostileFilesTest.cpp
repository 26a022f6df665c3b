// Hostile input files against every command that reads them: each is refused with exit
// status 2 and one line on standard error, never a crash, a hang or an answer (diff's
// exit 1 means "different"), and nothing is written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "CliRun.h"
#include "model/PresetFile.h"
#include "tests/files/TempDir.h"

using namespace merida;

namespace {

// This builds the deep-nesting cases; reserve sizes the string once for as many as 100,000 copies.
std::string Repeat(const std::string& part, std::size_t n) {
    std::string out;
    out.reserve(part.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += part;
    return out;
}

// A valid preset document with `from` (its first occurrence) replaced by `to`.
std::string Edited(const std::string& valid, const std::string& from, const std::string& to) {
    std::string text = valid;
    // If `from` is absent, the failure is recorded and the text is returned unchanged, so the case
    // still runs against a valid document.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(HostileFiles, JsonPresetsAreRefusedByConvertDiffAndFilterImport) {
    TempDir dir;
    const auto good = (dir / "good.prs").string();
    ASSERT_EQ(SavePresetFile(good, DefaultImage()), PresetFileError::None);
    const auto goodJson = (dir / "good.json").string();
    // The valid JSON is the CLI's own conversion of the default preset, so each edited case
    // differs from an accepted document by one change.
    ASSERT_EQ(RunCli({"convert", good, goodJson}).status, 0);
    const auto validBytes = ReadBytes(goodJson);
    const std::string valid(validBytes.begin(), validBytes.end());
    const auto eq = (dir / "eq.txt").string();
    const std::string eqText = "Filter 1: ON PK Fc 1000 Hz Gain -3.0 dB Q 1.41\n";
    WriteBytes(eq, {eqText.begin(), eqText.end()});

    // The overflow cases go past the largest double, about 1.8e308. The nesting cases test a
    // 64-level limit whether the brackets close, stay open or sit inside a field, and the 65-deep
    // case is just past it. Brackets inside a string must not count, so that case fails later, on
    // the version check.
    const struct {
        const char* name;
        std::string text;
        const char* error;  // the start of the message after "FILE: "
    } cases[] = {
        {"number beyond a double", Edited(valid, "\"version\": 1", "\"version\": 1e400"), "bad JSON: number overflow"},
        {"negative number beyond a double", Edited(valid, "\"version\": 1", "\"version\": -1e400"),
         "bad JSON: number overflow"},
        {"huge number as a gain", Edited(valid, "\"gain_db\": 0.0", "\"gain_db\": 1e309"), "bad JSON: number overflow"},
        {"arrays nested 100,000 deep", Repeat("[", 100000) + Repeat("]", 100000), "bad JSON: nested deeper than 64"},
        {"objects nested 100,000 deep", Repeat("{\"a\":", 100000) + "1" + Repeat("}", 100000),
         "bad JSON: nested deeper than 64"},
        {"unclosed nesting", Repeat("[", 100000), "bad JSON: nested deeper than 64"},
        {"arrays nested 100,000 deep inside a field",
         Edited(valid, "\"version\": 1", "\"version\": " + Repeat("[", 100000) + Repeat("]", 100000)),
         "bad JSON: nested deeper than 64"},
        {"one level too deep inside a field", Edited(valid, "\"version\": 1", "\"version\": " + Repeat("[", 65) + Repeat("]", 65)),
         "bad JSON: nested deeper than 64"},
        {"brackets in a text are no nesting",
         Edited(valid, "\"version\": 1", "\"version\": \"" + Repeat("[", 100000) + "\""), "version: expected 1"},
        {"empty file", "", "bad JSON: parse error"},
        {"NUL bytes", std::string(100, '\0'), "bad JSON: parse error"},
        {"cut short", valid.substr(0, valid.size() / 2), "bad JSON: parse error"},
        {"invalid UTF-8 in the name", Edited(valid, "\"name\": \"", "\"name\": \"\xC3\x28"), "bad JSON: parse error"},
    };
    // One path is rewritten for each case, so every command reads the same bytes.
    const auto hostile = (dir / "hostile.json").string();
    for (const auto& c : cases) {
        WriteBytes(hostile, {c.text.begin(), c.text.end()});
        // The hostile file is used as the convert input, as either side of diff, and as the preset
        // that filters import would write into.
        const std::vector<std::vector<std::string>> commands = {
            {"convert", hostile, (dir / "out.prs").string()},
            {"diff", hostile, good},
            {"diff", good, hostile, "--json"},
            {"filters", "import", eq, "--channel", "InA", hostile},
        };
        for (const auto& command : commands) {
            const auto r = RunCli(command);
            EXPECT_EQ(r.status, 2) << c.name << ": " << command[0] << "\n" << r.err;
            EXPECT_TRUE(r.out.empty()) << c.name << ": " << command[0] << "\n" << r.out;
            // The message must consist of the hostile path, a colon and the expected reason.
            EXPECT_NE(r.err.find(hostile + ": " + c.error), std::string::npos)
                << c.name << ": " << command[0] << "\n" << r.err;
            // Exactly one newline means the refusal is a single line, with nothing else on
            // standard error.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << command[0] << "\n" << r.err;
        }
        // Convert must not have created its output.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.prs")) << c.name;
        // Filters import must have left the preset it was given untouched.
        EXPECT_EQ(ReadBytes(hostile), std::vector<std::uint8_t>(c.text.begin(), c.text.end())) << c.name;
    }
}

// A folder, a named pipe or a device given as a file: refused at once with the reason.
TEST(HostileFiles, NamesThatAreNoFileAreRefusedWithoutWaiting) {
    TempDir dir;
    const auto good = (dir / "good.prs").string();
    ASSERT_EQ(SavePresetFile(good, DefaultImage()), PresetFileError::None);
    // Opening a FIFO for reading blocks until a writer opens it, so a command that opens these
    // before checking the file type would hang.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.prs").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    // This is a folder with a .json name, for the folder case.
    std::filesystem::create_directory(dir / "folder.json");
    const auto pipeJson = (dir / "pipe.json").string();
    const auto pipePrs = (dir / "pipe.prs").string();
    const std::vector<std::vector<std::string>> commands = {
        {"convert", pipeJson, (dir / "out.prs").string()},
        {"convert", pipePrs, (dir / "out.json").string()},
        {"convert", (dir / "folder.json").string(), (dir / "out.prs").string()},
        {"preset", "show", pipePrs},
        {"preset", "show", "/dev/null"},
        {"diff", good, pipeJson},
        {"diff", pipePrs, good},
        {"filters", "import", (dir / "pipe.txt").string(), "--channel", "InA", good},
        {"filters", "import", "/dev/zero", "--channel", "InA", good},
        {"filters", "export", pipeJson, "--channel", "InA"},
        {"unit", "show", "/dev/zero"},
    };
    for (const auto& command : commands) {
        // A reader blocked on a pipe fails the test instead of stalling it: a writer that
        // comes and goes releases it.
        auto run = std::async(std::launch::async, [&] { return RunCli(command); });
        if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            for (const char* pipe : {"pipe.json", "pipe.prs", "pipe.txt"})
                ::close(::open((dir / pipe).c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << command[0] << " " << command[1] << ": blocked on the pipe";
        }
        // This waits for the command to finish even after a timeout, so its result is still
        // checked.
        const auto r = run.get();
        std::string line;
        for (const auto& a : command) line += a + " ";
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        // The refusal must name the file type rather than a read or parse error.
        EXPECT_NE(r.err.find("not a file (a folder, a pipe or a device)"), std::string::npos) << line << "\n" << r.err;
    }
    // Neither convert command may have written an output.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.prs"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.json"));
}
