#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "measure/Measurement.h"

using namespace merida::measure;

namespace {

// Ten rising points in the given line format: "{f}" and "{l}" are replaced.
std::string Rows(const std::string& pattern, int count = 10) {
    // Rows are appended in order with a newline each, so the result can be pasted after other
    // lines of a case.
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string row = pattern;
        // Row i = 0 gives 100 Hz and i = 9 gives 1000 Hz, which is why every case built on the
        // default ten rows expects a last frequency of 1000.
        const double f = 100.0 * (i + 1);
        const std::string fs = std::to_string(static_cast<int>(f));
        // Levels run from 80.5 for the first row to 89.5 for the tenth.
        const std::string ls = std::to_string(80 + i) + ".5";
        // Only the first occurrence of each placeholder is replaced; a pattern without one makes
        // find return npos, and replace then throws std::out_of_range.
        row.replace(row.find("{f}"), 3, fs);
        row.replace(row.find("{l}"), 3, ls);
        out += row + "\n";
    }
    return out;
}

// One export sample: the text handed to Read, the form name it must report, its first point, its
// last frequency and whether a phase column must come out.
struct Form {
    const char* name;
    std::string text;
    const char* form;
    double firstFreq, firstLevel, lastFreq;
    bool phase;
};

TEST(MeasurementReader, ReadsTheCommonExportForms) {
    // The quoted-header case writes all its rows itself, so it ends at 18000 Hz; in the semicolon
    // cases '72,3' must read as 72.3 and '20,5' as 20.5.
    const Form forms[] = {
        {"REW text",
         "* Measurement data measured by REW V5.20\n* Source: Speaker, Left\n* Format: 1/48 octave smoothing\n"
         "* Freq(Hz) SPL(dB) Phase(degrees)\n"
         "20.000000 72.341 -12.5\n20.599 72.802 -13.25\n" + Rows("{f}.000000 {l} 4.0"),
         "REW text", 20.0, 72.341, 1000.0, true},
        {"FRD two columns, CR LF", "20 72.3\r\n25 73.1\r\n" + Rows("{f} {l}"), "FRD", 20.0, 72.3, 1000.0, false},
        {"FRD three columns, tabs", "20\t72.3\t-10\n25\t73.1\t-11\n" + Rows("{f}\t{l}\t5"), "FRD", 20.0, 72.3, 1000.0, true},
        {"CSV, comma", "Frequency (Hz),SPL (dB)\n20,72.3\n25,73.1\n" + Rows("{f},{l}"), "CSV", 20.0, 72.3, 1000.0, false},
        {"CSV, level not the second column", "Freq;Phase;Raw\n20;-5;72,3\n25;-6;73,1\n" + Rows("{f};1;{l}"), "CSV", 20.0, 72.3,
         1000.0, true},
        {"CSV, semicolon with decimal commas", "frequency;spl\n20,5;72,25\n25;73\n" + Rows("{f};{l}"), "CSV", 20.5, 72.25, 1000.0,
         false},
        {"quoted header, thousands separators, tab",
         "\"On Axis\"\n\"Frequency [Hz]\"\t\"SPL [dB]\"\n\"20.00\"\t\"72.3\"\n1,000.49\t85.2\n1,200.5\t85.4\n12,500\t80.1\n"
         "13,000\t80\n14,000\t79\n15,000\t78\n16,000\t77\n17,000\t76\n18,000\t75\n",
         "CSV", 20.0, 72.3, 18000.0, false},
        {"UTF-8 BOM, comments and blank lines", "\xEF\xBB\xBF# rig export\n\n20 70\n; note\n" + Rows("{f} {l}"), "FRD", 20.0, 70.0,
         1000.0, false},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        const auto r = Read(std::string_view(f.text));
        // ASSERT leaves the whole test on the first refusal, because the dereference below needs a
        // measurement; the reader's error is printed to say why.
        ASSERT_TRUE(r.measurement) << r.error;
        const auto& m = *r.measurement;
        EXPECT_EQ(m.form, f.form);
        EXPECT_DOUBLE_EQ(m.freq.front(), f.firstFreq);
        EXPECT_DOUBLE_EQ(m.db.front(), f.firstLevel);
        EXPECT_DOUBLE_EQ(m.freq.back(), f.lastFreq);
        // Expected true for the text with a phase column, the three-column FRD and the CSV whose
        // header names a Phase column.
        EXPECT_EQ(!m.phase.empty(), f.phase);
        EXPECT_EQ(m.freq.size(), m.db.size());
        // Strictly rising frequencies also prove that '1,000.49' in the thousands case read as
        // about 1000 Hz, not 1 Hz.
        for (std::size_t i = 1; i < m.freq.size(); ++i) EXPECT_GT(m.freq[i], m.freq[i - 1]);
    }
}

// Each case gives the line Read must blame (0 when no single line is at fault: size, binary bytes,
// too few points) and words its error must contain.
TEST(MeasurementReader, RefusesWithTheLineNumber) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* words;
    };
    const std::string ok = Rows("{f} {l}");
    // The binary case passes a length of 8 so the NUL bytes stay in the string. The size case is
    // kMaxFileBytes + 1 spaces; blanks alone would give 'only 0 data point(s)', so the size is
    // checked first.
    const Case cases[] = {
        {"falling", "* h\n2000 80\n1500 81\n" + ok, 3, "does not rise"},
        {"duplicate", "1 80\n2 80\n2 81\n" + ok, 3, "duplicate frequency"},
        {"nan frequency", "1 80\nnan 81\n" + ok, 2, "frequency is not a finite"},
        {"inf level", "1 80\n2 inf\n" + ok, 2, "level is not a finite"},
        {"negative frequency", "-5 80\n" + ok, 1, "not above 0 Hz"},
        {"zero frequency", "0 80\n" + ok, 1, "not above 0 Hz"},
        {"text after the data", ok + "end of data\n", 11, "not a number"},
        {"too few points", "1 80\n2 80\n3 80\n", 0, "only 3 data point(s)"},
        {"no data", "Frequency,SPL\n", 0, "only 0 data point(s)"},
        {"binary", std::string("20 80\n\0\0", 8) + ok, 0, "not a text file"},
        {"over 4 MiB", std::string(kMaxFileBytes + 1, ' '), 0, "larger than 4 MiB"},
        {"level far above", "1 80\n2 1e160\n" + ok, 2, "level 1e+160 dB is outside -300 ... +300 dB"},
        {"level below -300 dB", "1 -300.5\n" + ok, 1, "outside -300 ... +300 dB"},
        // Blanks between the fields and a decimal comma: "20,000" is 20 here, not 20000.
        {"thousands among decimal commas", "1000,5 80,2\n20,000 81,0\n" + ok, 2,
         "'20,000' reads as a thousands separator, but line 1 uses the comma as the decimal mark"},
        {"decimal comma after thousands", "20,000 80\n30000 81,5\n" + ok, 1, "line 2 uses the comma as the decimal mark"},
        // Terminal controls from the file are shown escaped, never raw.
        {"escape sequence", "1 80\n2 \x1b[2J\a\n" + ok, 2, "not a number: '\\x1B[2J\\x07'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Read(std::string_view(c.text));
        EXPECT_FALSE(r.measurement);
        EXPECT_EQ(r.line, c.line);
        EXPECT_NE(r.error.find(c.words), std::string::npos) << r.error;
        // rfind with position 0 can match only at the start, so 0u means the error begins with
        // 'line N: '.
        if (c.line > 0) {
            EXPECT_EQ(r.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << r.error;
        }
    }
}

TEST(MeasurementReader, InterpolatesInLogFrequencyAndSmoothsByBandwidth) {
    Measurement m;
    for (int i = 0; i <= 480; ++i) {  // 20 Hz ... 20.48 kHz at 1/48 octave
        // freq[i] = 20 * 2^(i/48), so index 240 is 20 * 2^5 = 640 Hz and index 480 is 20480 Hz.
        m.freq.push_back(20.0 * std::exp2(i / 48.0));
        m.db.push_back(i == 240 ? 12.0 : 0.0);  // one spike at 640 Hz
    }
    // 1 Hz lies below the grid's first point at 20 Hz; the level there must come out as exactly
    // 0.0.
    EXPECT_DOUBLE_EQ(LevelAt(m, 1.0), 0.0);
    EXPECT_NEAR(LevelAt(m, 640.0), 12.0, 1e-9);
    // 640 * 2^(0.5/48) sits half a step above index 240 in log2 frequency, so interpolating
    // between 12 and 0 gives 6.
    EXPECT_NEAR(LevelAt(m, 640.0 * std::exp2(0.5 / 48.0)), 6.0, 1e-9);  // halfway in log frequency

    // A 1/48-octave spike spread over a third of an octave: its area stays, its height drops
    // to about a sixteenth.
    const auto third = Smooth(m, 3);
    // 12 * 2 / 33 is about 0.73, close to the 12 / 16 = 0.75 of a spike spread evenly over the 16
    // steps of a third octave; the 0.05 tolerance allows for the difference.
    EXPECT_NEAR(third.db[240], 12.0 * 2.0 / 33.0, 0.05);
    // Index 200 is 40 steps (5/6 octave) below the spike, far outside a third-octave window, so it
    // stays exactly 0.
    EXPECT_DOUBLE_EQ(third.db[200], 0.0);
    EXPECT_EQ(third.freq, m.freq);
    EXPECT_EQ(Smooth(m, 0).db, m.db);
    // A wider window: lower.
    EXPECT_LT(Smooth(m, 3).db[240], Smooth(m, 12).db[240]);

    // ParseSmoothing maps '1/N' to N and 'none' to 0, and refuses a fraction it does not offer,
    // such as 1/5.
    EXPECT_EQ(ParseSmoothing("1/6"), 6);
    EXPECT_EQ(ParseSmoothing("1/48"), 48);
    EXPECT_EQ(ParseSmoothing("none"), 0);
    EXPECT_FALSE(ParseSmoothing("1/5"));
}

}  // namespace
