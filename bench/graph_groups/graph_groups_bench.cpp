// What the processing tree's groups cost around pass-through children, in
// stereo at 48 kHz, against a plain copy of the same samples. A serial chain
// costs one dry copy plus at most one copy back over its children; parallel
// and split-and-mix groups one accumulation per processing child.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/SplitAndMixAudioProcessorGroup.h"

namespace {

using namespace qz::audioprocessor;

constexpr int kChannels = 2;

// The copy length comes from the input buffer, so each output must be at least as long; runGroup
// sizes both to the same number of frames.
class PassThrough : public AudioProcessor {
public:
    bool process(AudioBuffers& b) override {
        for (int c = 0; c < b.channelCount; ++c)
            std::memcpy(b.outputs[c].data(), b.inputs[c].data(), sizeof(float) * static_cast<size_t>(b.inputs[c].size()));
        return true;
    }
    std::string getName() const override { return "pass"; }
};

// Group is any of the processing groups that can be default-constructed and offers activate,
// setAudioFormat, insert and process. One body for all of them keeps the figures comparable.
template <typename Group>
void runGroup(benchmark::State& state, int children) {
    ScopedDenormalGuard denormals;
    const int frames = static_cast<int>(state.range(0));
    // Declared before group so that it is destroyed after it: insert receives raw pointers, and
    // the nodes must outlive the group that was given them. Holding each node by unique_ptr also
    // keeps its address fixed when the vector grows.
    std::vector<std::unique_ptr<PassThrough>> nodes;
    Group group;
    group.activate();
    group.setAudioFormat({48000, 0, kChannels, 120.0});
    for (int i = 0; i < children; ++i) {
        nodes.push_back(std::make_unique<PassThrough>());
        group.insert(i, nodes.back().get());
    }
    std::vector<FloatBuffer> in(kChannels), out(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        in[static_cast<size_t>(c)].resize(frames);
        out[static_cast<size_t>(c)].resize(frames);
        for (int i = 0; i < frames; ++i)
            in[static_cast<size_t>(c)][i] = 0.25f;
    }
    AudioBuffers b{kChannels, in.data(), out.data(), in.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(group.process(b));
        benchmark::ClobberMemory();
    }
    // Counts single samples, not stereo frames: a block of 64 counts as 128, so one stereo frame
    // costs twice the figure shown.
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames * kChannels,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The number in each name is the child count. With the fixed cost of the group in all three serial
// figures, the difference between eight and two children divided by six estimates the cost of one
// more child.
void BM_Serial1(benchmark::State& s) { runGroup<SerialAudioProcessorGroup>(s, 1); }
void BM_Serial2(benchmark::State& s) { runGroup<SerialAudioProcessorGroup>(s, 2); }
void BM_Serial8(benchmark::State& s) { runGroup<SerialAudioProcessorGroup>(s, 8); }
void BM_Parallel2(benchmark::State& s) { runGroup<ParallelAudioProcessorGroup>(s, 2); }
void BM_SplitAndMix2(benchmark::State& s) { runGroup<SplitAndMixAudioProcessorGroup>(s, 2); }

// Both channels lie in one vector and go in a single memcpy, 512 bytes at 64 frames and 4096 at
// 512. The counter multiplies by kChannels as in runGroup, so the two can be compared directly.
void BM_PlainCopy(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> in(static_cast<size_t>(frames * kChannels), 0.25f), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), sizeof(float) * in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames * kChannels,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Serial1)->Arg(64)->Arg(512);
BENCHMARK(BM_Serial2)->Arg(64)->Arg(512);
BENCHMARK(BM_Serial8)->Arg(64)->Arg(512);
BENCHMARK(BM_Parallel2)->Arg(64)->Arg(512);
BENCHMARK(BM_SplitAndMix2)->Arg(64)->Arg(512);
BENCHMARK(BM_PlainCopy)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
