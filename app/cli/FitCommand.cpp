// merida-cli fit: a channel's PEQ bands fitted to a measurement, written into a preset;
// merida-cli measurement show: what a measurement file holds. A refused measurement,
// target or preset ends in one line on stderr, exit status 2, and no file written.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "app/cli/Cli.h"
#include "app/cli/PresetDoc.h"
#include "curves/CurveAssembly.h"
#include "curves/Plot.h"
#include "curves/Tables.h"
#include "measure/Fit.h"
#include "measure/Measurement.h"
#include "model/FileIo.h"
#include "model/FilterImport.h"
#include "model/UnitModel.h"
#include "model/Scales.h"

namespace merida::cli {
namespace {

constexpr std::string_view kFitHelp =
    "Usage: merida-cli fit MEASUREMENT --channel CH PRESET.prs|PRESET.json [--bands N]\n"
    "         [--range LO-HI] [--target flat|tilt:DB|FILE] [--max-boost DB] [--shelves]\n"
    "         [--with-crossovers] [--smooth 1/N] [--json]\n"
    "Fits channel CH's first N PEQ bands (default: all, 8 on inputs, 9 on outputs) so that\n"
    "the measurement plus the channel's response comes closest to the target, and rewrites\n"
    "PRESET in place. Every band is one the unit holds: its centre on the 1/30-octave grid,\n"
    "Q from the unit's table, gain in 0.1 dB steps from -12 dB to the maximum boost; at no\n"
    "frequency do the fitted bands together boost more than that. The other bands stay.\n"
    "MEASUREMENT  REW text export, FRD (frequency, level[, phase]) or CSV with a header\n"
    "--range      the frequencies that count, in Hz, 'k' allowed (default 40-16k)\n"
    "--target     flat (default), tilt:DB (DB per octave around 1 kHz, e.g. tilt:-0.8), or a\n"
    "             target curve file in any of the measurement forms\n"
    "--max-boost  the highest boost in dB, 0 ... 12 (default 6)\n"
    "--shelves    the lowest band may become a low shelf, the highest a high shelf\n"
    "--with-crossovers  the channel's high-pass and low-pass count in the response\n"
    "--smooth     smooth the measurement first: 1/3, 1/6, 1/12, 1/24 or 1/48 octave\n"
    "--json       print the result as a JSON document\n"
    "Prints the RMS deviation from the target before and after (dB over 1/48-octave points\n"
    "of the range, the mean level removed) and the bands. Linked channels get the bands too.\n"
    "CH is InA ... InD or Out1 ... Out8.\n";

constexpr std::string_view kMeasurementHelp =
    "Usage: merida-cli measurement show FILE\n"
    "Reads a measurement (REW text export, FRD, CSV with a header) and prints its form, the\n"
    "number of points, the frequency range and the level; a refused file names the line\n"
    "(exit 2).\n";

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string HzText(double hz) { return hz >= 1000.0 ? Fixed(hz / 1000.0, 2) + " kHz" : Fixed(hz, 1) + " Hz"; }

struct FitArgs {
    std::vector<std::string> positional;
    std::string channel, range, target = "flat", maxBoost, smooth;
    std::optional<int> bands;
    bool shelves = false, withCrossovers = false, json = false;
};

std::optional<std::string> ParseFitArgs(const Args& args, FitArgs& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& into) -> bool {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--channel") {
            if (!value(o.channel)) return "--channel needs a channel name (InA ... InD, Out1 ... Out8)";
        } else if (a == "--bands") {
            std::string v;
            if (!value(v) || v.empty() || v.size() > 2 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return "--bands needs a band count (1 ... 9)";
            o.bands = std::stoi(v);
        } else if (a == "--range") {
            if (!value(o.range)) return "--range needs LO-HI in Hz (e.g. 40-16k)";
        } else if (a == "--target") {
            if (!value(o.target)) return "--target needs flat, tilt:DB or a file";
        } else if (a == "--max-boost") {
            if (!value(o.maxBoost)) return "--max-boost needs a level in dB (0 ... 12)";
        } else if (a == "--smooth") {
            if (!value(o.smooth)) return "--smooth needs 1/3, 1/6, 1/12, 1/24 or 1/48";
        } else if (a == "--shelves") {
            o.shelves = true;
        } else if (a == "--with-crossovers") {
            o.withCrossovers = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option '" + a + "' (try --help)";
        } else {
            o.positional.push_back(a);
        }
    }
    if (o.channel.empty()) return "--channel is needed (InA ... InD, Out1 ... Out8)";
    return std::nullopt;
}

// A measurement file, or the refusal line.
std::optional<measure::Measurement> ReadMeasurement(const std::string& path, std::string& error) {
    const auto file = ReadWholeFile(path, measure::kMaxFileBytes);
    if (file.error == FileError::TooLarge) {
        error = path + ": the file is larger than 4 MiB; a measurement is a few hundred kB";
        return std::nullopt;
    }
    if (!file.ok()) {
        error = path + ": " + std::string(Describe(file.error));
        return std::nullopt;
    }
    auto r = measure::Read(file.bytes);
    if (!r.measurement) {
        error = path + ": " + r.error;
        return std::nullopt;
    }
    return std::move(r.measurement);
}

double MeanLevel(const measure::Measurement& m, double lo, double hi) {
    const auto pts = measure::LogPoints(std::max(lo, m.Low()), std::min(hi, m.High()), measure::kRmsPointsPerOctave);
    if (pts.empty()) return 0.0;
    double s = 0.0;
    for (const double f : pts) s += measure::LevelAt(m, f);
    return s / static_cast<double>(pts.size());
}

int Fit(const Args& args, Io io) {
    FitArgs o;
    if (const auto e = ParseFitArgs(args, o)) return UsageError(io, "fit: " + *e);
    if (o.positional.size() != 2) return UsageError(io, "fit: MEASUREMENT and PRESET are needed (try --help)");
    const auto ch = ChannelFromLabel(o.channel);
    if (!ch) return UsageError(io, "fit: no channel '" + o.channel + "' (InA ... InD, Out1 ... Out8)");
    const int bandCount = PeqBandCount(*ch);
    measure::FitOptions fo;
    fo.bands = o.bands.value_or(bandCount);
    if (fo.bands < 1 || fo.bands > bandCount)
        return UsageError(io, "fit: --bands must be 1 ... " + std::to_string(bandCount) + " on " + o.channel);
    if (!o.range.empty() && !measure::ParseRange(o.range, fo.lowHz, fo.highHz))
        return UsageError(io, "fit: --range '" + o.range + "' is not LO-HI in Hz with LO < HI (e.g. 40-16k)");
    if (!o.maxBoost.empty()) {
        char* end = nullptr;
        const double v = std::strtod(o.maxBoost.c_str(), &end);
        if (end == o.maxBoost.c_str() || *end != '\0' || !(v >= 0.0 && v <= 12.0))
            return UsageError(io, "fit: --max-boost '" + o.maxBoost + "' must be 0 ... 12 dB");
        fo.maxBoostDb = v;
    }
    int smoothing = 0;
    if (!o.smooth.empty()) {
        const auto s = measure::ParseSmoothing(o.smooth);
        if (!s) return UsageError(io, "fit: --smooth '" + o.smooth + "' must be 1/3, 1/6, 1/12, 1/24 or 1/48");
        smoothing = *s;
    }
    fo.shelves = o.shelves;
    if (const auto t = measure::ParseTarget(o.target)) {
        fo.target = *t;
    } else if (o.target.rfind("tilt:", 0) == 0) {
        return UsageError(io, "fit: --target '" + o.target + "': the tilt must be -6 ... +6 dB per octave");
    } else {
        std::string error;
        auto curve = ReadMeasurement(o.target, error);
        if (!curve) return UsageError(io, "fit: target " + error + "; nothing changed");
        fo.target.kind = measure::Target::Kind::Curve;
        fo.target.curve = std::move(*curve);
    }

    const auto& measPath = o.positional[0];
    const auto& presetPath = o.positional[1];
    std::string error;
    auto meas = ReadMeasurement(measPath, error);
    if (!meas) return UsageError(io, "fit: " + error + "; nothing changed");
    if (smoothing > 0) meas = measure::Smooth(*meas, smoothing);
    const auto image = LoadPresetDocument(presetPath, error);
    if (!image) return UsageError(io, "fit: " + presetPath + ": " + error);
    UnitModel model;
    model.ReplaceImage(*image);

    // What the fit does not change: the other bands, and the crossovers when they count.
    curves::Plot plot;
    std::vector<PeqBand> current;
    for (int b = 0; b < bandCount; ++b) {
        const PeqBand band = model.GetPeqBand(*ch, b);
        const bool bypassed = model.IsPeqBandBypassed(*ch, b);
        if (b < fo.bands) {
            PeqBand now = band;
            if (bypassed) now.gain = kEqGainZero;
            current.push_back(now);
            plot.SetFilter(b, 0.0, 1000.0, 3.0, curves::FilterCode::Flat);
        } else if (bypassed) {
            plot.SetFilter(b, 0.0, 1000.0, 3.0, curves::FilterCode::Flat);
        } else {
            plot.SetFilter(b, curves::DrawnGain(band.gain), curves::DrawnFrequency(band.frequency), QIndexToQ(band.q),
                           curves::PeqCode(band.type));
        }
    }
    if (o.withCrossovers) {
        curves::RefreshHighPassCurve(plot, *ch, model);
        curves::RefreshLowPassCurve(plot, *ch, model);
    }
    plot.SumTotal(*ch);
    const auto fixedValues = plot.Values(curves::TotalSlot);
    const std::vector<double> fixed(fixedValues.begin(), fixedValues.end());

    const auto result = measure::Fit(*meas, fo, fixed, current);
    if (!result.ok()) return UsageError(io, "fit: " + measPath + ": " + result.error + "; nothing changed");
    for (int b = 0; b < fo.bands; ++b) model.SetPeqBand(*ch, b, result.bands[static_cast<std::size_t>(b)], false);
    if (const auto e = SavePresetDocument(presetPath, model.image())) return UsageError(io, "fit: " + presetPath + ": " + *e);

    const std::string label(ChannelLabel(*ch));
    if (o.json) {
        nlohmann::ordered_json doc;
        doc["measurement"] = measPath;
        doc["channel"] = label;
        doc["preset"] = presetPath;
        doc["range_hz"] = {result.lowHz, result.highHz};
        doc["target"] = fo.target.Describe();
        doc["max_boost_db"] = fo.maxBoostDb;
        doc["smoothing"] = smoothing == 0 ? std::string("none") : "1/" + std::to_string(smoothing);
        doc["with_crossovers"] = o.withCrossovers;
        doc["points"] = result.points;
        doc["rms_before_db"] = std::round(result.rmsBefore * 1000.0) / 1000.0;
        doc["rms_after_db"] = std::round(result.rmsAfter * 1000.0) / 1000.0;
        auto bands = nlohmann::ordered_json::array();
        for (std::size_t b = 0; b < result.bands.size(); ++b) {
            const auto& band = result.bands[b];
            nlohmann::ordered_json j;
            j["band"] = b + 1;
            j["type"] = std::string(curves::PeqTypeNames[band.type]);
            j["frequency_hz"] = std::round(FreqIndexToHz(band.frequency) * 100.0) / 100.0;
            j["gain_db"] = std::round(GainStepsToDb(band.gain) * 10.0) / 10.0;
            j["q"] = QIndexToQ(band.q);
            j["frequency_index"] = band.frequency;
            j["gain_steps"] = band.gain;
            j["q_index"] = band.q;
            bands.push_back(j);
        }
        doc["bands"] = bands;
        io.out << doc.dump(2) << '\n';
        return kExitOk;
    }
    io.out << measPath << " -> " << label << " of " << presetPath << ": " << fo.bands << " band(s) fitted over "
           << HzText(result.lowHz) << " - " << HzText(result.highHz) << ", target " << fo.target.Describe() << ", max boost +"
           << Fixed(fo.maxBoostDb, 1) << " dB\n";
    io.out << "RMS deviation: before " << Fixed(result.rmsBefore, 2) << " dB, after " << Fixed(result.rmsAfter, 2) << " dB ("
           << result.points << " points, level-matched)\n";
    for (std::size_t b = 0; b < result.bands.size(); ++b)
        io.out << "Band " << b + 1 << ": " << filters::DescribeBand(result.bands[b]) << '\n';
    return kExitOk;
}

int Show(const Args& args, Io io) {
    if (args.size() != 1) return UsageError(io, "measurement show: one FILE is needed (try --help)");
    std::string error;
    const auto m = ReadMeasurement(args[0], error);
    if (!m) return UsageError(io, "measurement show: " + error);
    const auto [lo, hi] = std::minmax_element(m->db.begin(), m->db.end());
    const auto at = [&](auto it) { return m->freq[static_cast<std::size_t>(it - m->db.begin())]; };
    io.out << args[0] << ": " << m->form << ", " << m->size() << " points from line " << m->firstLine
           << (m->phase.empty() ? "" : ", with phase") << '\n';
    io.out << "range: " << HzText(m->Low()) << " - " << HzText(m->High()) << '\n';
    io.out << "level: " << Fixed(MeanLevel(*m, measure::kDefaultLowHz, measure::kDefaultHighHz), 1) << " dB mean over "
           << HzText(std::max(measure::kDefaultLowHz, m->Low())) << " - " << HzText(std::min(measure::kDefaultHighHz, m->High()))
           << ", " << Fixed(*lo, 1) << " dB (" << HzText(at(lo)) << ") to " << Fixed(*hi, 1) << " dB (" << HzText(at(hi)) << ")\n";
    return kExitOk;
}

}  // namespace

int RunFit(const Args& args, Io io) {
    if (args.empty() || WantsHelp(args)) {
        io.out << kFitHelp;
        return args.empty() ? kExitUsage : kExitOk;
    }
    return Fit(args, io);
}

int RunMeasurement(const Args& args, Io io) {
    if (args.empty() || WantsHelp(args)) {
        io.out << kMeasurementHelp;
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "show") return Show(Args(args.begin() + 1, args.end()), io);
    return UsageError(io, "measurement: unknown action '" + args[0] + "' (show; try --help)");
}

}  // namespace merida::cli
