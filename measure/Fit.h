#pragma once
// Fitting a channel's PEQ bands to a measurement, on the unit's own grid.
//
// The fit chooses, for N bands, a centre frequency index (1/30 octave), a Q index of the
// unit's table and a gain in 0.1 dB steps within -12 dB ... +maxBoost, so that the
// measurement plus the channel's response comes as close to the target as it can: the RMS
// deviation on 1/48-octave log-spaced points over the range, with the target placed at the
// measurement's own mean level over those points (with the part of the channel the fit
// leaves alone: the other bands, the crossovers when they count). The level is kept: a uniform cut is no
// cheaper than any other change, so the fit cannot buy its way around the boost limit by
// cutting everything and leaving the lost level to be made up afterwards.
//
// What it refuses to do:
//  - boost more than maxBoost at any frequency from 19.7 Hz to 20.16 kHz, all fitted bands
//    together;
//  - put a band centre outside the range; the default range starts above the speaker's
//    low-frequency roll-off and, when the channel has crossovers, stays inside their
//    passband;
//  - boost with a peak narrower than maxBoostQ;
//  - chase narrow dips (narrower than 1/6 octave and more than 3 dB below their
//    surroundings): their points count for nothing in the deviation (the boost limit
//    still holds there);
//  - chase noise: a measurement denser than 1/24 octave is smoothed to 1/12 octave (1/6
//    above 8 kHz) unless the caller sets a smoothing;
//  - keep a band under 0.5 dB: it is set to 0 dB.
// More bands, a looser boost limit or a looser boost Q never give a worse result: each fit
// starts from the tighter one.
//
// Search (deterministic): for 1, 2, ... N bands in turn, the best set of one band fewer
// with a band placed at the largest remaining deviation, and (from three bands on) relaxed
// fits (free frequency, Q and gain, the boost limit as a penalty) put on the grid. Each is
// then searched on the grid itself: band by band over (frequency index, Q index, gain
// step, the shelf types where allowed) until a pass improves nothing, damped Gauss-Newton
// steps of all bands at once in grid units, and all gains solved together; the best set is
// kept. Trials evaluate only the changed band, from a cache of responses.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "measure/Measurement.h"
#include "model/UnitImage.h"

namespace merida::measure {

inline constexpr double kDefaultLowHz = 40.0;
inline constexpr double kDefaultHighHz = 16000.0;
inline constexpr double kDefaultMaxBoostDb = 6.0;
inline constexpr double kDefaultMaxBoostQ = 6.0;
inline constexpr int kRmsPointsPerOctave = 48;
inline constexpr double kSmallestBandDb = 0.5;     // a band below this is set to 0 dB
inline constexpr double kRollOffDb = 6.0;          // below the 200 Hz - 2 kHz mean
inline constexpr double kPreampWarningDb = 6.0;
inline constexpr int kAutoSmoothing = -1;

struct Target {
    enum class Kind { Flat, Tilt, Curve };
    Kind kind = Kind::Flat;
    double tiltDbPerOctave = 0.0;  // around 1 kHz
    Measurement curve;             // Kind::Curve
    double At(double hz) const;
    std::string Describe() const;  // "flat", "tilt -1.0 dB/oct", "curve (120 points)"
};
// "flat", "tilt:-1" / "tilt:-0.8" (dB per octave, -6 ... +6); anything else nothing (a file
// name is read by the caller).
std::optional<Target> ParseTarget(std::string_view text);

struct FitOptions {
    int bands = 9;        // 1 ... 9 (at most the channel's band count; the caller checks)
    // The range: given (used as it is, within the measurement, the unit's grid and the
    // crossovers' passband), or found (40 Hz - 16 kHz, from above the low-frequency
    // roll-off, within a target file's span).
    bool rangeGiven = false;
    double lowHz = kDefaultLowHz;
    double highHz = kDefaultHighHz;
    double maxBoostDb = kDefaultMaxBoostDb;  // 0 ... 12
    double maxBoostQ = kDefaultMaxBoostQ;    // 0.4 ... 128: a boosting peak is no narrower
    bool shelves = false;  // the lowest band may be a low shelf, the highest a high shelf
    // kAutoSmoothing: 1/12 octave (1/6 above 8 kHz) when the measurement is denser than
    // 1/24 octave over the range, else none; 0 none; 3 ... 48 that fraction of an octave.
    int smoothing = kAutoSmoothing;
    Target target;
    // The channel's crossovers (0 where there is none): the range stays inside their
    // passband. `crossoversCounted`: they are part of `fixed` (the measurement is of the
    // bare speaker); otherwise the measurement is taken to have been made through the
    // processor, with them already in it.
    double highPassHz = 0.0;
    double lowPassHz = 0.0;
    bool crossoversCounted = false;
};

// Why a range end lies where it does.
enum class RangeEnd {
    Default,      // 40 Hz or 16 kHz
    Given,        // the caller's range
    Measurement,  // the measurement ends there
    Grid,         // the unit's lowest or highest centre
    RollOff,      // the speaker's low-frequency roll-off
    Crossover,    // inside the crossovers' passband
    TargetFile,   // the target file ends there
};

struct FitWarning {
    enum class Kind {
        TargetShort,         // the target file covers a (from) ... b (to) Hz, less than the range
        CrossoversNotCounted,  // a high-pass at a Hz / a low-pass at b Hz (0: none) not counted
        BandAtRangeEnd,      // band a (1-based) at b Hz, within 1/6 octave of a range end
        PreampOver,          // the result needs a dB of preamp
    };
    Kind kind;
    double a = 0.0, b = 0.0;
    bool operator==(const FitWarning&) const = default;
};

// "LO-HI" in Hz, "k" allowed: "40-16k", "100-10000".
bool ParseRange(std::string_view text, double& lowHz, double& highHz);

struct FitResult {
    std::vector<PeqBand> bands;  // options.bands of them: low shelf, peaks by frequency, high shelf
    double rmsBefore = 0.0;      // dB, measurement + fixed + the current bands
    double rmsAfter = 0.0;       // dB, measurement + fixed + the fitted bands
    double lowHz = 0.0, highHz = 0.0;  // the range used
    RangeEnd lowWhy = RangeEnd::Default, highWhy = RangeEnd::Default;
    int points = 0;              // RMS points that count (narrow dips left out)
    int smoothing = 0;           // what was applied: 0 none, N 1/N octave (auto: 12)
    bool smoothingAuto = false;  // 1/12, 1/6 above 8 kHz, because the data was dense
    double levelDb = 0.0;        // the target's level: the mean of measurement + fixed - target over the counted points
    std::vector<std::pair<double, double>> ignoredDips;  // Hz, the narrow dips left out
    double meanEqDb = 0.0;       // the fitted bands' mean over the range's points
    double highestBoostDb = 0.0; // the fitted bands' highest sum, 19.7 Hz - 20.16 kHz
    double preampDb = 0.0;       // <= 0: the cut before the channel that keeps its response at or below 0 dB
    int bandsNeeded = 0;         // bands not at 0 dB
    std::vector<FitWarning> warnings;
    std::string error;           // set when nothing could be fitted (range outside the measurement ...)
    bool ok() const { return error.empty(); }
};

// `fixed`: the part of the channel's response the fit does not change (the other bands, the
// crossovers when they count), kGridSize values on the response model's grid; empty for
// none. `current`: the fitted bands as they are now (bypassed ones passed as 0 dB), for the
// RMS before; empty for flat.
FitResult Fit(const Measurement& m, const FitOptions& o, std::span<const double> fixed = {},
              std::span<const PeqBand> current = {});

// One band's response in dB at `hz`, by the response model's design (type index as in the
// band editor; a type without a magnitude design gives 0).
double BandResponseDb(const PeqBand& band, double hz);
// RMS of (measurement + fixed + bands - target - level) over the range's 1/48-octave
// points, `level` the mean of (measurement + fixed - target) over them: what Fit reports for a
// result without ignored dips (and a measurement it did not smooth).
double DeviationRms(const Measurement& m, const Target& target, double lowHz, double highHz,
                    std::span<const double> fixed, std::span<const PeqBand> bands);

// Where the 1/3-octave-smoothed measurement falls more than kRollOffDb below its 200 Hz -
// 2 kHz mean, going down from 200 Hz; nothing when it never does within the measurement.
std::optional<double> LowRollOffHz(const Measurement& m);
// Smoothing to 1/fraction octave below 8 kHz and 1/(fraction/2) above (for fraction 12:
// 1/12 and 1/6), as the fit applies to dense data.
Measurement SmoothWiderAbove8k(const Measurement& m, int fraction);
// The narrow dips of `level` (dB on 1/48-octave points `hz`): runs more than 3 dB below the
// median of the 1/3 octave around them and narrower than 1/6 octave there, each widened
// to where it comes back within 1 dB of that median. Pairs of point indices, inclusive.
std::vector<std::pair<std::size_t, std::size_t>> NarrowDips(std::span<const double> hz, std::span<const double> level);

}  // namespace merida::measure
