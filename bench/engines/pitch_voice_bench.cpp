// The SoundTouch pitch voice at 48 kHz with the octavers' lengths (40, 15 and
// 8 ms), warmed for ±1 octave, fed a guitar-like load in blocks, reporting ns
// per sample and core%. Arguments: semitones, block length.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/PitchVoice.h"
#include "tests/support/Signals.h"

namespace {

constexpr double kRate = 48000.0;

void BM_PitchVoice(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    const double semitones = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    PitchVoice voice;
    voice.configure(kRate, 40, 15, 8);
    voice.warmUp(-1.0, 1.0);
    voice.setPitchSemiTones(semitones);
    const std::vector<float> load = zorv::test::pluck(110.0, kRate, static_cast<int>(kRate), 0.5, 7);
    std::vector<float> out(static_cast<size_t>(block));
    int at = 0;
    const int span = static_cast<int>(load.size()) - block;
    for (int done = 0; done < static_cast<int>(kRate / 2); done += block)
        voice.process(load.data() + done % span, out.data(), block);
    for (auto _ : state) {
        voice.process(load.data() + at, out.data(), block);
        at = (at + block) % span;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    zorv::bench::reportPerSample(state, block, kRate);
}

}  // namespace

BENCHMARK(BM_PitchVoice)->Args({0, 64})->Args({12, 64})->Args({-12, 64})->Args({0, 512})->Args({12, 512})->Args({-12, 512});

BENCHMARK_MAIN();
