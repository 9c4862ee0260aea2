// What the effect node costs around its effect: a CFx over stereo "Dummy"
// (two mono pass-through instances in the wrapper) against the wrapper's own
// processBlock on the same samples, at 48 kHz, in ns per block. The node adds
// one uncontended lock and the two short pointer loops.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

namespace {

constexpr int kChannels = 2;

std::unique_ptr<DSPLib::MultiChannelFx> stereoDummy() {
    auto fx = std::make_unique<DSPLib::MultiChannelFx>("Dummy");
    fx->setChannelCount(kChannels);
    fx->setSampleRate(48000.0f);
    fx->setEnabled(true);
    return fx;
}

struct Buffers {
    explicit Buffers(int frames) : in(kChannels), out(kChannels) {
        for (int c = 0; c < kChannels; ++c) {
            in[static_cast<size_t>(c)].resize(frames);
            out[static_cast<size_t>(c)].resize(frames);
            for (int i = 0; i < frames; ++i)
                in[static_cast<size_t>(c)][i] = c == 0 ? 0.25f : -0.25f;
        }
    }
    std::vector<FloatBuffer> in, out;
};

void BM_WrapperProcessBlock(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    Buffers b(frames);
    const auto fx = stereoDummy();
    float* ins[] = {b.in[0].data(), b.in[1].data()};
    float* outs[] = {b.out[0].data(), b.out[1].data()};
    for (auto _ : state) {
        fx->processBlock(FxBlock{kChannels, frames, ins, outs, ins});
        benchmark::DoNotOptimize(b.out[0].data());
        benchmark::ClobberMemory();
    }
}

void BM_EffectNodeProcess(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    Buffers b(frames);
    FxDescriptor descriptor(L"Dummy");
    CFx node(&descriptor, stereoDummy());
    node.setAudioFormat({48000, 0, kChannels, 120.0});
    node.activateAndNotify(0);
    qz::audioprocessor::AudioBuffers buffers{kChannels, b.in.data(), b.out.data(), b.in.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(node.process(buffers));
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_WrapperProcessBlock)->Arg(64)->Arg(512);
BENCHMARK(BM_EffectNodeProcess)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
