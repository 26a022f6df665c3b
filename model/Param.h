#pragma once
// A parameter of the unit image: what one setter of the model writes. The image
// differences (`merida-cli diff`, the undo history) are listed by parameter, and a
// parameter is applied back through its setter (ApplyParam).

#include <compare>
#include <cstdint>

namespace merida {

// What one setter of the model writes: the unit the undo history applies back.
enum class ParamKind : std::uint8_t {
    PresetNameField,   // image bytes 2-15 (no setter sends it)
    ChannelNameField,  // ch
    Gate,          // ch (input)
    Geq,           // ch (input), index = band 0-30
    PeqBand,       // ch, index = band; record and bypass bit
    HighPass,      // ch: frequency and type
    LowPass,       // ch
    Gain,          // ch
    Polarity,      // ch
    Delay,         // ch
    LinkWord,      // ch
    Routing,       // ch (output)
    Mix,           // ch (output), index = input 0-3
    Comp,          // ch (output)
    Limit,         // ch (output)
    Mute,          // ch
    EqBypass,      // ch
    GeqBypass,     // ch (input)
    UnusedBits,    // bits no channel uses; index = which word (see ImageDiff.cpp)
    TestTone,      // mode and frequency index (the test tone dialog's, not an edit)
    DelayUnit,
};

struct ParamId {
    ParamKind kind{};
    int ch = -1;     // channel number 0-11, -1 for unit-wide parameters
    int index = -1;  // band or input, -1 when the kind has none
    auto operator<=>(const ParamId&) const = default;
};

}  // namespace merida
