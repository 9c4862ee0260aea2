// The tone stack on the audio thread (two one-pole steps and a three-term sum
// per sample) and its interpolation on the parameter path.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/Tonestack.h"

namespace {

void BM_TonestackProcess(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> in(4096), out(4096);
    // A sawtooth that climbs from -0.48 to 0.48 in 97 steps and averages zero over a full cycle. A
    // 64-frame block sees only its first part, up to 0.15.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i % 97) * 0.01f - 0.48f;
    Tonestack t;
    t.setModel(1);
    t.setKnobs(0.6f, 0.4f, 0.7f);
    for (auto _ : state) {
        t.process(in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TonestackUpdateCoefficients(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    Tonestack t;
    t.setModel(1);
    float knob = 0.0f;
    for (auto _ : state) {
        // The knob moves on each pass (0.0137, 0.0274 and so on, back to 0 once it reaches 0.99),
        // so no update repeats the settings of the one before.
        knob = knob < 0.99f ? knob + 0.0137f : 0.0f;
        t.bass = knob;
        t.middle = 1.0f - knob;
        t.treble = knob * 0.5f;
        t.updateCoefficients();
        // Making two of the results observable, a gain and a filter coefficient, keeps the
        // compiler from dropping the calculations behind them.
        benchmark::DoNotOptimize(t.gainLow);
        benchmark::DoNotOptimize(t.highSplit.b0);
    }
}

}  // namespace

BENCHMARK(BM_TonestackProcess)->Arg(64)->Arg(512);
BENCHMARK(BM_TonestackUpdateCoefficients);
BENCHMARK_MAIN();
