// The cabinet convolution and the microphone run, with flush-to-zero set as
// on the audio thread. "core%" is the share of one core the block costs at
// its rate: ns per sample × rate / 10^7.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "dsp/framework/CabSim.h"
#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MicSim.h"

namespace {

using zorv::bench::benchNoise;

void counters(benchmark::State& state, int frames, double rate) { zorv::bench::reportPerSample(state, frames, rate); }

template <class Body>
void runBlocks(benchmark::State& state, double rate, Body&& body) {
    ScopedDenormalGuard denormals;
    const int frames = static_cast<int>(state.range(0));
    const std::vector<float> in = benchNoise(frames, 0.5f);
    std::vector<float> out(static_cast<size_t>(frames));
    for (auto _ : state) {
        body(in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    counters(state, frames, rate);
}

// Entry 1 at a rate with a forced count, as an amplifier model runs it.
void cabinet(benchmark::State& state, float rate, int taps) {
    LibCommon::setSharedSampleRate(rate);
    CabSim cab;
    cab.setCabinet(1);
    cab.setTapCount(taps);
    runBlocks(state, rate, [&](const float* in, float* out, int n) { cab.process(in, out, n); });
    LibCommon::setSharedSampleRate(44100.0f);
}

void BM_CabSim48k1024Taps(benchmark::State& state) { cabinet(state, 48000.0f, 1024); }
void BM_CabSim96k1114Taps(benchmark::State& state) { cabinet(state, 96000.0f, 1114); }

// The baseline: a direct-form 1024-tap loop over a linear history.
void BM_DirectFir1024Taps(benchmark::State& state) {
    constexpr int taps = 1024;
    const std::vector<float> h = benchNoise(taps, 0.1f);
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> history(static_cast<size_t>(taps - 1 + frames), 0.0f);
    runBlocks(state, 48000.0, [&](const float* in, float* out, int n) {
        std::copy(in, in + n, history.begin() + (taps - 1));
        for (int i = 0; i < n; ++i) {
            const float* x = history.data() + i + taps - 1;
            float acc = 0.0f;
            for (int k = 0; k < taps; ++k)
                acc += h[k] * x[-k];
            out[i] = acc;
        }
        std::copy(history.end() - (taps - 1), history.end(), history.begin());
    });
}

void BM_MicSimThreeStages48k(benchmark::State& state) {
    LibCommon::setSharedSampleRate(48000.0f);
    MicSim mic;
    mic.setMic(6);
    runBlocks(state, 48000.0, [&](const float* in, float* out, int n) {
        std::copy(in, in + n, out);
        CabFilterBank::process(mic, nullptr, out, n);
    });
    LibCommon::setSharedSampleRate(44100.0f);
}

}  // namespace

BENCHMARK(BM_CabSim48k1024Taps)->Arg(64)->Arg(17)->Arg(96)->Arg(1000);
BENCHMARK(BM_CabSim96k1114Taps)->Arg(64)->Arg(512);
BENCHMARK(BM_DirectFir1024Taps)->Arg(64);
BENCHMARK(BM_MicSimThreeStages48k)->Arg(64);

BENCHMARK_MAIN();
