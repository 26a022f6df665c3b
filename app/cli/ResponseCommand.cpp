// merida-cli response: a channel's total response curve from a preset file, as the editor's
// chart draws it, for plotting and for checking a tuning without the editor.

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/cli/Cli.h"
#include "curves/CurveAssembly.h"
#include "curves/Grid.h"
#include "curves/Plot.h"
#include "model/UnitModel.h"
#include "model/PresetFile.h"

namespace merida::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: merida-cli response FILE.prs --channel CH [--phase] [--geq]\n"
    "Prints the total response of one channel of a preset file as CSV, one row per point\n"
    "of the editor's 4096-point frequency grid (1 Hz to 48 kHz, logarithmic):\n"
    "  index,frequency_hz,value\n"
    "CH is InA, InB, InC, InD or Out1 ... Out8. The curve is the channel chart's total:\n"
    "every PEQ band (bypassed bands flat), both crossover filters and, on an input, its\n"
    "31-band graphic EQ unless bypassed. The value is in dB, or with --phase in degrees\n"
    "(-180 ... +180). With --geq the input's graphic EQ alone is printed instead.\n";


// Filled by Parse: both flags stay off and both strings stay empty unless the matching argument is
// given.
struct Options {
    std::string file;
    std::string channel;
    bool phase = false;
    bool geq = false;
};

// Returns an error message, or nothing when the arguments are complete.
std::optional<std::string> Parse(const Args& args, Options& o) {
    // The flag, not the name, records that --channel was seen, so an empty name passes here and is
    // judged by the channel lookup later.
    bool haveChannel = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--phase") {
            o.phase = true;
        } else if (a == "--geq") {
            o.geq = true;
        } else if (a == "--channel") {
            // The name must follow as the next argument; it is consumed so the loop does not read
            // it as a file.
            if (i + 1 >= args.size()) return "response: --channel needs a channel name (InA ... InD, Out1 ... Out8)";
            o.channel = args[++i];
            haveChannel = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return "response: unknown option '" + a + "' (try --help)";
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return "response: only one preset file can be given";
        }
    }
    if (o.file.empty()) return "response: a preset file is needed (try --help)";
    if (!haveChannel) return "response: --channel is needed (InA ... InD, Out1 ... Out8)";
    return std::nullopt;
}

}  // namespace

int RunResponse(const Args& args, Io io) {
    if (WantsHelp(args)) {
        io.out << kHelp;
        return kExitOk;
    }
    Options o;
    if (const auto error = Parse(args, o)) return UsageError(io, *error);
    const std::optional<int> channel = ChannelFromLabel(o.channel);
    if (!channel) return UsageError(io, "response: unknown channel '" + o.channel + "' (InA ... InD, Out1 ... Out8)");
    // Only inputs have the graphic EQ, so --geq with an output channel is refused before any file
    // is read.
    if (o.geq && !IsInput(*channel)) return UsageError(io, "response: --geq needs an input channel (InA ... InD)");

    // Loading starts from the default image; any load error ends the command as a usage error
    // naming the file.
    Image image = DefaultImage();
    if (const auto error = LoadPresetFile(o.file, image); error != PresetFileError::None)
        return UsageError(io, "response: " + o.file + ": " + std::string(Describe(error)));
    UnitModel model;
    model.ReplaceImage(image);

    curves::Plot plot;
    // Phase mode is set before the refresh, so the curves are filled in phase units rather than
    // dB.
    plot.SetPhaseMode(o.phase);
    if (o.geq) {
        curves::RefreshGeqCurves(plot, curves::kFirstGeqPlot + *channel, model);
    } else {
        curves::RefreshChannelCurves(plot, *channel, model);
    }

    const auto total = plot.Values(curves::TotalSlot);
    // Phase values are turned into degrees; dB values pass unchanged.
    const double scale = o.phase ? curves::kDegreesPerPhaseUnit : 1.0;
    std::string text = "index,frequency_hz,value\n";
    text.reserve(total.size() * 32);
    char row[96];
    for (int i = 0; i < curves::kGridSize; ++i) {
        double v = total[static_cast<std::size_t>(i)] * scale;
        // Anything that rounds to zero at six decimals is forced to 0.0, e.g. -3e-7 would
        // otherwise print as "-0.000000".
        if (std::fabs(v) < 5e-7) v = 0.0;  // no "-0.000000"
        std::snprintf(row, sizeof row, "%d,%.6f,%.6f\n", i, curves::GridFrequency(i), v);
        text += row;
    }
    // The whole CSV is built in memory first and written in one go.
    io.out << text;
    return kExitOk;
}

}  // namespace merida::cli
