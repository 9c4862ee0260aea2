// The FIR design services that tone matching runs on its "compute" command:
// the pooled double real FFT, the frequency-sampling design and the
// minimum-phase transform, alone and as the whole compute path. Message-thread
// work, so the figures are µs per call, not a share of the audio thread; the
// compute path must stay well inside one 64-frame block at 48 kHz (1.33 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/pedals/delay/FirDesign.h"
#include "dsp/pedals/delay/MinimumPhase.h"
#include "dsp/pedals/delay/RealFft.h"

namespace {

// A match curve of the tone-matching form: 2048 points at k/2048, a gentle
// tilt with a few broad bumps, within about ±9 dB.
struct MatchCurve {
    std::vector<float> f, g;
    MatchCurve() {
        for (int k = 0; k < kFirDesignTaps; ++k) {
            const double x = k / 2048.0;
            const double db = -3.0 * x + 6.0 * std::sin(9.0 * x) * std::exp(-2.0 * x);
            f.push_back(static_cast<float>(x));
            g.push_back(static_cast<float>(std::pow(10.0, db / 20.0)));
        }
    }
};

void BM_realFftRoundTrip4096(benchmark::State& state) {
    const RealFftLease lease(12);
    const RealFft& fft = *lease.get();
    const std::vector<float> noise = zorv::bench::benchNoise(4096, 0.5f);
    std::vector<double> data(noise.begin(), noise.end());
    for (auto _ : state) {
        fft.forward(data.data());
        fft.inverse(data.data());
        for (double& v : data)
            v *= fft.inverseScale();
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}

void BM_designFirFromCurve(benchmark::State& state) {
    const MatchCurve curve;
    std::vector<float> out(kFirDesignTaps);
    for (auto _ : state) {
        benchmark::DoNotOptimize(designFirFromCurve(kFirDesignTaps, curve.f.data(), curve.g.data(), out.data()));
        benchmark::ClobberMemory();
    }
}

void BM_makeMinimumPhase(benchmark::State& state) {
    const MatchCurve curve;
    std::vector<float> taps(kFirDesignTaps);
    if (!designFirFromCurve(kFirDesignTaps, curve.f.data(), curve.g.data(), taps.data())) {
        state.SkipWithError("design failed");
        return;
    }
    const std::vector<double> linear(taps.begin(), taps.end());
    std::vector<double> kernel(linear.size());
    for (auto _ : state) {
        kernel = linear;
        benchmark::DoNotOptimize(makeMinimumPhase(kernel.data()));
        benchmark::ClobberMemory();
    }
}

// Design, widen to double, minimum phase, back to float: the compute command.
void BM_toneMatchCompute(benchmark::State& state) {
    const MatchCurve curve;
    std::vector<float> taps(kFirDesignTaps);
    std::vector<double> kernel(kFirDesignTaps);
    for (auto _ : state) {
        bool ok = designFirFromCurve(kFirDesignTaps, curve.f.data(), curve.g.data(), taps.data());
        kernel.assign(taps.begin(), taps.end());
        ok = makeMinimumPhase(kernel.data()) && ok;
        for (int i = 0; i < kFirDesignTaps; ++i)
            taps[static_cast<size_t>(i)] = static_cast<float>(kernel[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(taps.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_realFftRoundTrip4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_designFirFromCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_makeMinimumPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_toneMatchCompute)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
