/*
 * Times the measure library's Fit on a synthetic loudspeaker curve with one to nine bands, and
 * with nine bands on each measurement file kept as test data. A third case parses a tab-separated
 * text version of the synthetic curve with Read and passes it to Smooth with argument 6. Counters
 * carry the RMS figures of the last fit run.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "measure/Fit.h"
#include "measure/Measurement.h"

using namespace merida::measure;

namespace {

// A loudspeaker-like response: a bass roll-off, a few resonances and a tweeter rise, at
// 1/48 octave from 20 Hz to 20 kHz.
Measurement Speaker() {
    Measurement m;
    // Each step multiplies by 2^(1/48), so there are about 479 points from 20 Hz up to 20 kHz.
    for (double f = 20.0; f <= 20000.0; f *= std::exp2(1.0 / 48.0)) {
        // Octaves from 1 kHz: 250 Hz gives -2 and 4 kHz gives +2.
        const double o = std::log2(f / 1000.0);
        // The roll-off term is -6 dB at 60 Hz and about -11.85 dB at 20 Hz. The last term is a
        // bump of +3 dB at 9 kHz that falls to +1.5 dB at 7.5 and 10.5 kHz.
        double db = 85.0 - 12.0 / (1.0 + std::pow(f / 60.0, 4.0)) + 2.5 * std::sin(3.1 * o) + 1.5 * std::sin(7.3 * o + 1.0) +
                    0.8 * std::sin(17.0 * o) + 3.0 / (1.0 + std::pow((f - 9000.0) / 1500.0, 2.0));
        m.freq.push_back(f);
        m.db.push_back(db);
    }
    return m;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_FitSynthetic(benchmark::State& state) {
    const Measurement m = Speaker();
    FitOptions o;
    o.bands = static_cast<int>(state.range(0));
    double rms = 0.0;
    for (auto _ : state) {
        const FitResult r = Fit(m, o);
        // Only the last iteration's figure reaches the counter.
        rms = r.rmsAfter;
        benchmark::DoNotOptimize(r.bands.data());
    }
    state.counters["rms_dB"] = rms;
}
BENCHMARK(BM_FitSynthetic)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);

void BM_FitFile(benchmark::State& state, const char* name) {
    const auto read = Read(std::string_view(Slurp(std::string(MERIDA_MEASURE_DATA) + "/" + name)));
    if (!read.measurement) {
        state.SkipWithError(("cannot read " + std::string(name) + ": " + read.error).c_str());
        return;
    }
    FitOptions o;
    o.bands = 9;
    // Declared outside the loop so the counters after it report the last fit.
    FitResult r;
    for (auto _ : state) {
        r = Fit(*read.measurement, o);
        benchmark::DoNotOptimize(r.bands.data());
    }
    state.counters["rms_before_dB"] = r.rmsBefore;
    state.counters["rms_after_dB"] = r.rmsAfter;
}

void BM_ReadAndSmooth(benchmark::State& state) {
    std::string text;
    const Measurement m = Speaker();
    // One frequency and dB pair per line, tab-separated, each printed by std::to_string with six
    // decimals.
    for (std::size_t i = 0; i < m.size(); ++i) text += std::to_string(m.freq[i]) + "\t" + std::to_string(m.db[i]) + "\n";
    for (auto _ : state) {
        const auto r = Read(std::string_view(text));
        benchmark::DoNotOptimize(Smooth(*r.measurement, 6).db.data());
    }
}
BENCHMARK(BM_ReadAndSmooth)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every real measurement kept as test data, 9 bands.
const int kRegisterFileBenchmarks = [] {
    // Runs during static initialisation, so the three benchmarks are registered before the
    // benchmarks are run. Each is named BM_FitFile/ plus the file name.
    for (const char* name : {"edifier-r1280t-in-room.txt", "edifier-r1280t-on-axis.txt", "kef-r3-in-room.txt"})
        benchmark::RegisterBenchmark((std::string("BM_FitFile/") + name).c_str(), BM_FitFile, name)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();
