// Tone matching at 48 kHz.
//
// "applying": one stereo instance playing a designed match curve (a gentle
// tilt with broad bumps, made by the same design and minimum-phase transform
// the compute command uses, handed in as data and loaded with command 0.4),
// in blocks of 64 and 512, per stereo frame: two 2048-tap convolutions, six
// biquads and the mix. "analysis": the one push that completes the analyser's
// FIFO, eight windowed 4096-point transforms and their magnitudes (the rest of
// the FIFO is filled outside the timing). "compute": command 0.3 on the
// message thread, which the audio thread may wait for behind the node lock
// (goal under 1 ms). The learning state itself is in bench_fx
// (fx/zorv.toneMatching/...).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "dsp/pedals/delay/FirDesign.h"
#include "dsp/pedals/delay/MinimumPhase.h"
#include "dsp/pedals/dynamics/ToneMatchAnalyzer.h"
#include "dsp/pedals/dynamics/ToneMatching.h"

namespace {

constexpr double kRate = 48000.0;

std::vector<float> designedCurve() {
    std::vector<float> f, g, taps(kFirDesignTaps);
    for (int k = 0; k < kFirDesignTaps; ++k) {
        const double x = k / 2048.0;
        const double db = -3.0 * x + 6.0 * std::sin(9.0 * x) * std::exp(-2.0 * x);
        f.push_back(static_cast<float>(x));
        g.push_back(static_cast<float>(std::pow(10.0, db / 20.0)));
    }
    std::vector<double> kernel(kFirDesignTaps);
    if (designFirFromCurve(kFirDesignTaps, f.data(), g.data(), taps.data())) {
        kernel.assign(taps.begin(), taps.end());
        if (makeMinimumPhase(kernel.data()))
            for (int i = 0; i < kFirDesignTaps; ++i)
                taps[static_cast<size_t>(i)] = static_cast<float>(kernel[static_cast<size_t>(i)]);
    }
    return taps;
}

void BM_ToneMatchApplying(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    const float saved = LibCommon::sharedSampleRate();
    LibCommon::setSharedSampleRate(static_cast<float>(kRate));
    const int frames = static_cast<int>(state.range(0));
    {
        DSPLib::MultiChannelFx fx("zorv.toneMatching");
        fx.setChannelCount(2);
        const std::vector<float> curve = designedCurve();
        if (!fx.setIR(0, reinterpret_cast<const uint8_t*>(curve.data()), static_cast<int32_t>(curve.size() * 4))) {
            state.SkipWithError("the curve was refused");
            LibCommon::setSharedSampleRate(saved);
            return;
        }
        fx.setParameter(0, 0.4f);
        fx.setParameter(6, 0.6f);
        fx.setParameter(7, 0.4f);
        fx.setParameter(8, 0.55f);
        fx.setParameter(4, 0.8f);
        fx.setEnabled(true);
        const std::vector<float> signal = zorv::bench::benchNoise(1 << 16, 0.25f);
        const size_t n = static_cast<size_t>(frames);
        std::vector<float> inL(n), inR(n), outL(n), outR(n), dryL(n), dryR(n);
        float* ins[] = {inL.data(), inR.data()};
        float* outs[] = {outL.data(), outR.data()};
        float* aux[] = {dryL.data(), dryR.data()};
        size_t pos = 0;
        const auto block = [&] {
            for (size_t i = 0; i < n; ++i) {
                inL[i] = dryL[i] = signal[pos];
                inR[i] = dryR[i] = signal[(pos + 4099) % signal.size()];
                pos = pos + 1 == signal.size() ? 0 : pos + 1;
            }
            fx.processBlock(FxBlock{2, frames, ins, outs, aux});
        };
        for (int done = 0; done < static_cast<int>(kRate / 2); done += frames)
            block();
        for (auto _ : state) {
            block();
            benchmark::DoNotOptimize(outL.data());
            benchmark::ClobberMemory();
        }
        zorv::bench::reportPerSample(state, frames, kRate);
    }
    LibCommon::setSharedSampleRate(saved);
}

void BM_ToneMatchAnalysis(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    ToneMatchAnalyzer analyzer;
    const std::vector<float> signal = zorv::bench::benchNoise(ToneMatchAnalyzer::kFifoLength, 0.25f);
    constexpr int kLast = 4096;
    constexpr int kBefore = ToneMatchAnalyzer::kFifoLength - kLast;
    for (auto _ : state) {
        state.PauseTiming();
        analyzer.push(signal.data(), kBefore);
        state.ResumeTiming();
        analyzer.push(signal.data() + kBefore, kLast);
        benchmark::DoNotOptimize(analyzer.learnedSpectrum());
        benchmark::ClobberMemory();
    }
}

void BM_ToneMatchCompute(benchmark::State& state) {
    ToneMatching fx;
    std::vector<float> x = zorv::bench::benchNoise(4096, 0.25f);
    fx.setEnabled(true);
    float* ins[] = {x.data(), x.data()};
    std::vector<float> outL(4096), outR(4096);
    float* outs[] = {outL.data(), outR.data()};
    const auto learn = [&](float start, float store) {
        fx.setParameter(0, start);
        for (int pos = 0; pos < ToneMatchAnalyzer::kFifoLength; pos += 4096)
            fx.processBlock(FxBlock{2, 4096, ins, outs, ins});
        fx.setParameter(0, store);
    };
    learn(0.1f, 0.101f);
    learn(0.2f, 0.201f);
    for (auto _ : state) {
        fx.setParameter(0, 0.0f);
        fx.setParameter(0, 0.3f);
        benchmark::DoNotOptimize(fx.curve());
    }
    if (!fx.curveValid())
        state.SkipWithError("no curve was computed");
}

}  // namespace

BENCHMARK(BM_ToneMatchCompute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToneMatchApplying)->Arg(64)->Arg(512);
BENCHMARK(BM_ToneMatchAnalysis)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
