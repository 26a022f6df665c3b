// `preset show`: every parameter of a preset in the editor's own display texts.
// Values outside their scales (a damaged or foreign file) are shown with the stored
// number rather than as a plausible-looking text.

#include <cstdio>
#include <ostream>
#include <string>

#include "app/cli/PresetDoc.h"
#include "model/UnitModel.h"
#include "model/Scales.h"
#include "session/AnsiText.h"

namespace merida::cli {
namespace {

// Indexed by input channel number (0 to 3), so callers must only index it with an input's position
// or bit.
constexpr std::array<char, 4> kInputLetters{'A', 'B', 'C', 'D'};

// Used where a whole stored word has bits beyond the channels it describes, so the full number is
// shown next to the decoded members.
std::string Stored(unsigned raw) { return "stored " + std::to_string(raw) + ", out of range"; }

// A stored value no scale holds is shown as its raw steps, as the JSON writes it: a text
// made from it by the scale's formula would only look plausible (or read "inf").
std::string Checked(const std::string& text, unsigned raw, StepRange range) {
    // The formatted text is kept only when the raw step lies inside the scale's range; otherwise
    // the caller's text is dropped.
    if (range.Contains(raw)) return text;
    return "steps " + std::to_string(raw) + " (out of range)";
}

// Maps an enum-like stored value to its display name; for example, raw 7 with five names and
// `what` "slope" gives "slope 7 (unknown)".
template <std::size_t N>
std::string Named(unsigned raw, const std::array<std::string_view, N>& names, std::string_view what) {
    if (raw < N) return std::string(names[raw]);
    return std::string(what) + " " + std::to_string(raw) + " (unknown)";
}

}  // namespace

// Trailing zero bytes are padding and are trimmed before escaping, so "Kick" followed by three
// zero bytes prints as "Kick" in quotes; zero bytes inside the name are kept and escaped.
std::string Quoted(std::span<const std::uint8_t> bytes) {
    std::size_t size = bytes.size();
    while (size > 0 && bytes[size - 1] == 0) --size;
    return '"' + EscapedName(bytes.first(size), '"') + '"';
}

namespace {

std::string Frequency(unsigned index) {
    return Checked(FormatFrequency(static_cast<int>(index)), index, kFreqIndexRange);
}

// A Q index outside its range is reported as "Q index N (unknown)" rather than through Checked's
// "steps" wording.
std::string Q(unsigned index) {
    return kQIndexRange.Contains(index) ? FormatQ(static_cast<int>(index)) : "Q index " + std::to_string(index) + " (unknown)";
}

// Bit i names member i: inputs as letters, outputs as 1-based numbers. For example, bits 5 with
// count 4 give "A C" for inputs or "1 3" for outputs, and bits 17 give "A (stored 17, out of
// range)".
std::string Members(unsigned bits, int count, bool inputs) {
    std::string out;
    for (int i = 0; i < count; ++i)
        if (bits & (1u << i)) {
            if (!out.empty()) out += ' ';
            out += inputs ? std::string(1, kInputLetters[static_cast<std::size_t>(i)]) : std::to_string(i + 1);
        }
    if (out.empty()) out = "none";
    if ((bits >> count) != 0) out += " (" + Stored(bits) + ")";
    return out;
}

// Inputs occupy the first channel numbers, so an output's number restarts at 1 once kInputCount is
// subtracted.
std::string ChannelTitle(int ch) {
    return IsInput(ch) ? std::string("Input ") + kInputLetters[static_cast<std::size_t>(ch)]
                       : "Output " + std::to_string(ch - kInputCount + 1);
}

// The label is left-aligned in 12 columns after a two-space indent. Trailing spaces are trimmed
// because padded snprintf fields, such as the GEQ gain column, would otherwise end lines with
// blanks.
void Row(std::ostream& out, std::string_view label, std::string text) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "  %-12s", std::string(label).c_str());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << buf << text << '\n';
}

void PrintChannel(std::ostream& out, const UnitModel& unit, int ch) {
    using namespace layout;
    const Image& image = unit.image();
    const bool input = IsInput(ch);
    const std::size_t base = Channel(ch);
    const auto word = [&image](std::size_t at) -> unsigned { return ReadWord(image, at); };

    // The channel name is the fixed kNameSize bytes at the channel's Name offset; Quoted strips
    // its zero padding.
    out << '\n' << ChannelTitle(ch) << "  " << Quoted(std::span(image).subspan(Name(ch), kNameSize)) << '\n';
    const unsigned gain = word(Gain(ch));
    Row(out, "gain", Checked(FormatChannelGain(static_cast<int>(gain)), gain, kChannelGainRange));
    Row(out, "polarity", unit.GetPolarity(ch) ? "inverse" : "normal");
    Row(out, "mute", unit.IsMuted(ch) ? "on" : "off");
    const unsigned delay = word(Delay(ch));
    // The same raw delay is formatted in three units, and one range check covers the combined
    // text, so an out-of-range delay replaces all three.
    Row(out, "delay", Checked(FormatDelay(static_cast<int>(delay), DelayUnit::Ms) + "  " +
                                  FormatDelay(static_cast<int>(delay), DelayUnit::M) + "  " +
                                  FormatDelay(static_cast<int>(delay), DelayUnit::Ft),
                              delay, kDelayRange));
    // A link group only holds channels on the same side, so its bit count is the input or output
    // count.
    const int side = input ? kInputCount : kOutputCount;
    const unsigned linkWord = word(Link(ch));
    // The members come from GetLinkGroup, while bits above `side` are read from the raw link word
    // so that stray bits stay visible.
    Row(out, "link group", Members(unit.GetLinkGroup(ch), side, input) +
                               ((linkWord >> side) != 0 ? " (link word " + Stored(linkWord) + ")" : ""));

    if (input) {
        const auto g = unit.GetGate(ch);
        Row(out, "gate", "threshold " + Checked(FormatGateThreshold(g.threshold), g.threshold, kGateThresholdRange) +
                             "  attack " + Checked(FormatGateTime(g.attack), g.attack, kGateAttackRange) +
                             "  release " + Checked(FormatGateTime(g.release), g.release, kGateReleaseRange) +
                             "  hold " + Checked(FormatGateTime(g.hold), g.hold, kGateHoldRange));
    } else {
        // The routing word is a bitmask over inputs, so members are always shown as input letters.
        Row(out, "routing", Members(word(base + out::kRouting), kInputCount, true));
        std::string mix;
        for (std::size_t i = 0; i < kInputCount; ++i) {
            // Mix levels are consecutive two-byte words, one per input, starting at the channel's
            // kMix offset.
            const unsigned level = word(base + out::kMix + 2 * i);
            if (!mix.empty()) mix += "  ";
            mix += std::string(1, kInputLetters[i]) + " " +
                   Checked(FormatMixLevel(static_cast<int>(level)), level, kMixLevelRange);
        }
        Row(out, "mix", mix);
    }

    const auto x = unit.GetXover(ch);
    Row(out, "high-pass", Frequency(x.highPassFrequency) + "  " + Named(x.highPassType, kSlopeNames, "slope"));
    Row(out, "low-pass", Frequency(x.lowPassFrequency) + "  " + Named(x.lowPassType, kSlopeNames, "slope"));

    // The column widths of this header match the snprintf field widths used for each band row
    // below.
    Row(out, "PEQ", "band  type        frequency  Q       gain");
    for (int band = 0; band < PeqBandCount(ch); ++band) {
        const auto b = unit.GetPeqBand(ch, band);
        char buf[160];
        std::snprintf(buf, sizeof buf, "%-4d  %-10s  %-9s  %-6s  %s%s", band + 1,
                      Named(b.type, kPeqTypeNames, "type").c_str(), Frequency(b.frequency).c_str(), Q(b.q).c_str(),
                      Checked(FormatEqGain(b.gain), b.gain, kEqGainRange).c_str(),
                      unit.IsPeqBandBypassed(ch, band) ? "  bypassed" : "");
        Row(out, "", buf);
    }
    // Per-band bypass is already shown through IsPeqBandBypassed; the raw mask is printed only
    // when bits beyond the channel's band count are set.
    const unsigned mask = word(PeqBypassMask(ch));
    if ((mask >> PeqBandCount(ch)) != 0) Row(out, "", "bypass mask " + Stored(mask));

    if (input) {
        std::string line;
        // Six bands go on each row, and a row is flushed at band 5, band 11 and so on, or at the
        // last band. Only the first row carries the "GEQ (Hz)" label.
        for (std::size_t band = 0; band < kGeqBands; ++band) {
            const unsigned geq = word(base + in::kGeq + 2 * band);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%5s %-7s", std::string(kGeqCentres[band]).c_str(),
                          Checked(FormatEqGain(static_cast<int>(geq)), geq, kEqGainRange).c_str());
            line += buf;
            if (band % 6 == 5 || band + 1 == kGeqBands) {
                Row(out, band < 6 ? "GEQ (Hz)" : "", line);
                line.clear();
            } else {
                line += "  ";
            }
        }
    } else {
        const auto c = unit.GetComp(ch);
        // The ratio is an index checked against kRatioCount rather than a StepRange, so an unknown
        // ratio is reported by its number.
        Row(out, "compressor",
            "ratio " + (c.ratio < kRatioCount ? FormatRatio(c.ratio) : "ratio " + std::to_string(c.ratio) + " (unknown)") +
                "  threshold " + Checked(FormatDynThreshold(c.threshold), c.threshold, kDynThresholdRange) +
                "  attack " + Checked(FormatDynTime(c.attack), c.attack, kDynAttackRange) + "  release " +
                Checked(FormatDynTime(c.release), c.release, kDynReleaseRange) + "  knee " +
                Checked(FormatKnee(c.knee), c.knee, kKneeRange));
        const auto l = unit.GetLimit(ch);
        Row(out, "limiter",
            "threshold " + Checked(FormatDynThreshold(l.threshold), l.threshold, kDynThresholdRange) + "  attack " +
                Checked(FormatDynTime(l.attack), l.attack, kDynAttackRange) + "  release " +
                Checked(FormatDynTime(l.release), l.release, kDynReleaseRange) + "  knee " +
                Checked(FormatKnee(l.knee), l.knee, kKneeRange));
    }
}

}  // namespace

void PrintPreset(std::ostream& out, const Image& image) {
    // PrintChannel reads both the typed accessors and the raw words through this unit's image.
    UnitModel unit;
    unit.ReplaceImage(image);
    out << "Preset " << Quoted(std::span(image).subspan(layout::kPresetName, layout::kPresetNameSize)) << '\n';
    for (int ch = 0; ch < kChannelCount; ++ch) PrintChannel(out, unit, ch);
    // Per-channel mute is already printed through IsMuted, so these words are shown only when bits
    // beyond the channel counts are set.
    const unsigned inputMutes = ReadWord(image, layout::kInputMutes);
    const unsigned outputMutes = ReadWord(image, layout::kOutputMutes);
    if ((inputMutes >> kInputCount) != 0 || (outputMutes >> kOutputCount) != 0)
        out << "\nMute words: inputs " << inputMutes << ", outputs " << outputMutes << " (bits no channel uses are set)\n";
    // These settings have no place in the preset image, so no value can be shown for them.
    out << "\nEQ and GEQ bypass, the delay unit and the test tone are not stored in preset files.\n";
}


}  // namespace merida::cli
