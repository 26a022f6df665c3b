#pragma once
// The design tables of the response model: PEQ type list, crossover slope list,
// Butterworth, Bessel and Linkwitz-Riley section tables, the graphic EQ bands and the
// curve colours. Lookups by an index that may come from a file or a unit are checked.

#include <array>
#include <optional>
#include <string_view>

#include "curves/Biquad.h"
#include "curves/ResponseChart.h"

namespace merida::curves {

// ---- PEQ types --------------------------------------------------------------------------

// Band editor type index 0 ... 8 -> filter code: Peak, Low Shelf, High Shelf, LP -6dB,
// LP -12dB, HP -6dB, HP -12dB, Allpass1, Allpass2. Index 9 has no filter.
inline constexpr int kPeqTypeCount = 9;
extern const std::array<FilterCode, 10> PeqCodeMap;
// The types' English names (the editor shows them from its language tables).
inline constexpr std::array<std::string_view, kPeqTypeCount> PeqTypeNames{
    "Peak", "Low Shelf", "High Shelf", "LP -6dB", "LP -12dB", "HP -6dB", "HP -12dB", "Allpass1", "Allpass2"};
// Checked: any index outside 0 ... 9 (a stored type from a file or unit) gives
// FilterCode::None, which draws a flat curve.
FilterCode PeqCode(int typeIndex);

// ---- Crossover slopes -------------------------------------------------------------------

// Slope index 0 ... 20 -> design row: 0 bypass; 1-8 Butterworth 6 ... 48 dB/oct; 9-16
// Bessel 6 ... 48; 17-20 Linkwitz-Riley 12, 24, 36, 48.
inline constexpr int kSlopeCount = 21;
extern const std::array<int, kSlopeCount> SlopeRowMap;
// The slopes' names: "Bypass", then the items of the slope selector (BW Butterworth,
// BL Bessel, LK Linkwitz-Riley, and the slope in dB per octave).
inline constexpr std::array<std::string_view, kSlopeCount> SlopeNames{
    "Bypass", "BW -6",  "BL -6",  "BW -12", "BL -12", "LK -12", "BW -18", "BL -18", "BW -24", "BL -24", "LK -24",
    "BW -30", "BL -30", "BW -36", "BL -36", "LK -36", "BW -42", "BL -42", "BW -48", "BL -48", "LK -48"};
// Checked: nothing for a slope index outside 0 ... 20.
std::optional<int> SlopeRow(int slope);

// Per Butterworth order 1 ... 8 (index order - 1): a first-order section with c1 = 1.0 when
// the order is odd, then up to four second-order sections by c1 (codes 12 / 15).
struct ButterworthRow {
    bool firstOrder;
    int sections;
    std::array<float, 4> c1;
};
extern const std::array<ButterworthRow, 8> ButterworthTable;

// Per Bessel order 1 ... 8: the first-order c1 (0 for none), then (c1, c2) pairs (codes
// 13 / 16).
struct BesselPair {
    float c1;
    float c2;
};
struct BesselRow {
    float firstOrderC1;
    int sections;
    std::array<BesselPair, 4> pairs;
};
extern const std::array<BesselRow, 8> BesselTable;

// Linkwitz-Riley: two identical Butterworth halves in cascade. Each half is one or two
// sections; order 1 means a first-order section, 2 a second-order one (c1 as listed).
struct LrSection {
    int order;
    float c1;
};
struct LinkwitzRileyHalf {
    int sections;
    std::array<LrSection, 2> parts;
};
// LR 12, LR 24, LR 36, LR 48.
extern const std::array<LinkwitzRileyHalf, 4> LinkwitzRileyHalves;

// ---- Graphic EQ -------------------------------------------------------------------------

inline constexpr int kGeqBandCount = 31;
inline constexpr double kGeqQ = 8.65;
// Band centres in Hz, 20 Hz ... 20 kHz in third octaves; each band is a Peak with Q 8.65.
extern const std::array<double, kGeqBandCount> GeqCentres;
// The same centres as the labels people read ("31.5", "1000", "20000").
inline constexpr std::array<std::string_view, kGeqBandCount> GeqCentreLabels{
    "20",   "25",   "31.5", "40",   "50",   "63",   "80",    "100",   "125",   "160",   "200",
    "250",  "315",  "400",  "500",  "630",  "800",  "1000",  "1250",  "1600",  "2000",  "2500",
    "3150", "4000", "5000", "6300", "8000", "10000", "12500", "16000", "20000"};

// ---- Colours ----------------------------------------------------------------------------

namespace colour {
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Yellow{255, 255, 0};
inline constexpr Rgb Fuchsia{255, 0, 255};
inline constexpr Rgb Aqua{0, 255, 255};
inline constexpr Rgb Lime{0, 255, 0};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb SkyBlue{166, 202, 240};
inline constexpr Rgb Purple{128, 0, 128};
inline constexpr Rgb Teal{0, 128, 128};
inline constexpr Rgb Maroon{128, 0, 0};
inline constexpr Rgb Cream{255, 251, 240};
inline constexpr Rgb Olive{128, 128, 0};
inline constexpr Rgb Gray{128, 128, 128};
inline constexpr Rgb Navy{0, 0, 128};
}  // namespace colour

// Handle colours by slot index modulo 14 (PEQ band 1 red, 2 yellow, ...; slot 31 aqua,
// slot 32 lime).
extern const std::array<Rgb, 14> HandleColours;
// Total curve colours by plot number 0 ... 17 (inputs A-D, outputs 1-8, the two overview
// charts, the GEQ charts A-D).
inline constexpr int kPlotCount = 18;
extern const std::array<Rgb, kPlotCount> TotalColours;
// Checked lookups: a negative slot takes HandleColours[0]; a plot number outside 0 ... 17
// takes TotalColours[0].
Rgb HandleColour(int slot);
Rgb TotalColour(int plot);
// A colour drawn dimmed on the black chart: what a bypassed section would do, a bypassed
// handle. Mixed towards a mid grey rather than towards black, so that dark colours
// (purple, navy, maroon) stay visible.
Rgb Dimmed(Rgb colour);

}  // namespace merida::curves
