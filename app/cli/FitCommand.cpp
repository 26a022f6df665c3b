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
#include "measure/ChannelPart.h"
#include "measure/Fit.h"
#include "measure/Measurement.h"
#include "model/FileIo.h"
#include "model/FilterImport.h"
#include "model/UnitModel.h"
#include "model/Scales.h"

namespace merida::cli {
namespace {

// Help text for fit, printed by RunFit.
constexpr std::string_view kFitHelp =
    "Usage: merida-cli fit MEASUREMENT --channel CH PRESET.prs|PRESET.json [--bands N]\n"
    "         [--range LO-HI] [--target flat|tilt:DB|FILE] [--max-boost DB] [--max-boost-q Q]\n"
    "         [--shelves] [--with-crossovers] [--smooth auto|none|1/N] [--json]\n"
    "Fits channel CH's first N PEQ bands (default: all, 8 on inputs, 9 on outputs) so that\n"
    "the measurement plus the channel's response comes closest to the target, and rewrites\n"
    "PRESET in place. Every band is one the unit holds: its centre on the 1/30-octave grid\n"
    "inside the range, Q from the unit's table, gain in 0.1 dB steps from -12 dB to the\n"
    "maximum boost; at no frequency do the fitted bands together boost more than that. The\n"
    "level is kept: the target sits at the measurement's own mean over the range. Narrow\n"
    "dips (under 1/6 octave, over 3 dB deep) count for nothing, a band under 0.5 dB is set\n"
    "to 0 dB. The other bands stay.\n"
    "MEASUREMENT  REW text export, FRD (frequency, level[, phase]) or CSV with a header\n"
    "--range      the frequencies that count, in Hz, 'k' allowed (default 40-16k, starting\n"
    "             above the speaker's low-frequency roll-off and inside a target file)\n"
    "--target     flat (default), tilt:DB (DB per octave around 1 kHz, e.g. tilt:-0.8), or a\n"
    "             target curve file in any of the measurement forms\n"
    "--max-boost  the highest boost in dB, 0 ... 12 (default 6)\n"
    "--max-boost-q  the narrowest boosting peak, Q 0.4 ... 128 (default 6)\n"
    "--shelves    the lowest band may become a low shelf, the highest a high shelf\n"
    "--with-crossovers  the measurement is of the bare speaker: the channel's high-pass and\n"
    "             low-pass count in the response (without it the measurement is taken to\n"
    "             have been made through the processor, with them already in it)\n"
    "--smooth     auto (default: 1/12 octave, 1/6 above 8 kHz, for data denser than 1/24\n"
    "             octave), none, or 1/3, 1/6, 1/12, 1/24, 1/48 octave\n"
    "--json       print the result as a JSON document\n"
    "Prints the range used and why, the RMS deviation from the target before and after (dB\n"
    "over 1/48-octave points of the range), the EQ's mean gain, its highest summed boost, the\n"
    "preamp the result needs, the bands and what to look at. Linked channels get the bands too.\n"
    "CH is InA ... InD or Out1 ... Out8.\n";

// Help text for measurement show, printed by RunMeasurement.
constexpr std::string_view kMeasurementHelp =
    "Usage: merida-cli measurement show FILE\n"
    "Reads a measurement (REW text export, FRD, CSV with a header) and prints its form, the\n"
    "number of points, the frequency range and the level; a refused file names the line\n"
    "(exit 2).\n";

// Formats v with a fixed number of decimals through snprintf; e.g. Fixed(1.456, 1) gives "1.5".
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Below 1 kHz the value is given in Hz with one decimal, from 1 kHz up in kHz with two: 999 gives
// "999.0 Hz" and 1500 gives "1.50 kHz".
std::string HzText(double hz) { return hz >= 1000.0 ? Fixed(hz / 1000.0, 2) + " kHz" : Fixed(hz, 1) + " Hz"; }

// The reason a range end was chosen, in words. low picks the wording for the lower end where the
// two ends differ. A value outside the listed cases gives an empty view.
std::string_view RangeWhy(measure::RangeEnd why, bool low) {
    using measure::RangeEnd;
    switch (why) {
    case RangeEnd::Default: return "default";
    case RangeEnd::Given: return "--range";
    case RangeEnd::Measurement: return "the measurement ends there";
    case RangeEnd::Grid: return low ? "the unit's lowest centre" : "the unit's highest centre";
    case RangeEnd::RollOff: return "above the low-frequency roll-off, 6 dB under the 200 Hz - 2 kHz mean";
    case RangeEnd::Crossover: return low ? "a third of an octave above the high-pass" : "a third of an octave below the low-pass";
    case RangeEnd::TargetFile: return "the target file ends there";
    }
    return {};
}

// The smoothing in words: the automatic choice, "none" for 0, and otherwise 1/N octave, e.g. 12
// gives "1/12 octave".
std::string SmoothingText(const measure::FitResult& r) {
    if (r.smoothingAuto) return "1/12 octave, 1/6 above 8 kHz (the data is denser than 1/24 octave)";
    return r.smoothing == 0 ? std::string("none") : "1/" + std::to_string(r.smoothing) + " octave";
}

// Turns a fit warning into a sentence. The two numbers a and b mean different things for each
// kind: the target file's span, the high-pass and low-pass frequencies (0 where there is none),
// the band number and its centre, or the preamp in dB.
std::string Describe(const measure::FitWarning& w) {
    using Kind = measure::FitWarning::Kind;
    switch (w.kind) {
    case Kind::TargetShort:
        return "the target file covers only " + HzText(w.a) + " - " + HzText(w.b) +
               "; beyond it the target is held at its end values";
    case Kind::CrossoversNotCounted: {
        std::string what;
        // With a = 80 and b = 0 this reads "a high-pass at 80.0 Hz". With b = 2500 as well it
        // reads "... and a low-pass at 2.50 kHz", and with only b it reads "a low-pass at 2.50
        // kHz".
        if (w.a > 0.0) what = "a high-pass at " + HzText(w.a);
        if (w.b > 0.0) what += (what.empty() ? "a low-pass at " : " and a low-pass at ") + HzText(w.b);
        return "the channel has " + what +
               " that the fit does not count: it takes the measurement as made through the processor (add "
               "--with-crossovers for a measurement of the bare speaker)";
    }
    case Kind::BandAtRangeEnd:
        // a carries the band number as a double and is cast back to int for printing.
        return "band " + std::to_string(static_cast<int>(w.a)) + " at " + HzText(w.b) +
               " lies within 1/6 octave of a range end: what lies beyond the range pulls on it unseen";
    case Kind::PreampOver:
        return "the result needs " + Fixed(w.a, 1) + " dB of preamp to stay below 0 dB";
    }
    return {};
}

// The fit command line as given: option values stay text until Fit checks them. target defaults to
// "flat". bands stays empty when --bands is absent, so Fit can use the channel's full band count.
struct FitArgs {
    std::vector<std::string> positional;
    std::string channel, range, target = "flat", maxBoost, maxBoostQ, smooth;
    std::optional<int> bands;
    bool shelves = false, withCrossovers = false, json = false;
};

// Collects options and positional arguments into o. Only --bands is checked for form here; the
// other values are checked in Fit. Returns the error text, or nullopt when --channel was given
// with a non-empty value.
std::optional<std::string> ParseFitArgs(const Args& args, FitArgs& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value whatever it is and steps i over it; returns false
        // when the option is the last argument.
        const auto value = [&](std::string& into) -> bool {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--channel") {
            if (!value(o.channel)) return "--channel needs a channel name (InA ... InD, Out1 ... Out8)";
        } else if (a == "--bands") {
            std::string v;
            // Only one or two decimal digits pass, so the stoi below cannot throw or overflow. "0"
            // passes here and is refused in Fit against the channel's band count.
            if (!value(v) || v.empty() || v.size() > 2 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return "--bands needs a band count (1 ... 9)";
            o.bands = std::stoi(v);
        } else if (a == "--range") {
            if (!value(o.range)) return "--range needs LO-HI in Hz (e.g. 40-16k)";
        } else if (a == "--target") {
            if (!value(o.target)) return "--target needs flat, tilt:DB or a file";
        } else if (a == "--max-boost") {
            if (!value(o.maxBoost)) return "--max-boost needs a level in dB (0 ... 12)";
        } else if (a == "--max-boost-q") {
            if (!value(o.maxBoostQ)) return "--max-boost-q needs a Q (0.4 ... 128)";
        } else if (a == "--smooth") {
            if (!value(o.smooth)) return "--smooth needs auto, none, 1/3, 1/6, 1/12, 1/24 or 1/48";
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
    // An empty --channel value counts as absent.
    if (o.channel.empty()) return "--channel is needed (InA ... InD, Out1 ... Out8)";
    return std::nullopt;
}

// A measurement file, or the refusal line.
std::optional<measure::Measurement> ReadMeasurement(const std::string& path, std::string& error) {
    const auto file = ReadWholeFile(path, measure::kMaxFileBytes);
    // Checked before ok() so an oversized file gets its own message.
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

// The mean level in dB at log-spaced points, kRmsPointsPerOctave per octave, over lo-hi clipped to
// the measurement's own span. No points, e.g. for a range that does not overlap the measurement,
// gives 0.
double MeanLevel(const measure::Measurement& m, double lo, double hi) {
    const auto pts = measure::LogPoints(std::max(lo, m.Low()), std::min(hi, m.High()), measure::kRmsPointsPerOctave);
    if (pts.empty()) return 0.0;
    double s = 0.0;
    for (const double f : pts) s += measure::LevelAt(m, f);
    return s / static_cast<double>(pts.size());
}

// Checks every option and reads the target, the measurement and the preset before fitting, so any
// refusal leaves the preset as it was. The preset is rewritten only after a successful fit, and
// then the result is printed as text or JSON.
int Fit(const Args& args, Io io) {
    FitArgs o;
    if (const auto e = ParseFitArgs(args, o)) return UsageError(io, "fit: " + *e);
    if (o.positional.size() != 2) return UsageError(io, "fit: MEASUREMENT and PRESET are needed (try --help)");
    const auto ch = ChannelFromLabel(o.channel);
    if (!ch) return UsageError(io, "fit: no channel '" + o.channel + "' (InA ... InD, Out1 ... Out8)");
    // The channel's PEQ band count is both the upper bound for --bands and its default.
    const int bandCount = PeqBandCount(*ch);
    measure::FitOptions fo;
    fo.bands = o.bands.value_or(bandCount);
    if (fo.bands < 1 || fo.bands > bandCount)
        return UsageError(io, "fit: --bands must be 1 ... " + std::to_string(bandCount) + " on " + o.channel);
    // fo keeps its own lowHz and highHz when --range is absent; rangeGiven tells the fit which
    // case applies.
    if (!o.range.empty() && !measure::ParseRange(o.range, fo.lowHz, fo.highHz))
        return UsageError(io, "fit: --range '" + o.range + "' is not LO-HI in Hz with LO < HI (e.g. 40-16k)");
    fo.rangeGiven = !o.range.empty();
    if (!o.maxBoost.empty()) {
        char* end = nullptr;
        // The value is accepted only when strtod read something (end moved), the whole text was
        // used (*end is the terminator) and the value is within 0 ... 12. The negated range test
        // also refuses NaN. "4.5" passes, while "6dB" fails on its trailing text.
        const double v = std::strtod(o.maxBoost.c_str(), &end);
        if (end == o.maxBoost.c_str() || *end != '\0' || !(v >= 0.0 && v <= 12.0))
            return UsageError(io, "fit: --max-boost '" + o.maxBoost + "' must be 0 ... 12 dB");
        fo.maxBoostDb = v;
    }
    if (!o.maxBoostQ.empty()) {
        char* end = nullptr;
        // The same three checks as for --max-boost, with kMinQ ... kMaxQ as the range.
        const double v = std::strtod(o.maxBoostQ.c_str(), &end);
        if (end == o.maxBoostQ.c_str() || *end != '\0' || !(v >= kMinQ && v <= kMaxQ))
            return UsageError(io, "fit: --max-boost-q '" + o.maxBoostQ + "' must be 0.4 ... 128");
        fo.maxBoostQ = v;
    }
    // auto, like having no --smooth at all, keeps fo's own smoothing.
    if (!o.smooth.empty() && o.smooth != "auto") {
        const auto s = measure::ParseSmoothing(o.smooth);
        if (!s) return UsageError(io, "fit: --smooth '" + o.smooth + "' must be auto, none, 1/3, 1/6, 1/12, 1/24 or 1/48");
        fo.smoothing = *s;
    }
    fo.shelves = o.shelves;
    // ParseTarget handles flat and well-formed tilts. A text starting with "tilt:" that it refuses
    // is a bad tilt, and anything else is taken as a target curve file.
    if (const auto t = measure::ParseTarget(o.target)) {
        fo.target = *t;
    } else if (o.target.rfind("tilt:", 0) == 0) {
        return UsageError(io, "fit: --target '" + o.target + "': the tilt must be -6 ... +6 dB per octave");
    } else {
        std::string error;
        // The target file is read before the measurement and the preset.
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
    const auto image = LoadPresetDocument(presetPath, error);
    if (!image) return UsageError(io, "fit: " + presetPath + ": " + error);
    UnitModel model;
    model.ReplaceImage(*image);

    // What the fit does not change: the other bands, and the crossovers when they count.
    const auto part = measure::TakeChannelPart(model, *ch, fo.bands, o.withCrossovers);
    fo.highPassHz = part.highPassHz;
    fo.lowPassHz = part.lowPassHz;
    fo.crossoversCounted = o.withCrossovers;
    const auto& fixed = part.fixed;
    const auto& current = part.current;

    const auto result = measure::Fit(*meas, fo, fixed, current);
    if (!result.ok()) return UsageError(io, "fit: " + measPath + ": " + result.error + "; nothing changed");
    // Only the first fo.bands bands are written; the rest of the channel stays as loaded.
    for (int b = 0; b < fo.bands; ++b) model.SetPeqBand(*ch, b, result.bands[static_cast<std::size_t>(b)], false);
    // Nothing has been written before this line, so every earlier refusal leaves the preset
    // unchanged.
    if (const auto e = SavePresetDocument(presetPath, model.image())) return UsageError(io, "fit: " + presetPath + ": " + *e);

    const std::string label(ChannelLabel(*ch));
    // Rounds to a multiple of unit: 123.4567 with 0.01 gives round(12345.67) * 0.01 = 123.46.
    const auto round = [](double v, double unit) { return std::round(v / unit) * unit; };
    const std::string smoothing = SmoothingText(result);
    const std::string assumed = !o.withCrossovers ? "measured through the processor (its crossovers already in it)"
                                                  : "bare speaker (the channel's crossovers added)";
    if (o.json) {
        // ordered_json keeps the keys in insertion order, so the document reads in the same order
        // as the text report.
        nlohmann::ordered_json doc;
        doc["measurement"] = measPath;
        doc["channel"] = label;
        doc["preset"] = presetPath;
        // Two-element arrays: first the low and high ends, then their reasons in the same order.
        doc["range_hz"] = {round(result.lowHz, 0.01), round(result.highHz, 0.01)};
        doc["range_why"] = {std::string(RangeWhy(result.lowWhy, true)), std::string(RangeWhy(result.highWhy, false))};
        doc["target"] = fo.target.Describe();
        doc["max_boost_db"] = fo.maxBoostDb;
        doc["max_boost_q"] = fo.maxBoostQ;
        doc["smoothing"] = smoothing;
        doc["with_crossovers"] = o.withCrossovers;
        doc["measurement_assumed"] = o.withCrossovers ? "bare speaker" : "through the processor";
        doc["points"] = result.points;
        auto dips = nlohmann::ordered_json::array();
        for (const auto& [lo, hi] : result.ignoredDips) dips.push_back({round(lo, 0.01), round(hi, 0.01)});
        doc["ignored_dips_hz"] = dips;
        doc["level_db"] = round(result.levelDb, 0.001);
        doc["rms_before_db"] = round(result.rmsBefore, 0.001);
        doc["rms_after_db"] = round(result.rmsAfter, 0.001);
        doc["mean_eq_db"] = round(result.meanEqDb, 0.01);
        doc["highest_boost_db"] = round(result.highestBoostDb, 0.01);
        doc["preamp_db"] = round(result.preampDb, 0.01);
        doc["bands_needed"] = result.bandsNeeded;
        auto bands = nlohmann::ordered_json::array();
        for (std::size_t b = 0; b < result.bands.size(); ++b) {
            const auto& band = result.bands[b];
            nlohmann::ordered_json j;
            // Bands are numbered from 1 for people, and the unit's raw indexes follow the readable
            // values.
            j["band"] = b + 1;
            j["type"] = std::string(curves::PeqTypeNames[band.type]);
            // Hz is rounded to 0.01 and gain to 0.1 dB.
            j["frequency_hz"] = std::round(FreqIndexToHz(band.frequency) * 100.0) / 100.0;
            j["gain_db"] = std::round(GainStepsToDb(band.gain) * 10.0) / 10.0;
            j["q"] = QIndexToQ(band.q);
            j["frequency_index"] = band.frequency;
            j["gain_steps"] = band.gain;
            j["q_index"] = band.q;
            bands.push_back(j);
        }
        doc["bands"] = bands;
        auto warnings = nlohmann::ordered_json::array();
        for (const auto& w : result.warnings) warnings.push_back(Describe(w));
        doc["warnings"] = warnings;
        io.out << doc.dump(2) << '\n';
        return kExitOk;
    }
    // The first line states what was fitted and with which limits, e.g. "m.txt -> Out3 of
    // show.prs: 9 band(s), target ..., max boost +6.0 dB at Q 6.0 or broader, smoothing ...".
    io.out << measPath << " -> " << label << " of " << presetPath << ": " << fo.bands << " band(s), target "
           << fo.target.Describe() << ", max boost +" << Fixed(fo.maxBoostDb, 1) << " dB at Q " << Fixed(fo.maxBoostQ, 1)
           << " or broader, smoothing " << smoothing << '\n';
    io.out << "Range: " << HzText(result.lowHz) << " (" << RangeWhy(result.lowWhy, true) << ") - " << HzText(result.highHz)
           << " (" << RangeWhy(result.highWhy, false) << "); measurement " << assumed << '\n';
    // Each left-out dip is printed as a lo - hi span followed by ';'.
    if (!result.ignoredDips.empty()) {
        io.out << "Narrow dips left out:";
        for (const auto& [lo, hi] : result.ignoredDips) io.out << ' ' << HzText(lo) << " - " << HzText(hi) << ';';
        io.out << '\n';
    }
    io.out << "RMS deviation: before " << Fixed(result.rmsBefore, 2) << " dB, after " << Fixed(result.rmsAfter, 2) << " dB ("
           << result.points << " points, level kept)\n";
    io.out << "EQ: mean " << Fixed(result.meanEqDb, 2) << " dB over the range, highest boost " << Fixed(result.highestBoostDb, 2)
           << " dB, preamp " << Fixed(result.preampDb, 1) << " dB; " << result.bandsNeeded << " of " << fo.bands
           << " band(s) needed\n";
    // Every band of the result is listed, worded by filters::DescribeBand.
    for (std::size_t b = 0; b < result.bands.size(); ++b)
        io.out << "Band " << b + 1 << ": " << filters::DescribeBand(result.bands[b]) << '\n';
    for (const auto& w : result.warnings) io.out << "Warning: " << Describe(w) << '\n';
    return kExitOk;
}

// Prints the form, the point count and the first data line, then the span, then the mean level
// over the default range clipped to the file, with the lowest and highest levels and their
// frequencies.
int Show(const Args& args, Io io) {
    if (args.size() != 1) return UsageError(io, "measurement show: one FILE is needed (try --help)");
    std::string error;
    const auto m = ReadMeasurement(args[0], error);
    if (!m) return UsageError(io, "measurement show: " + error);
    // lo and hi are iterators to the lowest and highest levels; at maps either one to the
    // frequency at the same index.
    const auto [lo, hi] = std::minmax_element(m->db.begin(), m->db.end());
    const auto at = [&](auto it) { return m->freq[static_cast<std::size_t>(it - m->db.begin())]; };
    io.out << args[0] << ": " << m->form << ", " << m->size() << " points from line " << m->firstLine
           << (m->phase.empty() ? "" : ", with phase") << '\n';
    io.out << "range: " << HzText(m->Low()) << " - " << HzText(m->High()) << '\n';
    // The range printed beside the mean is the same clipped span that MeanLevel uses.
    io.out << "level: " << Fixed(MeanLevel(*m, measure::kDefaultLowHz, measure::kDefaultHighHz), 1) << " dB mean over "
           << HzText(std::max(measure::kDefaultLowHz, m->Low())) << " - " << HzText(std::min(measure::kDefaultHighHz, m->High()))
           << ", " << Fixed(*lo, 1) << " dB (" << HzText(at(lo)) << ") to " << Fixed(*hi, 1) << " dB (" << HzText(at(hi)) << ")\n";
    return kExitOk;
}

}  // namespace

int RunFit(const Args& args, Io io) {
    // No arguments prints the help with exit 2; --help or -h anywhere prints it with exit 0.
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
    // show receives the arguments after the action word.
    if (args[0] == "show") return Show(Args(args.begin() + 1, args.end()), io);
    return UsageError(io, "measurement: unknown action '" + args[0] + "' (show; try --help)");
}

}  // namespace merida::cli
