// merida-cli diff on files: the lines, the JSON array and the exit statuses (0 equal,
// 1 different, 2 error).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>

#include "model/FileIo.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"
#include "tests/cli/CliRun.h"

namespace merida {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory. The random suffix keeps concurrent runs from sharing
// files, and TearDown uses the error_code overload of remove_all so a failed cleanup does not
// throw.
class DiffCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("merida-diff-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Saves the model's image as a preset file and returns its path. EXPECT rather than ASSERT
    // lets the path come back even when saving fails; the failure is recorded and the later diff
    // reports an error.
    std::string Write(const std::string& name, const UnitModel& model) {
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(SavePresetFile(path, model.image()), PresetFileError::None);
        return path;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(DiffCommand, PrintsOneLinePerDifferenceInWordsAndUnits) {
    UnitModel a;
    a.SetChannelName(0, "Kick");
    // Channel index 6 prints as Out3 and band index 1 as band 2. The band gain counts 0.1 dB steps
    // with 120 as 0 dB, so 90 is -3.0dB and 135 is +1.5dB.
    a.SetPeqBand(6, 1, PeqBand{90, 63, 35, 0}, false);
    UnitModel b = a;
    b.SetChannelName(0, "Bass");
    b.SetPeqBand(6, 1, PeqBand{135, 63, 35, 0}, false);
    b.SetEqBypass(0, 1);  // not part of a preset file: never compared
    const std::string fileA = Write("a.prs", a);
    const std::string fileB = Write("b.prs", b);

    // A file compared with itself gives status 0 and no output at all.
    const auto equal = RunCli({"diff", fileA, fileA});
    EXPECT_EQ(equal.status, 0) << equal.err;
    EXPECT_EQ(equal.out, "");

    const auto r = RunCli({"diff", fileA, fileB});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "InA name: 'Kick' \u2192 'Bass'\nOut3 PEQ band 2 gain: -3.0dB \u2192 +1.5dB\n");
    // From B to A the other way round.
    const auto back = RunCli({"diff", fileB, fileA});
    EXPECT_EQ(back.out, "InA name: 'Bass' \u2192 'Kick'\nOut3 PEQ band 2 gain: +1.5dB \u2192 -3.0dB\n");
}

// Names compare as characters of the code page in use: a double-byte character whole, a
// byte the code page does not read as \xNN.
TEST_F(DiffCommand, NamesInADoubleByteCodePage) {
    UnitModel a;
    a.SetChannelName(2, std::vector<std::uint8_t>{0xD6, 0xD0, 0xCE, 0xC4});  // 中文
    UnitModel b = a;
    b.SetChannelName(2, std::vector<std::uint8_t>{'A', 0xD6, 0x27});         // A, a lone lead byte, a quote
    const std::string fileA = Write("a.prs", a);
    const std::string fileB = Write("b.prs", b);
    const auto r = RunCli({"--code-page", "936", "diff", fileA, fileB});
    EXPECT_EQ(r.status, 1) << r.err;
    // With code page 936 each double-byte pair prints as one character. The unpaired lead byte is
    // escaped, and so is the quote byte, even though the code page reads it.
    EXPECT_EQ(r.out, "InC name: '\xE4\xB8\xAD\xE6\x96\x87' \u2192 'A\\xD6\\x27'\n");
    const auto western = RunCli({"diff", fileA, fileB});
    // Without --code-page each byte of the first name becomes its own character, and the lead byte
    // escaped above now prints as a character, while the quote byte stays escaped.
    EXPECT_EQ(western.out, "InC name: '\xC3\x96\xC3\x90\xC3\x8E\xC3\x84' \u2192 'A\xC3\x96\\x27'\n");
}

TEST_F(DiffCommand, JsonPresetsAndJsonOutput) {
    UnitModel a;
    UnitModel b;
    // Raw gain 300 on channel index 4 prints as Out1 +2.0dB, so this gain field has 280 as 0 dB in
    // 0.1 dB steps.
    b.SetGain(4, 300);
    b.SetPresetName("Show");
    const std::string fileA = Write("a.prs", a);
    const std::string fileB = Write("b.prs", b);
    // The JSON form of B compares equal to B.
    ASSERT_EQ(RunCli({"convert", fileB, Path("b.json")}).status, 0);
    EXPECT_EQ(RunCli({"diff", fileB, Path("b.json")}).status, 0);

    const auto r = RunCli({"diff", "--json", fileA, Path("b.json")});
    ASSERT_EQ(r.status, 1) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_TRUE(doc.is_array());
    // Two changes give two entries with the preset name first. Its channel is null because the
    // name belongs to no channel.
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0], (nlohmann::json{{"parameter", "preset name"}, {"channel", nullptr},
                                      {"from", "'Default Preset'"}, {"to", "'Show'"}}));
    EXPECT_EQ(doc[1], (nlohmann::json{{"parameter", "Out1 gain"}, {"channel", "Out1"}, {"from", "+0.0dB"}, {"to", "+2.0dB"}}));
    // Equal presets: an empty array.
    EXPECT_EQ(nlohmann::json::parse(RunCli({"diff", fileA, fileA, "--json"}).out), nlohmann::json::array());
}

// Every error must give status 2 with nothing on stdout, so a script never mistakes a failure for
// status 1, meaning different.
TEST_F(DiffCommand, ErrorsAreStatusTwoAndNeverDifferent) {
    const std::string fileA = Write("a.prs", UnitModel());
    // A file of 100 zero bytes and a bare JSON object act as unreadable presets whose paths must
    // appear in the error.
    const std::vector<std::uint8_t> shortFile(100, 0);
    ASSERT_EQ(WriteFileAtomic(Path("short.prs"), shortFile), FileError::None);
    ASSERT_EQ(WriteFileAtomic(Path("bad.json"), std::vector<std::uint8_t>{'{', '}'}), FileError::None);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // a.txt is never created, yet the expected error is about the kind of file rather than a
    // missing one. The last two cases cover the live-side options, which allow at most one side
    // and which --code requires.
    const Case cases[] = {
        {{"diff", fileA}, "two presets are needed"},
        {{"diff", fileA, fileA, fileA}, "two presets are needed"},
        {{"diff", fileA, Path("missing.prs")}, "missing.prs"},
        {{"diff", fileA, Path("short.prs")}, "short.prs"},
        {{"diff", Path("bad.json"), fileA}, "bad.json"},
        {{"diff", fileA, Path("a.txt")}, "not a preset"},
        {{"diff", fileA, fileA, "--colour"}, "unknown option"},
        {{"diff", "--address", "127.0.0.1:1", "--serial", "/dev/null"}, "at most one side"},
        {{"diff", fileA, fileA, "--code", "1234"}, "need a live side"},
    };
    for (const Case& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
}

}  // namespace
}  // namespace merida
