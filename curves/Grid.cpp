/*
 * Builds the shared frequency grid once and converts between grid indices and frequencies.
 * MakeGrid fills every table, Grid keeps them in a function-local static, and the two converters
 * read or invert the same logarithmic spacing.
 */
#include "curves/Grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace merida::curves {
namespace {

std::unique_ptr<FrequencyGrid> MakeGrid() {
    auto g = std::make_unique<FrequencyGrid>();
    // Step in log10 per point: point 4096 would land on 48000 Hz, so point 4095 stays just below
    // it.
    const double step = std::log10(kGridTop) / kGridSize;
    for (int i = 0; i < kGridSize; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const double f = std::pow(10.0, i * step);
        const double w = std::numbers::pi * f / kGridTop;
        g->freq[at] = f;
        g->omega[at] = w;
        const double sh = std::sin(0.5 * w);
        const double ch = std::cos(0.5 * w);
        g->sinHalfSq[at] = sh * sh;
        g->cosHalfSq[at] = ch * ch;
        g->sinOmega[at] = std::sin(w);
    }
    return g;
}

}  // namespace

const FrequencyGrid& Grid() {
    static const std::unique_ptr<FrequencyGrid> grid = MakeGrid();
    return *grid;
}

double GridFrequency(int i) {
    return Grid().freq[static_cast<std::size_t>(std::clamp(i, 0, kGridSize - 1))];
}

double GridPosition(double freqHz) {
    // The negated test also sends NaN to -infinity.
    if (!(freqHz > 0.0)) return -std::numeric_limits<double>::infinity();
    return kGridSize * std::log10(freqHz) / std::log10(kGridTop);
}

}  // namespace merida::curves
