/*
 * Turns the model's stored steps into drawn values and writes them into a Plot's filter slots, one
 * group of curves at a time: PEQ bands from any PeqBandSource, the graphic EQ bands, the
 * crossovers and the graphic EQ's sum. Most refresh functions end with SumTotal so the plot's
 * total matches its slots. RefreshGeqTotal only fills its slot and leaves the sum to a later step.
 * RefreshChannelCurves runs the steps in an order that relies on this, and each function returns
 * at once for a channel, input or plot number out of range.
 */
#include "curves/CurveAssembly.h"

#include <algorithm>

#include "curves/Tables.h"
#include "model/UnitModel.h"
#include "model/Scales.h"

namespace merida::curves {

// Clamping first means a step value from a file or unit that lies outside its range draws at the
// nearest end of that range.
double DrawnFrequency(int freqIndex) { return FreqIndexToHz(kFreqIndexRange.Clamp(freqIndex)); }
double DrawnGain(int gainSteps) { return GainStepsToDb(kEqGainRange.Clamp(gainSteps)); }

int ModelPeqBands::BandCount() const { return IsChannel(ch_) ? PeqBandCount(ch_) : 0; }

BandSetting ModelPeqBands::Band(int band) const {
    const PeqBand b = model_.GetPeqBand(ch_, band);
    BandSetting s;
    s.gain = DrawnGain(b.gain);
    s.freq = DrawnFrequency(b.frequency);
    s.q = QIndexToQ(b.q);
    s.type = b.type;
    s.bypassed = model_.IsPeqBandBypassed(ch_, band);
    return s;
}

void RefreshPeqCurves(Plot& plot, int plotNumber, const PeqBandSource& bands) {
    // A band source can never fill the crossover and total slots.
    const int count = std::min(bands.BandCount(), HighPassSlot);
    for (int i = 0; i < count; ++i) {
        const BandSetting b = bands.Band(i);
        // A bypassed band keeps its frequency and Q but adds 0 dB as Flat, while its handle still
        // sits at the stored gain.
        if (b.bypassed) {
            plot.SetFilter(i, 0.0, b.freq, b.q, FilterCode::Flat);
        } else {
            plot.SetFilter(i, b.gain, b.freq, b.q, PeqCode(b.type));
        }
        plot.PlaceHandle(i, static_cast<float>(b.gain), kHandlePeqBand);
    }
    plot.SumTotal(plotNumber);
}

void RefreshGeqCurves(Plot& plot, int plotNumber, const UnitModel& model) {
    // Plots 14 to 17 become inputs 0 to 3, e.g. plot 15 is input 1; any other plot number fails
    // IsInput and draws nothing.
    const int input = plotNumber - kFirstGeqPlot;
    if (!IsInput(input)) return;
    for (int i = 0; i < kGeqBandCount; ++i) {
        plot.SetFilter(i, DrawnGain(model.GetGeqBand(input, i)), GeqCentres[static_cast<std::size_t>(i)], kGeqQ,
                       FilterCode::Peak);
    }
    plot.SetBypassedSection(model.IsGeqBypassed(input) ? kGeqBandCount : 0);
    plot.SumTotal(plotNumber);
    if (ResponseChart* chart = plot.Chart()) chart->UpdateCurvePage();
}

void RefreshHighPassCurve(Plot& plot, int plotNumber, const UnitModel& model) {
    if (!IsChannel(plotNumber)) return;
    const XoverParams x = model.GetXover(plotNumber);
    plot.BuildCrossoverCurve(true, x.highPassType, DrawnFrequency(x.highPassFrequency), HighPassSlot);
    plot.SumTotal(plotNumber);
}

void RefreshLowPassCurve(Plot& plot, int plotNumber, const UnitModel& model) {
    if (!IsChannel(plotNumber)) return;
    const XoverParams x = model.GetXover(plotNumber);
    plot.BuildCrossoverCurve(false, x.lowPassType, DrawnFrequency(x.lowPassFrequency), HighPassSlot);
    plot.SumTotal(plotNumber);
}

void RefreshGeqTotal(Plot& plot, int channel, const UnitModel& model) {
    if (!IsInput(channel)) return;
    if (model.IsGeqBypassed(channel)) {
        plot.SetFilter(GeqTotalSlot, 0.0, 1000.0, kGeqQ, FilterCode::Flat);
        return;
    }
    // The bands are summed in a separate Plot with the same phase mode, so the copied total is in
    // the channel plot's units and the channel's own band slots are untouched.
    Plot geq;
    geq.SetPhaseMode(plot.PhaseMode());
    for (int i = 0; i < kGeqBandCount; ++i) {
        geq.SetFilter(i, DrawnGain(model.GetGeqBand(channel, i)), GeqCentres[static_cast<std::size_t>(i)], kGeqQ,
                      FilterCode::Peak);
    }
    geq.SumTotal(kFirstGeqPlot + channel);
    plot.SetValues(GeqTotalSlot, geq.Values(TotalSlot));
}

void RefreshEqBypass(Plot& plot, int channel, const UnitModel& model) {
    if (!IsChannel(channel)) return;
    plot.SetBypassedSection(model.IsEqBypassed(channel) ? PeqBandCount(channel) : 0);
    RefreshPeqCurves(plot, channel, ModelPeqBands(model, channel));
}

// The GEQ total goes first because it does not sum; each later step sums, so the final total
// includes it.
void RefreshChannelCurves(Plot& plot, int channel, const UnitModel& model) {
    if (!IsChannel(channel)) return;
    RefreshGeqTotal(plot, channel, model);
    RefreshEqBypass(plot, channel, model);
    RefreshHighPassCurve(plot, channel, model);
    RefreshLowPassCurve(plot, channel, model);
}

}  // namespace merida::curves
