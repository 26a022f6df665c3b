/*
 * Decodes a received parameter command into one UnitModel setter call. The payload length is
 * checked against the catalogue layout first, and byte 0 is taken as the channel. Each code then
 * checks its channel, band or input before reading fields at fixed offsets. A failed check returns
 * false before any setter runs, so the model keeps its state. The bypass codes read the current
 * bypass word and change all bits of the link group together.
 */
#include "model/ApplyCommand.h"

#include <cstddef>
#include <span>

#include "protocol/Catalogue.h"
#include "protocol/Commands.h"

namespace merida {
namespace {

// The payload must hold at least the catalogue's layout for the code; longer payloads are
// accepted (trailing bytes ignored), as the unit does.
bool LongEnough(const Command& cmd) {
    // A code the catalogue does not know fails here, so the switch's default is reached only by
    // catalogued codes that are not parameter commands.
    const CommandInfo* info = FindCommand(cmd.code);
    return info != nullptr && cmd.data.size() >= PayloadSize(info->fields);
}

// Neither reader checks bounds; every call below depends on the length LongEnough has already
// confirmed.
int Byte(const Command& cmd, std::size_t at) { return cmd.data[at]; }
int Word(const Command& cmd, std::size_t at) { return cmd.WordAt(at); }

// Bypass bits of a whole link group: the editor sends one bypass command for the clicked
// channel and has already set the bits of every linked channel in its own model.
int WithGroupBits(int bits, std::uint16_t group, bool on) {
    // Only the group's bits change: with bits 0b0001 and group 0b0110, on gives 0b0111 and off
    // gives 0b0001.
    return on ? (bits | group) : (bits & ~static_cast<int>(group));
}

}  // namespace

bool ApplyParameterCommand(UnitModel& unit, const Command& cmd) {
    if (!LongEnough(cmd)) return false;
    // Byte 0 is the channel for every code except WorkMode, which hands bytes 0 and 1 to
    // SetTestTone unchecked.
    const int ch = cmd.data.empty() ? -1 : Byte(cmd, 0);

    switch (cmd.code) {
    case code::DelayUnit:
        if (!IsValidDelayUnit(ch)) return false;
        unit.SetDelayUnit(static_cast<DelayUnit>(ch));
        return true;
    case code::Comp:
        if (!IsOutput(ch)) return false;
        unit.SetComp(ch, CompParams::Read(cmd.data, 1));
        return true;
    case code::LowPass:
    case code::HighPass:
        if (!IsChannel(ch)) return false;
        if (cmd.code == code::LowPass)
            unit.SetLowPass(ch, Word(cmd, 1), Byte(cmd, 3));
        else
            unit.SetHighPass(ch, Word(cmd, 1), Byte(cmd, 3));
        return true;
    case code::Peq: {
        const int band = Byte(cmd, 1);
        // The band limit depends on the channel through PeqBandCount; byte 8, after the band
        // fields read from offset 2, is the bypass flag, any non-zero value meaning bypassed.
        if (!IsChannel(ch) || band >= PeqBandCount(ch)) return false;
        unit.SetPeqBand(ch, band, PeqBand::Read(cmd.data, 2), Byte(cmd, 8) != 0);
        return true;
    }
    case code::Gain:
        if (!IsChannel(ch)) return false;
        unit.SetGain(ch, Word(cmd, 1));
        return true;
    case code::Mute:
        if (!IsChannel(ch)) return false;
        unit.SetMute(ch, Byte(cmd, 1) != 0);
        return true;
    case code::Polarity:
        if (!IsChannel(ch)) return false;
        unit.SetPolarity(ch, Byte(cmd, 1) != 0);
        return true;
    case code::Delay:
        if (!IsChannel(ch)) return false;
        unit.SetDelay(ch, Word(cmd, 1));
        return true;
    case code::WorkMode:
        unit.SetTestTone(Byte(cmd, 0), Byte(cmd, 1));
        return true;
    case code::Matrix:
        if (!IsOutput(ch)) return false;
        unit.SetRoutingWord(ch, Byte(cmd, 1));
        return true;
    case code::LinkWord:
        if (!IsChannel(ch)) return false;
        unit.SetLinkWord(ch, Byte(cmd, 1));
        return true;
    case code::EqBypass:
        if (!IsChannel(ch)) return false;
        // The channel's own bypass word is read, and the bits of its whole link group are set or
        // cleared from it.
        unit.SetEqBypass(ch, WithGroupBits(unit.GetEqBypass(ch), unit.GetLinkGroup(ch), Byte(cmd, 1) != 0));
        return true;
    case code::ChannelName:
        if (!IsChannel(ch)) return false;
        unit.SetChannelName(ch, std::span(cmd.data).subspan(1, kChannelNameSize));
        return true;
    case code::Gate:
        if (!IsInput(ch)) return false;
        unit.SetGate(ch, GateParams::Read(cmd.data, 1));
        return true;
    case code::Limit:
        if (!IsOutput(ch)) return false;
        unit.SetLimit(ch, LimitParams::Read(cmd.data, 1));
        return true;
    case code::Mix: {
        const int input = Byte(cmd, 1);
        if (!IsOutput(ch) || input >= kInputCount) return false;
        unit.SetMix(ch, input, Word(cmd, 2));
        return true;
    }
    case code::Geq: {
        const int band = Byte(cmd, 1);
        if (!IsChannel(ch) || band >= kGeqBands) return false;
        unit.SetGeqBand(ch, band, Word(cmd, 2));  // an output keeps nothing, as on the unit
        return true;
    }
    case code::GeqBypass:
        if (!IsInput(ch)) return false;
        // GEQ bypass is one word for the whole unit, so only the link group of the input selects
        // which bits change.
        unit.SetGeqBypass(WithGroupBits(unit.GetGeqBypass(), unit.GetLinkGroup(ch), Byte(cmd, 1) != 0));
        return true;
    case code::CopyChannel:
        // No range check here; CopyChannel's own result is returned as it stands.
        return unit.CopyChannel(ch, Byte(cmd, 1));
    default:
        return false;
    }
}

}  // namespace merida
