/*
 * Builds a ChannelPart from one channel of the model; an invalid channel gives an empty part.
 * Bands below count go into current, with a bypassed band at 0 dB. The other active bands, and the
 * crossovers when asked for, are summed on the plot into the fixed curve.
 */
#include "measure/ChannelPart.h"

#include "curves/CurveAssembly.h"
#include "curves/Plot.h"
#include "curves/Tables.h"
#include "model/Scales.h"
#include "model/UnitModel.h"

namespace merida::measure {

ChannelPart TakeChannelPart(const UnitModel& model, int ch, int count, bool withCrossovers) {
    ChannelPart part;
    if (!IsChannel(ch)) return part;
    curves::Plot plot;
    for (int b = 0; b < PeqBandCount(ch); ++b) {
        const PeqBand band = model.GetPeqBand(ch, b);
        const bool bypassed = model.IsPeqBandBypassed(ch, b);
        if (b < count) {
            PeqBand now = band;
            if (bypassed) now.gain = kEqGainZero;
            part.current.push_back(now);
        }
        // Fitted and bypassed bands are drawn flat so they add nothing to fixed.
        if (b < count || bypassed) {
            plot.SetFilter(b, 0.0, 1000.0, 3.0, curves::FilterCode::Flat);
        } else {
            plot.SetFilter(b, curves::DrawnGain(band.gain), curves::DrawnFrequency(band.frequency), QIndexToQ(band.q),
                           curves::PeqCode(band.type));
        }
    }
    if (withCrossovers) {
        curves::RefreshHighPassCurve(plot, ch, model);
        curves::RefreshLowPassCurve(plot, ch, model);
    }
    plot.SumTotal(ch);
    const auto values = plot.Values(curves::TotalSlot);
    part.fixed.assign(values.begin(), values.end());
    const XoverParams x = model.GetXover(ch);
    // A frequency is recorded only for a nonzero slope row, with an unknown type counting as off;
    // this happens even when withCrossovers is false.
    if (curves::SlopeRow(x.highPassType).value_or(0) != 0) part.highPassHz = curves::DrawnFrequency(x.highPassFrequency);
    if (curves::SlopeRow(x.lowPassType).value_or(0) != 0) part.lowPassHz = curves::DrawnFrequency(x.lowPassFrequency);
    return part;
}

}  // namespace merida::measure
