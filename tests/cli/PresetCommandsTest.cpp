/*
 * Tests the preset, convert, unit and help commands, the --code-page option and a failing standard
 * output. Most tests run the CLI through RunCli and check its exit status, standard output and
 * standard error. EditedImage builds a preset image with a value in each kind of field.
 * ExpectRefused holds every failure to one rule: exit status 2, empty standard output, and one
 * line on standard error that starts with the program name. Each test keeps its files in its own
 * TempDir, the code-page test restores the process-wide ANSI code page it changes, and the last
 * test calls cli::Main directly with a stream that stops accepting characters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "session/AnsiText.h"
#include "model/PresetFile.h"
#include "model/UnitFile.h"
#include "tests/files/TempDir.h"

using namespace merida;

namespace {

// This turns the preset file array into a vector, so it can be compared with ReadBytes.
std::vector<std::uint8_t> FileBytesOf(const PresetFileBytes& file) { return {file.begin(), file.end()}; }

std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// An image with something set in every kind of field, some of it linked and bypassed.
Image EditedImage() {
    using namespace layout;
    Image image = DefaultImage();
    const char name[14] = "Main Hall";  // 0x00-padded
    std::copy(name, name + 14, image.begin() + kPresetName);
    // 0x000B sets bits 0, 1 and 3, the same channels written here, and show prints that group as A
    // B D.
    for (const int ch : {0, 1, 3}) WriteWord(image, Link(ch), 0x000B);
    WriteWord(image, Gain(1), 245);  // -3.5 dB
    // Only bit 2 is set, so Input C shows mute on while Input A keeps mute off.
    WriteWord(image, kInputMutes, 0x0004);
    // Bit 1 of Out1's bypass mask is set, which show prints as band 2 bypassed.
    WriteWord(image, PeqBypassMask(4), 0x0002);
    PeqBand{150, 170, 22, 6}.Write(image, Band(4, 1));
    XoverParams{60, 300, 10, 0}.Write(image, Xover(4));
    CompParams{9, 49, 499, 3, 170}.Write(image, Channel(4) + out::kComp);
    // Bits 0 and 2 route inputs A and C, which show prints under Output 3.
    WriteWord(image, Channel(6) + out::kRouting, 0x0005);
    WriteWord(image, Delay(7), 192);
    return image;
}

// Every failure: exit 2, one line on stderr naming the program, nothing on stdout.
void ExpectRefused(const CliResult& r, const std::string& errorPart, const std::string& what) {
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_TRUE(r.out.empty()) << what << ": " << r.out;
    // rfind at position 0 checks that the message starts with the program name.
    EXPECT_EQ(r.err.rfind("merida-cli: ", 0), 0u) << what << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_NE(r.err.find(errorPart), std::string::npos) << what << ": " << r.err;
}

}  // namespace

TEST(PresetNew, WritesTheDefaultPresetAndKeepsExistingFiles) {
    TempDir dir;
    const auto path = (dir / "new.prs").string();
    const auto r = RunCli({"preset", "new", path});
    EXPECT_EQ(r.status, 0) << r.err;
    // A new preset must be the default image in file form.
    EXPECT_EQ(ReadBytes(path), FileBytesOf(MakePresetFile(DefaultImage())));

    const auto other = FileBytesOf(MakePresetFile(EditedImage()));
    WriteBytes(path, other);
    // Without --force, an existing file is refused and keeps its bytes.
    ExpectRefused(RunCli({"preset", "new", path}), "the file exists (use --force", "existing");
    EXPECT_EQ(ReadBytes(path), other);
    EXPECT_EQ(RunCli({"preset", "new", path, "--force"}).status, 0);
    EXPECT_EQ(ReadBytes(path), FileBytesOf(MakePresetFile(DefaultImage())));
}

TEST(Convert, PresetToJsonAndBackIsByteExact) {
    TempDir dir;
    for (const auto& image : {DefaultImage(), EditedImage()}) {
        // Both the default image and the edited one must survive .prs to .json to .prs unchanged.
        const auto original = FileBytesOf(MakePresetFile(image));
        WriteBytes(dir / "in.prs", original);
        auto r = RunCli({"convert", (dir / "in.prs").string(), (dir / "mid.json").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.empty());
        // An upper-case .PRS extension is accepted as a preset name.
        r = RunCli({"convert", (dir / "mid.json").string(), (dir / "out.PRS").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadBytes(dir / "out.PRS"), original);
    }
}

TEST(Convert, ShowJsonIsTheConvertedDocument) {
    TempDir dir;
    WriteBytes(dir / "in.prs", FileBytesOf(MakePresetFile(EditedImage())));
    ASSERT_EQ(RunCli({"convert", (dir / "in.prs").string(), (dir / "in.json").string()}).status, 0);
    const auto r = RunCli({"preset", "show", "--json", (dir / "in.prs").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // preset show --json must print exactly what convert writes to a .json file.
    EXPECT_EQ(TextBytes(r.out), ReadBytes(dir / "in.json"));
}

TEST(Convert, BadInputWritesNothingAndKeepsAnExistingOutput) {
    TempDir dir;
    const auto good = FileBytesOf(MakePresetFile(DefaultImage()));
    auto longer = good;
    // The file is one byte too long.
    longer.push_back(0x0A);
    auto badMark = good;
    // Byte 3 is changed so the file mark check fails while the length stays right.
    badMark[3] = 'x';
    WriteBytes(dir / "good.prs", good);
    WriteBytes(dir / "long.prs", longer);
    WriteBytes(dir / "mark.prs", badMark);
    WriteBytes(dir / "syntax.json", TextBytes("{\"format\": \"merida-preset\",\n  \"version\": 1,,\n}"));
    // This is valid JSON whose inputs array holds one entry where four are required.
    WriteBytes(dir / "range.json", TextBytes(R"({"format": "merida-preset", "version": 1, "name": "x", "inputs": [{}]})"));
    // These are existing outputs that every refused convert must leave as they are.
    const std::vector<std::uint8_t> keep{'o', 'l', 'd'};
    WriteBytes(dir / "keep.prs", keep);
    WriteBytes(dir / "keep.json", keep);
    std::filesystem::create_directory(dir / "folder.prs");

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const auto p = [&dir](const char* name) { return (dir / name).string(); };
    const Case cases[] = {
        {{"convert", p("missing.prs"), p("keep.json")}, "missing.prs: cannot open the preset file"},
        {{"convert", p("folder.prs"), p("keep.json")}, "folder.prs: not a file (a folder, a pipe or a device)"},
        {{"convert", p("long.prs"), p("keep.json")}, "long.prs: not a preset file (it must be exactly 1452 bytes)"},
        {{"convert", p("mark.prs"), p("keep.json")}, "mark.prs: not a preset file (the file mark is missing)"},
        {{"convert", p("syntax.json"), p("keep.prs")}, "syntax.json: bad JSON: parse error at line 2, column 16"},
        {{"convert", p("range.json"), p("keep.prs")}, "range.json: inputs: expected 4 entries, found 1"},
        {{"convert", p("good.prs"), p("keep.txt")}, "converts .prs to .json or .json to .prs, not .prs to .txt"},
        {{"convert", p("good.prs"), p("other.prs")}, "not .prs to .prs"},
        {{"convert", p("good.prs")}, "convert: IN and OUT are needed"},
        {{"convert", p("good.prs"), p("no-folder/x.json")}, "x.json: cannot write the file"},
        {{"convert", "--fast", p("good.prs"), p("x.json")}, "convert: unknown option '--fast'"},
        {{"preset", "show", p("long.prs")}, "preset show: " + p("long.prs") + ": not a preset file"},
        {{"preset", "show", p("missing.prs")}, "missing.prs: cannot open the preset file"},
        {{"preset", "show", p("good.prs"), "--xml"}, "preset show: unknown option '--xml'"},
        {{"preset", "show"}, "preset show: one file name is needed"},
        {{"preset", "delete", p("good.prs")}, "preset: unknown action 'delete'"},
        {{"preset", "new", p("no-folder/x.prs")}, "x.prs: cannot write the preset file"},
        {{"unit", "show", p("good.prs")}, "good.prs: not a unit file (wrong length"},
        {{"unit", "show", p("missing.unt")}, "missing.unt: cannot open the unit file"},
        {{"unit", "list"}, "unit: unknown action 'list'"},
    };
    for (const auto& c : cases) ExpectRefused(RunCli(c.args), c.error, c.args.back());
    EXPECT_EQ(ReadBytes(dir / "keep.prs"), keep);
    EXPECT_EQ(ReadBytes(dir / "keep.json"), keep);
    // The folder must hold only the files made above, so no refused command left an output or a
    // partial file behind.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.prs", "good.prs", "keep.json", "keep.prs", "long.prs",
                                                        "mark.prs", "range.json", "syntax.json"}));
}

TEST(PresetShow, PrintsEveryBlockInTheEditorsTexts) {
    TempDir dir;
    WriteBytes(dir / "hall.prs", FileBytesOf(MakePresetFile(EditedImage())));
    const auto r = RunCli({"preset", "show", (dir / "hall.prs").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected[] = {
        "Preset \"Main Hall\"\n",
        "\nInput A  \"InA\"\n  gain        +0.0dB\n  polarity    normal\n  mute        off\n"
        "  delay       0.000ms  0.000m  0.000ft\n  link group  A B D\n",
        "\nInput B  \"InB\"\n  gain        -3.5dB\n",
        "\nInput C  \"InC\"\n  gain        +0.0dB\n  polarity    normal\n  mute        on\n",
        "  link group  C\n",
        "  gate        threshold -90.0dB  attack 1ms  release 100ms  hold 100ms\n",
        "  GEQ (Hz)       20 +0.0dB      25 +0.0dB    31.5 +0.0dB      40 +0.0dB      50 +0.0dB      63 +0.0dB\n"
        "                 80 +0.0dB     100 +0.0dB",
        "\nOutput 1  \"Out1\"\n",
        "  routing     A\n  mix         A +0.0dB  B +0.0dB  C +0.0dB  D +0.0dB\n",
        "  high-pass    78.7Hz  LK -24\n  low-pass    20.16KHz  Bypass\n",
        "              2     HP -12dB    1.00KHz    1.40    +3.0dB  bypassed\n",
        "  compressor  ratio 1:4.0  threshold -5.0dB  attack  50ms  release 500ms  knee 3dB\n",
        "  limiter     threshold +20.0dB  attack  50ms  release 500ms  knee 0dB\n",
        "\nOutput 3  \"Out3\"\n",
        "  routing     A C\n",
        "  delay       2.000ms  0.687m  2.254ft\n",
        "EQ and GEQ bypass, the delay unit and the test tone are not stored in preset files.\n",
    };
    // Each fragment is searched for separately, so neither the order of the blocks nor the lines
    // between them are checked.
    for (const auto& part : expected) EXPECT_NE(r.out.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << r.out;
}

TEST(PresetShow, ShowsStoredValuesOutsideTheScales) {
    TempDir dir;
    Image image = DefaultImage();
    // These values lie beyond every scale, so show must print the stored number and mark it out of
    // range or unknown instead of converting it.
    PeqBand{241, 301, 101, 9}.Write(image, layout::Band(0, 0));
    XoverParams{0, 300, 21, 0}.Write(image, layout::Xover(0));
    // 0x0011 is 17, which the output names as the stored link word.
    WriteWord(image, layout::Link(0), 0x0011);
    // A control byte in a channel name is printed as the escape \x07, followed by the rest of the
    // stored name.
    image[layout::Name(0)] = 0x07;
    WriteBytes(dir / "odd.prs", FileBytesOf(MakePresetFile(image)));
    const auto r = RunCli({"preset", "show", (dir / "odd.prs").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string part : {"type 9 (unknown)", "steps 301 (out of range)", "Q index 101 (unknown)",
                                   "steps 241 (out of range)", "slope 21 (unknown)",
                                   "Input A  \"\\x07nA\"", "link group  A (link word stored 17, out of range)"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    // A damaged preset: every word at its largest. No scale's formula reaches the text.
    Image damaged = DefaultImage();
    // Every byte in that span becomes 0xFF, so each 16-bit word there reads 65535.
    std::fill(damaged.begin() + 16, damaged.begin() + 1436, 0xFF);
    WriteBytes(dir / "damaged.prs", FileBytesOf(MakePresetFile(damaged)));
    const auto d = RunCli({"preset", "show", (dir / "damaged.prs").string()});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out.find("inf"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find("nan"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("steps 65535 (out of range)"), std::string::npos) << d.out;
    // This counts the longest run of consecutive digits anywhere in the output.
    std::size_t digits = 0, longest = 0;
    for (const char c : d.out) {
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
        longest = std::max(longest, digits);
    }
    EXPECT_LE(longest, 5u) << "no number longer than a stored word";
}

TEST(UnitShow, ListsTheSettingsAndEveryMemoryInUse) {
    TempDir dir;
    SettingsBlock settings{};
    // The settings bytes are set to 0, 1, 2 and so on, so the hex dump below shows their order.
    for (std::size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<std::uint8_t>(i);
    std::array<std::uint8_t, 20> inUse{};
    std::array<PresetSlot, 20> slots{};
    for (const std::size_t n : {2u, 17u}) {
        // Memory n uses index n - 1, and its name starts at byte 3 of the slot.
        inUse[n - 1] = 1;
        slots[n - 1][1] = 0xFF;
        const std::string name = "Memory " + std::to_string(n);
        std::copy(name.begin(), name.end(), slots[n - 1].begin() + 3);
    }
    const auto file = MakeUnitFile(settings, inUse, slots);
    WriteBytes(dir / "all.unt", file);
    const auto r = RunCli({"unit", "show", (dir / "all.unt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Settings block: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11\n"
              "Memories in use: 2 of 20\n"
              "   2  \"Memory 2\"\n"
              "  17  \"Memory 17\"\n");

    // A file cut anywhere inside its last record is refused, like a short one.
    for (const std::size_t size : {28993u, 28954u, 28953u, 16u}) {
        WriteBytes(dir / "cut.unt", std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
        ExpectRefused(RunCli({"unit", "show", (dir / "cut.unt").string()}), "not a unit file (wrong length",
                      std::to_string(size));
    }
    // So is one with anything after its last record.
    auto longer = file;
    longer.push_back(0);
    WriteBytes(dir / "long.unt", longer);
    ExpectRefused(RunCli({"unit", "show", (dir / "long.unt").string()}), "it must be exactly 28994 bytes", "long");
    auto badMark = file;
    // Byte 15 is changed so the mark check fails at the right length.
    badMark[15] = '!';
    WriteBytes(dir / "mark.unt", badMark);
    ExpectRefused(RunCli({"unit", "show", (dir / "mark.unt").string()}), "not a unit file (the file mark", "mark");
}

TEST(Help, EveryCommandExplainsItself) {
    const std::vector<std::vector<std::string>> cases{
        {"preset", "--help"}, {"preset", "new", "--help"}, {"preset", "show", "-h"},
        {"convert", "--help"}, {"unit", "--help"},         {"unit", "show", "--help"}};
    for (const auto& args : cases) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 0) << args[0];
        // Standard output must begin with the usage line, naming the command asked about.
        EXPECT_EQ(r.out.rfind("Usage: merida-cli " + args[0], 0), 0u) << r.out;
        EXPECT_TRUE(r.err.empty());
    }
    // Without an action the usage goes out too, as a usage error.
    EXPECT_EQ(RunCli({"preset"}).status, 2);
    EXPECT_EQ(RunCli({"unit"}).status, 2);
}

// --code-page chooses how names are read and written, wherever it stands on the line; any
// other code page is a usage error before anything runs.
TEST(CodePageOption, ChoosesTheCodePageOfNames) {
    // The option changes a process-wide code page, so it is saved here and restored at the end for
    // the tests that follow.
    const CodePage saved = AnsiCodePage();
    TempDir dir;
    Image image = DefaultImage();
    const std::array<std::uint8_t, 8> name{0xD6, 0xD0, 0xCE, 0xC4, 'A', 0xD6, 0, 0};  // 中文A, a cut lead byte
    std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(layout::Name(2)));
    const auto path = (dir / "gbk.prs").string();
    WriteBytes(path, FileBytesOf(MakePresetFile(image)));

    // The option is given before the command with a separate value, and after it in the = form;
    // both must choose code page 936.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--code-page", "936", "preset", "show", path},
                                                 std::vector<std::string>{"preset", "show", path, "--code-page=936"}}) {
        const auto r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Input C  \"\xE4\xB8\xAD\xE6\x96\x87" "A\\xD6\""), std::string::npos) << r.out;
    }
    // Without the option: the locale's (the tests run in the C locale).
    const auto western = RunCli({"preset", "show", path});
    EXPECT_NE(western.out.find("Input C  \"\xC3\x96\xC3\x90\xC3\x8E\xC3\x84" "A\xC3\x96\""), std::string::npos) << western.out;

    // The JSON says which; back to .prs in another code page, the bytes are the same.
    ASSERT_EQ(RunCli({"convert", path, (dir / "gbk.json").string(), "--code-page", "936"}).status, 0);
    const auto json = nlohmann::json::parse(ReadBytes(dir / "gbk.json"));
    // The JSON records the code page its names were written in.
    EXPECT_EQ(json["code_page"], 936);
    ASSERT_EQ(RunCli({"--code-page", "950", "convert", (dir / "gbk.json").string(), (dir / "back.prs").string()}).status, 0);
    // Converting back with 950 on the command line must still give the original bytes.
    EXPECT_EQ(ReadBytes(dir / "back.prs"), ReadBytes(path));

    // An unlisted code page, a trailing letter and a missing value must all be usage errors.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--code-page", "1251", "preset", "show", path},
          std::vector<std::string>{"preset", "show", path, "--code-page=65001"},
          std::vector<std::string>{"preset", "show", path, "--code-page", "936x"},
          std::vector<std::string>{"preset", "show", path, "--code-page"}}) {
        ExpectRefused(RunCli(args), "--code-page", args.back());
    }
    // The message lists the accepted code pages and quotes the refused value.
    EXPECT_NE(RunCli({"--code-page", "1251", "preset", "show", path}).err.find("must be 1252, 936, 950, 932 or 949, not '1251'"),
              std::string::npos);
    EXPECT_NE(RunCli({"--help"}).out.find("--code-page N"), std::string::npos);
    SetAnsiCodePage(saved);
}

// A stream that takes `room` characters and then fails, as standard output does on a
// full disk or a closed pipe.
class FullBuffer final : public std::streambuf {
public:
    // room is the number of characters accepted before every write fails.
    explicit FullBuffer(std::size_t room) : room_(room) {}

protected:
    // No put area is ever set, so each character arrives here. Returning eof makes the ostream set
    // badbit.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()) || room_ == 0) return traits_type::eof();
        --room_;
        return c;
    }

private:
    std::size_t room_;
};

TEST(Output, AFailedWriteToStandardOutputIsAnError) {
    TempDir dir;
    const auto path = (dir / "p.prs").string();
    ASSERT_EQ(RunCli({"preset", "new", path}).status, 0);
    // With 0, writing fails at the first character; with 100, it fails partway through the output.
    for (const std::size_t room : {std::size_t{0}, std::size_t{100}}) {
        for (const bool json : {false, true}) {
            FullBuffer full(room);
            std::ostream out(&full);
            std::ostringstream err;
            std::vector<std::string> args{"merida-cli", "preset", "show", path};
            if (json) args.push_back("--json");
            // Main is called directly so the failing stream takes the place of standard output; it
            // must return 2 and report the write failure on standard error.
            EXPECT_EQ(merida::cli::Main(args, {out, err}), 2) << room << json;
            EXPECT_NE(err.str().find("cannot write the output"), std::string::npos) << err.str();
        }
    }
}
