#pragma once
// What a Plot needs from the chart it draws on. The chart control implements it; the
// response model never sees a widget. All values are copied by the callee before it
// returns; the model keeps ownership of its arrays.

#include <cstdint>
#include <span>

namespace merida::curves {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

class ResponseChart {
public:
    virtual ~ResponseChart() = default;

    // Adds curve `id` (X = 0, 1, ... values.size() - 1 in grid units, Y = values) or, for
    // an id already shown, replaces its points and keeps its colour and style. Style 0 is a
    // line. Redraws off screen; the screen is updated by UpdateCurvePage.
    virtual void FFTDraw(std::span<const double> values, int id, Rgb colour, int style) = 0;
    // Removes curve `id`; false when there is none.
    virtual bool RemovePlot(int id) = 0;
    // Handle `index` (0 ... 49) at (x grid units, y dB); kind 1 a numbered circle (PEQ band),
    // 2 "LPF", 3 "HPF".
    virtual void DrawBlock(double y, double x, Rgb colour, int index, bool hidden, int kind) = 0;
    // Whether handle `index` stands for a filter the unit does not apply now (a bypassed
    // band or crossover, a band of a bypassed EQ): drawn so that it reads as inactive.
    virtual void SetBlockBypassed(int index, bool bypassed) = 0;
    // The band parameters behind handle `index`, for the show-all texts.
    virtual void SetBlockParameter(int index, double frequency, double gain, double q, int code) = 0;
    // Parameter text of the selected band at (x grid units, gain dB).
    virtual void DrawParam(int kind, double gain, double x, float frequency, double q, Rgb colour) = 0;
    // The translucent fill under the selected band's curve.
    virtual void DrawCurveFill(int kind, std::span<const double> values) = 0;
    // Parameter text and fill on or off for later repaints.
    virtual void SetCurveDisplay(bool on) = 0;
    // Copies the finished plot page to the screen.
    virtual void UpdateCurvePage() = 0;
};

}  // namespace merida::curves
