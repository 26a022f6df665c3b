#pragma once
// The response model's fixed frequency grid and its units.
//
// Every curve is a digital response at the unit's 96 kHz sample rate, evaluated on 4096
// logarithmically spaced points from 1 Hz (point 0) to just below 48 kHz (point 4095):
// f_i = 48000^(i / 4096) Hz, omega_i = pi * f_i / 48000 radians per sample. The charts'
// X axis is in grid units, so GridPosition is also the screen mapping of a frequency.
//
// Values are dB in magnitude mode. In phase mode they are in units of 10 degrees: the
// charts span -18 ... +18 for both, and +-18 stands for +-180 degrees.

#include <array>
#include <numbers>

namespace merida::curves {

inline constexpr double kSampleRate = 96000.0;  // Hz
inline constexpr double kGridTop = 48000.0;     // Hz, Nyquist
inline constexpr int kGridSize = 4096;
// Chart full scale (18) over 180 degrees, times degrees per radian: 18/pi units per radian.
inline constexpr double kPhaseFullScale = 18.0;
inline constexpr double kPhaseScale = kPhaseFullScale / 180.0 * (180.0 / std::numbers::pi);
inline constexpr double kDegreesPerPhaseUnit = 10.0;

// Per-point values that never change, computed once on first use (thread-safe static
// initialisation) and shared by every Plot. Arrays are cache-line aligned for the
// vectorised evaluators.
struct FrequencyGrid {
    alignas(64) std::array<double, kGridSize> freq;  // Hz
    alignas(64) std::array<double, kGridSize> omega;  // radians per sample
    // |H|^2 and the phase terms of a biquad are short polynomials in sin^2(omega/2) or
    // cos^2(omega/2) (see Response.cpp); both are kept, each accurate to the last bit at
    // its own end of the band where the other one would cancel.
    alignas(64) std::array<double, kGridSize> sinHalfSq;  // sin^2(omega / 2)
    alignas(64) std::array<double, kGridSize> cosHalfSq;  // cos^2(omega / 2)
    alignas(64) std::array<double, kGridSize> sinOmega;   // sin(omega)
};
const FrequencyGrid& Grid();

// Frequency of grid point i in Hz; i is clamped to 0 ... 4095.
double GridFrequency(int i);

// Fractional grid index of a frequency: 4096 * log10(f) / log10(48000). 1000 Hz gives
// about 2624.9. f <= 0 gives -infinity (the chart draws nothing there).
double GridPosition(double freqHz);

}  // namespace merida::curves
