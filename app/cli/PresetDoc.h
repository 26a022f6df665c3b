#pragma once
// The preset as a person reads it: the text report of `preset show` and the JSON document
// of `convert` and `preset show --json`. Both cover exactly what a preset file carries
// (image bytes 2-1435); see README.md for the JSON format.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/UnitImage.h"

namespace merida::cli {

inline constexpr int kPresetJsonVersion = 1;

// Band labels and list texts, as the editor shows them.
inline constexpr std::array<std::string_view, 9> kPeqTypeNames{
    "Peak", "Low Shelf", "High Shelf", "LP -6dB", "LP -12dB", "HP -6dB", "HP -12dB", "Allpass1", "Allpass2"};
// Crossover slope index 0-20: bypass, then the slope selector's items.
inline constexpr std::array<std::string_view, 21> kSlopeNames{
    "Bypass", "BW -6",  "BL -6",  "BW -12", "BL -12", "LK -12", "BW -18", "BL -18", "BW -24", "BL -24", "LK -24",
    "BW -30", "BL -30", "BW -36", "BL -36", "LK -36", "BW -42", "BL -42", "BW -48", "BL -48", "LK -48"};
// Centres of the 31 graphic EQ bands, as labels.
inline constexpr std::array<std::string_view, 31> kGeqCentres{
    "20",   "25",   "31.5", "40",   "50",   "63",   "80",    "100",   "125",   "160",   "200",
    "250",  "315",  "400",  "500",  "630",  "800",  "1000",  "1250",  "1600",  "2000",  "2500",
    "3150", "4000", "5000", "6300", "8000", "10000", "12500", "16000", "20000"};

// Stored name bytes as UTF-8 text: trailing 0x00 padding dropped, every other byte one
// character U+0000-U+00FF (so any bytes survive a round trip).
std::string NameText(std::span<const std::uint8_t> bytes);

// Stored text bytes quoted for a terminal: trailing 0x00 padding dropped, printable ASCII
// as it is, every other byte as \xNN.
std::string Quoted(std::span<const std::uint8_t> bytes);

// The JSON document of the preset part of `image`, pretty-printed, ending in a newline.
std::string PresetToJson(const Image& image);

struct PresetJsonResult {
    std::optional<Image> image;  // set on success
    std::string error;           // on failure: one line naming the field, e.g.
                                 // "inputs[1].peq[3].gain_db: 13 is outside -12.0 to 12.0"
};
// Reads a document over `base`: image bytes 2-1435 come from the document, the rest from
// `base`. Every value must be present and in range; unknown fields are refused too.
PresetJsonResult PresetFromJson(std::string_view text, const Image& base);

// The text report of `preset show`.
void PrintPreset(std::ostream& out, const Image& image);

}  // namespace merida::cli
