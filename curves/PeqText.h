#pragma once
// The values and texts of one PEQ band as the band editor holds, shows and reads them.
//
// The editor keeps three integers per band:
//  - frequency position = frequency index - 170, so -170 ... 130 and 0 is 1000 Hz;
//  - Q index 0 ... 100 into the Q table;
//  - gain position in tenths of a dB, -120 ... 120.
// Every function that produces a position returns it inside those ranges, so an owner's
// value from a file or a unit can never make the editor read outside the Q table.
//
// Texts use '.' as the decimal point whatever the process locale.

#include <optional>
#include <string>
#include <string_view>

namespace merida::curves {

inline constexpr int kBandFreqPositionMin = -170;  // frequency index 0, 19.7 Hz
inline constexpr int kBandFreqPositionMax = 130;   // frequency index 300, 20.16 kHz
inline constexpr int kBandQIndexMax = 100;
inline constexpr int kBandDefaultQIndex = 35;  // Q 3.0
inline constexpr int kBandGainPositionLimit = 120;  // +-12.0 dB

// ---- Positions -> values ------------------------------------------------------------------

// 1000 * 2^(position / 30) Hz (the position is clamped first).
double BandFrequencyHz(int position);
// The Q table entry of the index (clamped to 0 ... 100).
double BandQ(int qIndex);
// position * 0.1 dB.
double BandGainDb(int position);

// ---- Values set by the owner -> positions -------------------------------------------------

// k = ln(Hz / 1000) / ln(2^(1/30)) is written with two decimals; a first decimal digit
// above 5 moves one step away from zero, otherwise the whole part is kept. Every frequency
// of the frequency table comes back to its own position. Hz <= 0 or not finite gives the
// lowest position; the result is clamped.
int BandFrequencyPosition(double hz);
// The Q index given as a number: truncated, clamped to 0 ... 100 (not finite gives 0).
int BandQIndex(double qIndex);
// dB * 10 truncated toward zero, clamped (the single-value setter).
int BandGainPositionTruncated(double db);
// m = dB * 100 truncated; m / 10 rounded on its last digit (a remainder above 5 moves one
// step away from zero), clamped (the all-values setter). Every gain of the gain scale,
// (steps - 120) * 0.1, comes back to its own position.
int BandGainPositionRounded(double db);

// ---- Texts ------------------------------------------------------------------------------

// "%4.2fKHz" of kHz from 1000 Hz, else "%4.1fHz": "1.00KHz", "20.16KHz", "19.7Hz".
std::string BandFrequencyText(int position);
// "%1.2f" of the Q table entry: "3.00".
std::string BandQText(int qIndex);
// "%1.1fdB" of a gain in dB: "3.2dB", "-12.0dB".
std::string BandGainText(double db);

// ---- Typed texts ------------------------------------------------------------------------
// Each returns the position to store, or nothing when the text is invalid (the box then
// shows its stored value again). Out-of-range numbers are brought to the nearest limit.

// Suffixes "Hz" (any case) and "k"/"K" (kilo) are dropped; only "0123456789.," remain
// allowed, at most one '.'; "", ".", "0" are invalid. The number is read from the start
// up to the first character that cannot continue it (so "1,5k" reads 1 kHz). A number
// that reads as zero takes the lowest position.
std::optional<int> ReadTypedFrequency(std::string_view text);
// Only "0123456789.,", at most one '.'; "", ".", "0" are invalid. Q above 128 reads as
// 128, Q up to 0.4 as 0.4; the index is the Q scale's nearest index.
std::optional<int> ReadTypedQ(std::string_view text);
// Suffix "dB" (any case) is dropped; only "0123456789.,-", at most one '.' and one '-';
// "", "-", "." and a '.' with nothing after it are invalid. One decimal is kept without
// rounding ("3.25" reads 3.2); limited to -12 ... 12 dB; the position is the tenths
// rounded to single precision, then truncated (so 1.9 gives 19, not 18).
std::optional<int> ReadTypedGain(std::string_view text);

}  // namespace merida::curves
