/*
 * Drives the filters import and filters export commands through RunCli against preset files in a
 * temporary directory. Import reads a text list of Preamp and Filter lines and writes the matching
 * PEQ bands and bypass mask to the named channel and to the channels linked with it. It reports
 * each approximation on stdout. Export writes the same text format from a channel's bands, so its
 * output imports back to identical raw values. A failed command gives status 2, prints nothing on
 * stdout and leaves the preset bytes unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "CliRun.h"
#include "model/PresetFile.h"
#include "tests/files/TempDir.h"

using namespace merida;

namespace {

std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

constexpr const char* kAutoEq =
    "Preamp: -6.2 dB\n"
    "Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70\n"
    "Filter 2: ON PK Fc 1783 Hz Gain 3.4 dB Q 1.20\n"
    "Filter 3: OFF PK Fc 4000 Hz Gain -2.0 dB Q 2.00\n";

TEST(FiltersCli, ImportSetsTheChannelAndItsLinkGroupAndReportsEveryApproximation) {
    TempDir dir;
    const auto eq = (dir / "eq.txt").string();
    const auto prs = (dir / "hall.prs").string();
    WriteBytes(eq, TextBytes(kAutoEq));
    Image image = DefaultImage();
    // Both channels carry mask 0x0C, so the import into Out3 must also reach Out4.
    WriteWord(image, layout::Link(6), 0x0C);  // Out3 and Out4 linked
    WriteWord(image, layout::Link(7), 0x0C);
    // Band index 5 is edited so the test can see that bands the file does not set go back to the
    // default instead of keeping old values.
    PeqBand{200, 100, 50, 0}.Write(image, layout::Band(6, 5));  // an edited band the import resets
    ASSERT_EQ(SavePresetFile(prs, image), PresetFileError::None);

    const auto r = RunCli({"filters", "import", eq, "--channel", "out3", prs});
    ASSERT_EQ(r.status, 0) << r.err;
    // Approximation notes go to stdout, and stderr stays empty on success.
    EXPECT_TRUE(r.err.empty()) << r.err;
    for (const char* part : {": 3 filter(s) set\n", "Out3 is linked with Out4: they have the same bands now\n",
                             "Band 1: Low Shelf 103.9Hz +5.5dB Q 0.71 (line 2)\n",
                             "Band 3: Peak 4.00KHz -2.0dB Q 2.00 (line 4, bypassed)\n", "Band 6: Peak 1.59KHz +0.0dB Q 3.00 (default)\n",
                             "line 1: Preamp -6.2 dB: not applied; set the channel gain\n",
                             "line 2: Q 0.7 → 0.71 (nearest step)\n", "bands 4-9: no filter in the file — reset to the default\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    Image after = DefaultImage();
    ASSERT_EQ(LoadPresetFile(prs, after), PresetFileError::None);
    for (const int ch : {6, 7}) {
        // Raw fields are gain, frequency step, Q step and type. For example, 175 is 120 plus 55
        // tenths, the +5.5dB shelf. The OFF third filter sets bit 2, which gives mask 0x4.
        EXPECT_EQ(PeqBand::Read(after, layout::Band(ch, 0)), (PeqBand{175, 72, 10, 1}));
        EXPECT_EQ(PeqBand::Read(after, layout::Band(ch, 2)), (PeqBand{100, 230, 28, 0}));
        EXPECT_EQ(PeqBand::Read(after, layout::Band(ch, 5)), PeqBand::Read(DefaultImage(), layout::Band(ch, 5)));
        EXPECT_EQ(ReadWord(after, layout::PeqBypassMask(ch)), 0x4);
    }
    // Everything else of the preset is as it was.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (ch != 6 && ch != 7) {
            EXPECT_EQ(ReadWord(after, layout::PeqBypassMask(ch)), 0);
        }
    }
    // A gain of 280 is 0 dB, so the Preamp line left the channel gain untouched, as the report
    // says.
    EXPECT_EQ(ReadWord(after, layout::Gain(6)), 280);
}

TEST(FiltersCli, ExportThenImportIntoAJsonPresetGivesTheSameBands) {
    TempDir dir;
    const auto prs = (dir / "a.prs").string();
    const auto json = (dir / "b.json").string();
    const auto txt = (dir / "out.txt").string();
    Image image = DefaultImage();
    PeqBand{90, 70, 22, 0}.Write(image, layout::Band(1, 0));
    PeqBand{120, 18, 10, 6}.Write(image, layout::Band(1, 3));
    PeqBand{120, 250, 10, 7}.Write(image, layout::Band(1, 7));
    // 0x88 sets bits 3 and 7, so filters 4 and 8 export as OFF.
    WriteWord(image, layout::PeqBypassMask(1), 0x88);
    WriteWord(image, layout::Gain(1), 250);  // -3.0 dB
    ASSERT_EQ(SavePresetFile(prs, image), PresetFileError::None);

    auto r = RunCli({"filters", "export", prs, "--channel", "InB"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Position 0 means the output starts with the header. The Preamp line comes from the channel
    // gain, where 250 is -3.0 dB.
    EXPECT_EQ(r.out.find("# InB PEQ of a.prs (merida-cli)\nPreamp: -3.0 dB\nFilter 1: ON PK Fc 99.21 Hz Gain -3.0 dB Q 1.40\n"), 0u)
        << r.out;
    EXPECT_NE(r.out.find("Filter 4: OFF HPQ Fc 29.84 Hz Q 0.71\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Filter 8: OFF AP1 Fc "), std::string::npos) << r.out;
    ASSERT_EQ(RunCli({"filters", "export", prs, "--channel", "InB", "-o", txt}).status, 0);
    // With -o the file holds exactly the text that export prints to stdout without it.
    EXPECT_EQ(ReadBytes(txt), TextBytes(r.out));

    // The bands are imported into InC of a JSON preset, which is then converted back and compared
    // as raw values. So the two-decimal frequencies and the Q values printed by export must map
    // back to the same steps.
    ASSERT_EQ(RunCli({"convert", (dir / "a.prs").string(), json}).status, 0);
    r = RunCli({"filters", "import", txt, "--channel", "InC", json});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(RunCli({"convert", json, (dir / "c.prs").string()}).status, 0);
    Image after = DefaultImage();
    ASSERT_EQ(LoadPresetFile(dir / "c.prs", after), PresetFileError::None);
    for (int b = 0; b < kInputPeqBands; ++b)
        EXPECT_EQ(PeqBand::Read(after, layout::Band(2, b)), PeqBand::Read(image, layout::Band(1, b))) << b;
    EXPECT_EQ(ReadWord(after, layout::PeqBypassMask(2)), 0x88);
}

// Each case must fail with status 2 and an empty stdout, and none may touch the preset, which is
// compared byte for byte at the end.
TEST(FiltersCli, RefusedFilesAndBadUsageChangeNothing) {
    TempDir dir;
    const auto prs = (dir / "p.prs").string();
    ASSERT_EQ(SavePresetFile(prs, DefaultImage()), PresetFileError::None);
    const auto before = ReadBytes(prs);
    WriteBytes(dir / "notch.txt", TextBytes("Filter 1: ON NO Fc 50 Hz\n"));
    WriteBytes(dir / "empty.txt", TextBytes("just words\n"));
    WriteBytes(dir / "ok.txt", TextBytes(kAutoEq));
    // The notch type cannot be set on the unit, the words-only file has no Filter lines, and
    // --section names a section the file lacks.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"filters", "import", (dir / "notch.txt").string(), "--channel", "Out3", prs},
         "none of the file's filters can be set on the unit; nothing changed"},
        {{"filters", "import", (dir / "empty.txt").string(), "--channel", "Out3", prs}, "no filters found in the file"},
        {{"filters", "import", (dir / "missing.txt").string(), "--channel", "Out3", prs}, "missing.txt: "},
        {{"filters", "import", (dir / "ok.txt").string(), "--channel", "Out9", prs}, "no channel 'Out9'"},
        {{"filters", "import", (dir / "ok.txt").string(), prs}, "--channel is needed"},
        {{"filters", "import", (dir / "ok.txt").string(), "--channel", "Out3", prs, "--section", "R"},
         "the file has no filters for channel R"},
        {{"filters", "import", (dir / "ok.txt").string(), "--channel", "Out3", (dir / "p.txt").string()},
         "the preset must be a .prs or .json file"},
        {{"filters", "export", prs, "--channel", "InE"}, "no channel 'InE'"},
        {{"filters", "frobnicate"}, "unknown action 'frobnicate'"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_EQ(ReadBytes(prs), before);
}

}  // namespace
