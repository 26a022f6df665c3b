/*
 * Holds the window's plots and per-channel bit masks of what is out of date. MarkCurvesChanged
 * sets a channel's bit in stale_, in every same-side overlay mask and in overviewDirty_. channel()
 * rebuilds a stale plot from the model before handing it out, and the Take* calls clear one bit as
 * a chart copies that total.
 */
#include "ui/ResponseCurves.h"

#include "curves/CurveAssembly.h"
#include "model/UnitModel.h"

namespace merida {

namespace {

// The channels of ch's side as a mask of channel bits.
std::uint16_t SideMask(int ch) { return IsInput(ch) ? 0x000Fu : 0x0FF0u; }

bool SameSide(int a, int b) { return IsChannel(a) && IsChannel(b) && IsInput(a) == IsInput(b); }

std::uint16_t Bit(int ch) { return static_cast<std::uint16_t>(1u << ch); }

}  // namespace

curves::Plot& ResponseCurves::plot(int n) {
    return n >= 0 && n < kPlotCount ? plots_[static_cast<std::size_t>(n)] : spare_;
}

const curves::Plot& ResponseCurves::plot(int n) const {
    return n >= 0 && n < kPlotCount ? plots_[static_cast<std::size_t>(n)] : spare_;
}

curves::Plot& ResponseCurves::channel(int ch) {
    curves::Plot& p = plot(ch);
    // A non-channel number skips the rebuild and gets its plot or the spare as it is.
    if (IsChannel(ch) && (stale_ & Bit(ch)) != 0) {
        stale_ &= static_cast<std::uint16_t>(~Bit(ch));
        curves::RefreshChannelCurves(p, ch, model_);
    }
    return p;
}

std::span<const double> ResponseCurves::MagnitudeTotal(int ch) {
    curves::Plot& own = channel(ch);
    if (!own.PhaseMode()) return own.Values(curves::TotalSlot);
    // In phase view the total is rebuilt into the shared scratch plot, so the next call overwrites
    // this span.
    curves::RefreshChannelCurves(magnitude_, ch, model_);
    return magnitude_.Values(curves::TotalSlot);
}

void ResponseCurves::MarkCurvesChanged(int ch) {
    if (!IsChannel(ch)) return;
    stale_ |= Bit(ch);
    const std::uint16_t side = SideMask(ch);
    for (int c = 0; c < kChannelCount; ++c) {
        // Channel 5 sets bit 5 in the masks of channels 4-11 (0x0FF0), its own included.
        if ((Bit(c) & side) != 0) overlayDirty_[static_cast<std::size_t>(c)] |= Bit(ch);
    }
    overviewDirty_ |= Bit(ch);
}

void ResponseCurves::MarkAllChanged() {
    for (int ch = 0; ch < kChannelCount; ++ch) MarkCurvesChanged(ch);
}

bool ResponseCurves::IsOverlayDirty(int chart, int other) const {
    // SameSide also checks that chart is a channel before it indexes overlayDirty_.
    return SameSide(chart, other) && (overlayDirty_[static_cast<std::size_t>(chart)] & Bit(other)) != 0;
}

bool ResponseCurves::TakeOverlayDirty(int chart, int other) {
    if (!IsOverlayDirty(chart, other)) return false;
    overlayDirty_[static_cast<std::size_t>(chart)] &= static_cast<std::uint16_t>(~Bit(other));
    return true;
}

bool ResponseCurves::IsOverviewDirty(int ch) const { return IsChannel(ch) && (overviewDirty_ & Bit(ch)) != 0; }

bool ResponseCurves::TakeOverviewDirty(int ch) {
    if (!IsOverviewDirty(ch)) return false;
    overviewDirty_ &= static_cast<std::uint16_t>(~Bit(ch));
    return true;
}

}  // namespace merida
