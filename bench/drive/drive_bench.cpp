// "VESK.TS9" at 96 kHz, where its two anti-aliasing FIRs are longest (48 taps
// each at the raised rate), on the runner's guitar chord rendered at 96 kHz:
// through the wrapper with one channel, figures per instance. "core%" is ns
// per sample × rate / 10^7.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/EffectBench.h"
#include "tools/fxload/FxLoad.h"

namespace {

void BM_Drive(benchmark::State& state, const char* id, double rate) {
    const std::vector<float> signal = zorv::fxload::guitarChordLoop(rate);
    zorv::bench::runMonoEffect(state, id, rate, signal);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Drive, TS9_96k, "VESK.TS9", 96000.0)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
