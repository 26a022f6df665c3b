#include "curves/Plot.h"

#include <algorithm>

#include "curves/Response.h"
#include "curves/Tables.h"

namespace merida::curves {

Plot::Plot(ResponseChart* chart) : chart_(chart), curves_(kSlotCount) {
    // The default slot is a 0 dB shelf: its response is exactly flat, which the value
    // initialisation already holds.
    for (int s = 0; s < kSlotCount; ++s) ComputeResponse(s);
}

const FilterCurve* Plot::Curve(int slot) const { return IsSlot(slot) ? &At(slot) : nullptr; }

std::span<const double> Plot::Values(int slot) const {
    if (!IsSlot(slot)) return {};
    return At(slot).values;
}

bool Plot::SetValues(int slot, std::span<const double> values) {
    if (!IsSlot(slot)) return false;
    FilterCurve& c = At(slot);
    const std::size_t n = std::min(values.size(), c.values.size());
    std::copy_n(values.begin(), n, c.values.begin());
    std::fill(c.values.begin() + static_cast<std::ptrdiff_t>(n), c.values.end(), 0.0);
    c.zero = std::all_of(c.values.begin(), c.values.end(), [](double v) { return v == 0.0; });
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

void Plot::ClearValues(FilterCurve& c) {
    if (!c.zero) c.values.fill(0.0);
    c.zero = true;
}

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
        EvaluatePhase(scratch_, fixup, c.freq, c.values);
    } else {
        EvaluateMagnitude(scratch_, c.values);
    }
    c.zero = false;
}

void Plot::SumSlots(FilterCurve& target, int first, int count) {
    bool started = false;
    for (int s = first; s < first + count; ++s) {
        const FilterCurve& c = At(s);
        if (c.zero) continue;  // adding exact zeros changes nothing
        if (!started) {
            target.values = c.values;
            started = true;
        } else {
            AddCurve(target.values, c.values);
        }
    }
    if (!started) {
        target.zero = false;  // force the clear: the target may hold stale values
        ClearValues(target);
        return;
    }
    target.zero = false;
}

void Plot::SumTotal(int channel) {
    FilterCurve& total = At(TotalSlot);
    SumSlots(total, 0, kSummedSlotCount);
    if (phase_ && !total.zero) WrapPhase(total.values);
    if (chart_) chart_->FFTDraw(total.values, TotalSlot, TotalColour(channel), 0);
}

void Plot::DrawSlot(int slot, Rgb colour) {
    if (!IsSlot(slot) || !chart_) return;
    chart_->FFTDraw(At(slot).values, slot, colour, 0);
}

void Plot::RemoveSlotCurve(int id) {
    if (chart_) chart_->RemovePlot(id);
}

void Plot::PlaceHandle(int slot, float y, int kind) {
    if (!IsSlot(slot) || !chart_) return;
    const FilterCurve& c = At(slot);
    chart_->DrawBlock(y, GridPosition(c.freq), HandleColour(slot), slot, false, kind);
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
    chart_->DrawCurveFill(kind, c.values);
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

    for (int s = first; s < first + kSectionSlotCount; ++s) SetSection(s, 0.0, 1000.0, kSectionQ, FilterCode::Flat, 0.0F, 0.0F);

    const std::optional<int> row = SlopeRow(slope);
    // Bypass, and a corrupt stored slope: the result is flat at the crossover frequency.
    if (!row || *row == 0 || *row == 1) {
        const bool bw6 = row && *row == 1;
        SetSection(result, 0.0, freqHz, kSectionQ, bw6 ? firstOrder : FilterCode::Flat, bw6 ? 1.0F : 0.0F, 0.0F);
        // The handle follows the frequency for every slope, so a bypassed or 6 dB crossover
        // can still be found and dragged.
        PlaceHandle(result, 0.0F, handle);
        return row.has_value();
    }

    int last = -1;  // the last section written
    auto section = [&](int slot, FilterCode code, float c1, float c2) {
        SetSection(slot, 0.0, freqHz, kSectionQ, code, c1, c2);
        last = slot;
    };
    auto lrPart = [&](int slot, const LrSection& part) {
        section(slot, part.order == 1 ? firstOrder : secondOrder, part.c1, 0.0F);
    };

    if (*row >= 2 && *row <= 8) {
        const ButterworthRow& bw = ButterworthTable[static_cast<std::size_t>(*row - 1)];
        if (bw.firstOrder) section(first, firstOrder, 1.0F, 0.0F);
        for (int j = 0; j < bw.sections; ++j) section(first + 1 + j, secondOrder, bw.c1[static_cast<std::size_t>(j)], 0.0F);
    } else if (*row >= 9 && *row <= 16) {
        const BesselRow& be = BesselTable[static_cast<std::size_t>(*row - 9)];
        if (be.firstOrderC1 > 0.0F) section(first, firstOrder, be.firstOrderC1, 0.0F);
        for (int j = 0; j < be.sections; ++j) {
            const BesselPair& p = be.pairs[static_cast<std::size_t>(j)];
            section(first + 1 + j, general, p.c1, p.c2);
        }
    } else {
        // Linkwitz-Riley: the two halves side by side, first parts in first / first + 1,
        // second parts in first + 2 / first + 3.
        const LinkwitzRileyHalf& half = LinkwitzRileyHalves[static_cast<std::size_t>(*row - 17)];
        for (int p = 0; p < half.sections; ++p) {
            lrPart(first + 2 * p, half.parts[static_cast<std::size_t>(p)]);
            lrPart(first + 2 * p + 1, half.parts[static_cast<std::size_t>(p)]);
        }
    }

    // The result carries the crossover frequency and the last section's code (for the
    // handle's registered parameters); its values are the unwrapped sum of the sections,
    // so it is not evaluated on its own.
    FilterCurve& out = At(result);
    const FilterCurve& from = At(last);
    out.gain = 0.0;
    out.freq = freqHz;
    out.q = kSectionQ;
    out.code = from.code;
    out.c1 = from.c1;
    out.c2 = from.c2;
    SumSlots(out, first, kSectionSlotCount);
    PlaceHandle(result, 0.0F, handle);
    return true;
}

}  // namespace merida::curves
