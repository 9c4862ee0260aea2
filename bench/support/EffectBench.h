#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"

namespace zorv::bench {

// One mono effect as the signal path runs it: created by id through the
// multi-channel wrapper with one channel (figures per instance) at `rate`,
// switched on and run for half a second past its fade and glides, then fed
// `signal` in a loop in blocks of state.range(0) frames, denormals flushed.
// Reports ns per sample and core%; the shared rate is restored afterwards.
inline void runMonoEffect(benchmark::State& state, const char* id, double rate, const std::vector<float>& signal) {
    ScopedDenormalGuard denormals;
    const float saved = LibCommon::sharedSampleRate();
    LibCommon::setSharedSampleRate(static_cast<float>(rate));
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> in(static_cast<size_t>(frames)), out(static_cast<size_t>(frames)), aux(static_cast<size_t>(frames));
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    DSPLib::MultiChannelFx fx(id);
    fx.setChannelCount(1);
    fx.setEnabled(true);
    size_t pos = 0;
    const auto block = [&] {
        for (int i = 0; i < frames; ++i) {
            in[static_cast<size_t>(i)] = signal[pos];
            pos = pos + 1 == signal.size() ? 0 : pos + 1;
        }
        fx.processBlock(FxBlock{1, frames, ins, outs, auxs});
    };
    for (int done = 0; done < static_cast<int>(rate / 2); done += frames)
        block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample(state, frames, rate);
    LibCommon::setSharedSampleRate(saved);
}

}  // namespace zorv::bench
