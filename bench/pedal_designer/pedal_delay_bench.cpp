// The pedal delay's refresh, which a mode change runs under the node lock
// while the audio thread waits: after a run of one 64-frame stereo block in
// each mode (argument: the mode), the time to clear what that run wrote.
// Per-block figures of every mode come from bench_fx (--fx=ZPDelay.DelayI:0=…).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/designer/pedal/FxZorvPedalDelayI.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "tests/support/Signals.h"

namespace {

void BM_PedalDelayRefreshAfterARun(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    const float saved = LibCommon::sharedSampleRate();
    LibCommon::setSharedSampleRate(48000.0f);
    auto fx = std::make_unique<FxZorvPedalDelayI>();
    fx->setParameter(FxZorvPedalDelayI::kMode, static_cast<float>(state.range(0)) / 6.0f);
    fx->setEnabled(true);
    std::vector<float> left = zorv::test::noise(64, 1, 0.5), right = zorv::test::noise(64, 2, 0.5);
    std::vector<float> outL(64), outR(64);
    float* ins[] = {left.data(), right.data()};
    float* outs[] = {outL.data(), outR.data()};
    float* aux[] = {left.data(), right.data()};
    for (int i = 0; i < 100; ++i)
        fx->processBlock(FxBlock{2, 64, ins, outs, aux});
    for (auto _ : state) {
        state.PauseTiming();
        fx->processBlock(FxBlock{2, 64, ins, outs, aux});
        state.ResumeTiming();
        fx->refresh();
        benchmark::ClobberMemory();
    }
    LibCommon::setSharedSampleRate(saved);
}

}  // namespace

BENCHMARK(BM_PedalDelayRefreshAfterARun)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
