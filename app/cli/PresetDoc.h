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
#include <vector>

#include "curves/Tables.h"
#include "model/UnitImage.h"

namespace merida::cli {

inline constexpr int kPresetJsonVersion = 1;

// Band labels and list texts, as the editor shows them.
inline constexpr const auto& kPeqTypeNames = curves::PeqTypeNames;
inline constexpr const auto& kSlopeNames = curves::SlopeNames;
inline constexpr const auto& kGeqCentres = curves::GeqCentreLabels;

// Stored name bytes as UTF-8 text in the process's code page (session/AnsiText.h): trailing
// 0x00 padding dropped; any bytes survive a round trip through the text in that code page.
std::string NameText(std::span<const std::uint8_t> bytes);

// Stored text bytes quoted for a terminal: trailing 0x00 padding dropped, printable
// characters of the code page as they are; controls, quotes, backslashes, the no-break space
// and bytes the code page does not read as \xNN.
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
// Malformed JSON, a number beyond a double's range and arrays or objects nested deeper
// than kMaxJsonDepth are refused with an error, never thrown.
PresetJsonResult PresetFromJson(std::string_view text, const Image& base);
inline constexpr int kMaxJsonDepth = 64;  // a preset document nests a few levels deep

// The preset at `path` (.prs, or .json by extension) over the default image; nothing and
// a one-line `error` when it cannot be read.
std::optional<Image> LoadPresetDocument(const std::string& path, std::string& error);
// Writes `image` as a .prs or .json preset, atomically; the error line when it failed.
std::optional<std::string> SavePresetDocument(const std::string& path, const Image& image);

// The text report of `preset show`.
void PrintPreset(std::ostream& out, const Image& image);

}  // namespace merida::cli
