// The building blocks' cost per sample at 48 kHz, with flush-to-zero set as
// on the audio thread. A figure several times the others' points to
// denormals or a lost inline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/PowerSupply.h"

namespace {

using zorv::bench::benchNoise;

// kIsRate divides the sample count by the measured time and kInvert turns that into time per
// sample. For example, 1,000,000 passes of 64 frames in 0.32 s give 200 million samples per
// second, inverted to 5e-9 s, which the console prints as 5n. The stored value is therefore in
// seconds.
void perSample(benchmark::State& state, int frames) {
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs `body(in, out, n)` over a noise block, as an owner would each block.
template <class Body>
void runBlocks(benchmark::State& state, float amplitude, Body&& body) {
    ScopedDenormalGuard denormals;
    // Set before the first call of body, so a body that configures its filter lazily does so at 48
    // kHz.
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    const std::vector<float> in = benchNoise(frames, amplitude);
    std::vector<float> out(static_cast<size_t>(frames));
    for (auto _ : state) {
        // The same input block is passed each time, but the callers capture their filter by
        // reference, so its state runs on across passes as in a continuous stream.
        body(in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perSample(state, frames);
}

void BM_BiQuadProcess(benchmark::State& state) {
    FiltBiQuad f;
    runBlocks(state, 0.5f, [&](const float* in, float* out, int n) {
        // A b0 of exactly 1 is taken to mean that the peak is not set yet. Doing this inside the
        // body puts setPeak after runBlocks has set the shared rate; once b0 has moved off 1, only
        // this comparison is left in the timed path.
        if (f.b0 == 1.0f)
            f.setPeak(6.0f, 1000.0f, 0.7f);
        f.process(in, out, n);
    });
}

// An impulse every 32768 samples, silence between: most of the time is spent
// in the decaying tail, down through the range where floats go denormal.
void BM_BiQuadDecayingTail(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    FiltBiQuad f;
    f.setLowPass(0.0f, 50.0f, 0.707f);
    // kick and out are copies taken while silence is all zeros, so the impulse written to kick
    // afterwards leaves silence untouched.
    std::vector<float> silence(static_cast<size_t>(frames), 0.0f), kick = silence, out = silence;
    kick[0] = 1.0f;
    // 64 bits wide because the count grows for the whole run: at 64 frames a pass, 32 bits would
    // overflow after about 33.5 million passes.
    int64_t position = 0;
    for (auto _ : state) {
        // True for one block in each 32768-sample period: one in 512 at 64 frames, one in 64 at
        // 512 frames. Comparing with frames rather than with zero also catches the first block of
        // a period when the block size does not divide 32768.
        f.process(position % 32768 < frames ? kick.data() : silence.data(), out.data(), frames);
        position += frames;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perSample(state, frames);
}

void BM_OnePoleProcess(benchmark::State& state) {
    FiltOnePole f;
    f.setCutoff(700.0f);
    runBlocks(state, 0.5f, [&](const float* in, float* out, int n) { f.process(in, out, n); });
}

void BM_OnePoleDcBlock(benchmark::State& state) {
    FiltOnePole f;
    f.setDcBlockCutoff(10.0f);
    runBlocks(state, 0.5f, [&](const float* in, float* out, int n) { f.processDcBlock(in, out, n); });
}

void BM_ThreeBandProcess(benchmark::State& state) {
    // Static, so the pointer given to setToneTable stays valid for as long as the filter may read
    // it.
    static const float table[25] = {0.4f, 0.1f, 0.2f, 0.08f, 0.33f, 0.5f, 0.2f, 0.4f, 0.07f, 0.3f,
                                    0.6f, 0.3f, 0.6f, 0.06f, 0.28f, 0.7f, 0.3f, 0.8f, 0.04f, 0.25f,
                                    0.75f, 0.27f, 1.05f, 0.02f, 0.21f};
    FiltThreeBand f;
    f.setToneTable(table);
    f.setKnob(0.6f);
    runBlocks(state, 0.5f, [&](const float* in, float* out, int n) { f.process(in, out, n); });
}

void BM_ApplySmoothedGain(benchmark::State& state) {
    PotTaper t;
    t.setTaper(3);
    t.setPosition(0.7f);
    runBlocks(state, 0.5f, [&](const float* in, float* out, int n) { applySmoothedGain(t, in, out, n); });
}

// Both callers share these parameters and differ only in noise amplitude, so a gap between their
// figures comes from the signal level. The rate is set here as well as in runBlocks because
// setParameters runs before runBlocks does.
void powerSupply(benchmark::State& state, float amplitude) {
    LibCommon::setSharedSampleRate(48000.0f);
    PowerSupply p;
    p.setParameters(0.005f, 0.1f, 0.5f, 4.0f);
    runBlocks(state, amplitude, [&](const float* in, float* out, int n) { p.process(in, out, n); });
}
void BM_PowerSupplyBelowThreshold(benchmark::State& state) { powerSupply(state, 0.2f); }
void BM_PowerSupplyAboveThreshold(benchmark::State& state) { powerSupply(state, 1.0f); }

}  // namespace

// The argument is the block size. Work done once per call is spread over eight times as many
// samples at 512 as at 64, so a gap between the two figures shows the per-call cost.
BENCHMARK(BM_BiQuadProcess)->Arg(64)->Arg(512);
BENCHMARK(BM_BiQuadDecayingTail)->Arg(64)->Arg(512);
BENCHMARK(BM_OnePoleProcess)->Arg(64)->Arg(512);
BENCHMARK(BM_OnePoleDcBlock)->Arg(64)->Arg(512);
BENCHMARK(BM_ThreeBandProcess)->Arg(64)->Arg(512);
BENCHMARK(BM_ApplySmoothedGain)->Arg(64)->Arg(512);
BENCHMARK(BM_PowerSupplyBelowThreshold)->Arg(64)->Arg(512);
BENCHMARK(BM_PowerSupplyAboveThreshold)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
