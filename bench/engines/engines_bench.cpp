// The shared engines at 48 kHz in blocks of 64, each reporting ns per sample
// and the share of one core it takes to keep up with the stream (core%).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/BandCompressor.h"
#include "dsp/framework/ChorusEngine.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/DitherNoise.h"
#include "dsp/framework/IrBuffer.h"
#include "dsp/framework/LfoShape.h"
#include "tests/support/Signals.h"

namespace {

constexpr double kRate = 48000.0;
// The looped inputs below are 64 blocks long, 64 * 64 = 4096 samples, so their length stays a
// whole number of blocks if this value changes.
constexpr int kBlock = 64;

// samplesPerIteration must equal what one pass of the timed loop processes, since the per-sample
// figure is scaled by it.
void report(benchmark::State& state, int samplesPerIteration) {
    zorv::bench::reportPerSample(state, samplesPerIteration, kRate);
}

void BM_IrBuffer(benchmark::State& state) {
    // Declared at function scope so that the guard covers the setup and every timed pass.
    ScopedDenormalGuard denormals;
    const int taps = static_cast<int>(state.range(0));
    std::vector<float> h = zorv::test::noise(taps, 1, 0.1);
    std::vector<float> x = zorv::test::noise(kBlock * 64, 2), y(kBlock);
    IrBuffer ir;
    // resize comes first because setResponse receives a bare pointer and no length; h holds
    // exactly taps values to match.
    ir.resize(taps);
    ir.setResponse(h.data());
    int at = 0;
    for (auto _ : state) {
        ir.convolve(x.data() + at, y.data(), kBlock);
        // Steps through the noise so that successive passes read different samples. The last start
        // is 4032, which reads up to sample 4095, and (4032 + 64) % 4096 returns to 0, so no read
        // passes the end.
        at = (at + kBlock) % static_cast<int>(x.size());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    report(state, kBlock);
}

void BM_ChorusStereo(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    const int taps = static_cast<int>(state.range(0));
    ChorusEngine e;
    e.setSampleRate(static_cast<float>(kRate));
    e.voiceA.shape = 0;
    e.voiceB.shape = 1;
    e.setTaps(0, taps);
    e.setTaps(1, taps);
    std::vector<float> l = zorv::test::noise(kBlock, 3), r = zorv::test::noise(kBlock, 4);
    std::vector<float> ol(kBlock), orr(kBlock);
    // The pointer arrays are built once, outside the timed loop. They stay valid because none of
    // the four vectors is resized afterwards.
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    for (auto _ : state) {
        e.process(in, out, kBlock, 2);
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        benchmark::ClobberMemory();
    }
    report(state, kBlock);  // per stereo frame
}

// The argument picks the shape. There is no input signal: each pass asks the same object for the
// next 64 values, so its state carries on from block to block.
void BM_LfoShape(benchmark::State& state) {
    LfoShape lfo;
    lfo.setShape(static_cast<int>(state.range(0)));
    lfo.setRate(3.0f);
    lfo.setDepth(1.0f);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        lfo.process(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state, kBlock);
}

void BM_BandCompressorAboveThreshold(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    BandCompressor c;
    c.setSampleRate(static_cast<float>(kRate));
    c.setThreshold(0.0f);  // −20 dB
    c.setRatio(0.6f);
    c.setAttack(0.1f);
    c.setRelease(0.3f);
    c.setMakeup(0.6f);
    // 4096 samples at 220 Hz are about 18.8 cycles, so the wrap back to the start brings a phase
    // jump once every 64 blocks.
    std::vector<float> x = zorv::test::sine(220.0, kRate, kBlock * 64, 0.8), y(kBlock);
    int at = 0;
    for (auto _ : state) {
        c.process(x.data() + at, y.data(), kBlock);
        at = (at + kBlock) % static_cast<int>(x.size());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    report(state, kBlock);
}

void BM_DitherNoiseTwelveDrawsShaped(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    DitherNoise d;
    d.setBits(24, 16);
    d.setWordLength(1);
    d.setKind(3);
    d.setFilter(4);
    // One block of noise is replayed on every pass; only the state inside d moves on between
    // passes.
    std::vector<float> x = zorv::test::noise(kBlock, 5, 0.5), y(kBlock);
    for (auto _ : state) {
        d.process(x.data(), y.data(), kBlock);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    report(state, kBlock);
}

}  // namespace

// The argument is the response length in taps: 16 is shorter than the block of 64, while 1024 and
// 2048 span 16 and 32 blocks.
BENCHMARK(BM_IrBuffer)->Arg(16)->Arg(1024)->Arg(2048);
BENCHMARK(BM_ChorusStereo)->Arg(2)->Arg(4);
BENCHMARK(BM_LfoShape)->DenseRange(0, 4);
BENCHMARK(BM_BandCompressorAboveThreshold);
BENCHMARK(BM_DitherNoiseTwelveDrawsShaped);
BENCHMARK_MAIN();
