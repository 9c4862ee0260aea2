// The tape delays' switch point at 48 kHz: the block that reaches it runs
// refresh on the audio thread, which clears the lines (3 × 265041 floats in
// the tape echo, 2 × 265041 in the Echoplex, the Echoplex keeping its
// positions). Reported per call, in µs; the per-frame cost of playing is in
// bench_fx --ids=VESK.DelayEchoTape,VESK.Echoplex.
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/pedals/delay/FxDelayEchoTape.h"
#include "dsp/pedals/delay/fxDelayEchoplex.h"

namespace {

template <class Fx>
void BM_tapeSwitchPointClear(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    auto fx = std::make_unique<Fx>();
    for (auto _ : state) {
        fx->refresh();
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_tapeSwitchPointClear<FxDelayEchoTape>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tapeSwitchPointClear<fxDelayEchoplex>)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
