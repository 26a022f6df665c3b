#pragma once
// Filling a channel's curves from the parameter model and the band editors: the curve work
// of the main window, kept here so that the window only wires it to its controls and the
// command line draws exactly what the window draws.
//
// Plot numbers: 0-3 the channel charts of inputs A-D, 4-11 outputs 1-8 (= channel number),
// 12 and 13 the overview charts, 14-17 the graphic EQ charts of inputs A-D.
//
// Values read from the model come from a file or a unit: a frequency index is limited to
// 0 ... 300 and a gain to 0 ... 240 steps (+-12 dB) before drawing, the Q index is looked up
// checked (Scales), a PEQ type outside the list draws flat and a crossover slope outside the
// list draws as bypassed. A channel or plot number out of range makes an operation do
// nothing.

#include "curves/Plot.h"

namespace merida {
class UnitModel;
}

namespace merida::curves {

inline constexpr int kFirstGeqPlot = 14;

// One PEQ band as its editor shows it.
struct BandSetting {
    double gain = 0.0;     // dB
    double freq = 1000.0;  // Hz
    double q = 3.0;
    int type = 0;  // PEQ type list index (0 ... 8; anything else draws flat)
    bool bypassed = false;
};

// Where RefreshPeqCurves reads a channel's bands: the band editor control in the window,
// the model elsewhere.
class PeqBandSource {
public:
    virtual ~PeqBandSource() = default;
    virtual int BandCount() const = 0;
    virtual BandSetting Band(int band) const = 0;
};

// The bands of channel `ch` as stored in the model, with their bypass bits. The model must
// outlive the source.
class ModelPeqBands final : public PeqBandSource {
public:
    ModelPeqBands(const UnitModel& model, int ch) : model_(model), ch_(ch) {}
    int BandCount() const override;
    BandSetting Band(int band) const override;

private:
    const UnitModel& model_;
    int ch_;
};

// Model step values to what is drawn (limited as described above).
double DrawnFrequency(int freqIndex);
double DrawnGain(int gainSteps);

// Every band into slots 0 ... n - 1 (a bypassed band flat with code Flat), its handle at the
// band's gain, then the total.
void RefreshPeqCurves(Plot& plot, int plotNumber, const PeqBandSource& bands);
// The 31 GEQ bands of input plotNumber - 14 as Peaks with Q 8.65, the total (flat while the
// graphic EQ is bypassed, the bands' sum dimmed behind it), and the chart's page update.
void RefreshGeqCurves(Plot& plot, int plotNumber, const UnitModel& model);
// The channel's high-pass (low-pass) crossover from the model into slot 31 (32), then the
// total.
void RefreshHighPassCurve(Plot& plot, int plotNumber, const UnitModel& model);
void RefreshLowPassCurve(Plot& plot, int plotNumber, const UnitModel& model);

// An input's graphic EQ as a whole into GeqTotalSlot of its channel plot (flat while the
// graphic EQ is bypassed; nothing on an output), so that the input's total is what the unit
// does. The caller sums the total.
void RefreshGeqTotal(Plot& plot, int channel, const UnitModel& model);
// The channel's EQ bypass from the model: while it is on, the PEQ bands are left out of the
// total (the unit applies only its crossovers and, on an input, its graphic EQ) and drawn
// dimmed; then the bands and the total again.
void RefreshEqBypass(Plot& plot, int channel, const UnitModel& model);
// Everything on a channel chart: the graphic EQ of an input, PEQ bands (left out of the
// total while the EQ is bypassed), both crossovers and the total.
void RefreshChannelCurves(Plot& plot, int channel, const UnitModel& model);

}  // namespace merida::curves
