// The multi-channel wrapper around the pass-through: the floor under every
// effect's figure (two mono instances, 48 kHz, ns per sample per channel).
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"

namespace {

void BM_MultiChannelPassThrough(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    // The largest registered block is 512 frames, well inside these 4096; an argument above 4096
    // would send processBlock past the ends. The opposite signs keep the two channels distinct.
    std::vector<float> inL(4096, 0.25f), inR(4096, -0.25f), outL(4096), outR(4096);
    float* ins[] = {inL.data(), inR.data()};
    float* outs[] = {outL.data(), outR.data()};
    DSPLib::MultiChannelFx fx("Dummy");
    fx.setChannelCount(2);
    fx.setSampleRate(48000.0f);
    fx.setEnabled(true);
    for (auto _ : state) {
        fx.processBlock(FxBlock{2, frames, ins, outs, ins});
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    // kIsRate divides the count by elapsed time and kInvert flips the quotient into time per
    // sample. At 64 frames each iteration adds 64 * 2 = 128 samples, one per frame and channel.
    state.counters["ns/sample/channel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_MultiChannelPassThrough)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
