// "VESK.TS9" at 96 kHz, where its two anti-aliasing FIRs are longest (48 taps
// each at the raised rate): created by id through the multi-channel wrapper
// with one channel (figures per instance), switched on and past the fade and
// the glides, fed the runner's guitar chord rendered at 96 kHz, denormals
// flushed. "core%" is ns per sample × rate / 10^7.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "tools/fxload/FxLoad.h"

namespace {

void BM_Drive(benchmark::State& state, const char* id, double rate) {
    ScopedDenormalGuard denormals;
    const float saved = LibCommon::sharedSampleRate();
    LibCommon::setSharedSampleRate(static_cast<float>(rate));
    const int frames = static_cast<int>(state.range(0));
    const std::vector<float> signal = zorv::fxload::guitarChordLoop(rate);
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
    zorv::bench::reportPerSample(state, frames, rate);
    LibCommon::setSharedSampleRate(saved);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Drive, TS9_96k, "VESK.TS9", 96000.0)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
