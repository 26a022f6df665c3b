#pragma once
// Frequency-response measurements as measurement programs and rigs export them, and the
// arithmetic the fit and the charts need on them.
//
// Read (UTF-8 text, with or without BOM; CR LF or LF):
//   - REW text exports: "* " header lines, then "freq spl [phase]" per line.
//   - FRD: two or three whitespace-separated columns (frequency, level, phase).
//   - CSV with a header line: comma, semicolon or tab between fields; the frequency column
//     is the one whose name holds "freq" or "hz", the level the first of "spl", "raw",
//     "db", "mag", "level", "on axis", "response"; without such names the first two.
//   - Quoted headers and quoted fields, and thousands separators in numbers
//     ("1,000.49<TAB>85.2"). In a semicolon file a lone comma is the decimal mark.
// Lines starting with '*', '#', ';', '/' or '!' and empty lines are comments anywhere.
//
// Refused, with the 1-based line number: a number that is not finite, a frequency that is
// not above 0 Hz, a frequency that does not rise (a duplicate says so), a data line without
// two numbers, text after the data. Refused for the whole file: more than kMaxFileBytes,
// NUL bytes, fewer than kMinPoints points.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace merida::measure {

inline constexpr std::size_t kMaxFileBytes = 4u << 20;
inline constexpr std::size_t kMinPoints = 10;
// Levels beyond this (dB, either sign) are no measurement: refused with their line.
inline constexpr double kMaxLevelDb = 300.0;

struct Measurement {
    std::vector<double> freq;   // Hz, strictly rising, > 0
    std::vector<double> db;     // level, dB (SPL or relative)
    std::vector<double> phase;  // degrees; empty unless every data line had one
    std::string form;           // "REW text", "FRD", "CSV"
    int firstLine = 0;          // the first data line, for a report

    std::size_t size() const { return freq.size(); }
    double Low() const { return freq.empty() ? 0.0 : freq.front(); }
    double High() const { return freq.empty() ? 0.0 : freq.back(); }
};

struct ReadResult {
    std::optional<Measurement> measurement;
    std::string error;  // when refused: "line 12: frequency 900 Hz does not rise (after 1000 Hz)"
    int line = 0;       // the refused line, 0 for the whole file
};

ReadResult Read(std::span<const std::uint8_t> bytes);
ReadResult Read(std::string_view text);

// The level at `hz`, linear in log frequency between points; the end values beyond the
// measured range.
double LevelAt(const Measurement& m, double hz);

// Fractional-octave smoothing: each point becomes the mean level (dB) over the band of
// 1/fraction octave centred on it, taken on a 96-points-per-octave log resampling so
// that dense and sparse parts weigh by bandwidth, not by point count. fraction 0 returns
// the measurement as it is. Phase is dropped.
Measurement Smooth(const Measurement& m, int fraction);
// The smoothing widths the programs offer: "1/3", "1/6", "1/12", "1/24", "1/48" -> 3 ... 48;
// "0", "none" -> 0; anything else nothing.
std::optional<int> ParseSmoothing(std::string_view text);

// Log-spaced points from lo to hi inclusive, `perOctave` per octave (the last point is hi).
std::vector<double> LogPoints(double lo, double hi, int perOctave);

// Text from outside (a file, a unit) as a terminal may show it: control characters (C0,
// DEL, C1) as \xNN, everything else as it is.
std::string ControlsShown(std::string_view text);

}  // namespace merida::measure
