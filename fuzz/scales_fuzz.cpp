// Every value scale with any stored value and any typed number: the header promises that
// formula-based functions accept any index, table lookups clamp theirs, and typed extremes
// (huge, tiny, NaN, infinite) never become undefined behaviour.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzInput.h"
#include "model/Scales.h"

using namespace merida;

namespace {

// Packs four input bytes, first one highest, into 32 bits and copies those bits into an int, so
// every int from INT_MIN to INT_MAX is reachable without a signed shift; four 0xFF bytes give -1.
int AnyInt(fuzz::FuzzInput& in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | in.Byte();
    int v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Eight bytes become the raw bit pattern of a double, so NaN, both infinities, subnormals and
// values near the double range all reach the typed-number functions.
double AnyDouble(fuzz::FuzzInput& in) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | in.Byte();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Every formatter must give some text, shorter than 64 bytes, whatever the value.
void Text(const std::string& s) { FUZZ_CHECK(!s.empty() && s.size() < 64); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    while (!in.Empty()) {
        // The same index and number go through every scale in one round.
        const int i = AnyInt(in);
        const double d = AnyDouble(in);

        (void)FreqIndexToHz(i);
        Text(FormatFrequency(i));
        Text(FormatFrequencyHz(d));
        (void)HzToFreqIndex(d);
        (void)GainStepsToDb(i);
        (void)DbToGainSteps(d);
        Text(FormatEqGain(i));
        // Only the Q scale's range is checked: an index such as INT_MIN must still give a Q within
        // its limits.
        const double q = QIndexToQ(i);
        FUZZ_CHECK(q >= kMinQ && q <= kMaxQ);
        (void)QToQIndex(d);
        Text(FormatQ(i));
        (void)LevelToDb(i);
        Text(FormatLevel(i));
        Text(FormatChannelGain(i));
        Text(FormatMixLevel(i));
        (void)SamplesToMs(i);
        (void)SamplesToMetres(i);
        (void)SamplesToFeet(i);
        for (const DelayUnit unit : {DelayUnit::Ms, DelayUnit::M, DelayUnit::Ft}) {
            (void)DelayToSamples(d, unit);
            Text(FormatDelay(i, unit));
        }
        (void)DelayUnitFromWord(static_cast<unsigned>(i));
        (void)ThresholdToDb(i);
        Text(FormatThreshold(i));
        (void)TimeStepsToMs(i);
        Text(FormatGateTime(i));
        Text(FormatDynTime(i));
        // RatioText only has to be non-empty; its length is not limited.
        FUZZ_CHECK(!RatioText(i).empty());
        Text(FormatRatio(i));
        Text(FormatKnee(i));
    }
    return 0;
}
