// What the dual path costs with nothing in its paths: the Splitter node (the
// split, two pass-through paths, the mix) at 48 kHz stereo, in each split
// mode, in ns per stereo frame. The two effects alone run in bench_fx
// (--ids=VESK.Splitter,VESK.Mixer).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"

namespace {

constexpr int kChannels = 2;
constexpr double kRate = 48000.0;
// Split mode codes: routing (to both paths), frequency, level.
constexpr float kModes[] = {0.0f, 0.001f, 0.002f};

void BM_SplitterEmptyPaths(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(static_cast<float>(kRate));
    const int frames = static_cast<int>(state.range(0));
    const float mode = kModes[state.range(1)];
    const std::vector<float> noise = zorv::bench::benchNoise(frames, 0.25f);
    std::vector<FloatBuffer> in(kChannels), out(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        in[static_cast<size_t>(c)].resize(frames);
        out[static_cast<size_t>(c)].resize(frames);
        for (int i = 0; i < frames; ++i)
            in[static_cast<size_t>(c)][i] = noise[static_cast<size_t>(i)];
    }
    Splitter node;
    node.setAudioFormat({static_cast<int>(kRate), frames, kChannels, 120.0});
    node.setParameter(Splitter::kSplitMode, mode);
    node.activate();
    qz::audioprocessor::AudioBuffers buffers{kChannels, in.data(), out.data(), in.data()};
    for (int i = 0; i < 100; ++i)  // past the effects' switch-on fades
        node.process(buffers);
    for (auto _ : state) {
        benchmark::DoNotOptimize(node.process(buffers));
        benchmark::ClobberMemory();
    }
    zorv::bench::reportPerSample(state, frames, kRate);
}

}  // namespace

// Arguments: block size, split mode (0 routing, 1 frequency, 2 level).
BENCHMARK(BM_SplitterEmptyPaths)->ArgsProduct({{64, 512}, {0, 1, 2}});
BENCHMARK_MAIN();
