// The impulse-response loader with a full-length response: 2048 taps played
// (the per-effect runner sets no responses, so it measures the 256-tap unit
// impulse). One stereo instance through the multi-channel wrapper, as the
// signal path holds it, 48 kHz, switched on and past its fade, the shared
// guitar-like load on both channels, denormals flushed. Figures per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "platform/realtime/AudioThread.h"
#include "tools/fxload/FxLoad.h"

namespace {

// A cabinet-like response: noise decaying by 60 dB over its length.
std::vector<float> decayingResponse(int taps) {
    std::vector<float> h = zorv::bench::benchNoise(taps, 1.0f);
    for (int i = 0; i < taps; ++i)
        h[static_cast<size_t>(i)] *= static_cast<float>(std::pow(10.0, -3.0 * i / taps));
    h[0] = 1.0f;
    return h;
}

void BM_IRLoader(benchmark::State& state) {
    const double rate = zorv::fxload::kLoadRate;
    const float saved = LibCommon::sharedSampleRate();
    LibCommon::setSharedSampleRate(static_cast<float>(rate));
    const int frames = static_cast<int>(state.range(0));
    const int taps = static_cast<int>(state.range(1));
    DSPLib::MultiChannelFx fx("zorv.IRLoader");
    fx.setChannelCount(2);
    fx.sampleRateChanged();
    const std::vector<float> h = decayingResponse(taps);
    fx.setIR(0, reinterpret_cast<const uint8_t*>(h.data()), taps * 4);
    fx.setEnabled(true);

    const std::vector<float> load = zorv::fxload::guitarChordLoop(rate);
    const size_t n = static_cast<size_t>(frames);
    std::vector<float> inL(n), inR(n), outL(n), outR(n), dryL(n), dryR(n);
    float* ins[] = {inL.data(), inR.data()};
    float* outs[] = {outL.data(), outR.data()};
    float* auxs[] = {dryL.data(), dryR.data()};
    size_t pos = 0;

    ScopedDenormalGuard denormals;
    zorv::realtime::ScopedAudioThreadMark audioThread;
    const auto block = [&] {
        for (size_t i = 0; i < n; ++i) {
            inL[i] = dryL[i] = load[pos];
            inR[i] = dryR[i] = -load[pos];
            pos = pos + 1 == load.size() ? 0 : pos + 1;
        }
        fx.processBlock(FxBlock{2, frames, ins, outs, auxs});
    };
    // Past the switch fade.
    for (int done = 0; done < static_cast<int>(rate / 4); done += frames)
        block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    zorv::bench::reportPerSample(state, frames, rate);
    LibCommon::setSharedSampleRate(saved);
}

}  // namespace

BENCHMARK(BM_IRLoader)->Name("designer/irloader")->ArgNames({"block", "taps"})->Args({64, 256})->Args({64, 2048})->Args({512, 2048});
BENCHMARK_MAIN();
