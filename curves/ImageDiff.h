#pragma once
// Parameter-level differences between two unit images, in words and units as the editor
// shows them ("Out3 PEQ band 2 gain: -3.0dB → +1.5dB", "InA name: 'Kick' → 'Bass'").
//
// Used by `merida-cli diff` and by the window's undo history, which applies a step back
// parameter by parameter through the model's setters. It lives beside the response model
// because the words of a filter (type and slope names, GEQ band centres) live there.
//
// Contract:
//  - Every byte of the image except the stored marker and the reserved byte (0 and 1, not
//    interpreted in a live image) belongs to a parameter: a change of any other single byte
//    gives at least one difference. Bits no channel uses (mute, bypass, routing and link
//    words beyond the side's channels) are reported too.
//  - Values outside their scale are shown as their stored steps, never as a plausible text;
//    when two different stored values would read the same ("inverted" for 1 and 2), both
//    texts carry their stored value.
//  - Channels and bands are numbered as users see them: InA ... InD, Out1 ... Out8, band 1
//    first. Differences come in image order, fields of a parameter together.

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/Param.h"
#include "model/UnitImage.h"

namespace merida {

struct Difference {
    ParamId param;
    std::string parameter;  // "Out3 PEQ band 2 gain"
    std::string from;       // "-3.0dB"
    std::string to;         // "+1.5dB"
};

// "parameter: from → to" (UTF-8 arrow).
std::string DifferenceLine(const Difference& d);

// The parameter as a step of the undo history names it: "Out3 PEQ band 2", "InA gain",
// "Out1 mix from InB", "preset name".
std::string ParamName(const ParamId& param);

// Which part of the image to compare.
enum class DiffScope {
    LiveImage,   // bytes 2-1447
    PresetFile,  // bytes 2-1435: what a preset file holds
};

// Turns stored name bytes (the unit's 8-bit code page) into UTF-8 for display; given one
// byte at a time for bytes 0x80 and above. Without one those bytes show as \xNN.
using ByteDecoder = std::string (*)(std::uint8_t byte);

std::vector<Difference> DiffImages(const Image& from, const Image& to, DiffScope scope = DiffScope::LiveImage,
                                   ByteDecoder decode = nullptr);

// Turns a whole stored name (its 0x00 padding dropped) into the text shown between the
// quotes, escapes included: for code pages where a character may take two bytes.
using NameDecoder = std::string (*)(std::span<const std::uint8_t> name);
std::vector<Difference> DiffImages(const Image& from, const Image& to, DiffScope scope, NameDecoder decode);

// Whether a and b hold the same value for the parameter (every byte and bit it covers).
bool SameParam(const Image& a, const Image& b, const ParamId& param);

}  // namespace merida
