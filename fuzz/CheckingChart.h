/*
 * Implements every ResponseChart callback as a FUZZ_CHECK assertion, so a fuzz target driving a
 * Plot aborts on the first value or index the chart control could not take. Curve and handle data
 * are checked and then dropped, and draws counts FFTDraw calls for the target.
 */
#pragma once
// A chart that draws nothing and checks what a Plot hands it: whole grids of finite
// values, handles at finite places with indices the chart control can hold.

#include <cmath>
#include <cstddef>
#include <span>

#include "curves/Grid.h"
#include "curves/ResponseChart.h"
#include "fuzz/FuzzInput.h"

namespace merida::fuzz {

class CheckingChart final : public curves::ResponseChart {
public:
    int draws = 0;

    void FFTDraw(std::span<const double> values, int id, curves::Rgb, int) override {
        ++draws;
        FUZZ_CHECK(values.size() == static_cast<std::size_t>(curves::kGridSize));
        // Curve ids are held to 0 ... 47, fewer than the 50 handle indices.
        FUZZ_CHECK(id >= 0 && id < 48);
        for (const double v : values) FUZZ_CHECK(std::isfinite(v));
    }
    // Always reports success, so a Plot never sees a missing curve here.
    bool RemovePlot(int) override { return true; }
    void DrawBlock(double y, double x, curves::Rgb, int index, bool, int kind) override {
        FUZZ_CHECK(std::isfinite(y) && std::isfinite(x));
        FUZZ_CHECK(index >= 0 && index < 50);
        FUZZ_CHECK(kind >= 1 && kind <= 3);
    }
    void SetBlockBypassed(int index, bool) override { FUZZ_CHECK(index >= 0 && index < 50); }
    void SetBlockParameter(int index, double frequency, double gain, double q, int) override {
        FUZZ_CHECK(index >= 0 && index < 50);
        // The frequency must also be above zero, not only finite.
        FUZZ_CHECK(std::isfinite(frequency) && frequency > 0 && std::isfinite(gain) && std::isfinite(q));
    }
    void DrawParam(int, double gain, double x, float frequency, double q, curves::Rgb) override {
        FUZZ_CHECK(std::isfinite(gain) && std::isfinite(x) && std::isfinite(frequency) && std::isfinite(q));
    }
    void DrawCurveFill(int, std::span<const double> values) override {
        // Only the length is checked; the fill values may be non-finite, unlike FFTDraw's.
        FUZZ_CHECK(values.size() == static_cast<std::size_t>(curves::kGridSize));
    }
    void SetCurveDisplay(bool) override {}
    void UpdateCurvePage() override {}
};

}  // namespace merida::fuzz
