/*
 * Tests the filter-file importer and exporter. Import takes raw bytes and a channel's default band
 * words and returns either an error text or a plan. The plan holds a band word per band, a bypass
 * mask, the file line of each set filter, a count of set filters and notes. Export writes band
 * words back as filter lines. The tables check what real-world lines become, which values each
 * type keeps, text encodings, channel sections, overflow, refusals and skipped lines. A seeded
 * random export-then-import round trip must reproduce every band word exactly.
 */
#include "model/FilterImport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace merida::filters {
namespace {

// Views the string's bytes without copying; a temporary string passed in lives until the end of
// the full expression, long enough for the Import call around it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads each band's default word from DefaultImage at its layout position; PeqBandCount gives the
// channel's band count.
std::vector<PeqBand> Defaults(int ch) {
    std::vector<PeqBand> out;
    for (int b = 0; b < PeqBandCount(ch); ++b)
        out.push_back(PeqBand::Read(DefaultImage(), layout::Band(ch, b)));
    return out;
}

// Channel 6 (output 3) has 9 bands and channel 0 (input A) has 8, as the overflow test shows.
const auto kOut3 = Defaults(6);
const auto kInA = Defaults(0);

// Matches a fragment anywhere in a note's text, so cases may quote only part of a note.
bool HasNote(const ImportPlan& plan, const std::string& part) {
    for (const auto& n : plan.notes)
        if (NoteText(n).find(part) != std::string::npos) return true;
    return false;
}

// All notes, one per line, for failure messages.
std::string AllNotes(const ImportPlan& plan) {
    std::string s;
    for (const auto& n : plan.notes) s += NoteText(n) + "\n";
    return s;
}

// One filter line given as a whole file, and the word band 1 of output 3 must hold after import.
struct LineCase {
    const char* line;
    PeqBand word;  // gain steps, frequency index, Q index, type
    bool bypassed;
    const char* note;  // a note the line must give, "" for none expected
};

// Real-world lines of each format and the band word each becomes.
const LineCase kLines[] = {
    // Parametric EQ text of headphone-correction databases.
    {"Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41", {90, 70, 22, 0}, false, "line 1: Q 1.41 → 1.40 (nearest step)"},
    {"Filter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.70", {175, 72, 10, 1}, false, "Fc 105 Hz → 103.9Hz (1/30-octave grid)"},
    {"Filter 10: ON HSC Fc 10000 Hz Gain -2.0 dB Q 0.70", {100, 270, 10, 2}, false, "Q 0.7 → 0.71"},
    // Room-measurement filter settings: padded columns, REW type words, comma decimals.
    {"Filter  2: ON  HS       Fc   8000 Hz  Gain   3.0 dB", {150, 260, 10, 2}, false, ""},
    {"Filter  1: ON  PK       Fc   63,0 Hz  Gain  -5,0 dB  Q  4,00", {70, 50, 40, 0}, false, "Fc 63 Hz → 62.5Hz"},
    {"Filter 20: ON  Modal    Fc   45.0 Hz  Gain  -6.0 dB  Q  10.0  T60 target  400 ms", {60, 36, 56, 0}, false,
     "Q 10 → 10.10"},
    {"Filter  7: OFF PK       Fc   1000 Hz  Gain   2.0 dB  Q  2.00", {140, 170, 28, 0}, true,
     "the filter is OFF — set as a bypassed band"},
    {"Filter  1: ON  LS 6dB   Fc    100 Hz  Gain   6.0 dB", {180, 70, 4, 1}, false, "slope 6 dB/oct approximated by Q 0.49"},
    {"Filter  1: ON  LP       Fc   1000 Hz", {120, 170, 10, 4}, false, ""},
    // System-equaliser configuration lines.
    {"Filter 2: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 0.167", {130, 70, 53, 0}, false, "Q 8.634 → 8.50 (nearest step)"},
    {"Filter 2: ON PEQ Fc 100 Hz Gain 1.0 dB BW 0.167", {130, 70, 53, 0}, false, "Q 8.634 → 8.50 (nearest step)"},
    {"Filter 1: ON HP Fc 30 Hz", {120, 18, 10, 6}, false, "Fc 30 Hz → 29.8Hz"},
    {"Filter 2: ON LPQ Fc 10000 Hz Q 0.400", {120, 270, 0, 4}, false, ""},
    {"Filter: ON HSC 12 dB Fc 4000 Hz Gain -2 dB", {100, 230, 10, 2}, false, ""},
    {"Filter: ON AP Fc 1000 Hz Q 0.71", {120, 170, 10, 8}, false, ""},
    {"Filter: ON LS Fc 80 Hz Gain -2.5 dB Q 0.71", {95, 61, 10, 1}, false, ""},
    {"filter 3: on pk fc 1 khz gain 0.25 db q 2", {123, 170, 28, 0}, false, "Gain 0.25 dB → +0.3dB (0.1 dB steps)"},
    // Optimiser output with frequency, gain and Q in a row.
    {"Filter 1: ON HPQ Fc 59.18, 0.00, 1.49", {120, 48, 23, 6}, false, "Q 1.49 → 1.50"},
    // The unit's own first-order types, as this editor writes them.
    {"Filter 3: ON LP1 Fc 1000 Hz", {120, 170, 10, 3}, false, ""},
    {"Filter 3: ON HP1 Fc 1000 Hz", {120, 170, 10, 5}, false, ""},
    {"Filter 3: ON AP1 Fc 1000 Hz", {120, 170, 10, 7}, false, ""},
    // The unit's limits.
    {"Filter 1: ON PK Fc 1000 Hz Gain 15 dB Q 1", {240, 170, 16, 0}, false, "Gain 15 dB is beyond ±12 dB — limited to +12.0dB"},
    {"Filter 1: ON PK Fc 1000 Hz Gain -20 dB Q 1", {0, 170, 16, 0}, false, "limited to -12.0dB"},
    {"Filter 1: ON PK Fc 15 Hz Gain 0 dB Q 1", {120, 0, 16, 0}, false, "Fc 15 Hz is below 19.7Hz — limited"},
    {"Filter 1: ON PK Fc 22000 Hz Gain 0 dB Q 1", {120, 300, 16, 0}, false, "is above 20.16KHz — limited"},
    {"Filter 1: ON PK Fc 1000 Hz Gain 0 dB Q 200", {120, 170, 100, 0}, false, "Q 200 is above 128.00 — limited"},
    {"Filter 1: ON PK Fc 1000 Hz Gain 0 dB Q 0.2", {120, 170, 0, 0}, false, "Q 0.2 is below 0.40 — limited"},
    {"Filter 1: ON LSC Fc 1000 Hz Gain 3 dB Q 8", {150, 170, 35, 1}, false, "Q 8.00 is above 3.00, the most Low Shelf takes"},
    {"Filter 1: ON HPQ Fc 1000 Hz Q 4", {120, 170, 35, 6}, false, "Q 4.00 is above 3.00, the most HP -12dB takes"},
    {"Filter 1: ON AP Fc 1000 Hz Q 8", {120, 170, 52, 8}, false, ""},
};

TEST(FilterImport, RealWorldLinesBecomeTheseBandWords) {
    for (const auto& c : kLines) {
        SCOPED_TRACE(c.line);
        // Every line is imported on its own, against output 3's defaults.
        const auto r = Import(Bytes(c.line), kOut3);
        ASSERT_TRUE(r.plan) << r.error;
        EXPECT_EQ(r.plan->bands[0], c.word) << DescribeBand(r.plan->bands[0]);
        // Bit 0 of the mask is band 1; an OFF filter becomes a set but bypassed band.
        EXPECT_EQ(r.plan->bypassMask, c.bypassed ? 1u : 0u);
        // sourceLines holds the 1-based file line of each set filter.
        EXPECT_EQ(r.plan->sourceLines[0], 1);
        if (*c.note) {
            EXPECT_TRUE(HasNote(*r.plan, c.note)) << AllNotes(*r.plan);
        }
        // The rest of the channel goes back to its defaults.
        for (std::size_t b = 1; b < kOut3.size(); ++b) EXPECT_EQ(r.plan->bands[b], kOut3[b]);
        // Output 3 has 9 bands, so the unused bands 2-9 are named as a range in one note.
        EXPECT_TRUE(HasNote(*r.plan, "bands 2-9: no filter in the file — reset to the default"));
    }
}

// Every unit type given a frequency, a gain and a Q keeps what it uses. A gain it has no use
// for is dropped with a note, a Q without one: the band holds the unit's 0 dB and Q 0.71.
TEST(FilterImport, EachTypeKeepsOnlyTheValuesItUses) {
    const struct {
        const char* word;
        PeqBand band;
        const char* gainDroppedBy;  // the type named in the note, nullptr when the gain is kept
    } cases[] = {
        {"PK", {150, 170, 28, 0}, nullptr},
        {"LSC", {150, 170, 28, 1}, nullptr},
        {"HSC", {150, 170, 28, 2}, nullptr},
        {"LP1", {120, 170, 10, 3}, "LP -6dB"},
        {"LPQ", {120, 170, 28, 4}, "LP -12dB"},
        {"HP1", {120, 170, 10, 5}, "HP -6dB"},
        {"HPQ", {120, 170, 28, 6}, "HP -12dB"},
        {"AP1", {120, 170, 10, 7}, "Allpass1"},
        {"AP", {120, 170, 28, 8}, "Allpass2"},
    };
    for (const auto& c : cases) {
        // Only the type changes. Every word has frequency index 170; the gain is 150 only for peak
        // and shelves and 120 otherwise; the Q index is 28 for types that use Q and 10 for
        // first-order ones.
        const std::string line = std::string("Filter 1: ON ") + c.word + " Fc 1000 Hz Gain 3 dB Q 2";
        SCOPED_TRACE(line);
        const auto r = Import(Bytes(line), kOut3);
        ASSERT_TRUE(r.plan) << r.error;
        EXPECT_EQ(r.plan->bands[0], c.band) << DescribeBand(r.plan->bands[0]);
        std::vector<std::string> expected;
        if (c.gainDroppedBy) expected.push_back(std::string("line 1: Gain 3 dB is not used by ") + c.gainDroppedBy + " — ignored");
        expected.push_back("bands 2-9: no filter in the file — reset to the default");
        std::vector<std::string> notes;
        for (const auto& n : r.plan->notes) notes.push_back(NoteText(n));
        // The notes are compared whole, so a type that uses both values must give no note other
        // than the reset one.
        EXPECT_EQ(notes, expected);
    }
}

TEST(FilterImport, AWholeRoomMeasurementExportInUtf16WithBom) {
    const std::string text =
        "Filter Settings file\r\n\r\nRoom EQ V5.20\r\nDated: 14 Dec 2026 10:12:33\r\n\r\nNotes:\r\n\r\n"
        "Equaliser: Generic\r\nDec 14\r\n"
        "Filter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00\r\n"
        "Filter  2: ON  PK       Fc    125 Hz  Gain  -3.0 dB  Q  2.00\r\n"
        "Filter  3: OFF None\r\n"
        "Filter  4: ON  NO       Fc     50 Hz\r\n"
        "Filter  5: ON  LS       Fc    100 Hz  Gain   3.0 dB\r\n";
    const auto expectPlan = [](const ImportPlan& p) {
        EXPECT_EQ(p.filtersSet, 3);
        EXPECT_EQ(p.bands[0], (PeqBand{70, 50, 40, 0}));
        EXPECT_EQ(p.bands[1], (PeqBand{90, 80, 28, 0}));
        EXPECT_EQ(p.bands[2], (PeqBand{150, 70, 10, 1}));
        EXPECT_EQ(p.sourceLines[2], 14);
        EXPECT_TRUE(HasNote(p, "line 13: type NO (notch) has no counterpart on the unit — skipped"));
        EXPECT_TRUE(HasNote(p, "line 12: \"Filter 3: OFF None\" is an empty slot — skipped"));
        // Input A has 8 bands and 3 are set, so bands 4-8 are named; the plan keeps exactly 8
        // bands.
        EXPECT_TRUE(HasNote(p, "bands 4-8: no filter in the file"));
        EXPECT_EQ(p.bands.size(), 8u);
    };
    // Each text byte becomes one UTF-16 code unit with a zero high byte, after the byte-order mark
    // for the chosen order; both orders must give the same plan.
    for (bool little : {true, false}) {
        std::string utf16 = little ? std::string("\xFF\xFE", 2) : std::string("\xFE\xFF", 2);
        for (char c : text) {
            if (little) {
                utf16 += c;
                utf16 += '\0';
            } else {
                utf16 += '\0';
                utf16 += c;
            }
        }
        const auto r = Import(Bytes(utf16), kInA);
        ASSERT_TRUE(r.plan) << r.error;
        expectPlan(*r.plan);
    }
    // The same text as UTF-8 behind its byte-order mark must give the same plan too.
    const auto r = Import(Bytes("\xEF\xBB\xBF" + text), kInA);
    ASSERT_TRUE(r.plan) << r.error;
    expectPlan(*r.plan);
}

// By default the first channel section, L, is imported. A third argument picks another section by
// name, matched without regard to case, so 'r' finds R.
TEST(FilterImport, ChannelSectionsPreampsAndOtherCommands) {
    const std::string text =
        "Device: Speakers\n"
        "Preamp: -6 dB\n"
        "Channel: L\n"
        "Preamp: -1.5 dB\n"
        "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1.4\n"
        "Channel: R C\n"
        "Filter 1: ON PK Fc 200 Hz Gain -3 dB Q 1.4\n"
        "Filter 2: ON PK Fc 300 Hz Gain -3 dB Q 1.4\n"
        "GraphicEQ: 25 0; 40 -3\n"
        "Channel: all\n"
        "Filter: ON HP Fc 30 Hz\n";
    auto r = Import(Bytes(text), kOut3);
    ASSERT_TRUE(r.plan) << r.error;
    EXPECT_EQ(r.plan->section, "L");
    EXPECT_EQ(r.plan->filtersSet, 2);
    EXPECT_EQ(r.plan->bands[0].frequency, 70);
    EXPECT_EQ(r.plan->bands[1].type, 6);
    EXPECT_TRUE(HasNote(*r.plan, "line 2: Preamp -7.5 dB: not applied; set the channel gain")) << AllNotes(*r.plan);
    // The two filters of 'R C' are skipped. The filter under 'Channel: all' still lands in L as
    // band 2, with type 6.
    EXPECT_TRUE(HasNote(*r.plan, "2 filter(s) of channel(s) R C skipped; importing channel L"));
    EXPECT_TRUE(HasNote(*r.plan, "line 1: Device is not imported"));
    EXPECT_TRUE(HasNote(*r.plan, "line 9: Graphiceq is not imported"));

    // For R, its two filters plus the all-channel HP make 3, and only the global -6 dB Preamp
    // counts.
    r = Import(Bytes(text), kOut3, "r");
    ASSERT_TRUE(r.plan) << r.error;
    EXPECT_EQ(r.plan->section, "R");
    EXPECT_EQ(r.plan->filtersSet, 3);
    EXPECT_EQ(r.plan->bands[0].frequency, 100);
    EXPECT_TRUE(HasNote(*r.plan, "Preamp -6.0 dB"));

    // A section name absent from the file gives an error, not an empty plan.
    r = Import(Bytes(text), kOut3, "SUB");
    EXPECT_FALSE(r.plan);
    EXPECT_EQ(r.error, "the file has no filters for channel SUB");
}

TEST(FilterImport, MoreFiltersThanBandsAreDroppedAndSaid) {
    std::string text = "Preamp: -3.2 dB\n";
    for (int k = 1; k <= 12; ++k)
        text += "Filter " + std::to_string(k) + ": ON PK Fc " + std::to_string(100 * k) + " Hz Gain -1 dB Q 1\n";
    for (const auto& [defaults, kept] : {std::pair{kOut3, 9}, std::pair{kInA, 8}}) {
        const auto r = Import(Bytes(text), defaults);
        ASSERT_TRUE(r.plan) << r.error;
        EXPECT_EQ(r.plan->filtersSet, kept);
        EXPECT_EQ(r.plan->sourceLines.back(), kept + 1);
        for (int k = kept + 1; k <= 12; ++k)
            EXPECT_TRUE(HasNote(*r.plan, "line " + std::to_string(k + 1) + ": Filter " + std::to_string(k) +
                                             ": more filters than the channel's " + std::to_string(kept) +
                                             " bands — dropped"))
                << AllNotes(*r.plan);
        // With every band filled there is no reset note.
        EXPECT_FALSE(HasNote(*r.plan, "no filter in the file"));
    }
}

TEST(FilterImport, RefusedFilesSayWhy) {
    // Covers empty and comment-only files, files whose filters all lack a unit counterpart, and
    // numbers that are not finite (1e306 kHz overflows once scaled to Hz). Also covered:
    // bandwidths and slopes that give no finite Q, NUL bytes without a byte-order mark, odd-length
    // UTF-16, and one byte over kMaxFileBytes.
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"", "no filters found in the file"},
        {"Preamp: -3 dB\n# Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\n", "no filters found in the file"},
        {"Filter 1: ON NO Fc 50 Hz\nFilter 2: ON BP Fc 60 Hz Q 2\n", "none of the file's filters can be set on the unit"},
        {"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\nFilter 2: ON PK Fc inf Hz Gain -3 dB Q 1\n",
         "line 2: a number is not finite"},
        {"Filter 1: ON PK Fc 100 Hz Gain 1e999 dB Q 1\n", "line 1: a number is not finite"},
        {"Preamp: NaN dB\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", "line 1: a number is not finite"},
        {"Filter 1: ON PK Fc 1e306 kHz Gain 1 dB Q 1\n", "line 1: a number is not finite"},
        // Finite numbers that give no finite Q.
        {"Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\nFilter 2: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 1e308\n",
         "line 2: BW 1e+308 oct gives no finite Q"},
        {"Filter 1: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 2000\n", "line 1: BW 2000 oct gives no finite Q"},
        {"Filter 1: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 1e-300\n", "line 1: BW 1e-300 oct gives no finite Q"},
        {"Filter 1: ON LSC 12 dB Fc 100 Hz Gain 1e300 dB\n",
         "line 1: slope 12 dB/oct with gain 1e+300 dB gives no finite Q"},
        {std::string("Filter 1: ON PK\0 Fc 100 Hz", 26), "the file is not readable: it holds binary data or UTF-16 text without a byte-order mark"},
        {std::string("\xFF\xFE" "F\0i\0l", 7), "the file is not readable: UTF-16 text with an odd number of bytes"},
        {std::string(kMaxFileBytes + 1, '\n'), "the file is larger than 1 MiB; a filter file is a few kB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Each refused file must give no plan and exactly this error text.
        const auto r = Import(Bytes(c.bytes), kOut3);
        EXPECT_FALSE(r.plan);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(FilterImport, UnreadableLinesAreSkippedWithANote) {
    const std::string text =
        "Filter 1: ON PK Fc abc Hz Gain -3 dB Q 1\n"
        "Filter 2: ON PK Fc 100 Hz Gain -3 dB\n"
        "Filter 3: ON PK Fc 0 Hz Gain -3 dB Q 1\n"
        "Filter 4: ON PK Fc 100 Hz Gain -3 dB Q -1\n"
        "Filter 5: ON XYZ Fc 100 Hz\n"
        "Filter 6: ON\n"
        "Filter 7: ON PK Fc 1000 Hz Gain 1 dB Q 1\n"
        "Filter 8: ON BPQ Fc 1000 Hz Q 2\n";
    const auto r = Import(Bytes(text), kOut3);
    ASSERT_TRUE(r.plan) << r.error;
    // Only filter 7 is set; the file is still accepted, and every other line is skipped with its
    // own note.
    EXPECT_EQ(r.plan->filtersSet, 1);
    EXPECT_EQ(r.plan->sourceLines[0], 7);
    for (const char* note : {"line 1: the filter's values cannot be read — skipped", "line 2: PK without Q or bandwidth — skipped",
                             "line 3: Fc 0 Hz is not a frequency — skipped", "line 4: Q -1 is not a valid Q — skipped",
                             "line 5: type XYZ is not known — skipped", "line 6: a filter line without a type — skipped",
                             "line 8: type BPQ (band-pass) has no counterpart on the unit — skipped"})
        EXPECT_TRUE(HasNote(*r.plan, note)) << AllNotes(*r.plan);
}

// Band words as the unit's editor can leave them: Q at most 3.0 on shelves and
// second-order pass filters, the unused gain 0 dB and the unused Q 0.71.
PeqBand RandomWord(std::mt19937& rng) {
    // pick draws uniformly from lo to hi, both included.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PeqBand b;
    b.type = static_cast<std::uint8_t>(pick(0, kPeqTypeCount - 1));
    // Index 0 ... 300 covers the whole grid, from 19.7 Hz to 20.16 kHz according to the limit
    // notes.
    b.frequency = static_cast<std::uint16_t>(pick(0, 300));
    const auto t = static_cast<PeqType>(b.type);
    const bool gain = t == PeqType::Peak || t == PeqType::LowShelf || t == PeqType::HighShelf;
    // Only peak and shelves get a gain of 0 ... 240 (±12 dB in 0.1 dB steps); other types hold
    // 120, the 0 dB an import gives them.
    b.gain = static_cast<std::uint16_t>(gain ? pick(0, 240) : 120);
    switch (t) {
        case PeqType::Peak:
        case PeqType::Allpass2: b.q = static_cast<std::uint8_t>(pick(0, 100)); break;
        case PeqType::LowShelf:
        case PeqType::HighShelf:
        case PeqType::LowPass12:
        // Q index 35 is Q 3.00, the most Import accepts for shelves and second-order pass filters.
        case PeqType::HighPass12: b.q = static_cast<std::uint8_t>(pick(0, 35)); break;
        // First-order types hold kPassQIndex, the Q their imported words get.
        default: b.q = kPassQIndex;
    }
    return b;
}

void ExpectRoundTrip(const std::vector<PeqBand>& bands, std::uint16_t mask, const std::vector<PeqBand>& defaults) {
    // The exported text is printed on any failure to show the lines that were read back.
    const auto text = Export(bands, mask, "Out3 PEQ");
    const auto r = Import(Bytes(text), defaults);
    ASSERT_TRUE(r.plan) << r.error << "\n" << text;
    EXPECT_EQ(r.plan->bands, bands) << text;
    EXPECT_EQ(r.plan->bypassMask, mask) << text;
    // An exported value needs no approximation; only the OFF bands are mentioned.
    for (const auto& n : r.plan->notes) EXPECT_NE(n.text.find("is OFF"), std::string::npos) << NoteText(n) << "\n" << text;
}

TEST(FilterImport, ExportThenImportKeepsEveryBandWord) {
    // A fixed seed repeats the same 300 rounds per channel on every run.
    std::mt19937 rng(18);
    for (const auto* defaults : {&kInA, &kOut3}) {
        const int n = static_cast<int>(defaults->size());
        for (int round = 0; round < 300; ++round) {
            std::vector<PeqBand> bands;
            for (int b = 0; b < n; ++b) bands.push_back(RandomWord(rng));
            // A random bypass mask over the channel's n bands.
            const auto mask = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, (1 << n) - 1)(rng));
            ExpectRoundTrip(bands, mask, *defaults);
        }
    }
    // Every frequency, gain and Q step of a Peak band.
    for (int start = 0; start <= 300; start += 9) {
        std::vector<PeqBand> bands;
        for (int b = 0; b < 9; ++b) {
            // k stops at 300, so the last group repeats index 300.
            const int k = std::min(start + b, 300);
            // One k sets all three values: k = 150 gives gain 120, frequency 150 and Q index 50.
            bands.push_back({static_cast<std::uint16_t>(k * 240 / 300), static_cast<std::uint16_t>(k),
                             static_cast<std::uint8_t>(k / 3), 0});
        }
        ExpectRoundTrip(bands, 0, kOut3);
    }
}

TEST(FilterImport, ExportWritesTheLinesOtherProgramsRead) {
    std::vector<PeqBand> bands = kOut3;
    bands[0] = {90, 70, 22, 0};
    bands[1] = {175, 72, 10, 1};
    bands[2] = {120, 18, 10, 6};
    bands[3] = {120, 300, 0, 3};
    // Mask 0x2 marks band 2 OFF, and the -3.0 preamp is written as a Preamp line after the label.
    const auto text = Export(bands, 0x2, "Out3 PEQ", -3.0);
    // The first four filters show each type's spelling and the values it writes: HPQ has no gain,
    // and LP1 has neither gain nor Q.
    EXPECT_EQ(text.substr(0, text.find("Filter 5")),
              "# Out3 PEQ\n"
              "Preamp: -3.0 dB\n"
              "Filter 1: ON PK Fc 99.21 Hz Gain -3.0 dB Q 1.40\n"
              "Filter 2: OFF LSC Fc 103.9 Hz Gain 5.5 dB Q 0.71\n"
              "Filter 3: ON HPQ Fc 29.84 Hz Q 0.71\n"
              "Filter 4: ON LP1 Fc 20159 Hz\n");
    // Band 9 keeps output 3's default word, written out in full.
    EXPECT_NE(text.find("Filter 9: ON PK Fc 14254 Hz Gain 0.0 dB Q 3.00\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace merida::filters
