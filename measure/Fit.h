#pragma once
// Fitting a channel's PEQ bands to a measurement, on the unit's own grid.
//
// The fit chooses, for N bands, a centre frequency index (1/30 octave), a Q index of the
// unit's table and a gain in 0.1 dB steps within -12 dB ... +maxBoost, so that the
// measurement plus the channel's response comes as close to the target as it can:
// the level-matched RMS deviation (the mean offset over the range is removed; the level is
// not the EQ's job) on 1/48-octave log-spaced points over the range. At no frequency from
// 19.7 Hz to 20.16 kHz may the fitted bands together boost more than maxBoost.
//
// Search (deterministic): starting sets of bands come from placing bands one by one at the
// largest remaining deviation and from a relaxed fit (free frequency, Q and gain, the boost
// limit as a penalty) put on the grid. Each is then searched on the grid itself: band by
// band over (frequency index, Q index, gain step, the shelf types where allowed) until a
// pass improves nothing, damped Gauss-Newton steps of all bands at once in grid units, and
// all gains solved together; the best set is kept. Trials evaluate only the changed band,
// from a cache of responses.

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
inline constexpr int kRmsPointsPerOctave = 48;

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
    double lowHz = kDefaultLowHz;
    double highHz = kDefaultHighHz;
    double maxBoostDb = kDefaultMaxBoostDb;  // 0 ... 12
    bool shelves = false;  // the lowest band may be a low shelf, the highest a high shelf
    Target target;
};
// "LO-HI" in Hz, "k" allowed: "40-16k", "100-10000".
bool ParseRange(std::string_view text, double& lowHz, double& highHz);

struct FitResult {
    std::vector<PeqBand> bands;  // options.bands of them: low shelf, peaks by frequency, high shelf
    double rmsBefore = 0.0;      // dB, measurement + fixed + the current bands
    double rmsAfter = 0.0;       // dB, measurement + fixed + the fitted bands
    double lowHz = 0.0, highHz = 0.0;  // the range used (the options' range within the measurement)
    int points = 0;              // RMS points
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
// Level-matched RMS of (measurement + fixed + bands - target) over the range's 1/48-octave
// points: what Fit reports.
double LevelMatchedRms(const Measurement& m, const Target& target, double lowHz, double highHz,
                       std::span<const double> fixed, std::span<const PeqBand> bands);

}  // namespace merida::measure
