// merida-cli response: a channel's total curve from a preset file as CSV.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "curves/CurveAssembly.h"
#include "curves/Grid.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"

using namespace merida;

namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Puts the program name and "response" in front of the arguments and runs cli::Main in process
// with string streams. It returns the status and both texts.
CliRun Response(std::vector<std::string> args) {
    args.insert(args.begin(), {"merida-cli", "response"});
    std::ostringstream out, err;
    const int status = cli::Main(args, {out, err});
    return {status, out.str(), err.str()};
}

class ResponseCommand : public ::testing::Test {
protected:
    // Each test gets its own folder, named by the run's random seed and the test's name, so runs
    // and tests do not share files. TearDown removes the folder with everything in it.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("merida_response_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // EXPECT rather than ASSERT, so the path can still be returned and a failed save is reported
    // where it happens.
    std::string Write(const UnitModel& model, const std::string& name = "p.prs") {
        const auto path = (dir_ / name).string();
        EXPECT_EQ(SavePresetFile(path, model.image()), PresetFileError::None);
        return path;
    }

    std::filesystem::path dir_;
};

struct Row {
    int index;
    double hz;
    double value;
};

// The first line must be the header. Each later line must read as an integer, a comma, a number, a
// comma and a number. A line that fails is flagged but still kept, with whatever fields were read.
std::vector<Row> Rows(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "index,frequency_hz,value");
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        Row r{};
        char c1 = 0, c2 = 0;
        std::istringstream fields(line);
        fields >> r.index >> c1 >> r.hz >> c2 >> r.value;
        EXPECT_TRUE(fields && c1 == ',' && c2 == ',') << line;
        rows.push_back(r);
    }
    return rows;
}

// Takes the row at the grid point nearest `hz`, found by rounding GridPosition. It needs a full
// grid of rows.
double Near(const std::vector<Row>& rows, double hz) {
    return rows[static_cast<std::size_t>(std::lround(curves::GridPosition(hz)))].value;
}

TEST_F(ResponseCommand, DefaultPresetIsFlatOnEveryGridPoint) {
    const auto file = Write(UnitModel{});
    const CliRun r = Response({file, "--channel", "Out8"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    const auto rows = Rows(r.out);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(curves::kGridSize));
    // The first 50 characters also fix the number format: six decimals, starting at 1 Hz.
    EXPECT_EQ(r.out.substr(0, 50), "index,frequency_hz,value\n0,1.000000,0.000000\n1,1.0");
    for (int i = 0; i < curves::kGridSize; ++i) {
        ASSERT_EQ(rows[static_cast<std::size_t>(i)].index, i);
        ASSERT_NEAR(rows[static_cast<std::size_t>(i)].hz, curves::GridFrequency(i), 1e-6);
        ASSERT_EQ(rows[static_cast<std::size_t>(i)].value, 0.0);
    }
}

// Every row is the chart's total of that channel.
void ExpectChartTotal(const std::vector<Row>& rows, const UnitModel& model, int channel, bool phase) {
    // Builds the total the way the chart does, through RefreshChannelCurves on a fresh Plot. The
    // Plot's phase is in units of 10 degrees, so phase rows are compared after scaling by 10.
    curves::Plot plot;
    plot.SetPhaseMode(phase);
    curves::RefreshChannelCurves(plot, channel, model);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(curves::kGridSize));
    const double scale = phase ? 10.0 : 1.0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_NEAR(rows[i].value, plot.Values(curves::TotalSlot)[i] * scale, 1e-6) << "channel " << channel << " point " << i;
}

TEST_F(ResponseCommand, ChannelTotalWithBandsBypassAndCrossovers) {
    UnitModel model;
    model.SetPeqBand(0, 0, {180, 170, 10, 0}, false);  // InA: Peak +6 dB at 1 kHz
    model.SetPeqBand(0, 1, {0, 170, 10, 0}, true);     // -12 dB at 1 kHz, bypassed: not drawn
    model.SetHighPass(0, 20, 10);                      // LR 24 at about 31 Hz
    model.SetLowPass(0, 290, 1);                       // BW 6 at about 18 kHz
    // A different gain on Out2 shows that --channel picks the channel's own settings: -6 dB at 1
    // kHz there, against +6 dB on InA.
    model.SetPeqBand(5, 0, {60, 170, 10, 0}, false);   // Out2 differs
    const auto file = Write(model);

    const auto a = Rows(Response({file, "--channel", "InA"}).out);
    ExpectChartTotal(a, model, 0, false);
    EXPECT_NEAR(Near(a, 1000), 6.0, 0.02);
    // FreqIndexToHz(290) is the low-pass frequency, where the BW 6 filter gives -3.01 dB and the 1
    // kHz peak adds about 0.07 dB.
    EXPECT_NEAR(Near(a, FreqIndexToHz(290)), -3.01 + 0.07, 0.03);  // the peak still adds a little
    // 5 Hz lies far below the high-pass, so the curve there is below -60 dB.
    EXPECT_LT(Near(a, 5), -60.0);

    const auto out2 = Rows(Response({file, "--channel", "Out2"}).out);
    ExpectChartTotal(out2, model, 5, false);
    EXPECT_NEAR(Near(out2, 1000), -6.0, 0.01);

    // Phase in degrees, folded into -180 ... +180: the LR 24 high-pass leads by 180 degrees
    // at its frequency.
    const CliRun phase = Response({file, "--phase", "--channel", "InA"});
    ASSERT_EQ(phase.status, 0) << phase.err;
    const auto p = Rows(phase.out);
    ExpectChartTotal(p, model, 0, true);
    // Every phase row lies within ±180 degrees.
    for (const Row& row : p) ASSERT_LE(std::fabs(row.value), 180.0 + 1e-9);
    EXPECT_NEAR(std::fabs(Near(p, FreqIndexToHz(20))), 180.0, 5.0);
}

TEST_F(ResponseCommand, GraphicEqOfAnInput) {
    UnitModel model;
    model.SetGeqBand(3, 17, 60);  // InD 1 kHz band -6 dB
    model.SetPeqBand(3, 0, {240, 170, 10, 0}, false);  // not part of the GEQ total
    const auto file = Write(model);
    // With --geq only the graphic EQ is summed, so the +PEQ band set above does not reach the 1
    // kHz row.
    const CliRun r = Response({file, "--channel", "InD", "--geq"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Rows(r.out);
    EXPECT_NEAR(Near(rows, 1000), -6.0, 0.02);
    EXPECT_NEAR(Near(rows, 100), 0.0, 0.01);
}

TEST_F(ResponseCommand, BadInputIsOneLineAndStatusTwo) {
    const auto good = Write(UnitModel{});
    const auto shortFile = (dir_ / "short.prs").string();
    std::ofstream(shortFile, std::ios::binary) << "***MERIDAV010***";
    // The cases cover unknown or malformed channel names, a --channel with no value, a missing
    // channel, a missing file, two files, --geq on an output, an unknown option, a file that does
    // not exist, and a file holding only a short text.
    const std::vector<std::vector<std::string>> cases = {
        {good, "--channel", "Out9"},
        {good, "--channel", "InE"},
        {good, "--channel", "In A"},
        {good, "--channel"},
        {good},
        {"--channel", "InA"},
        {good, good, "--channel", "InA"},
        {good, "--channel", "Out1", "--geq"},
        {good, "--channel", "InA", "--colour"},
        {(dir_ / "missing.prs").string(), "--channel", "InA"},
        {shortFile, "--channel", "InA"},
    };
    for (const auto& args : cases) {
        const CliRun r = Response(args);
        // args.back() labels the failing case; every case must give kExitUsage, an empty stdout
        // and exactly one line on stderr.
        EXPECT_EQ(r.status, cli::kExitUsage) << args.back();
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(ResponseCommand, HelpDescribesTheFormat) {
    // --help exits 0 and shows the CSV header line.
    const CliRun r = Response({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("index,frequency_hz,value"), std::string::npos);
}

}  // namespace
