// The common process driver's cost around a pass-through chain: while the
// switch has settled it should cost about what the copy costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxCommon.h"

namespace {

// The smallest effect that still goes through the shared driver: processChannels hands runProcess
// a one-channel copy, so time beyond that memcpy belongs to the driver.
class PassThrough : public FxCommon {
public:
    int32_t getNumParameters() override { return 0; }
    void processChannels(float** in, float** out, int32_t frames) override {
        runProcess(in, out, frames, 1, [](float** i, float** o, int32_t n) {
            std::memcpy(o[0], i[0], sizeof(float) * static_cast<size_t>(n));
        });
    }
};

// Runs 8 * 512 = 4096 frames, about 85 ms at 48 kHz, so that the switch-on is over before timing
// starts. Both buffers must hold at least 512 frames, whatever block size is measured.
void settle(PassThrough& fx, float** in, float** out) {
    fx.setEnabled(true);
    for (int i = 0; i < 8; ++i)
        fx.processBlock(FxBlock{1, 512, in, out, in});
}

void BM_FxCommonDriver(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(48000.0f);
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> in(4096, 0.25f), out(4096);
    float* ip = in.data();
    float* op = out.data();
    PassThrough fx;
    // Called after the shared rate is set and before settle, so the effect is switched on at the
    // rate it is measured at.
    fx.sampleRateChanged();
    settle(fx, &ip, &op);
    for (auto _ : state) {
        fx.processBlock(FxBlock{1, frames, &ip, &op, &ip});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline for BM_FxCommonDriver: same buffers, block sizes and counter, so subtracting this
// figure leaves the driver's own cost per sample.
void BM_PlainCopy(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> in(4096, 0.25f), out(4096);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), sizeof(float) * static_cast<size_t>(frames));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FxCommonDriver)->Arg(64)->Arg(512);
BENCHMARK(BM_PlainCopy)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
