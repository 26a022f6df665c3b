#include "curves/Plot.h"

#include <cmath>

#include <algorithm>
#include <array>
#include <optional>

#include "curves/Response.h"
#include "curves/Tables.h"

namespace merida::curves {

namespace {
alignas(64) const std::array<double, kGridSize> kFlat{};
}  // namespace

std::span<const double, kGridSize> FilterCurve::values() const {
    return zero || !storage ? std::span<const double, kGridSize>(kFlat) : std::span<const double, kGridSize>(storage->v);
}

std::span<double, kGridSize> Plot::Writable(FilterCurve& c) {
    if (!c.storage) c.storage = std::make_unique_for_overwrite<FilterCurve::Storage>();
    return c.storage->v;
}

Plot::Plot(ResponseChart* chart) : chart_(chart), curves_(kSlotCount) {
    // The default slot is a 0 dB shelf: its response is exactly flat, as a new slot is.
    for (int s = 0; s < kSlotCount; ++s) ComputeResponse(s);
}

const FilterCurve* Plot::Curve(int slot) const { return IsSlot(slot) ? &At(slot) : nullptr; }

std::span<const double> Plot::Values(int slot) const {
    if (!IsSlot(slot)) return {};
    return At(slot).values();
}

bool Plot::SetValues(int slot, std::span<const double> values) {
    if (!IsSlot(slot)) return false;
    FilterCurve& c = At(slot);
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(kGridSize));
    if (std::all_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), [](double v) { return v == 0.0; })) {
        c.zero = true;
        return true;
    }
    const std::span<double, kGridSize> out = Writable(c);
    std::copy_n(values.begin(), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0.0);
    c.zero = false;
    return true;
}

bool Plot::SetFilter(int slot, double gainDb, double freqHz, double q, FilterCode code) {
    if (!IsSlot(slot)) return false;
    FilterCurve& c = At(slot);
    c.gain = gainDb;
    c.freq = freqHz;
    c.q = q;
    c.code = code;
    ComputeResponse(slot);
    return true;
}

bool Plot::SetSection(int slot, double gainDb, double freqHz, double q, FilterCode code, float c1, float c2) {
    if (!IsSlot(slot)) return false;
    FilterCurve& c = At(slot);
    c.c1 = c1;
    c.c2 = c2;
    return SetFilter(slot, gainDb, freqHz, q, code);
}

void Plot::SetPhaseMode(bool phase) {
    phase_ = phase;
    for (FilterCurve& c : curves_) c.phase = phase;
}

bool Plot::ComputeCoefficients(int slot) {
    if (!IsSlot(slot)) return false;
    const auto coefficients = DesignBiquad(At(slot).Params());
    if (!coefficients) return false;
    scratch_ = *coefficients;
    return true;
}

void Plot::ClearValues(FilterCurve& c) { c.zero = true; }

void Plot::ComputeResponse(int slot) {
    if (!IsSlot(slot)) return;
    FilterCurve& c = At(slot);
    // No coefficients (PEQ type 9 or a corrupt stored type): flat rather than the previous
    // slot's leftovers in the scratch.
    if (!ComputeCoefficients(slot)) {
        ClearValues(c);
        return;
    }
    const PhaseFixup fixup = PhaseFixupFor(c.code, c.gain);
    // Equal numerator and denominator (0 dB peaks and shelves, bypassed bands, unused
    // sections) give exactly 0 everywhere; only the all-pass fix-up would move that.
    if (scratch_.IsIdentity() && !fixup.addAboveF0) {
        ClearValues(c);
        return;
    }
    if (c.phase) {
        EvaluatePhase(scratch_, fixup, c.freq, Writable(c));
    } else {
        EvaluateMagnitude(scratch_, Writable(c));
    }
    c.zero = false;
}

void Plot::SumSlots(FilterCurve& target, int first, int count) {
    // Flat slots add exact zeros: leave them out.
    std::array<const double*, kSlotCount> used{};
    std::size_t n = 0;
    for (int s = first; s < first + count; ++s) {
        const FilterCurve& c = At(s);
        if (!c.zero) used[n++] = c.values().data();
    }
    if (n == 0) {
        ClearValues(target);
        return;
    }
    SumCurves(Writable(target), std::span<const double* const>(used.data(), n));
    target.zero = false;
}

void Plot::SetBypassedSection(int count) { bypassed_ = std::clamp(count, 0, HighPassSlot); }

void Plot::SumTotal(int channel) {
    FilterCurve& total = At(TotalSlot);
    SumSlots(total, bypassed_, kSummedSlotCount - bypassed_);
    if (phase_ && !total.zero) WrapPhase(Writable(total));
    if (bypassed_ > 0) {
        FilterCurve& with = At(BypassedTotalSlot);
        SumSlots(with, 0, kSummedSlotCount);
        if (phase_ && !with.zero) WrapPhase(Writable(with));
        // Added before the total is drawn again: a new curve goes behind the ones shown.
        if (chart_) chart_->FFTDraw(with.values(), BypassedTotalSlot, Dimmed(TotalColour(channel)), 0);
        bypassedTotalShown_ = true;
    } else if (bypassedTotalShown_) {
        if (chart_) chart_->RemovePlot(BypassedTotalSlot);
        bypassedTotalShown_ = false;
    }
    if (chart_) chart_->FFTDraw(total.values(), TotalSlot, TotalColour(channel), 0);
    if (totalObserver_) totalObserver_();
}

void Plot::DrawSlot(int slot, Rgb colour) {
    if (!IsSlot(slot) || !chart_) return;
    chart_->FFTDraw(At(slot).values(), slot, colour, 0);
}

void Plot::RemoveSlotCurve(int id) {
    if (chart_) chart_->RemovePlot(id);
}

float Plot::HandleLevel(int slot, float y) const {
    if (!phase_ || !IsSlot(slot)) return y;
    const FilterCurve& c = At(slot);
    if (c.zero) return 0.0F;
    const auto at = static_cast<std::size_t>(std::clamp(std::lround(GridPosition(c.freq)), 0L, static_cast<long>(kGridSize - 1)));
    return static_cast<float>(c.values()[at]);
}

void Plot::PlaceHandle(int slot, float y, int kind) {
    if (!IsSlot(slot) || !chart_) return;
    const FilterCurve& c = At(slot);
    chart_->DrawBlock(HandleLevel(slot, y), GridPosition(c.freq), HandleColour(slot), slot, false, kind);
    chart_->SetBlockBypassed(slot, c.code == FilterCode::Flat || (kind == kHandlePeqBand && slot < bypassed_));
    chart_->SetBlockParameter(slot, c.freq, c.gain, c.q, static_cast<int>(c.code));
}

void Plot::ShowBandParameters(int kind, int slot, float gain, float q, bool show) {
    if (!chart_) return;
    if (!show) {
        chart_->SetCurveDisplay(false);
        return;
    }
    slot = std::max(slot, 0);
    if (!IsSlot(slot)) return;
    const FilterCurve& c = At(slot);
    chart_->DrawParam(kind, gain, GridPosition(c.freq), static_cast<float>(c.freq), q, colour::Yellow);
    chart_->DrawCurveFill(kind, c.values());
    chart_->SetCurveDisplay(true);
}

bool Plot::BuildCrossoverCurve(bool highPass, int slope, double freqHz, int base) {
    constexpr int kSpan = 3 + kSectionSlotCount;  // result pair, total, five sections
    if (base < 0 || base + kSpan > kSlotCount) return false;
    const int result = base + (highPass ? 0 : 1);
    const int first = base + 3;
    const FilterCode firstOrder = highPass ? FilterCode::HighPassSection1 : FilterCode::LowPassSection1;
    const FilterCode secondOrder = highPass ? FilterCode::HighPassSection2 : FilterCode::LowPassSection2;
    const FilterCode general = highPass ? FilterCode::HighPassSection2General : FilterCode::LowPassSection2General;
    const int handle = highPass ? kHandleHighPass : kHandleLowPass;

    // The five sections, unused ones Flat. Each slot is then written once (a rebuild per
    // mouse move must not clear and refill slots it is about to overwrite).
    struct Section {
        FilterCode code = FilterCode::Flat;
        float c1 = 0.0F;
        float c2 = 0.0F;
    };
    std::array<Section, kSectionSlotCount> plan{};
    const std::optional<int> row = SlopeRow(slope);
    const int r = row.value_or(0);  // a corrupt stored slope draws as bypassed
    if (r >= 2 && r <= 8) {
        const ButterworthRow& bw = ButterworthTable[static_cast<std::size_t>(r - 1)];
        if (bw.firstOrder) plan[0] = {firstOrder, 1.0F, 0.0F};
        for (int j = 0; j < bw.sections; ++j) plan[static_cast<std::size_t>(1 + j)] = {secondOrder, bw.c1[static_cast<std::size_t>(j)], 0.0F};
    } else if (r >= 9 && r <= 16) {
        const BesselRow& be = BesselTable[static_cast<std::size_t>(r - 9)];
        if (be.firstOrderC1 > 0.0F) plan[0] = {firstOrder, be.firstOrderC1, 0.0F};
        for (int j = 0; j < be.sections; ++j) {
            const BesselPair& p = be.pairs[static_cast<std::size_t>(j)];
            plan[static_cast<std::size_t>(1 + j)] = {general, p.c1, p.c2};
        }
    } else if (r >= 17 && r <= 20) {
        // Linkwitz-Riley: the two identical halves side by side, first parts in the first
        // two sections, second parts in the next two.
        const LinkwitzRileyHalf& half = LinkwitzRileyHalves[static_cast<std::size_t>(r - 17)];
        for (int p = 0; p < half.sections; ++p) {
            const LrSection& part = half.parts[static_cast<std::size_t>(p)];
            const Section s{part.order == 1 ? firstOrder : secondOrder, part.c1, 0.0F};
            plan[static_cast<std::size_t>(2 * p)] = s;
            plan[static_cast<std::size_t>(2 * p + 1)] = s;
        }
    }

    int last = -1;  // the last section written
    for (int k = 0; k < kSectionSlotCount; ++k) {
        const Section& s = plan[static_cast<std::size_t>(k)];
        if (s.code == FilterCode::Flat) {
            SetSection(first + k, 0.0, 1000.0, kSectionQ, FilterCode::Flat, 0.0F, 0.0F);
        } else {
            SetSection(first + k, 0.0, freqHz, kSectionQ, s.code, s.c1, s.c2);
            last = first + k;
        }
    }

    if (r <= 1) {
        // Bypass and Butterworth 6 are the result slot itself.
        const bool bw6 = r == 1;
        SetSection(result, 0.0, freqHz, kSectionQ, bw6 ? firstOrder : FilterCode::Flat, bw6 ? 1.0F : 0.0F, 0.0F);
    } else {
        // The result carries the crossover frequency and the last section's code (for the
        // handle's registered parameters); its values are the unwrapped sum of the
        // sections, so it is not evaluated on its own.
        FilterCurve& out = At(result);
        const FilterCurve& from = At(last);
        out.gain = 0.0;
        out.freq = freqHz;
        out.q = kSectionQ;
        out.code = from.code;
        out.c1 = from.c1;
        out.c2 = from.c2;
        SumSlots(out, first, kSectionSlotCount);
    }
    // The handle follows the frequency for every slope, so a bypassed or 6 dB crossover can
    // still be found and dragged.
    PlaceHandle(result, 0.0F, handle);
    return row.has_value();
}

}  // namespace merida::curves
