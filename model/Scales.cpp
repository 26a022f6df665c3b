#include "model/Scales.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace merida {

const std::array<double, kQTableSize> kQTable{
    0.4,  0.42, 0.45, 0.47, 0.5,  0.53, 0.56, 0.59, 0.63, 0.67, 0.71, 0.75, 0.79, 0.84, 0.89,
    0.94, 1.0,  1.06, 1.12, 1.19, 1.26, 1.3,  1.4,  1.5,  1.6,  1.7,  1.8,  1.9,  2.0,  2.1,
    2.2,  2.4,  2.5,  2.7,  2.8,  3.0,  3.2,  3.4,  3.6,  3.8,  4.0,  4.2,  4.5,  4.8,  5.0,
    5.3,  5.7,  6.0,  6.3,  6.7,  7.1,  7.6,  8.0,  8.5,  9.0,  9.5,  10.1, 10.7, 11.3, 12.0,
    12.7, 13.5, 14.0, 15.0, 16.0, 17.0, 18.0, 19.0, 20.0, 21.0, 23.0, 24.0, 25.0, 27.0, 29.0,
    30.0, 32.0, 34.0, 36.0, 38.0, 40.0, 43.0, 45.0, 48.0, 51.0, 54.0, 57.0, 60.0, 64.0, 68.0,
    72.0, 76.0, 81.0, 85.0, 91.0, 96.0, 102.0, 108.0, 114.0, 121.0, 128.0};

const std::array<std::string_view, kRatioCount> kRatioList{
    "1.0", "1.1", "1.3", "1.5", "1.7", "2.0", "2.5", "3.0",
    "3.5", "4.0", "5.0", "6.0", "8.0", "10",  "20",  "Limit"};

namespace {

// printf into a std::string; every format here is short and fixed.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                           : sizeof buffer - 1);
}

// Truncation toward zero into int; values the int range cannot hold (or NaN) give 0, so a
// typed or computed extreme never becomes undefined behaviour.
int TruncToInt(double v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    if (t < static_cast<double>(std::numeric_limits<int>::min()) ||
        t > static_cast<double>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(t);
}

const double kLnFreqStep = std::log(kFreqStepRatio);
const double kLnQStep = std::log(kQStepRatio);

}  // namespace

// Offsets from an index are taken in double: any int index is valid, and int arithmetic
// would overflow at the ends of its range.
double FreqIndexToHz(int index) {
    return 1000.0 * std::pow(kFreqStepRatio, static_cast<double>(index) - kFreqIndex1kHz);
}

int HzToFreqIndex(double hz) {
    if (!(hz > 0.0) || !std::isfinite(hz)) return kMinFreqIndex;
    const double a = std::log(hz / 1000.0) / kLnFreqStep + kFreqIndex1kHz;
    const int whole = TruncToInt(a);
    // Only a fraction strictly above one half rounds up (away from zero); the unit's
    // frequency table was built this way, so every table frequency maps to its own index.
    const double fraction = a - whole;
    return fraction > 0.5 ? whole + 1 : whole;
}

std::string FormatFrequencyHz(double hz) {
    if (hz < 1000.0) return Format(" %4.1fHz", hz);
    return Format("%4.2fKHz", hz / 1000.0);
}

std::string FormatFrequency(int index) { return FormatFrequencyHz(FreqIndexToHz(index)); }

double GainStepsToDb(int steps) { return (static_cast<double>(steps) - kEqGainZero) * 0.1; }

int DbToGainSteps(double db) {
    // Steps whose sum with the zero point leaves the int range count as out of range (0).
    const int steps = TruncToInt(db * 10.0);
    return steps > std::numeric_limits<int>::max() - kEqGainZero ? kEqGainZero : steps + kEqGainZero;
}

std::string FormatEqGain(int steps) {
    const double db = GainStepsToDb(steps);
    return steps >= kEqGainZero ? Format("+%3.1fdB", db) : Format("%4.1fdB", db);
}

double QIndexToQ(int index) { return kQTable[static_cast<std::size_t>(kQIndexRange.Clamp(index))]; }

int QToQIndex(double q) {
    if (!(q > 0.0) || !std::isfinite(q)) return 0;
    const double b = std::log(kMaxQ / q) / kLnQStep;
    int whole = TruncToInt(b);
    // Half up on the first decimal digit only: 64.83 -> 65, 64.49 -> 64.
    const int firstDecimal = TruncToInt((b - whole) * 10.0);
    if (firstDecimal >= 5) ++whole;
    return kMaxQIndex - whole;
}

std::string FormatQ(int index) { return Format("%3.2f", QIndexToQ(index)); }

namespace {

// Positions in long long: a stored word of any int value minus 280 still fits.
double LevelDb(long long position) {
    if (position >= -200) return static_cast<double>(position) * 0.1;
    return -(20.0 + (-static_cast<double>(position) - 200.0) * 0.5);
}

std::string LevelText(long long position) {
    if (position >= 0) return Format("+%3.1fdB", static_cast<double>(position) * 0.1);
    return Format("-%3.1fdB", -LevelDb(position));
}

}  // namespace

double LevelToDb(int position) { return LevelDb(position); }
std::string FormatLevel(int position) { return LevelText(position); }
std::string FormatChannelGain(int stored) { return LevelText(static_cast<long long>(stored) - kLevelZero); }
std::string FormatMixLevel(int stored) { return LevelText(static_cast<long long>(stored) - kLevelZero); }

double SamplesToMs(int samples) { return samples / kSampleRateKHz; }
double SamplesToMetres(int samples) { return samples * kSpeedOfSound / kSampleRateKHz * 0.001; }
double SamplesToFeet(int samples) {
    return samples * kSpeedOfSound / kSampleRateKHz * kFeetPerMetre * 0.001;
}

int DelayToSamples(double value, DelayUnit unit) {
    switch (unit) {
    case DelayUnit::Ms:
        return TruncToInt(value * kSampleRateKHz);
    case DelayUnit::M:
        return TruncToInt(value * kSampleRateKHz * 1000.0 / kSpeedOfSound);
    case DelayUnit::Ft:
        return TruncToInt(value * kSampleRateKHz * 1000.0 / kSpeedOfSound * kMetresPerFoot);
    }
    return 0;
}

std::string FormatDelay(int samples, DelayUnit unit) {
    switch (unit) {
    case DelayUnit::M:
        return Format("%4.3fm", SamplesToMetres(samples));
    case DelayUnit::Ft:
        return Format("%4.3fft", SamplesToFeet(samples));
    case DelayUnit::Ms:
        break;
    }
    return Format("%4.3fms", SamplesToMs(samples));
}

double ThresholdToDb(int stored) { return (static_cast<double>(stored) - kThresholdOffset) * 0.5; }
std::string FormatThreshold(int stored) { return Format("%+1.1fdB", ThresholdToDb(stored)); }
std::string FormatGateThreshold(int stored) { return FormatThreshold(stored); }
std::string FormatDynThreshold(int stored) { return FormatThreshold(stored); }

int TimeStepsToMs(int stored) { return stored == std::numeric_limits<int>::max() ? stored : stored + 1; }
// The texts take stored + 1 in long long, exact for every stored value.
std::string FormatGateTime(int stored) { return Format("%lldms", static_cast<long long>(stored) + 1); }
std::string FormatDynTime(int stored) { return Format("%3lldms", static_cast<long long>(stored) + 1); }

std::string_view RatioText(int index) { return kRatioList[static_cast<std::size_t>(kRatioRange.Clamp(index))]; }

std::string FormatRatio(int index) {
    const int i = kRatioRange.Clamp(index);
    if (i == kMaxRatio) return std::string(RatioText(i));
    return "1:" + std::string(RatioText(i));
}

std::string FormatKnee(int knee) { return Format("%ddB", knee); }

}  // namespace merida
