/*
 * Tests the fit command end to end. Synthetic FRD measurements are built from known PEQ bands so
 * that an exact correction exists. The CLI is run through RunCli against a preset in a TempDir,
 * and its JSON or text report is checked against the bands it saved into the preset. Further cases
 * check the high-pass assumptions made for Out1 and a set of refused inputs that must exit 2 with
 * the preset bytes unchanged. The last case checks measurement show on a published export and on a
 * frequency that does not rise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliRun.h"
#include "curves/Grid.h"
#include "measure/Fit.h"
#include "model/FileIo.h"
#include "model/PresetFile.h"
#include "model/Scales.h"
#include "tests/files/TempDir.h"

using namespace merida;

namespace {

// Published measurements are kept in the measure tests' data folder, which is reached from the
// test data path the build defines.
const std::string kData = std::string(MERIDA_TEST_DATA) + "/../measure/data/";

std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// An FRD file whose exact correction is `bands`.
std::string InverseFrd(const std::vector<PeqBand>& bands) {
    std::string text = "# made for the fit test\n";
    // Each step multiplies by 2^(1/48), giving 48 points per octave, so the roughly ten octaves
    // from 20 Hz to 20 kHz give about 479 lines; the loop stops at the last point not above 20
    // kHz.
    for (double f = 20.0; f <= 20000.0; f *= std::exp2(1.0 / 48.0)) {
        double level = 88.0;
        // Each band's response is subtracted, so applying the same bands to this curve gives a
        // flat 88 dB: where one band boosts 3 dB, the file reads 85.
        for (const auto& b : bands) level -= measure::BandResponseDb(b, f);
        char line[64];
        // Four decimals of frequency and five of level keep the rounding far below the 0.05 dB RMS
        // that the fit is required to reach.
        std::snprintf(line, sizeof line, "%.4f %.5f\n", f, level);
        text += line;
    }
    return text;
}

TEST(FitCli, FitsTheBandsIntoThePresetAndReportsThem) {
    TempDir dir;
    const auto frd = (dir / "speaker.frd").string();
    const auto prs = (dir / "show.prs").string();
    // These are four bands the fit must find again; with --bands 8 it has room to spare.
    const std::vector<PeqBand> known{{160, 40, 20, 0}, {75, 120, 50, 0}, {150, 200, 40, 0}, {88, 250, 60, 0}};
    WriteBytes(frd, TextBytes(InverseFrd(known)));
    Image image = DefaultImage();
    const PeqBand untouched{150, 280, 70, 0};
    untouched.Write(image, layout::Band(5, 8));  // Out2 band 9: not fitted, counts as it is
    ASSERT_EQ(SavePresetFile(prs, image), PresetFileError::None);

    // Out2's band 9 boosts 3 dB at 12.7 kHz: the measurement is made to need it.
    std::vector<PeqBand> needed = known;
    // Adding the fixed band to the measurement means the correction the curve asks for already
    // includes band 9, so the fitted bands only have to supply the rest.
    needed.push_back(untouched);
    WriteBytes(frd, TextBytes(InverseFrd(needed)));

    // --smooth none keeps the synthetic curve exact, so the RMS after fitting can come close to
    // zero.
    const auto r = RunCli({"fit", frd, "--channel", "Out2", prs, "--bands", "8", "--smooth", "none", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["channel"], "Out2");
    // The uncorrected curve deviates by more than 1 dB RMS, and the fitted bands must bring it to
    // 0.05 dB or less.
    EXPECT_GT(doc["rms_before_db"].get<double>(), 1.0);
    EXPECT_LE(doc["rms_after_db"].get<double>(), 0.05);
    ASSERT_EQ(doc["bands"].size(), 8u);

    Image after = DefaultImage();
    ASSERT_EQ(LoadPresetFile(prs, after), PresetFileError::None);
    std::vector<PeqBand> saved;
    for (int b = 0; b < 8; ++b) {
        const auto band = PeqBand::Read(after, layout::Band(5, b));
        // The report gives each band as its stored indices, so every field must equal what was
        // written into Out2 band b.
        EXPECT_EQ(band.frequency, doc["bands"][static_cast<std::size_t>(b)]["frequency_index"]);
        EXPECT_EQ(band.gain, doc["bands"][static_cast<std::size_t>(b)]["gain_steps"]);
        EXPECT_EQ(band.q, doc["bands"][static_cast<std::size_t>(b)]["q_index"]);
        saved.push_back(band);
    }
    // Band 9 lies outside the eight fitted bands, so it keeps the value written before the fit.
    EXPECT_EQ(PeqBand::Read(after, layout::Band(5, 8)), untouched);
    // The saved bands do what the report says (band 9 counts in the level as a fixed part).
    measure::Measurement m = *measure::Read(InverseFrd(needed)).measurement;
    // This is band 9's response on the same grid, passed to DeviationRms as a part of the level
    // that the fit cannot change.
    std::vector<double> fixed(curves::kGridSize);
    for (int i = 0; i < curves::kGridSize; ++i)
        fixed[static_cast<std::size_t>(i)] = measure::BandResponseDb(untouched, curves::GridFrequency(i));
    // This is asserted before the recomputation, so a report that set dips aside fails here rather
    // than as an RMS mismatch.
    ASSERT_TRUE(doc["ignored_dips_hz"].empty());
    // Recomputing from the saved bands and the report's range must reproduce rms_after_db within
    // 0.001 dB, which ties the report to what was saved.
    EXPECT_NEAR(measure::DeviationRms(m, {}, doc["range_hz"][0].get<double>(), doc["range_hz"][1].get<double>(), fixed, saved),
                doc["rms_after_db"].get<double>(), 0.001);
    // What the EQ asks of the channel.
    for (const char* field : {"mean_eq_db", "highest_boost_db", "preamp_db", "bands_needed", "range_why", "warnings"})
        EXPECT_TRUE(doc.contains(field)) << field;
    // Even without --max-boost, no fitted band may report a boost above 6 dB.
    EXPECT_LE(doc["highest_boost_db"].get<double>(), 6.0);
    // Without --with-crossovers, the measurement is taken as made through the processor.
    EXPECT_EQ(doc["measurement_assumed"], "through the processor");
    // Nothing else changed.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Channel 5 is Out2, the only channel the fit may change.
        if (ch == 5) continue;
        for (int b = 0; b < PeqBandCount(ch); ++b) {
            EXPECT_EQ(PeqBand::Read(after, layout::Band(ch, b)), PeqBand::Read(image, layout::Band(ch, b)));
        }
    }

    // The text report.
    const auto t = RunCli({"fit", frd, "--channel", "out2", prs, "--bands", "8", "--max-boost", "3", "--smooth", "1/12"});
    ASSERT_EQ(t.status, 0) << t.err;
    for (const char* part : {" -> Out2 of ", ": 8 band(s), target flat, max boost +3.0 dB at Q 6.0 or broader, smoothing 1/12 octave\n",
                             "Range: 40.0 Hz (default) - 16.00 kHz (default); measurement measured through the processor",
                             "RMS deviation: before ", "EQ: mean ", "Band 1: ", "Band 8: "})
        EXPECT_NE(t.out.find(part), std::string::npos) << part << "\n" << t.out;
}

TEST(FitCli, SaysWhatItAssumesOfTheCrossoversAndKeepsInsideThem) {
    // Out1 with a 24 dB/oct high-pass at 80 Hz, fitted to a published measurement.
    TempDir dir;
    const auto prs = (dir / "show.prs").string();
    Image image = DefaultImage();
    XoverParams x = XoverParams::Read(image, layout::Xover(4));
    // The high-pass is set at 80 Hz. A third of an octave above it is 80 × 2^(1/3) ≈ 100.8 Hz,
    // hence the check that the range starts at 100 Hz or higher.
    x.highPassFrequency = static_cast<std::uint16_t>(HzToFreqIndex(80.0));
    x.highPassType = 6;  // Butterworth 24
    x.Write(image, layout::Xover(4));
    ASSERT_EQ(SavePresetFile(prs, image), PresetFileError::None);
    const auto meas = kData + "kef-r3-in-room.txt";
    struct Case {
        bool counted;
        const char* assumed;
        bool warned;
    };
    // Without --with-crossovers, the high-pass is assumed to be in the measurement and a warning
    // names it. With the flag, the measurement is taken as the bare speaker and that warning must
    // not appear.
    for (const Case& c : {Case{false, "through the processor", true}, Case{true, "bare speaker", false}}) {
        SCOPED_TRACE(c.assumed);
        std::vector<std::string> args{"fit", meas, "--channel", "Out1", prs, "--bands", "4", "--json"};
        if (c.counted) args.emplace_back("--with-crossovers");
        const auto r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["measurement_assumed"], c.assumed);
        EXPECT_GE(doc["range_hz"][0].get<double>(), 100.0);
        EXPECT_EQ(doc["range_why"][0], "a third of an octave above the high-pass");
        bool warned = false;
        // The warning is matched by its start, so any printed high-pass frequency beginning with 8
        // counts.
        for (const auto& w : doc["warnings"]) warned = warned || w.get<std::string>().find("high-pass at 8") != std::string::npos;
        EXPECT_EQ(warned, c.warned) << doc["warnings"].dump();
    }
}

TEST(FitCli, ARefusedInputChangesNothing) {
    TempDir dir;
    const auto prs = (dir / "show.prs").string();
    ASSERT_EQ(SavePresetFile(prs, DefaultImage()), PresetFileError::None);
    // These are the preset bytes before any run, read with a 1 MiB limit, for comparison after
    // each refusal.
    const auto before = ReadWholeFile(prs, 1u << 20).bytes;
    const auto bad = (dir / "bad.txt").string();
    WriteBytes(bad, TextBytes("Frequency,SPL\n20,80\n40,81\n40,82\n80,80\n100,80\n200,80\n400,80\n800,80\n1600,80\n3200,80\n"));
    const auto good = (dir / "good.txt").string();
    // This is a valid measurement, used wherever a case refuses something else.
    WriteBytes(good, TextBytes(InverseFrd({{160, 100, 30, 0}})));

    struct Case {
        std::vector<std::string> args;
        const char* words;
    };
    // Among the cases are a reversed --range and a 25 to 30 kHz range. That range has a ratio of
    // 1.2, which is below the 2^(1/3) ≈ 1.26 of a third of an octave.
    const Case cases[] = {
        {{"fit", bad, "--channel", "Out1", prs}, "line 4: duplicate frequency 40 Hz; nothing changed"},
        {{"fit", good, "--channel", "Out1", prs, "--target", bad}, "target "},
        {{"fit", good, "--channel", "InA", prs, "--bands", "9"}, "--bands must be 1 ... 8 on InA"},
        {{"fit", good, "--channel", "Out1", prs, "--range", "16k-40"}, "--range"},
        {{"fit", good, "--channel", "Out1", prs, "--range", "25k-30k"}, "shorter than a third of an octave"},
        {{"fit", good, "--channel", "Out1", prs, "--max-boost", "13"}, "--max-boost"},
        {{"fit", good, "--channel", "Out1", prs, "--smooth", "1/5"}, "--smooth"},
        {{"fit", good, "--channel", "Out1", prs, "--max-boost-q", "0.2"}, "--max-boost-q"},
        {{"fit", good, "--channel", "Out1", prs, "--target", "tilt:-9"}, "tilt must be"},
        {{"fit", (dir / "missing.txt").string(), "--channel", "Out1", prs}, "cannot open"},
        {{"fit", good, prs}, "--channel is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.words);
        const auto r = RunCli(c.args);
        // Every refusal must exit 2, print nothing on standard output and leave the preset byte
        // for byte as it was.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(ReadWholeFile(prs, 1u << 20).bytes, before);
    }
}

TEST(MeasurementCli, ShowsAPublishedExportAndNamesTheRefusedLine) {
    const auto r = RunCli({"measurement", "show", kData + "edifier-r1280t-in-room.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* part : {": CSV, 194 points from line 4\n", "range: 20.5 Hz - 20.00 kHz\n", "level: 8"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    TempDir dir;
    const auto bad = (dir / "bad.frd").string();
    WriteBytes(bad, TextBytes("* REW\n100 80\n90 80\n"));
    const auto e = RunCli({"measurement", "show", bad});
    EXPECT_EQ(e.status, 2);
    EXPECT_NE(e.err.find("line 3: frequency 90 Hz does not rise (after 100 Hz)"), std::string::npos) << e.err;
}

}  // namespace
