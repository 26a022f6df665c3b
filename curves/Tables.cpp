/*
 * Holds the data behind the declarations in Tables.h and the checked lookups over it. PeqCode,
 * SlopeRow, HandleColour and TotalColour each test the index before reading an array, so a stored
 * value from a file or a unit cannot read past a table. The three design tables are read by the
 * row SlopeRowMap picks. Dimmed is a pure per-channel mix with no table behind it.
 */
#include "curves/Tables.h"

namespace merida::curves {

const std::array<FilterCode, 10> PeqCodeMap{
    FilterCode::Peak,     FilterCode::LowShelf,  FilterCode::HighShelf, FilterCode::LowPass1,
    FilterCode::LowPass2, FilterCode::HighPass1, FilterCode::HighPass2, FilterCode::AllPass1,
    FilterCode::AllPass2, FilterCode::None,
};

FilterCode PeqCode(int typeIndex) {
    // Index 9 is inside the map and also gives None, the same result as any out-of-range index.
    if (typeIndex < 0 || typeIndex >= static_cast<int>(PeqCodeMap.size())) return FilterCode::None;
    return PeqCodeMap[static_cast<std::size_t>(typeIndex)];
}

// bypass, BW 6, BL 6, BW 12, BL 12, LR 12, BW 18, BL 18, BW 24, BL 24, LR 24, BW 30, BL 30,
// BW 36, BL 36, LR 36, BW 42, BL 42, BW 48, BL 48, LR 48.
const std::array<int, kSlopeCount> SlopeRowMap{0, 1, 9, 2, 10, 17, 3, 11, 4, 12, 18,
                                               5, 13, 6, 14, 19, 7, 15, 8, 16, 20};

std::optional<int> SlopeRow(int slope) {
    if (slope < 0 || slope >= kSlopeCount) return std::nullopt;
    return SlopeRowMap[static_cast<std::size_t>(slope)];
}

// Each row's order is sections * 2, plus 1 when firstOrder is set. Example: index 4 has a
// first-order section and two second-order ones (0.618, 1.618), which gives order 5.
const std::array<ButterworthRow, 8> ButterworthTable{{
    {true, 0, {}},
    {false, 1, {1.4142F}},
    {true, 1, {1.0F}},
    {false, 2, {0.7654F, 1.8478F}},
    {true, 2, {0.618F, 1.618F}},
    {false, 3, {0.5176F, 1.4142F, 1.9319F}},
    {true, 3, {0.445F, 1.247F, 1.8019F}},
    {false, 4, {0.3902F, 1.1111F, 1.6629F, 1.9616F}},
}};

// A non-zero firstOrderC1 marks the odd orders, and sections is order / 2. Example: index 6 (order
// 7) is 0.5937 plus three pairs.
const std::array<BesselRow, 8> BesselTable{{
    {1.0F, 0, {}},
    {0.0F, 1, {{{1.3617F, 0.618F}}}},
    {0.756F, 1, {{{0.9996F, 0.4772F}}}},
    {0.0F, 2, {{{1.3397F, 0.4889F}, {0.7743F, 0.389F}}}},
    {0.6656F, 2, {{{1.1402F, 0.4128F}, {0.6216F, 0.3245F}}}},
    {0.0F, 3, {{{1.2217F, 0.3887F}, {0.9686F, 0.3505F}, {0.5131F, 0.2756F}}}},
    {0.5937F, 3, {{{1.0944F, 0.3395F}, {0.8304F, 0.3011F}, {0.4332F, 0.2381F}}}},
    {0.0F, 4, {{{1.1112F, 0.3126F}, {0.9754F, 0.2979F}, {0.7202F, 0.2621F}, {0.3728F, 0.2087F}}}},
}};

// Each half is cascaded twice. Example: the LR 36 half is a first-order and a second-order
// section, order 3, so the whole filter is order 6.
const std::array<LinkwitzRileyHalf, 4> LinkwitzRileyHalves{{
    {1, {{{1, 1.0F}}}},
    {1, {{{2, 1.4142F}}}},
    {2, {{{1, 1.0F}, {2, 1.0F}}}},
    {2, {{{2, 1.8478F}, {2, 0.7654F}}}},
}};

const std::array<double, kGeqBandCount> GeqCentres{
    20,   25,   31.5, 40,   50,   63,   80,    100,   125,   160,   200,   250,   315,   400,   500,  630,
    800,  1000, 1250, 1600, 2000, 2500, 3150,  4000,  5000,  6300,  8000,  10000, 12500, 16000, 20000,
};

const std::array<Rgb, 14> HandleColours{
    colour::Red,    colour::Yellow, colour::Fuchsia, colour::Aqua,  colour::Lime,
    colour::Blue,   colour::SkyBlue, colour::Purple, colour::Teal,  colour::Maroon,
    colour::Cream,  colour::Olive,  colour::Gray,    colour::Navy,
};

const std::array<Rgb, kPlotCount> TotalColours{
    colour::Purple, colour::Olive, colour::Teal,    colour::Maroon,                    // inputs A-D
    colour::Red,    colour::Lime,  colour::Yellow,  colour::Blue,                      // outputs 1-4
    colour::Fuchsia, colour::Aqua, colour::SkyBlue, colour::Cream,                     // outputs 5-8
    colour::Purple, colour::Olive,                                                     // overviews
    colour::Purple, colour::Olive, colour::Teal,    colour::Maroon,                    // GEQ A-D
};

Rgb HandleColour(int slot) {
    // Caught before the cast, because a negative int cast to size_t would become a huge index. The
    // modulo makes slot 14 red again and slot 31 aqua (31 % 14 = 3).
    if (slot < 0) return HandleColours[0];
    return HandleColours[static_cast<std::size_t>(slot) % HandleColours.size()];
}

Rgb TotalColour(int plot) {
    if (plot < 0 || plot >= kPlotCount) return TotalColours[0];
    return TotalColours[static_cast<std::size_t>(plot)];
}

Rgb Dimmed(Rgb c) {
    // 45 % of the colour over 55 % of grey 96.
    auto mix = [](std::uint8_t v) { return static_cast<std::uint8_t>((45 * v + 55 * 96 + 50) / 100); };
    return {mix(c.r), mix(c.g), mix(c.b)};
}

}  // namespace merida::curves
