#pragma once
// Value scales: how each step value stored in the unit image maps to the engineering value
// the user sees (Hz, dB, Q, ms, m, ft, ratio), how a typed engineering value turns back into
// steps, and the exact display texts.
//
// Contract shared by every function here:
//  - Conversions do not clamp their result: callers keep entries inside the stored ranges
//    below (the editing controls have exactly these ranges). Use the IsValid... checks or
//    the k...Range constants on values read from a file or a unit.
//  - Every truncation is toward zero, as the unit's own firmware and the stored files
//    expect; the few places that round say so.
//  - Functions that look up a table (QIndexToQ, FormatQ, RatioText, FormatRatio) clamp an
//    out-of-range index to the nearest table entry, so an untrusted index never reads
//    outside the table. Formula-based functions accept any index.
//  - Display texts use the unit's classic printf formats (always '.' as decimal point).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace merida {

// ---- Constants --------------------------------------------------------------------------

inline constexpr double kSampleRateKHz = 96.0;          // one delay step = one sample
inline constexpr double kSpeedOfSound = 343.5;          // m/s, used for delay distances
inline constexpr double kFeetPerMetre = 3.2808;         // delay display in ft
inline constexpr double kMetresPerFoot = 0.30480370641307;  // typed feet -> metres
inline constexpr double kFreqStepRatio = 1.023373891996775;  // 2^(1/30): 1/30 octave
inline constexpr double kQStepRatio = 1.0596;

// An inclusive range of stored step values.
struct StepRange {
    int min;
    int max;
    constexpr bool Contains(long long v) const { return v >= min && v <= max; }
    constexpr int Clamp(long long v) const {
        return v < min ? min : v > max ? max : static_cast<int>(v);
    }
};

// Frequency index: 1/30 octave per step, 170 = 1 kHz.
inline constexpr int kMinFreqIndex = 0;
inline constexpr int kMaxFreqIndex = 300;
inline constexpr int kFreqIndex1kHz = 170;
inline constexpr StepRange kFreqIndexRange{kMinFreqIndex, kMaxFreqIndex};

// EQ gain steps (PEQ and GEQ band gain): 0.1 dB per step, 120 = 0 dB.
inline constexpr int kMaxEqGain = 240;
inline constexpr int kEqGainZero = 120;
inline constexpr StepRange kEqGainRange{0, kMaxEqGain};

// Q index into the 101-entry Q table; 35 (Q 3.0) is the default.
inline constexpr int kMaxQIndex = 100;
inline constexpr int kQTableSize = kMaxQIndex + 1;
inline constexpr int kDefaultQIndex = 35;
inline constexpr StepRange kQIndexRange{0, kMaxQIndex};
inline constexpr double kMinQ = 0.4;
inline constexpr double kMaxQ = 128.0;

// Channel gain and mixing level: stored = control position + 280; 280 = 0 dB.
inline constexpr int kLevelZero = 280;
inline constexpr int kMaxChannelGain = 400;  // +12.0 dB
inline constexpr int kMaxMixLevel = 280;     // 0.0 dB
inline constexpr StepRange kChannelGainRange{0, kMaxChannelGain};
inline constexpr StepRange kMixLevelRange{0, kMaxMixLevel};
// Level control positions (stored - 280).
inline constexpr StepRange kGainPositionRange{-kLevelZero, kMaxChannelGain - kLevelZero};
inline constexpr StepRange kMixPositionRange{-kLevelZero, 0};

// Delay in samples at 96 kHz: 0 ... 680 ms.
inline constexpr int kMaxDelay = 65280;
inline constexpr StepRange kDelayRange{0, kMaxDelay};

// Thresholds: stored = control position + 180, 0.5 dB per step.
inline constexpr int kThresholdOffset = 180;
inline constexpr int kMaxGateThreshold = 180;  // 0.0 dB
inline constexpr int kMaxDynThreshold = 220;   // +20.0 dB (compressor and limiter)
inline constexpr StepRange kGateThresholdRange{0, kMaxGateThreshold};
inline constexpr StepRange kDynThresholdRange{0, kMaxDynThreshold};

// Times: shown as stored + 1 ms.
inline constexpr StepRange kGateAttackRange{0, 998};
inline constexpr StepRange kGateReleaseRange{9, 2999};
inline constexpr StepRange kGateHoldRange{9, 998};
inline constexpr StepRange kDynAttackRange{0, 998};    // compressor and limiter
inline constexpr StepRange kDynReleaseRange{9, 2999};  // compressor and limiter

// Compressor ratio index into the 16-entry ratio list; 15 is "Limit".
inline constexpr int kRatioCount = 16;
inline constexpr int kMaxRatio = kRatioCount - 1;
inline constexpr StepRange kRatioRange{0, kMaxRatio};

// Compressor and limiter knee in whole dB.
inline constexpr int kMaxKnee = 12;
inline constexpr StepRange kKneeRange{0, kMaxKnee};

// The delay display unit word of the image (0 ms, 1 m, 2 ft).
enum class DelayUnit : std::uint8_t { Ms = 0, M = 1, Ft = 2 };
inline constexpr StepRange kDelayUnitRange{0, 2};
// Checked: a stored word outside 0-2 shows as ms.
constexpr DelayUnit DelayUnitFromWord(unsigned word) {
    return word <= 2 ? static_cast<DelayUnit>(word) : DelayUnit::Ms;
}

constexpr bool IsValidFreqIndex(long long v) { return kFreqIndexRange.Contains(v); }
constexpr bool IsValidEqGain(long long v) { return kEqGainRange.Contains(v); }
constexpr bool IsValidQIndex(long long v) { return kQIndexRange.Contains(v); }
constexpr bool IsValidChannelGain(long long v) { return kChannelGainRange.Contains(v); }
constexpr bool IsValidMixLevel(long long v) { return kMixLevelRange.Contains(v); }
constexpr bool IsValidDelay(long long v) { return kDelayRange.Contains(v); }
constexpr bool IsValidGateThreshold(long long v) { return kGateThresholdRange.Contains(v); }
constexpr bool IsValidDynThreshold(long long v) { return kDynThresholdRange.Contains(v); }
constexpr bool IsValidRatio(long long v) { return kRatioRange.Contains(v); }
constexpr bool IsValidKnee(long long v) { return kKneeRange.Contains(v); }
constexpr bool IsValidDelayUnit(long long v) { return kDelayUnitRange.Contains(v); }

// ---- Tables -----------------------------------------------------------------------------

// Q shown for each Q index. Entries lie close to 128 / 1.0596^(100 - index).
extern const std::array<double, kQTableSize> kQTable;
// Ratio list: the text after "1:" for each ratio index ("Limit" stands alone).
extern const std::array<std::string_view, kRatioCount> kRatioList;

// ---- Frequency --------------------------------------------------------------------------

// 1000 * 2^((index - 170) / 30) Hz; any index (0 ~ 19.7 Hz, 300 ~ 20159 Hz).
double FreqIndexToHz(int index);
// a = ln(Hz / 1000) / ln(2^(1/30)) + 170, truncated toward zero, plus 1 when the dropped
// fraction is greater than 0.5 (exactly 0.5 rounds down). Not clamped to 0-300: 20 Hz
// gives 1, 15 Hz a negative index. Hz <= 0 or not finite gives kMinFreqIndex.
int HzToFreqIndex(double hz);
// " %4.1fHz" below 1000 Hz, "%4.2fKHz" of kHz from 1000 Hz: " 19.7Hz", "20.16KHz".
std::string FormatFrequency(int index);
// The same text for a frequency in Hz.
std::string FormatFrequencyHz(double hz);

// ---- EQ gain ----------------------------------------------------------------------------

// (steps - 120) * 0.1 dB.
double GainStepsToDb(int steps);
// dB * 10 truncated toward zero, plus 120: -0.35 -> 117, 3.0 -> 150. Not finite -> 120.
int DbToGainSteps(double db);
// "+%3.1fdB" from 120 steps, "%4.1fdB" below: "+0.0dB", "-12.0dB".
std::string FormatEqGain(int steps);

// ---- Q ----------------------------------------------------------------------------------

// The Q table entry; the index is clamped to 0-100.
double QIndexToQ(int index);
// b = ln(128 / Q) / ln(1.0596), rounded half up on its first decimal digit, truncated;
// result 100 - b: 3.0 -> 35, 128 -> 100. Not clamped; Q <= 0 or not finite gives 0.
int QToQIndex(double q);
// "%3.2f" of the Q table entry (index clamped): "3.00".
std::string FormatQ(int index);

// ---- Channel gain and mixing level ------------------------------------------------------

// dB of a level control position p (stored - 280): p >= 0: p * 0.1; -200 <= p < 0:
// p * 0.1; p < -200: -(20 + (-p - 200) * 0.5).
double LevelToDb(int position);
// "+%3.1fdB" for p >= 0, else "-%3.1fdB" of the magnitude: "+0.0dB", "-20.0dB", "-60.0dB".
std::string FormatLevel(int position);
// FormatLevel of a stored channel gain or mixing level word (stored - 280).
std::string FormatChannelGain(int stored);
std::string FormatMixLevel(int stored);

// ---- Delay ------------------------------------------------------------------------------

double SamplesToMs(int samples);
double SamplesToMetres(int samples);
double SamplesToFeet(int samples);
// Typed value in the unit's measure -> samples, truncated toward zero:
// ms * 96; m * 96 * 1000 / 343.5; ft * 96 * 1000 / 343.5 * 0.30480370641307.
// Not clamped to 0-65280; not finite or beyond the int range gives 0.
int DelayToSamples(double value, DelayUnit unit);
// "%4.3fms", "%4.3fm" or "%4.3fft": 192 samples -> "2.000ms", "0.687m", "2.254ft".
std::string FormatDelay(int samples, DelayUnit unit);

// ---- Dynamics ---------------------------------------------------------------------------

// (stored - 180) * 0.5 dB; gate, compressor and limiter alike.
double ThresholdToDb(int stored);
// "%+1.1fdB" of ThresholdToDb: 220 -> "+20.0dB", 0 -> "-90.0dB", 180 -> "+0.0dB".
std::string FormatThreshold(int stored);
std::string FormatGateThreshold(int stored);  // same text, named for the call site
std::string FormatDynThreshold(int stored);   // compressor and limiter
// Times are shown as stored + 1 ms (TimeStepsToMs stays at the int maximum for stored = INT_MAX).
int TimeStepsToMs(int stored);
// Gate attack, release and hold: "%dms" of stored + 1: 0 -> "1ms".
std::string FormatGateTime(int stored);
// Compressor and limiter attack and release: "%3dms" of stored + 1: 49 -> " 50ms".
std::string FormatDynTime(int stored);
// The ratio list entry (index clamped to 0-15): "1.0" ... "20", "Limit".
std::string_view RatioText(int index);
// "1:" + entry, "Limit" alone for 15 (index clamped): 0 -> "1:1.0", 14 -> "1:20".
std::string FormatRatio(int index);
// "%ddB": 0 -> "0dB".
std::string FormatKnee(int knee);

}  // namespace merida
