#pragma once
// Plot: the 48 response curves behind one chart, and the operations that fill, sum and
// draw them.
//
// Slot layout (the same on every chart):
//   0 ... 8    PEQ bands of a channel chart (8 on inputs, 9 on outputs), or
//   0 ... 30   the 31 bands of a graphic EQ chart; on the overview charts slots 0 ... 11
//              hold copies of each channel's total
//   30         on an input's channel chart: its graphic EQ as a whole   GeqTotalSlot
//   31         high-pass (low cut) result       HighPassSlot
//   32         low-pass (high cut) result       LowPassSlot
//   33         total: sum of slots 0 ... 32     TotalSlot
//   34 ... 38  crossover sections, scratch while building slot 31 or 32
//   39 ... 46  other channels' totals shown over this chart
//   47         while a section is bypassed: the total with it, drawn dimmed behind the
//              total                                                    BypassedTotalSlot
//
// Nothing is recomputed implicitly: a slot keeps its parameters and values until it is set
// again, and SetPhaseMode leaves stale values until the caller rebuilds the slots.
// Slot numbers are checked: an operation on a slot outside 0 ... 47 does nothing (and
// returns false where it returns anything). Single-threaded: the coefficient scratch is
// shared by all slots of a plot.

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "curves/Biquad.h"
#include "curves/Grid.h"
#include "curves/ResponseChart.h"

namespace merida::curves {

inline constexpr int kSlotCount = 48;
inline constexpr int HighPassSlot = 31;
inline constexpr int LowPassSlot = 32;
inline constexpr int TotalSlot = 33;
inline constexpr int GeqTotalSlot = 30;
inline constexpr int kSummedSlotCount = 33;  // slots 0 ... 32 make the total
inline constexpr int kFirstSectionSlot = 34;
inline constexpr int kSectionSlotCount = 5;
inline constexpr int kFirstOverlaySlot = 39;
inline constexpr int kOverlaySlotCount = 8;
inline constexpr int BypassedTotalSlot = 47;
inline constexpr double kSectionQ = 0.05;  // carried by crossover sections, unused by their codes

// Handle kinds passed to PlaceHandle.
inline constexpr int kHandlePeqBand = 1;
inline constexpr int kHandleLowPass = 2;
inline constexpr int kHandleHighPass = 3;
// Parameter display kinds for the crossover results (PEQ bands pass their type index).
inline constexpr int kParamHighPass = 5;
inline constexpr int kParamLowPass = 6;

// One curve slot.
struct FilterCurve {
    float c1 = 0.0F;  // crossover sections only
    float c2 = 0.0F;
    bool phase = false;  // phase (true) or magnitude (false)
    FilterCode code = FilterCode::HighShelf;
    double freq = 1000.0;  // f0, Hz
    double gain = 0.0;     // dB
    double q = 0.4;
    // Every value is exactly 0 (a flat slot); sums skip such slots.
    bool zero = true;

    FilterParams Params() const { return {code, freq, gain, q, c1, c2}; }
    // dB, or phase in units of 10 degrees, at every grid point (all 0 for a flat slot).
    std::span<const double, kGridSize> values() const;

    // The values' storage, made when the slot first holds a curve: most of a window's
    // slots stay flat for ever, and 48 slots of 32 KiB for each of its charts would cost
    // its start-up a page-faulting clear of 30 MiB.
    struct alignas(64) Storage {
        std::array<double, kGridSize> v;
    };
    std::unique_ptr<Storage> storage;
};

class Plot {
public:
    // Creates the 48 slots flat: 0 dB high shelf at 1000 Hz, Q 0.4, magnitude mode. `chart`
    // is not owned and may be null (nothing is drawn); it must outlive the plot.
    explicit Plot(ResponseChart* chart = nullptr);
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;
    Plot(Plot&&) noexcept = default;
    Plot& operator=(Plot&&) noexcept = default;
    ~Plot() = default;

    ResponseChart* Chart() const { return chart_; }
    void SetChart(ResponseChart* chart) {
        chart_ = chart;
        bypassedTotalShown_ = true;  // the new chart may hold a curve 47: the next sum decides
    }

    static constexpr bool IsSlot(int slot) { return slot >= 0 && slot < kSlotCount; }
    // The slot, or null for a slot outside 0 ... 47.
    const FilterCurve* Curve(int slot) const;
    // The slot's values; empty for a slot outside 0 ... 47.
    std::span<const double> Values(int slot) const;
    // Puts a copy of another curve (another plot's total) into a slot. Up to 4096 values
    // are copied, missing ones become 0. The slot's parameters stay.
    bool SetValues(int slot, std::span<const double> values);

    // Stores the parameters (c1, c2 keep theirs) and recomputes the slot.
    bool SetFilter(int slot, double gainDb, double freqHz, double q, FilterCode code);
    // Stores all six parameters and recomputes the slot.
    bool SetSection(int slot, double gainDb, double freqHz, double q, FilterCode code, float c1, float c2);

    // Sets the plot's mode and every slot's flag; recomputes nothing.
    void SetPhaseMode(bool phase);
    bool PhaseMode() const { return phase_; }

    // The slot's coefficient set into the shared scratch; false (scratch untouched) for a
    // code outside 1 ... 17.
    bool ComputeCoefficients(int slot);
    const Biquad& Coefficients() const { return scratch_; }
    // Evaluates the slot on the grid as magnitude or phase by its own flag. A slot whose
    // code has no coefficients is drawn flat.
    void ComputeResponse(int slot);

    // Slots 0 ... count - 1 hold a section that the unit bypasses as a whole (a channel's
    // PEQ bands under the EQ bypass, a graphic EQ under its bypass); 0 for none. The total
    // then leaves them out: it is what the unit does. Takes effect with the next SumTotal;
    // band handles placed afterwards are drawn as bypassed.
    void SetBypassedSection(int count);
    int BypassedSection() const { return bypassed_; }

    // Fills TotalSlot with the sum of slots 0 ... 32 (folded into -18 ... +18 in phase
    // mode, see WrapPhase), leaving out a bypassed section, and draws it as curve 33 in
    // TotalColours[channel]. With a bypassed section, BypassedTotalSlot gets the sum with
    // it (what the section would do) and is drawn behind the total as curve 47, dimmed;
    // without, curve 47 is removed.
    void SumTotal(int channel);
    // Called at the end of every SumTotal (after the total is drawn), so that a view built
    // on the total (a measurement's predicted result) follows every edit without a hook of
    // its own in each editing path. Empty for none.
    void SetTotalObserver(std::function<void()> observer) { totalObserver_ = std::move(observer); }
    // Draws the slot's values as curve id = slot, line style.
    void DrawSlot(int slot, Rgb colour);
    void RemoveSlotCurve(int id);
    // Draws the slot's handle at (GridPosition(freq), HandleLevel(slot, y)) and registers its
    // parameters. y is the band gain for PEQ bands, 0 for the crossover results; kind as above.
    // A slot drawn Flat is a bypassed band or crossover (the PEQ type list has no flat
    // entry, a crossover is flat only at slope 0); it and the bands of a bypassed section
    // are drawn as bypassed.
    void PlaceHandle(int slot, float y, int kind);
    // Where a slot's handle stands: at `y` in magnitude mode; in phase mode on the slot's own
    // curve at its frequency (a gain means nothing on the degree scale).
    float HandleLevel(int slot, float y) const;
    // With show: parameter text in yellow, the fill under the slot's curve, display on;
    // without: display off. A negative slot is taken as 0.
    void ShowBandParameters(int kind, int slot, float gain, float q, bool show);

    // Builds a crossover of any slope into base + 0 (high-pass) or base + 1 (low-pass) from
    // cascaded sections in base + 3 ... base + 7, then places its handle. Returns false and
    // draws the filter flat (as bypassed) for a slope index outside 0 ... 20, or does
    // nothing and returns false when the slots do not fit.
    bool BuildCrossoverCurve(bool highPass, int slope, double freqHz, int base = HighPassSlot);

private:
    FilterCurve& At(int slot) { return curves_[static_cast<std::size_t>(slot)]; }
    const FilterCurve& At(int slot) const { return curves_[static_cast<std::size_t>(slot)]; }
    void ClearValues(FilterCurve& c);
    // The slot's storage to write its values into (made on first use).
    static std::span<double, kGridSize> Writable(FilterCurve& c);
    // target = sum of slots first ... first + count - 1, unwrapped.
    void SumSlots(FilterCurve& target, int first, int count);

    ResponseChart* chart_ = nullptr;
    bool phase_ = false;
    int bypassed_ = 0;               // slots 0 ... bypassed_ - 1 are left out of the total
    bool bypassedTotalShown_ = false;  // curve 47 is on the chart
    Biquad scratch_;
    std::vector<FilterCurve> curves_;
    std::function<void()> totalObserver_;
};

}  // namespace merida::curves
