// The measurement reader on any bytes. A refused file gives a reason (with its line number
// when one line is at fault); a read one holds at least ten finite points with rising
// frequencies above 0 Hz, and smoothing and interpolation keep every level finite and
// within the measured levels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/FuzzInput.h"
#include "measure/Measurement.h"

using namespace merida;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = measure::Read(std::span<const std::uint8_t>(data, size));
    if (!r.measurement) {
        FUZZ_CHECK(!r.error.empty());
        FUZZ_CHECK(r.line == 0 || r.error.rfind("line " + std::to_string(r.line) + ": ", 0) == 0);
        return 0;
    }
    const auto& m = *r.measurement;
    FUZZ_CHECK(m.size() >= measure::kMinPoints && m.db.size() == m.size());
    FUZZ_CHECK(m.phase.empty() || m.phase.size() == m.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        FUZZ_CHECK(std::isfinite(m.freq[i]) && m.freq[i] > 0.0 && std::isfinite(m.db[i]));
        if (i > 0) FUZZ_CHECK(m.freq[i] > m.freq[i - 1]);
    }
    const auto [lo, hi] = std::minmax_element(m.db.begin(), m.db.end());
    const double slack = 1e-9 * std::max(1.0, std::max(std::fabs(*lo), std::fabs(*hi)));
    // Levels near the double range overflow a sum; the checks below hold for real levels.
    if (std::fabs(*lo) > 1e150 || std::fabs(*hi) > 1e150 || m.High() / m.Low() > 1e30) return 0;
    const auto s = measure::Smooth(m, 6);
    FUZZ_CHECK(s.freq == m.freq);
    for (const double v : s.db) FUZZ_CHECK(std::isfinite(v) && v >= *lo - slack && v <= *hi + slack);
    for (const double f : {m.Low() / 2, m.Low(), std::sqrt(m.Low() * m.High()), m.High(), m.High() * 2}) {
        const double v = measure::LevelAt(m, f);
        FUZZ_CHECK(std::isfinite(v) && v >= *lo - slack && v <= *hi + slack);
    }
    return 0;
}
