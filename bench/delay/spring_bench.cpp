// The spring-tank engine on one channel at 48 kHz (full-rate tank) and
// 96 kHz (half-rate tank), reporting ns per frame and the share of one core
// a stream at that rate takes (core%).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/pedals/delay/springrevb.h"

namespace {

void BM_springrevbMono(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    const int rate = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    LibCommon::setSharedSampleRate(static_cast<float>(rate));
    auto engine = std::make_unique<springrevb>();
    const std::vector<float> noise = zorv::bench::benchNoise(block * 64, 0.25f);
    std::vector<float> in(static_cast<size_t>(block)), out(static_cast<size_t>(block));
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    const FxBlock record{1, block, ins, outs, ins};
    // A second of input first, so the tank and the room hold a full tail.
    for (int i = 0; i + block <= rate; i += block) {
        std::copy_n(noise.data() + i % (block * 63), block, in.data());
        engine->processBlock(record);
    }
    int at = 0;
    for (auto _ : state) {
        std::copy_n(noise.data() + at, block, in.data());
        engine->processBlock(record);
        at = (at + block) % (block * 63);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    zorv::bench::reportPerSample(state, block, rate);
}

}  // namespace

BENCHMARK(BM_springrevbMono)->Args({48000, 64})->Args({48000, 512})->Args({96000, 64})->Args({96000, 512});

BENCHMARK_MAIN();
