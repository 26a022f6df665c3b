/*
 * Walks every control-backed value of a unit image in a fixed order, reads each as a word or a
 * single byte, and compares it with what its control's rule makes of it. The Walker holds the
 * image by reference along with a visitor. Check calls the visitor only when the rule changes the
 * value, so a value already within its control is never reported or rewritten.
 * ValuesOutsideTheControls turns each call into a line, and ClampedToTheControls writes the rule's
 * result into a copy, so both act on the same values in the same order.
 */
#include "curves/ControlRanges.h"

#include <array>
#include <functional>

#include "curves/Tables.h"
#include "model/Scales.h"

namespace merida {

namespace {

// Inputs are lettered by index; outputs count from 1 as ch - kInputCount + 1, so the channel at
// kInputCount is "Output 1".
std::string ChannelTitle(int ch) {
    static constexpr std::array<char, 4> kLetters{'A', 'B', 'C', 'D'};
    return IsInput(ch) ? std::string("Input ") + kLetters[static_cast<std::size_t>(ch)]
                       : "Output " + std::to_string(ch - kInputCount + 1);
}

// One control's value in the image: a word, or the byte of a PEQ band's Q or type.
struct Value {
    // Offset of the value in the image.
    std::size_t at = 0;
    // True reads the single byte at `at`; false reads a word through ReadWord.
    bool byte = false;
};

// Walks every value a control shows, in image order, with what the control holds; `visit`
// is told the value's name, where it is, and how to bring it within the control (nothing
// when it is within already).
class Walker {
public:
    using Fix = std::function<unsigned(unsigned)>;
    using Visit = std::function<void(const std::string& what, Value where, unsigned raw, const Fix& fix)>;

    Walker(const Image& image, Visit visit) : image_(image), visit_(std::move(visit)) {}

    void Run() {
        using namespace layout;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const bool input = IsInput(ch);
            const std::size_t base = Channel(ch);
            const std::string title = ChannelTitle(ch);
            Range(title + " gain", {Gain(ch)}, kChannelGainRange);
            Range(title + " delay", {Delay(ch)}, kDelayRange);
            Range(title + " polarity", {Polarity(ch)}, StepRange{0, 1});
            const int side = input ? kInputCount : kOutputCount;
            const unsigned own = 1u << SideIndex(ch);
            // Keeps only the bits for channels on this channel's own side. A nonzero link that
            // leaves out its own bit becomes 0, no link. Example with side 4 and own = 0b0001: w =
            // 0b10110 keeps 0b0110, lacks own, and becomes 0; w = 0b0011 is kept.
            Check(title + " link word", {Link(ch)}, [side, own](unsigned w) {
                const unsigned kept = w & ((1u << side) - 1);
                return kept != 0 && (kept & own) == 0 ? 0u : kept;
            });
            const std::size_t x = Xover(ch);
            Range(title + " high-pass frequency", {x}, kFreqIndexRange);
            Range(title + " low-pass frequency", {x + 2}, kFreqIndexRange);
            // Slopes are byte-wide list indices; any index at or past kSlopeCount falls back to 0.
            List(title + " high-pass slope", {x + 4, true}, curves::kSlopeCount);
            List(title + " low-pass slope", {x + 5, true}, curves::kSlopeCount);
            for (int band = 0; band < PeqBandCount(ch); ++band) {
                const std::size_t at = Band(ch, band);
                const std::string name = title + " PEQ band " + std::to_string(band + 1);
                // Type and Q are bytes at offsets 5 and 4 of the band; frequency and gain are
                // words.
                List(name + " type", {at + 5, true}, curves::kPeqTypeCount);
                Range(name + " frequency", {at + 2}, kFreqIndexRange);
                Range(name + " Q", {at + 4, true}, kQIndexRange);
                Range(name + " gain", {at}, kEqGainRange);
            }
            // One bit per existing band: 5 bands give 0b11111 = 31.
            const unsigned bands = (1u << PeqBandCount(ch)) - 1;
            Check(title + " PEQ bypass mask", {PeqBypassMask(ch)}, [bands](unsigned w) { return w & bands; });
            if (input) {
                const std::size_t g = base + in::kGate;
                Range(title + " gate threshold", {g + 6}, kGateThresholdRange);
                Range(title + " gate attack", {g}, kGateAttackRange);
                Range(title + " gate release", {g + 2}, kGateReleaseRange);
                Range(title + " gate hold", {g + 4}, kGateHoldRange);
                // One gain word per GEQ centre label, at offsets two apart.
                for (std::size_t b = 0; b < kGeqBands; ++b) {
                    Range(title + " GEQ " + std::string(curves::GeqCentreLabels[b]) + " Hz", {base + in::kGeq + 2 * b},
                          kEqGainRange);
                }
            } else {
                // Routing and mute words keep only the bits of channels that exist on that side.
                Check(title + " routing", {base + out::kRouting}, [](unsigned w) { return w & ((1u << kInputCount) - 1); });
                static constexpr std::array<char, 4> kLetters{'A', 'B', 'C', 'D'};
                for (std::size_t i = 0; i < kInputCount; ++i)
                    Range(title + " mix from " + kLetters[i], {base + out::kMix + 2 * i}, kMixLevelRange);
                const std::size_t c = base + out::kComp;
                // The ratio is a list index stored in a word, not a byte.
                List(title + " compressor ratio", {c}, kRatioCount);
                Range(title + " compressor threshold", {c + 8}, kDynThresholdRange);
                Range(title + " compressor attack", {c + 2}, kDynAttackRange);
                Range(title + " compressor release", {c + 4}, kDynReleaseRange);
                Range(title + " compressor knee", {c + 6}, kKneeRange);
                const std::size_t l = base + out::kLimit;
                Range(title + " limiter threshold", {l + 6}, kDynThresholdRange);
                Range(title + " limiter attack", {l}, kDynAttackRange);
                Range(title + " limiter release", {l + 2}, kDynReleaseRange);
                Range(title + " limiter knee", {l + 4}, kKneeRange);
            }
        }
        Check("input mute word", {kInputMutes}, [](unsigned w) { return w & ((1u << kInputCount) - 1); });
        Check("output mute word", {kOutputMutes}, [](unsigned w) { return w & ((1u << kOutputCount) - 1); });
    }

private:
    unsigned Read(Value v) const { return v.byte ? image_[v.at] : ReadWord(image_, v.at); }
    void Check(const std::string& what, Value v, const Fix& fix) {
        const unsigned raw = Read(v);
        // The visitor runs only when the fix changes the value, so a value inside its range costs
        // nothing in either caller.
        if (fix(raw) != raw) visit_(what, v, raw, fix);
    }
    void Range(const std::string& what, Value v, StepRange range) {
        // The word is compared as an int, and StepRange::Clamp decides the result.
        Check(what, v, [range](unsigned w) { return static_cast<unsigned>(range.Clamp(static_cast<int>(w))); });
    }
    void List(const std::string& what, Value v, int count) {
        // An index at or past count becomes 0: with count 3, raw 5 gives 0 and raw 2 stays.
        Check(what, v, [count](unsigned w) { return static_cast<int>(w) < count ? w : 0u; });
    }

    // Held by reference, so a Walker must not outlive its image; both callers run one as a
    // temporary.
    const Image& image_;
    Visit visit_;
};

}  // namespace

std::vector<std::string> ValuesOutsideTheControls(const Image& image) {
    std::vector<std::string> found;
    // Position and fix are ignored; each call adds one line such as "Input A gain: steps 5891".
    Walker(image, [&found](const std::string& what, Value, unsigned raw, const Walker::Fix&) {
        found.push_back(what + ": steps " + std::to_string(raw));
    }).Run();
    return found;
}

Image ClampedToTheControls(const Image& image) {
    // The Walker reads the original image while the visitor writes into this copy, so earlier
    // writes never change later reads.
    Image clamped = image;
    Walker(image, [&clamped](const std::string&, Value where, unsigned raw, const Walker::Fix& fix) {
        const unsigned value = fix(raw);
        if (where.byte) {
            // Byte-wide values are stored back as a single byte; words go through WriteWord.
            clamped[where.at] = static_cast<std::uint8_t>(value);
        } else {
            WriteWord(clamped, where.at, value);
        }
    }).Run();
    return clamped;
}

}  // namespace merida
