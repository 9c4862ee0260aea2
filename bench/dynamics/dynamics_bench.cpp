// The tuner and the noise gate's decay.
//
// Tuner: "analysis" is one call that completes a block of 2048 input samples
// (the copy and one analysis); "block64" is the steady cost per input sample
// at 48 kHz in blocks of 64, the analysis spread over 32 calls.
//
// Silence: a gate opened by a loud key, then keyed by silence while the input
// plays on ("Noisegate", "NoisegateMarrik"); a self-keyed gate whose input
// falls silent ("VESK.NoiseGate"); a volume pedal taken down to 0. Gains and
// filter states decay toward the subnormal range within seconds; with
// denormals flushed, as on the audio thread, the cost of second 1, 5 and 10
// must stay within 20 % of the signal case.
//
// Leveller above its threshold: "LA2AComp" on a 0.9 tone, far above its
// default −8 dB threshold (the runner's chord load stays below even its
// lowest, −20 dB), so every sample pays the gain computer's power.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/support/BenchReport.h"
#include "bench/support/EffectBench.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/pedals/dynamics/Tuner.h"

namespace {

constexpr double kRate = 48000.0;

std::vector<float> tone(double hz, int n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return x;
}

void BM_TunerAnalysis(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    Tuner tuner;
    tuner.setSampleRate(static_cast<float>(kRate));
    const std::vector<float> x = tone(110.0, 48000);
    size_t pos = 0;
    const auto call = [&] {
        tuner.processMono(x.data() + pos, Tuner::kBlockLength);
        pos = pos + 2 * Tuner::kBlockLength <= x.size() ? pos + Tuner::kBlockLength : 0;
    };
    for (int i = 0; i < 24; ++i)  // the history filled
        call();
    for (auto _ : state) {
        call();
        benchmark::DoNotOptimize(tuner.getFrequency());
    }
    state.counters["us/analysis"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TunerBlock64(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    Tuner tuner;
    tuner.setSampleRate(static_cast<float>(kRate));
    const int frames = 64;
    const std::vector<float> x = tone(110.0, 48000);
    size_t pos = 0;
    for (auto _ : state) {
        tuner.processMono(x.data() + pos, frames);
        pos = pos + 2 * frames <= x.size() ? pos + frames : 0;
        benchmark::DoNotOptimize(tuner.getFrequency());
    }
    zorv::bench::reportPerSample(state, frames, kRate);
}

// Times one block of `frames` per iteration and reports per sample at 48 kHz;
// then the rate goes back to 44100 Hz.
template <class Block>
void timeBlocks(benchmark::State& state, int frames, std::vector<float>& out, const Block& block) {
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    zorv::bench::reportPerSample(state, frames, kRate);
    LibCommon::setSharedSampleRate(44100.0f);
}

// What falls silent after a second of playing: the gate's key (the input
// plays on), the gated input itself, or the volume pedal (down to 0).
enum class Quiet { key, input, volume };

// Second `state.range(0)` (from 1) of silence after the effect was open and
// playing; 0 measures it still playing (the signal case).
void BM_Silence(benchmark::State& state, const char* id, Quiet quiet) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(static_cast<float>(kRate));
    const int frames = 512;
    const int blocksPerSecond = static_cast<int>(kRate) / frames;
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    fx->setEnabled(true);
    const std::vector<float> input = zorv::bench::benchNoise(frames, 0.3f);
    std::vector<float> in(static_cast<size_t>(frames)), out(static_cast<size_t>(frames)), key(static_cast<size_t>(frames));
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* keys[] = {key.data()};
    bool silent = false;
    const auto block = [&] {
        if (silent && quiet == Quiet::input)
            std::fill(in.begin(), in.end(), 0.0f);
        else
            std::copy(input.begin(), input.end(), in.begin());
        fx->processBlock(FxBlock{1, frames, ins, outs, keys});
    };
    for (int i = 0; i < frames; ++i)
        key[static_cast<size_t>(i)] = i % 2 ? -0.1f : 0.1f;
    for (int b = 0; b < 2 * blocksPerSecond; ++b)  // open
        block();
    if (state.range(0) > 0) {
        silent = true;
        std::fill(key.begin(), key.end(), 0.0f);
        if (quiet == Quiet::volume)
            fx->setParameter(0, 0.0f);
        for (int b = 0; b < (state.range(0) - 1) * blocksPerSecond; ++b)
            block();
    }
    timeBlocks(state, frames, out, block);
}

// A volume pedal on the move: a new position every block, so the gain glides
// all the time (at rest it is one multiplication per sample).
void BM_VolumeGliding(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(static_cast<float>(kRate));
    const int frames = static_cast<int>(state.range(0));
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById("VESK.Volume");
    fx->setEnabled(true);
    std::vector<float> in = zorv::bench::benchNoise(frames, 0.3f), out(static_cast<size_t>(frames));
    const std::vector<float> dry = in;
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* keys[] = {in.data()};
    bool up = false;
    const auto block = [&] {
        std::copy(dry.begin(), dry.end(), in.begin());
        fx->setParameter(0, (up = !up) ? 0.75f : 0.25f);
        fx->processBlock(FxBlock{1, frames, ins, outs, keys});
    };
    for (int b = 0; b < 200; ++b)  // past the switch
        block();
    timeBlocks(state, frames, out, block);
}

}  // namespace

BENCHMARK(BM_TunerAnalysis);
BENCHMARK(BM_TunerBlock64);
// Exactly one second of blocks per run, so each figure is that second's
// (0: still playing).
BENCHMARK_CAPTURE(BM_Silence, Noisegate_key, "Noisegate", Quiet::key)->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Iterations(93);
BENCHMARK_CAPTURE(BM_Silence, NoiseGate_input, "VESK.NoiseGate", Quiet::input)
    ->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Iterations(93);
BENCHMARK_CAPTURE(BM_Silence, NoisegateMarrik_key, "NoisegateMarrik", Quiet::key)
    ->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Iterations(93);
BENCHMARK_CAPTURE(BM_Silence, Volume_zero, "VESK.Volume", Quiet::volume)
    ->Arg(0)->Arg(1)->Arg(5)->Arg(10)->Iterations(93);
BENCHMARK(BM_VolumeGliding)->Arg(64)->Arg(512);
void BM_LevellerAboveThreshold(benchmark::State& state) {
    std::vector<float> x = tone(110.0, static_cast<int>(kRate));
    for (float& v : x)
        v *= 3.0f;
    zorv::bench::runMonoEffect(state, "LA2AComp", kRate, x);
}
BENCHMARK(BM_LevellerAboveThreshold)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
