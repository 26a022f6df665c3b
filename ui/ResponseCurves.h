#pragma once
// The response curves behind the window's eighteen charts, and which channels' totals
// changed since another chart last copied them.
//
// Plot numbers (curves/CurveAssembly.h): 0-11 the channel charts (= channel), 12 and 13
// the input and output overview charts of the Gain page, 14-17 the graphic EQ charts of
// inputs A-D. A page attaches its chart to its plot (Plot::SetChart) and fills it; the
// plots live here so that one chart can copy another channel's total (the overlays of a
// channel chart, the overview charts) without knowing the page that draws it.
//
// Dirty bits: the model reports every channel whose PEQ, GEQ or crossover data it wrote
// (MarkCurvesChanged). That channel's bit is then set in the overlay mask of every channel
// chart of its side and in its side's overview mask; a chart clears a bit when it copies
// that channel's total.
//
// A channel's plot is current while its page draws it (the page rebuilds it when it edits or
// refreshes). Pages are built when first shown, so a channel may have no page yet, or its
// page may not have caught up with an edit made elsewhere (a link group member, a filter
// import, an undo): `channel(ch)` rebuilds such a plot from the model before handing it out.

#include <array>
#include <cstdint>
#include <span>

#include "curves/Plot.h"

namespace merida {

class UnitModel;

class ResponseCurves {
public:
    static constexpr int kPlotCount = 18;
    static constexpr int kOverviewIn = 12;
    static constexpr int kOverviewOut = 13;
    static constexpr int kFirstGeq = 14;

    explicit ResponseCurves(const UnitModel& model) : model_(model) {}
    ResponseCurves(const ResponseCurves&) = delete;
    ResponseCurves& operator=(const ResponseCurves&) = delete;

    // Plot n; a number outside 0-17 gives a spare plot that no chart shows.
    curves::Plot& plot(int n);
    const curves::Plot& plot(int n) const;

    // Channel ch's plot (0-11) with its curves and total as the model holds them.
    curves::Plot& channel(int ch);
    // Channel ch's total as magnitude (dB), whichever view its own chart shows: what the
    // overview charts and the other channels' overlays draw. Valid until the next call.
    std::span<const double> MagnitudeTotal(int ch);

    // The model's curves-changed report for channel ch (0-11); ignored otherwise.
    void MarkCurvesChanged(int ch);
    // Every channel's total changed (a whole image was loaded).
    void MarkAllChanged();

    // Whether chart `chart`'s copy of channel `other`'s total is stale; Take* also clears
    // the bit. Both must be channels of one side; false otherwise.
    bool IsOverlayDirty(int chart, int other) const;
    bool TakeOverlayDirty(int chart, int other);
    // The same for the overview chart of ch's side.
    bool IsOverviewDirty(int ch) const;
    bool TakeOverviewDirty(int ch);

private:
    const UnitModel& model_;
    std::array<curves::Plot, kPlotCount> plots_;
    curves::Plot spare_;
    curves::Plot magnitude_;  // scratch for a total while its own chart shows the phase
    std::array<std::uint16_t, 12> overlayDirty_{};  // bit c: channel c (channel numbers)
    std::uint16_t overviewDirty_ = 0;               // bit c: channel c
    std::uint16_t stale_ = 0xFFF;                   // bit c: plot c behind the model
};

}  // namespace merida
