/*
 * Keeps the unit's live parameter image and turns edits into commands. Most setters check the
 * channel, call BeforeEdit, write the value for each channel of the edited channel's link group,
 * and then hand a single command for that channel to the send callback. EQ-shaping edits also
 * notify curve listeners. Getters read the image and return a neutral value for out-of-range
 * arguments. Preset in-use flags, preset slots, a settings block and a page buffer sit beside the
 * image: StorePage fills the buffer, which is then copied into a preset slot or into the live
 * image.
 */
#include "model/UnitModel.h"

#include <algorithm>
#include <bit>

#include "protocol/Catalogue.h"

namespace merida {
namespace {

// Bits a stored link word may use on each side: four for inputs, eight for outputs. GetLinkGroup
// masks with it, so higher bits never name a channel.
constexpr std::uint16_t SideMask(int ch) { return IsInput(ch) ? 0x000Fu : 0x00FFu; }
constexpr int FirstOfSide(int ch) { return IsInput(ch) ? 0 : kInputCount; }
constexpr int SideCount(int ch) { return IsInput(ch) ? kInputCount : kOutputCount; }
// The channel's bit within its side's words, e.g. Out3 (ch 6, side index 2) gives 0x0004. The
// mute, EQ-bypass, GEQ-bypass and link words all use it.
constexpr std::uint16_t OwnBit(int ch) { return static_cast<std::uint16_t>(1u << SideIndex(ch)); }
constexpr bool IsBand(int ch, int band) { return IsChannel(ch) && band >= 0 && band < PeqBandCount(ch); }
constexpr bool IsGeqBand(int band) { return band >= 0 && band < kGeqBands; }
constexpr bool IsInputIndex(int input) { return input >= 0 && input < kInputCount; }
// Flags are indexed from 0 and slots by number from 1, so the slot for number n sits at position n
// - 1.
constexpr bool IsPresetIndex(int n) { return n >= 0 && n < kPresetCount; }
constexpr bool IsPresetNumber(int number) { return number >= 1 && number <= kPresetCount; }

constexpr std::size_t At(int index) { return static_cast<std::size_t>(index); }
constexpr unsigned U(int value) { return static_cast<unsigned>(value); }
// Cuts values to the command field width: -1 becomes 0xFF or 0xFFFF, and 300 becomes 44 through
// Low8.
constexpr std::uint8_t Low8(int value) { return static_cast<std::uint8_t>(U(value) & 0xFFu); }
constexpr std::uint16_t Low16(int value) { return static_cast<std::uint16_t>(U(value) & 0xFFFFu); }

std::size_t MuteWord(int ch) { return IsInput(ch) ? layout::kInputMutes : layout::kOutputMutes; }
std::size_t EqBypassWord(int ch) { return IsInput(ch) ? layout::kInputEqBypass : layout::kOutputEqBypass; }
// Gate and GEQ offsets are valid only in input records, and compressor, limiter, routing and mix
// offsets only in output records. Callers check the side first.
std::size_t GateAt(int ch) { return layout::Channel(ch) + layout::in::kGate; }
std::size_t GeqAt(int ch, int band) { return layout::Channel(ch) + layout::in::kGeq + 2 * At(band); }
std::size_t CompAt(int ch) { return layout::Channel(ch) + layout::out::kComp; }
std::size_t LimitAt(int ch) { return layout::Channel(ch) + layout::out::kLimit; }
std::size_t RoutingAt(int out) { return layout::Channel(out) + layout::out::kRouting; }
std::size_t MixAt(int out, int input) { return layout::Channel(out) + layout::out::kMix + 2 * At(input); }

// The keep flag lives once, in the command catalogue; a code missing there is queued on
// its own rather than risk replacing another frame.
bool KeepFlag(std::uint8_t code) {
    const CommandInfo* info = FindCommand(code);
    return info == nullptr || info->keep;
}

// Read-modify-write of one bit in a little-endian word, keeping the other bits: 0x0005 with bit 1
// on gives 0x0007, and with bit 0 off gives 0x0004.
void SetBit(std::span<std::uint8_t> bytes, std::size_t at, unsigned bit, bool on) {
    unsigned word = ReadWord(bytes, at);
    word = on ? (word | (1u << bit)) : (word & ~(1u << bit));
    WriteWord(bytes, at, word);
}

// Copies what fits and zero-fills the rest, so a short value leaves no stale bytes and a long one
// is cut: 5 bytes into 8 gives 5 copied and 3 zeros.
void CopyPadded(std::span<std::uint8_t> to, std::span<const std::uint8_t> from) {
    const std::size_t n = std::min(to.size(), from.size());
    std::copy_n(from.begin(), n, to.begin());
    std::fill(to.begin() + static_cast<std::ptrdiff_t>(n), to.end(), std::uint8_t{0});
}

// A byte view over the string's own characters with nothing copied, so it is valid only while the
// caller's string lives.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Starts from the factory image, so the getters have values before anything is loaded.
UnitModel::UnitModel() { LoadDefaults(); }

void UnitModel::LoadDefaults() { image_ = DefaultImage(); }

// ---- Internals ------------------------------------------------------------------------------

template <typename Write>
void UnitModel::ForGroup(int ch, Write&& write) {
    // The group always contains ch itself (see GetLinkGroup), so write runs at least for the
    // edited channel. Side bit i maps to channel first + i, e.g. output group 0x0003 writes
    // channels 4 and 5.
    const std::uint16_t group = GetLinkGroup(ch);
    const int first = FirstOfSide(ch);
    for (int i = 0; i < SideCount(ch); ++i)
        if (group & (1u << i)) write(first + i);
}

void UnitModel::Send(const Command& cmd) {
    // Drops the command while suppress_ is set or no callback is installed. The image edit made
    // before this call stands either way.
    if (suppress_ || !send_) return;
    send_(cmd, KeepFlag(cmd.code));
}

// Like Send, but keep is forced to true instead of being looked up in the catalogue.
void UnitModel::SendKept(const Command& cmd) {
    if (suppress_ || !send_) return;
    send_(cmd, true);
}

// The edited channel is notified first, then each other group member once; the first + i != ch
// test stops ch from being notified twice.
void UnitModel::NotifyCurves(int ch, std::uint16_t group) {
    if (!curvesChanged_) return;
    curvesChanged_(ch);
    const int first = FirstOfSide(ch);
    for (int i = 0; i < SideCount(ch); ++i)
        if ((group & (1u << i)) && first + i != ch) curvesChanged_(first + i);
}

// ---- Whole image ----------------------------------------------------------------------------

PresetName UnitModel::GetPresetName() const {
    PresetName name{};
    // Raw field bytes, zero padding included; nothing is trimmed.
    std::copy_n(image_.begin() + layout::kPresetName, name.size(), name.begin());
    return name;
}

void UnitModel::SetPresetName(std::span<const std::uint8_t> name) {
    // Cut or zero-padded to the 14-byte field. No command is sent and BeforeEdit is not called.
    CopyPadded(std::span(image_).subspan(layout::kPresetName, layout::kPresetNameSize), name);
}

void UnitModel::SetPresetName(std::string_view name) { SetPresetName(AsBytes(name)); }

// ---- Getters --------------------------------------------------------------------------------

std::uint16_t UnitModel::GetGain(int ch) const { return IsChannel(ch) ? Word(layout::Gain(ch)) : 0; }
std::uint16_t UnitModel::GetDelay(int ch) const { return IsChannel(ch) ? Word(layout::Delay(ch)) : 0; }
bool UnitModel::GetPolarity(int ch) const { return IsChannel(ch) && Word(layout::Polarity(ch)) != 0; }

// The side's shared mute word holds one bit per channel.
bool UnitModel::IsMuted(int ch) const { return IsChannel(ch) && (Word(MuteWord(ch)) & OwnBit(ch)) != 0; }

std::uint16_t UnitModel::GetPeqBypassMask(int ch) const {
    return IsChannel(ch) ? Word(layout::PeqBypassMask(ch)) : 0;
}

// The band number is also its bit in the channel's bypass mask: band 3 tests 0x0008.
bool UnitModel::IsPeqBandBypassed(int ch, int band) const {
    return IsBand(ch, band) && (GetPeqBypassMask(ch) & (1u << band)) != 0;
}

PeqBand UnitModel::GetPeqBand(int ch, int band) const {
    return IsBand(ch, band) ? PeqBand::Read(image_, layout::Band(ch, band)) : PeqBand{};
}

// Only inputs have graphic EQ; any other channel or band reads as kEqGainZero.
std::uint16_t UnitModel::GetGeqBand(int ch, int band) const {
    return IsInput(ch) && IsGeqBand(band) ? Word(GeqAt(ch, band)) : static_cast<std::uint16_t>(kEqGainZero);
}

// Reads from the factory image; ResetPeqBand writes this value back.
PeqBand UnitModel::GetDefaultPeqBand(int ch, int band) const {
    return IsBand(ch, band) ? PeqBand::Read(DefaultImage(), layout::Band(ch, band)) : PeqBand{};
}

std::uint16_t UnitModel::GetDefaultGeqBand(int ch, int band) const {
    return IsInput(ch) && IsGeqBand(band) ? ReadWord(DefaultImage(), GeqAt(ch, band))
                                          : static_cast<std::uint16_t>(kEqGainZero);
}

GateParams UnitModel::GetGate(int ch) const { return IsInput(ch) ? GateParams::Read(image_, GateAt(ch)) : GateParams{}; }
CompParams UnitModel::GetComp(int ch) const { return IsOutput(ch) ? CompParams::Read(image_, CompAt(ch)) : CompParams{}; }
LimitParams UnitModel::GetLimit(int ch) const {
    return IsOutput(ch) ? LimitParams::Read(image_, LimitAt(ch)) : LimitParams{};
}
XoverParams UnitModel::GetXover(int ch) const {
    return IsChannel(ch) ? XoverParams::Read(image_, layout::Xover(ch)) : XoverParams{};
}

// Shifts side bits into channel numbers: Out3 (ch 6) in group 0x0006 with Out2 gives 0x0060, which
// is channels 5 and 6.
std::uint16_t UnitModel::GroupChannels(int ch) const {
    if (!IsChannel(ch)) return 0;
    return static_cast<std::uint16_t>(U(GetLinkGroup(ch)) << U(FirstOfSide(ch)));
}

// Example for input ch 2 (own bit 0x4): its word 0x6 gives 0x6; its word 0 with ch 0 holding 0x5
// gives 0x5; if no word on the side has bit 0x4, it gives 0x4.
std::uint16_t UnitModel::GetLinkGroup(int ch) const {
    if (!IsChannel(ch)) return 0;
    const std::uint16_t own = OwnBit(ch);
    const std::uint16_t mask = SideMask(ch);
    const std::uint16_t word = Word(layout::Link(ch));
    if (word & own) return word & mask;
    // A channel not in its own group follows the first earlier channel that claims it.
    for (int c = FirstOfSide(ch); c < ch; ++c) {
        const std::uint16_t other = Word(layout::Link(c));
        if (other & own) return other & mask;
    }
    // No word of the side claims the channel (an inconsistent file or upload): it stands
    // alone rather than inherit some unrelated channel's group.
    return own;
}

// Worked cases: 7 gives "U07", 123 gives "U23" (only the last two digits are kept), and 0 or below
// gives "F00".
std::string PresetLabel(int number) {
    if (number <= 0) return "F00";
    const int n = number % 100;
    return {'U', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

int UnitModel::PageHead(int ch) const {
    // Unlike GetLinkGroup, this searches the whole side, later channels included, and only when
    // ch's own word is zero. Any nonzero word, even one without ch's bit, returns ch.
    if (!IsChannel(ch) || Word(layout::Link(ch)) != 0) return ch;
    const std::uint16_t own = OwnBit(ch);
    for (int c = FirstOfSide(ch); c < FirstOfSide(ch) + SideCount(ch); ++c)
        if (Word(layout::Link(c)) & own) return c;
    return ch;
}

std::uint16_t UnitModel::GetLinkWord(int ch) const { return IsChannel(ch) ? Word(layout::Link(ch)) : 0; }
std::uint16_t UnitModel::GetRouting(int out) const { return IsOutput(out) ? Word(RoutingAt(out)) : 0; }
std::uint16_t UnitModel::GetMix(int out, int input) const {
    return IsOutput(out) && IsInputIndex(input) ? Word(MixAt(out, input)) : 0;
}

ChannelName UnitModel::GetName(int ch) const {
    ChannelName name{};
    // An invalid channel yields an all-zero name.
    if (IsChannel(ch)) std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(layout::Name(ch)), name.size(), name.begin());
    return name;
}

std::string UnitModel::GetNameText(int ch) const {
    const ChannelName name = GetName(ch);
    // Stops at the first zero byte, or takes the whole field if it has none.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    return std::string(name.begin(), end);
}

std::uint16_t UnitModel::GetDelayUnit() const { return Word(layout::kDelayUnit); }
std::uint16_t UnitModel::GetEqBypass(int ch) const { return IsChannel(ch) ? Word(EqBypassWord(ch)) : 0; }
bool UnitModel::IsEqBypassed(int ch) const { return IsChannel(ch) && (GetEqBypass(ch) & OwnBit(ch)) != 0; }
std::uint16_t UnitModel::GetGeqBypass() const { return Word(layout::kGeqBypass); }
bool UnitModel::IsGeqBypassed(int ch) const { return IsInput(ch) && (GetGeqBypass() & OwnBit(ch)) != 0; }
std::uint16_t UnitModel::GetTestToneMode() const { return Word(layout::kTestToneMode); }
std::uint16_t UnitModel::GetTestToneIndex() const { return Word(layout::kTestToneIndex); }

// ---- Setters that send ----------------------------------------------------------------------

void UnitModel::SetGate(int ch, const GateParams& gate) {
    if (!IsInput(ch)) return;
    BeforeEdit(ch);
    // Every group member gets the new values, but only one command, addressed to ch, goes out.
    ForGroup(ch, [&](int c) { gate.Write(image_, GateAt(c)); });
    Send(CM_MCS_GATE(unitId_, U(ch), gate.attack, gate.release, gate.hold, gate.threshold));
}

void UnitModel::SetComp(int ch, const CompParams& comp) {
    if (!IsOutput(ch)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) { comp.Write(image_, CompAt(c)); });
    Send(CM_MCS_COMP(unitId_, U(ch), comp.ratio, comp.attack, comp.release, comp.knee, comp.threshold));
}

void UnitModel::SetLimit(int ch, const LimitParams& limit) {
    if (!IsOutput(ch)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) { limit.Write(image_, LimitAt(c)); });
    Send(CM_MCS_LIMIT(unitId_, U(ch), limit.attack, limit.release, limit.knee, limit.threshold));
}

void UnitModel::SetPolarity(int ch, bool inverted) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    // Stored as 1 or 0 whatever the previous value was.
    ForGroup(ch, [&](int c) { PutWord(layout::Polarity(c), inverted ? 1 : 0); });
    Send(CM_MCS_POLARITY(unitId_, U(ch), inverted));
}

void UnitModel::SetPeqBand(int ch, int band, const PeqBand& value, bool bypassed) {
    if (!IsBand(ch, band)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) {
        value.Write(image_, layout::Band(c, band));
        // Each member's own mask word gets the band's bypass bit.
        SetBit(image_, layout::PeqBypassMask(c), U(band), bypassed);
    });
    Send(CM_MCS_PEQ(unitId_, U(ch), U(band), value.gain, value.frequency, value.q, value.type, bypassed));
    NotifyCurves(ch, GetLinkGroup(ch));
}

void UnitModel::SetGeqBand(int ch, int band, int gain) {
    if (!IsChannel(ch) || !IsGeqBand(band)) return;
    BeforeEdit(ch);
    // Outputs have no graphic EQ: the model keeps nothing, but the command still goes out
    // as the editor always sent it (the unit ignores it).
    if (IsInput(ch)) ForGroup(ch, [&](int c) { PutWord(GeqAt(c, band), gain); });
    Send(CM_MCS_GEQ(unitId_, U(ch), U(band), Low16(gain)));
    if (IsInput(ch)) NotifyCurves(ch, GetLinkGroup(ch));
}

void UnitModel::SetHighPass(int ch, int frequency, int type) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) {
        // Read-modify-write, so the low-pass half of the record keeps its values.
        XoverParams x = XoverParams::Read(image_, layout::Xover(c));
        x.highPassFrequency = Low16(frequency);
        x.highPassType = Low8(type);
        x.Write(image_, layout::Xover(c));
    });
    Send(CM_MCS_HIGH_PASS(unitId_, U(ch), Low16(frequency), Low8(type)));
    // The group is read again after the write; the link words have not changed, so it is the same
    // set of channels.
    NotifyCurves(ch, GetLinkGroup(ch));
}

void UnitModel::SetLowPass(int ch, int frequency, int type) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) {
        XoverParams x = XoverParams::Read(image_, layout::Xover(c));
        x.lowPassFrequency = Low16(frequency);
        x.lowPassType = Low8(type);
        x.Write(image_, layout::Xover(c));
    });
    Send(CM_MCS_LOW_PASS(unitId_, U(ch), Low16(frequency), Low8(type)));
    NotifyCurves(ch, GetLinkGroup(ch));
}

void UnitModel::SetGain(int ch, int gain) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) { PutWord(layout::Gain(c), gain); });
    Send(CM_MCS_GAIN(unitId_, U(ch), Low16(gain)));
}

void UnitModel::SetDelay(int ch, int samples) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    ForGroup(ch, [&](int c) { PutWord(layout::Delay(c), samples); });
    Send(CM_MCS_DELAY(unitId_, U(ch), Low16(samples)));
}

void UnitModel::SetMute(int ch, bool muted) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    // Each member sets its own bit in the side's shared mute word.
    ForGroup(ch, [&](int c) { SetBit(image_, MuteWord(c), U(SideIndex(c)), muted); });
    Send(CM_MCS_MUTE(unitId_, U(ch), muted));
}

void UnitModel::SetRouting(int out, int input, bool on) {
    if (!IsOutput(out) || !IsInputIndex(input)) return;
    BeforeEdit(out);
    // Routing and mix belong to one output and skip the link group. The command carries the whole
    // routing word after the change: word 0x1 with input 2 on sends 0x5.
    SetBit(image_, RoutingAt(out), U(input), on);
    Send(CM_MCS_MATRIX(unitId_, U(out), GetRouting(out)));
}

void UnitModel::SetRoutingWord(int out, int word) {
    if (!IsOutput(out)) return;
    BeforeEdit(out);
    PutWord(RoutingAt(out), word);
    Send(CM_MCS_MATRIX(unitId_, U(out), GetRouting(out)));
}

void UnitModel::SetMix(int out, int input, int level) {
    if (!IsOutput(out) || !IsInputIndex(input)) return;
    BeforeEdit(out);
    // Only this output's level changes, with no group handling.
    PutWord(MixAt(out, input), level);
    Send(CM_MCS_MIX(unitId_, U(out), U(input), Low16(level)));
}

void UnitModel::SetDelayUnit(DelayUnit unit) {
    // Passes -1 because no single channel owns this word.
    BeforeEdit(-1);
    PutWord(layout::kDelayUnit, static_cast<int>(unit));
    Send(CM_MCS_DELAYUNIT(unitId_, static_cast<unsigned>(unit)));
}

void UnitModel::SetLinkWord(int ch, int word) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    PutWord(layout::Link(ch), word);
    // Only the low byte reaches the unit; bits 8-15 stay in the model alone.
    Send(CM_MCS_CMD(unitId_, code::LinkWord, U(ch), Low8(word)));
}

void UnitModel::SetChannelName(int ch, std::span<const std::uint8_t> name) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    // The view points into image_, so the command is built from the padded bytes the image now
    // holds.
    const std::span<std::uint8_t, kChannelNameSize> stored(image_.data() + layout::Name(ch), kChannelNameSize);
    CopyPadded(stored, name);
    Send(CM_MCS_CHANNEL_NAME(unitId_, U(ch), stored));
}

void UnitModel::SetChannelName(int ch, std::string_view name) { SetChannelName(ch, AsBytes(name)); }

void UnitModel::SetEqBypassed(int ch, bool bypassed) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    const std::uint16_t group = GetLinkGroup(ch);
    const std::uint16_t bits = GetEqBypass(ch);
    // All of the group's bits change at once: output group 0x0003 on word 0x0004 gives 0x0007 when
    // bypassed and 0x0004 when not.
    PutWord(EqBypassWord(ch), bypassed ? (bits | group) : (bits & ~group));
    Send(CM_MCS_CMD(unitId_, code::EqBypass, U(ch), bypassed ? 1u : 0u));
    NotifyCurves(ch, group);  // the response is now with or without the PEQ
}

void UnitModel::SetGeqBypassed(int ch, bool bypassed) {
    if (!IsInput(ch)) return;
    BeforeEdit(ch);
    const std::uint16_t group = GetLinkGroup(ch);
    const std::uint16_t bits = GetGeqBypass();
    // Same rule on the single GEQ word, which only inputs use.
    PutWord(layout::kGeqBypass, bypassed ? (bits | group) : (bits & ~group));
    Send(CM_MCS_CMD(unitId_, code::GeqBypass, U(ch), bypassed ? 1u : 0u));
    NotifyCurves(ch, group);
}

void UnitModel::ResetPeqBand(int ch, int band) {
    if (!IsBand(ch, band)) return;
    const PeqBand value = GetDefaultPeqBand(ch, band);
    // SetPeqBand sends with the catalogue's keep flag; the same values then go again with keep
    // forced true, so by KeepFlag's rule the reset is queued on its own.
    SetPeqBand(ch, band, value, false);
    SendKept(CM_MCS_PEQ(unitId_, U(ch), U(band), value.gain, value.frequency, value.q, value.type, false));
}

void UnitModel::ResetGeqBand(int ch, int band) {
    if (!IsInput(ch) || !IsGeqBand(band)) return;
    const std::uint16_t gain = GetDefaultGeqBand(ch, band);
    // The image is written only when the value differs, but the kept command goes out either way,
    // so resetting a band that is already at its default still reaches the unit.
    if (GetGeqBand(ch, band) != gain) SetGeqBand(ch, band, gain);
    SendKept(CM_MCS_GEQ(unitId_, U(ch), U(band), gain));
}

void UnitModel::PlayTestTone(int mode, int index) {
    // Stores first, then sends; SetTestTone on its own sends nothing.
    SetTestTone(mode, index);
    Send(CM_MCS_WORK_MODE(unitId_, U(mode), U(index)));
}

void UnitModel::SendDisconnect() { Send(CM_MCS_CMD(unitId_, code::Disconnect)); }

// ---- Setters that do not send ---------------------------------------------------------------

void UnitModel::SetEqBypass(int ch, int bits) {
    if (!IsChannel(ch)) return;
    BeforeEdit(ch);
    // Replaces the whole side word as given, with no group logic and no command.
    PutWord(EqBypassWord(ch), bits);
}

void UnitModel::SetGeqBypass(int bits) {
    BeforeEdit(-1);
    PutWord(layout::kGeqBypass, bits);
}

void UnitModel::SetTestTone(int mode, int index) {
    PutWord(layout::kTestToneMode, mode);
    PutWord(layout::kTestToneIndex, index);
}

bool UnitModel::CopyChannel(int from, int to) {
    if (!IsChannel(from) || !IsChannel(to) || IsInput(from) != IsInput(to)) return false;
    // Copying a channel onto itself changes nothing and counts as success.
    if (from == to) return true;
    // Per-channel bits outside the record are copied one by one.
    PutWord(layout::PeqBypassMask(to), GetPeqBypassMask(from));
    SetBit(image_, MuteWord(to), U(SideIndex(to)), IsMuted(from));
    SetBit(image_, EqBypassWord(to), U(SideIndex(to)), IsEqBypassed(from));
    // The processing block runs contiguously up to the link word: gate/GEQ/PEQ/crossover/
    // gain/polarity/delay on inputs, crossover/PEQ/compressor/limiter/gain/polarity/delay on
    // outputs.
    const std::size_t start = IsInput(from) ? layout::in::kGate : layout::out::kXover;
    // Inputs copy record bytes 8-137 (130 bytes) and outputs copy bytes 18-101 (84 bytes). The
    // name, the link word and an output's routing and mix are left as they are.
    const std::size_t end = IsInput(from) ? layout::in::kLink : layout::out::kLink;
    const auto src = image_.begin() + static_cast<std::ptrdiff_t>(layout::Channel(from) + start);
    std::copy(src, src + static_cast<std::ptrdiff_t>(end - start),
              image_.begin() + static_cast<std::ptrdiff_t>(layout::Channel(to) + start));
    return true;
}

// ---- Preset memories ------------------------------------------------------------------------

bool UnitModel::IsPresetInUse(int n) const { return IsPresetIndex(n) && presetFlags_[At(n)] != 0; }
void UnitModel::MarkPresetInUse(int n) { SetPresetInUse(n, true); }
void UnitModel::SetPresetInUse(int n, bool inUse) {
    if (IsPresetIndex(n)) presetFlags_[At(n)] = inUse ? 1 : 0;
}

void UnitModel::SetPresetFlags(std::span<const std::uint8_t> replyBytes) {
    for (std::size_t i = 0; i < presetFlags_.size(); ++i)
        presetFlags_[i] = i < replyBytes.size() && replyBytes[i] == 0xFF ? 1 : 0;
}

int UnitModel::PresetsInUseCount() const {
    return static_cast<int>(std::count_if(presetFlags_.begin(), presetFlags_.end(), [](auto f) { return f != 0; }));
}

std::span<const std::uint8_t> UnitModel::GetPresetSlot(int number) const {
    // A number outside 1..kPresetCount gives an empty span.
    if (!IsPresetNumber(number)) return {};
    return presetSlots_[At(number - 1)];
}

bool UnitModel::StorePresetSlotFromPages(int number) {
    if (!IsPresetNumber(number)) return false;
    PresetSlot& slot = presetSlots_[At(number - 1)];
    // Number 3 fills slot index 2: byte 0 holds 3, and the image bytes from the start of pages_
    // follow.
    slot[0] = static_cast<std::uint8_t>(number);
    std::copy_n(pages_.begin(), kPresetSlotImageBytes, slot.begin() + 1);
    return true;
}

bool UnitModel::SetPresetSlot(int number, std::span<const std::uint8_t> bytes) {
    if (!IsPresetNumber(number)) return false;
    // Cut or zero-padded to the slot size.
    CopyPadded(presetSlots_[At(number - 1)], bytes);
    return true;
}

// ---- Settings block and page buffer ---------------------------------------------------------

void UnitModel::SetSettings(std::span<const std::uint8_t> bytes) { CopyPadded(settings_, bytes); }

bool UnitModel::StorePage(int page, std::span<const std::uint8_t> bytes) {
    // An out-of-range page or a short buffer is rejected with nothing written, and bytes past one
    // page are ignored. Page p lands at p * kPageSize, so pages can be stored in any order.
    if (page < 0 || page >= static_cast<int>(kPageCount) || bytes.size() < kPageSize) return false;
    std::copy_n(bytes.begin(), kPageSize, pages_.begin() + static_cast<std::ptrdiff_t>(kPageSize * At(page)));
    return true;
}

void UnitModel::ReplaceLiveImageFromPages() {
    // Bytes 0 and 1 (stored marker, reserved) describe a preset memory, not the live set.
    constexpr std::size_t first = layout::kPresetName;
    // Nothing is sent, BeforeEdit is not called, and no listener is notified.
    std::copy(pages_.begin() + first, pages_.begin() + layout::kImageSize, image_.begin() + first);
}

}  // namespace merida
