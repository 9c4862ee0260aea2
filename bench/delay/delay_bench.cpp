// The comb/all-pass reverb model at 48 kHz, both networks, reporting ns per
// stereo frame and the share of one core a 48 kHz stream takes (core%).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/pedals/delay/revmodel.h"

namespace {

constexpr int kRate = 48000;

void BM_revmodelStereo(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    const int block = static_cast<int>(state.range(0));
    auto reverb = std::make_unique<revmodel>();
    reverb->setSampleRate(kRate);
    const std::vector<float> noise = zorv::bench::benchNoise(block * 64, 0.25f);
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    float* out[] = {outL.data(), outR.data()};
    // A second of input first, so the combs hold a full tail.
    for (int i = 0; i + block <= kRate; i += block) {
        const float* in[] = {noise.data() + i % (block * 63), noise.data() + i % (block * 63)};
        reverb->process(in, out, 2, block);
    }
    int at = 0;
    for (auto _ : state) {
        const float* in[] = {noise.data() + at, noise.data() + at};
        reverb->process(in, out, 2, block);
        at = (at + block) % (block * 63);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    zorv::bench::reportPerSample(state, block, kRate);  // per stereo frame
}

}  // namespace

BENCHMARK(BM_revmodelStereo)->Arg(64)->Arg(512);

BENCHMARK_MAIN();
