#pragma once
// Parametric filters from other programs' text files onto a channel's PEQ bands, and a
// channel's bands back out as such a file.
//
// Read: the "filter settings" text of room-measurement programs, system-equaliser
// configuration lines and the parametric-EQ text of headphone-correction databases -
// all the same line family:
//   Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41
//   Filter: ON PEQ Fc 100 Hz Gain 1.0 dB BW Oct 0.167
//   Filter  2: OFF LSC Fc 105,0 Hz Gain 5,5 dB        (comma decimal marks)
//   Preamp: -6.2 dB        Channel: L R
// UTF-8 (with or without BOM) or UTF-16 with BOM. Lines that are no filter are skipped.
//
// Written: the same text, one line per band, every band of the channel, so reading it
// back gives the same band words (the unused gain of pass and all-pass types and the
// unused Q of the first-order types come back as the unit's own defaults: 0 dB, Q 0.71).
//
// The unit's limits applied on import: frequency on the 1/30-octave grid (19.7 Hz ...
// 20.16 kHz), Q to the nearest table entry (0.4 ... 128), gain in 0.1 dB steps within
// +-12 dB, shelf and second-order pass Q at most 3.0. Every approximation is reported.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/UnitImage.h"

namespace merida {
class UnitModel;
}

namespace merida::filters {

// Larger files are refused unread (a real filter file is a few kB).
inline constexpr std::size_t kMaxFileBytes = 1u << 20;
inline constexpr std::string_view kTooLargeError = "the file is larger than 1 MiB; a filter file is a few kB";

// The unit's PEQ type list.
enum class PeqType : std::uint8_t {
    Peak = 0,
    LowShelf = 1,
    HighShelf = 2,
    LowPass6 = 3,
    LowPass12 = 4,
    HighPass6 = 5,
    HighPass12 = 6,
    Allpass1 = 7,
    Allpass2 = 8,
};
inline constexpr int kPeqTypeCount = 9;
// Q index of Q 0.71: the pass and shelf default, and the stored Q of first-order types.
inline constexpr int kPassQIndex = 10;
// Highest Q index shelves and second-order pass filters take (Q 3.0).
inline constexpr int kShelfMaxQIndex = 35;

// One remark for the person importing: the source line (0 when it concerns no single
// line) and the text, e.g. "Q 1.41 → 1.40 (nearest step)".
struct Note {
    int line = 0;
    std::string text;
};
// "line 4: Q 1.41 → 1.40 (nearest step)", or the text alone for line 0.
std::string NoteText(const Note& note);

// One filter line as read.
struct FilterLine {
    int line = 0;          // 1-based
    int number = 0;        // the file's own number ("Filter 12:"), 0 when it gives none
    bool enabled = true;   // ON / OFF
    std::string type;      // upper case, as written: "PK", "LSC", "HPQ", ...
    std::optional<double> fc, gain, q, bwOct, slopeDb;
    std::vector<std::string> channels;  // the Channel: selection in force; empty = all
};

struct ParsedFile {
    std::vector<FilterLine> filters;
    std::vector<Note> notes;  // lines read but not usable
    struct Preamp {
        int line;
        double db;
        std::vector<std::string> channels;
    };
    std::vector<Preamp> preamps;
    std::vector<std::string> channelNames;  // every name a Channel: line selects, in order
};

struct ParseResult {
    std::optional<ParsedFile> file;
    std::string error;  // when refused: one sentence
};
// Refused: larger than kMaxFileBytes, an encoding that cannot be read (binary, UTF-16
// without BOM), a number that is not finite, or no filter line at all.
ParseResult Parse(std::span<const std::uint8_t> bytes);

// What an import sets on a channel.
struct ImportPlan {
    std::vector<PeqBand> bands;        // one per band of the channel
    std::uint16_t bypassMask = 0;      // bit b: band b bypassed (OFF filters)
    std::vector<int> sourceLines;      // per band: the line it comes from, 0 = reset
    std::vector<Note> notes;           // every approximation and skipped filter
    std::string section;               // the Channel: name imported, empty = all
    int filtersSet = 0;
};

struct ImportResult {
    std::optional<ImportPlan> plan;
    std::string error;  // when refused
};
// Maps the file's filters for the Channel: name `section` (empty: the first name any
// Channel: line selects, or every filter when there is none) onto the bands whose
// defaults are given (8 or 9). Bands without a filter take their default back, not
// bypassed. Refused when no filter can be set.
ImportResult Map(const ParsedFile& file, std::span<const PeqBand> defaults, std::string_view section = {});
// Parse and Map in one.
ImportResult Import(std::span<const std::uint8_t> bytes, std::span<const PeqBand> defaults,
                    std::string_view section = {});

// "Peak 99.2 Hz -3.0 dB Q 1.40" (gain and Q only where the type uses them).
std::string DescribeBand(const PeqBand& band);
// The whole report: one line per band ("Band 1: Peak ... (line 4)", "(bypassed)",
// "(default)") then the notes, each line ending in '\n'.
std::string Report(const ImportPlan& plan);

// The channel's bands as filter lines. `preampDb` adds a Preamp line (the channel gain,
// when it is not 0 dB); `title` goes into a leading comment line.
std::string Export(std::span<const PeqBand> bands, std::uint16_t bypassMask, std::string_view title,
                   std::optional<double> preampDb = std::nullopt);

// Sets the plan's bands on channel `ch` through the model's band setter: each band with its
// bypass bit, on the whole link group, one command per band for `ch`. Nothing for a channel
// whose band count differs from the plan's.
void Apply(UnitModel& model, int ch, const ImportPlan& plan);

// The bands of channel `ch` as the defaults Map takes.
std::vector<PeqBand> DefaultBands(int ch);

// Export of channel `ch` of an image: its bands and bypass bits, and its gain as the
// Preamp line when that is not 0 dB.
std::string ExportChannel(const Image& image, int ch, std::string_view title);

}  // namespace merida::filters
