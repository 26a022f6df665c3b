/*
 * Describes each parameter field of a unit image as a row of one table, with its offset, how it is
 * read and how it is shown, and compares two images row by row. Fields builds the table on first
 * use. Read extracts a value, Same compares the bytes or bits a row covers, and Show turns a value
 * into editor text, falling back to its stored steps when out of range. Diff walks the table in
 * order, skips rows outside the scope or equal in both images, and emits one Difference per
 * changed row; SameParam uses the same table for one ParamId.
 */
#include "curves/ImageDiff.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "curves/Tables.h"
#include "model/Scales.h"

namespace merida {
namespace {

using namespace layout;

// How a field's stored value reads.
enum class Shown : std::uint8_t {
    // Each value picks a branch of ShowPadded; Text rows are quoted by Quoted instead.
    Frequency, EqGain, Q, PeqType, Slope, ChannelGain, MixLevel, Delay, GateThreshold, DynThreshold,
    GateAttack, GateRelease, GateHold, DynAttack, DynRelease, Ratio, Knee, Polarity, OnOff, Inputs, Outputs,
    Hex, DelayUnitWord, ToneMode, ToneFrequency, Text,
};

// How Read gets a row's value out of the image; arg means nothing for Byte and Word.
enum class Access : std::uint8_t {
    Byte,
    Word,
    Bit,       // bit `arg` of the word at `at`
    HighBits,  // the bits of the word at `at` from bit `arg` up (the ones no channel uses)
    Bytes,     // `arg` bytes of text
};

// One row of the table: the ParamId it belongs to (several rows may share one), its label, its
// byte offset `at`, and how it is read and shown.
struct Field {
    ParamId param;
    std::string label;
    std::size_t at;
    Access access;
    unsigned arg;
    Shown shown;
};

// Words whose high bits no channel uses (ParamKind::UnusedBits index).
enum UnusedWord : int { kInputMutesWord, kOutputMutesWord, kInputEqBypassWord, kOutputEqBypassWord, kGeqBypassWord, kPeqBypassWord };

// Indexed by the stored tone mode; 4 and above show as steps.
constexpr std::array<std::string_view, 4> kToneModes{"analog input", "pink noise", "white noise", "sine wave"};

std::string Number(unsigned v) { return std::to_string(v); }

// e.g. raw 301 gives "steps 301 (out of range)".
std::string Steps(unsigned raw) { return "steps " + Number(raw) + " (out of range)"; }

// The text is formatted before the check, then replaced by the steps when raw is outside the
// range.
std::string Checked(const std::string& text, unsigned raw, StepRange range) {
    return range.Contains(raw) ? text : Steps(raw);
}

template <std::size_t N>
std::string Named(unsigned raw, const std::array<std::string_view, N>& names) {
    return raw < N ? std::string(names[raw]) : Steps(raw);
}

std::string HexWord(unsigned raw) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", raw & 0xFFFFu);
    return buf;
}

// "A C", "1 2 5", "none"; bits beyond the side's channels show the stored word.
std::string Members(unsigned bits, int count, bool inputs) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if ((bits & (1u << i)) == 0) continue;
        if (!out.empty()) out += ' ';
        out += inputs ? std::string(1, static_cast<char>('A' + i)) : Number(static_cast<unsigned>(i + 1));
    }
    if (out.empty()) out = "none";
    // Bits from `count` up add the whole stored word: inputs 0x15 with count 4 give "A C (stored
    // 0x0015)".
    if ((bits >> count) != 0) out += " (stored " + HexWord(bits) + ")";
    return out;
}

std::string Quoted(std::span<const std::uint8_t> bytes, ByteDecoder decode, NameDecoder decodeName) {
    // Trailing 0x00 bytes are dropped first, and a name decoder, when given, converts all
    // remaining bytes at once.
    std::size_t size = bytes.size();
    while (size > 0 && bytes[size - 1] == 0) --size;
    std::string out = "'";
    if (decodeName != nullptr) {
        out += decodeName(bytes.first(size));
        out += '\'';
        return out;
    }
    // Otherwise byte by byte: 0x80 and above go through the byte decoder if there is one,
    // printable ASCII shows as itself except the quote and backslash, and everything else shows as
    // \xNN, so 'Ki' followed by 0x27 shows as 'Ki\x27'.
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x80 && decode != nullptr) {
            out += decode(b);
        } else if (b >= 0x20 && b < 0x7F && b != '\'' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", unsigned{b});
            out += buf;
        }
    }
    return out + "'";
}

std::string ShowPadded(Shown shown, unsigned raw);

// The scales' texts keep the unit's printf padding (" 19.7Hz", " 50ms"); a line of words
// reads better without it.
std::string Show(Shown shown, unsigned raw) {
    std::string text = ShowPadded(shown, raw);
    // Leading spaces only; a text made only of spaces becomes empty because npos erases
    // everything.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

std::string ShowPadded(Shown shown, unsigned raw) {
    const int v = static_cast<int>(raw);
    switch (shown) {
    case Shown::Frequency: return Checked(FormatFrequency(v), raw, kFreqIndexRange);
    case Shown::EqGain: return Checked(FormatEqGain(v), raw, kEqGainRange);
    case Shown::Q: return Checked(FormatQ(v), raw, kQIndexRange);
    case Shown::PeqType: return Named(raw, curves::PeqTypeNames);
    case Shown::Slope: return Named(raw, curves::SlopeNames);
    case Shown::ChannelGain: return Checked(FormatChannelGain(v), raw, kChannelGainRange);
    case Shown::MixLevel: return Checked(FormatMixLevel(v), raw, kMixLevelRange);
    case Shown::Delay: return Checked(FormatDelay(v, DelayUnit::Ms), raw, kDelayRange);
    case Shown::GateThreshold: return Checked(FormatGateThreshold(v), raw, kGateThresholdRange);
    case Shown::DynThreshold: return Checked(FormatDynThreshold(v), raw, kDynThresholdRange);
    case Shown::GateAttack: return Checked(FormatGateTime(v), raw, kGateAttackRange);
    case Shown::GateRelease: return Checked(FormatGateTime(v), raw, kGateReleaseRange);
    case Shown::GateHold: return Checked(FormatGateTime(v), raw, kGateHoldRange);
    case Shown::DynAttack: return Checked(FormatDynTime(v), raw, kDynAttackRange);
    case Shown::DynRelease: return Checked(FormatDynTime(v), raw, kDynReleaseRange);
    // Unlike Checked, FormatRatio is only called for a value inside kRatioRange.
    case Shown::Ratio: return kRatioRange.Contains(raw) ? FormatRatio(v) : Steps(raw);
    case Shown::Knee: return Checked(FormatKnee(v), raw, kKneeRange);
    // Any non-zero polarity reads "inverted", which is why Diff appends stored values when two
    // texts match.
    case Shown::Polarity: return raw == 0 ? "normal" : "inverted";
    case Shown::OnOff: return raw != 0 ? "on" : "off";
    case Shown::Inputs: return Members(raw, kInputCount, true);
    case Shown::Outputs: return Members(raw, kOutputCount, false);
    case Shown::Hex: return HexWord(raw);
    case Shown::DelayUnitWord: return raw == 0 ? "ms" : raw == 1 ? "m" : raw == 2 ? "ft" : Steps(raw);
    case Shown::ToneMode: return Named(raw, kToneModes);
    case Shown::ToneFrequency:
        // The sine frequency is stored as an index into the GEQ centre labels.
        return raw < curves::GeqCentreLabels.size() ? std::string(curves::GeqCentreLabels[raw]) + " Hz" : Steps(raw);
    case Shown::Text: break;
    }
    // Shown::Text rows are Bytes rows, which Diff quotes instead of showing; the plain number is
    // the fallback.
    return Number(raw);
}

std::string Label(int ch) { return std::string(ChannelLabel(ch)); }

std::string BandName(int ch, int band) { return Label(ch) + " PEQ band " + Number(static_cast<unsigned>(band + 1)); }

// Every field of the image, in image order within each channel; built once.
std::vector<Field> BuildFields() {
    std::vector<Field> f;
    // add appends a row; word is add with Access::Word and arg 0, the form most rows take.
    const auto add = [&f](ParamId p, std::string label, std::size_t at, Access access, unsigned arg, Shown shown) {
        f.push_back(Field{p, std::move(label), at, access, arg, shown});
    };
    const auto word = [&add](ParamId p, std::string label, std::size_t at, Shown shown) {
        add(p, std::move(label), at, Access::Word, 0, shown);
    };
    // Rows are appended in the order Diff reports them: the preset name, then each channel's rows,
    // then the image-wide words.
    add({ParamKind::PresetNameField}, "preset name", kPresetName, Access::Bytes, kPresetNameSize, Shown::Text);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const std::string c = Label(ch);
        const std::size_t base = Channel(ch);
        const bool input = IsInput(ch);
        add({ParamKind::ChannelNameField, ch}, c + " name", Name(ch), Access::Bytes, kNameSize, Shown::Text);
        if (input) {
            // The four gate words share one ParamId, so SameParam compares them together.
            const ParamId gate{ParamKind::Gate, ch};
            word(gate, c + " gate threshold", base + in::kGate + 6, Shown::GateThreshold);
            word(gate, c + " gate attack", base + in::kGate, Shown::GateAttack);
            word(gate, c + " gate release", base + in::kGate + 2, Shown::GateRelease);
            word(gate, c + " gate hold", base + in::kGate + 4, Shown::GateHold);
            // One row per GEQ band, words two bytes apart from in::kGeq, labelled by the band's
            // centre.
            for (int band = 0; band < kGeqBands; ++band)
                word({ParamKind::Geq, ch, band},
                     c + " GEQ " + std::string(curves::GeqCentreLabels[static_cast<std::size_t>(band)]) + " Hz",
                     base + in::kGeq + 2 * static_cast<std::size_t>(band), Shown::EqGain);
        } else {
            word({ParamKind::Routing, ch}, c + " routing", base + out::kRouting, Shown::Inputs);
            for (int i = 0; i < kInputCount; ++i)
                word({ParamKind::Mix, ch, i}, c + " mix from " + Label(i), base + out::kMix + 2 * static_cast<std::size_t>(i),
                     Shown::MixLevel);
        }
        const std::size_t x = Xover(ch);
        word({ParamKind::HighPass, ch}, c + " high-pass frequency", x, Shown::Frequency);
        add({ParamKind::HighPass, ch}, c + " high-pass slope", x + 4, Access::Byte, 0, Shown::Slope);
        word({ParamKind::LowPass, ch}, c + " low-pass frequency", x + 2, Shown::Frequency);
        add({ParamKind::LowPass, ch}, c + " low-pass slope", x + 5, Access::Byte, 0, Shown::Slope);
        // Each band gets five rows under one ParamId: type, frequency, Q, gain and its bit in the
        // channel's PEQ bypass word.
        for (int band = 0; band < PeqBandCount(ch); ++band) {
            const ParamId p{ParamKind::PeqBand, ch, band};
            const std::string b = BandName(ch, band);
            const std::size_t at = Band(ch, band);
            add(p, b + " type", at + 5, Access::Byte, 0, Shown::PeqType);
            word(p, b + " frequency", at + 2, Shown::Frequency);
            add(p, b + " Q", at + 4, Access::Byte, 0, Shown::Q);
            word(p, b + " gain", at, Shown::EqGain);
            add(p, b + " bypass", PeqBypassMask(ch), Access::Bit, static_cast<unsigned>(band), Shown::OnOff);
        }
        // The bits of that bypass word from PeqBandCount(ch) up, which no band reads, form their
        // own row, so a change there still shows.
        add({ParamKind::UnusedBits, ch, kPeqBypassWord}, c + " PEQ bypass bits no band uses", PeqBypassMask(ch),
            Access::HighBits, static_cast<unsigned>(PeqBandCount(ch)), Shown::Hex);
        if (!input) {
            const ParamId comp{ParamKind::Comp, ch};
            word(comp, c + " compressor ratio", base + out::kComp, Shown::Ratio);
            word(comp, c + " compressor threshold", base + out::kComp + 8, Shown::DynThreshold);
            word(comp, c + " compressor attack", base + out::kComp + 2, Shown::DynAttack);
            word(comp, c + " compressor release", base + out::kComp + 4, Shown::DynRelease);
            word(comp, c + " compressor knee", base + out::kComp + 6, Shown::Knee);
            const ParamId limit{ParamKind::Limit, ch};
            word(limit, c + " limiter threshold", base + out::kLimit + 6, Shown::DynThreshold);
            word(limit, c + " limiter attack", base + out::kLimit, Shown::DynAttack);
            word(limit, c + " limiter release", base + out::kLimit + 2, Shown::DynRelease);
            word(limit, c + " limiter knee", base + out::kLimit + 4, Shown::Knee);
        }
        word({ParamKind::Gain, ch}, c + " gain", Gain(ch), Shown::ChannelGain);
        word({ParamKind::Polarity, ch}, c + " polarity", Polarity(ch), Shown::Polarity);
        word({ParamKind::Delay, ch}, c + " delay", Delay(ch), Shown::Delay);
        word({ParamKind::LinkWord, ch}, c + " link group", Link(ch), input ? Shown::Inputs : Shown::Outputs);
        // The channel's bit within its side's mute, EQ bypass and GEQ bypass words.
        const unsigned own = static_cast<unsigned>(SideIndex(ch));
        add({ParamKind::Mute, ch}, c + " mute", input ? kInputMutes : kOutputMutes, Access::Bit, own, Shown::OnOff);
        add({ParamKind::EqBypass, ch}, c + " EQ bypass", input ? kInputEqBypass : kOutputEqBypass, Access::Bit, own,
            Shown::OnOff);
        if (input) add({ParamKind::GeqBypass, ch}, c + " GEQ bypass", kGeqBypass, Access::Bit, own, Shown::OnOff);
    }
    // Image-wide rows carry channel -1, so ParamName gives them no channel prefix; arg is the
    // side's channel count, the first bit no channel uses.
    add({ParamKind::UnusedBits, -1, kInputMutesWord}, "input mute bits no channel uses", kInputMutes, Access::HighBits,
        kInputCount, Shown::Hex);
    add({ParamKind::UnusedBits, -1, kOutputMutesWord}, "output mute bits no channel uses", kOutputMutes,
        Access::HighBits, kOutputCount, Shown::Hex);
    add({ParamKind::UnusedBits, -1, kInputEqBypassWord}, "input EQ bypass bits no channel uses", kInputEqBypass,
        Access::HighBits, kInputCount, Shown::Hex);
    add({ParamKind::UnusedBits, -1, kOutputEqBypassWord}, "output EQ bypass bits no channel uses", kOutputEqBypass,
        Access::HighBits, kOutputCount, Shown::Hex);
    add({ParamKind::UnusedBits, -1, kGeqBypassWord}, "GEQ bypass bits no channel uses", kGeqBypass, Access::HighBits,
        kInputCount, Shown::Hex);
    word({ParamKind::TestTone}, "test tone", kTestToneMode, Shown::ToneMode);
    word({ParamKind::TestTone}, "test tone sine frequency", kTestToneIndex, Shown::ToneFrequency);
    word({ParamKind::DelayUnit}, "delay unit", kDelayUnit, Shown::DelayUnitWord);
    return f;
}

const std::vector<Field>& Fields() {
    // Built once on the first call; initialisation of a function-local static is thread-safe in
    // C++.
    static const std::vector<Field> fields = BuildFields();
    return fields;
}

unsigned Read(const Image& image, const Field& f) {
    switch (f.access) {
    case Access::Byte: return image[f.at];
    case Access::Word: return ReadWord(image, f.at);
    case Access::Bit: return (ReadWord(image, f.at) >> f.arg) & 1u;
    // Clears the bits below arg and keeps 16 bits: arg 4 on word 0x0015 gives 0x0010.
    case Access::HighBits: return ReadWord(image, f.at) & ~((1u << f.arg) - 1u) & 0xFFFFu;
    case Access::Bytes: break;
    }
    // Bytes rows have no single value; Same and Diff compare and quote their bytes directly.
    return 0;
}

bool Same(const Image& a, const Image& b, const Field& f) {
    // Bytes rows compare arg raw bytes; other rows compare only what Read extracts, so a mute word
    // that differs only in another channel's bit is the same for this channel's row.
    if (f.access == Access::Bytes)
        return std::equal(a.begin() + static_cast<std::ptrdiff_t>(f.at), a.begin() + static_cast<std::ptrdiff_t>(f.at + f.arg),
                          b.begin() + static_cast<std::ptrdiff_t>(f.at));
    return Read(a, f) == Read(b, f);
}

bool InScope(const Field& f, DiffScope scope) {
    // PresetFile keeps only rows whose offset is below kTestToneMode, leaving out every row at or
    // after the test tone mode word.
    return scope == DiffScope::LiveImage || f.at < kTestToneMode;
}

}  // namespace

// Parameter, from and to joined as "label: from → to".
std::string DifferenceLine(const Difference& d) { return d.parameter + ": " + d.from + " \u2192 " + d.to; }

std::string ParamName(const ParamId& p) {
    // Channel -1 and other non-channel numbers give an empty prefix.
    const std::string c = IsChannel(p.ch) ? Label(p.ch) + " " : std::string();
    switch (p.kind) {
    case ParamKind::PresetNameField: return "preset name";
    case ParamKind::ChannelNameField: return c + "name";
    case ParamKind::Gate: return c + "gate";
    case ParamKind::Geq:
        // A GEQ index outside the bands names just the input's GEQ.
        return p.index >= 0 && p.index < kGeqBands
                   ? c + "GEQ " + std::string(curves::GeqCentreLabels[static_cast<std::size_t>(p.index)]) + " Hz"
                   : c + "GEQ";
    case ParamKind::PeqBand: return BandName(p.ch, p.index);
    case ParamKind::HighPass: return c + "high-pass";
    case ParamKind::LowPass: return c + "low-pass";
    case ParamKind::Gain: return c + "gain";
    case ParamKind::Polarity: return c + "polarity";
    case ParamKind::Delay: return c + "delay";
    case ParamKind::LinkWord: return c + "link group";
    case ParamKind::Routing: return c + "routing";
    case ParamKind::Mix: return c + "mix from " + Label(p.index);
    case ParamKind::Comp: return c + "compressor";
    case ParamKind::Limit: return c + "limiter";
    case ParamKind::Mute: return c + "mute";
    case ParamKind::EqBypass: return c + "EQ bypass";
    case ParamKind::GeqBypass: return c + "GEQ bypass";
    case ParamKind::UnusedBits: return c + "unused bits";
    case ParamKind::TestTone: return "test tone";
    case ParamKind::DelayUnit: return "delay unit";
    }
    // A kind outside the switch gives only the prefix.
    return c;
}

namespace {

std::vector<Difference> Diff(const Image& from, const Image& to, DiffScope scope, ByteDecoder decode, NameDecoder decodeName) {
    std::vector<Difference> out;
    for (const Field& f : Fields()) {
        // Out-of-scope rows and rows equal in both images produce nothing, so two equal images
        // give an empty list.
        if (!InScope(f, scope) || Same(from, to, f)) continue;
        Difference d{f.param, f.label, {}, {}};
        if (f.access == Access::Bytes) {
            // Both sides take arg bytes from `at` and are quoted with the same decoders.
            d.from = Quoted(std::span(from).subspan(f.at, f.arg), decode, decodeName);
            d.to = Quoted(std::span(to).subspan(f.at, f.arg), decode, decodeName);
        } else {
            const unsigned a = Read(from, f);
            const unsigned b = Read(to, f);
            // Show rather than ShowPadded, so values read without the scales' leading padding.
            d.from = Show(f.shown, a);
            d.to = Show(f.shown, b);
            // Two stored values the scale reads alike (polarity 1 and 2) still differ.
            if (d.from == d.to) {
                d.from += " (stored " + Number(a) + ")";
                d.to += " (stored " + Number(b) + ")";
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

std::vector<Difference> DiffImages(const Image& from, const Image& to, DiffScope scope, ByteDecoder decode) {
    // Byte decoder only, possibly null: names are escaped byte by byte.
    return Diff(from, to, scope, decode, nullptr);
}

// Name decoder only: Quoted hands each trimmed name to it whole.
std::vector<Difference> DiffImages(const Image& from, const Image& to, DiffScope scope, NameDecoder decode) {
    return Diff(from, to, scope, nullptr, decode);
}

bool SameParam(const Image& a, const Image& b, const ParamId& param) {
    // Every row of the ParamId must match; a ParamId with no row at all counts as the same.
    for (const Field& f : Fields())
        if (f.param == param && !Same(a, b, f)) return false;
    return true;
}

}  // namespace merida
