// A designed amplifier's stages in series, each created by id through the
// multi-channel wrapper with one channel, as the amp node holds them: 48 kHz,
// switched on and past the fades and glides, fed the shared guitar-like load,
// denormals flushed. A stage takes part once its id is registered; the label
// names the ids that ran, so later stages join the chain as they land.
// "core%" is the share of one core the chain needs at 48 kHz.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "platform/realtime/AudioThread.h"
#include "tools/fxload/FxLoad.h"

namespace {

// The stages of a designed amplifier, in signal order.
const char* const kChain[] = {"zorv.preamp", "zorv.tonestack", "zorv.poweramp", "zorv.transformer", "zorv.cab"};

std::vector<std::string> registeredChain() {
    const std::vector<std::string> known = DSPLib::makeFxIdList();
    std::vector<std::string> ids;
    for (const char* id : kChain)
        if (std::find(known.begin(), known.end(), id) != known.end())
            ids.emplace_back(id);
    return ids;
}

void BM_DesignerChain(benchmark::State& state) {
    const double rate = zorv::fxload::kLoadRate;
    LibCommon::setSharedSampleRate(static_cast<float>(rate));
    const int frames = static_cast<int>(state.range(0));
    const std::vector<std::string> ids = registeredChain();
    std::vector<std::unique_ptr<DSPLib::MultiChannelFx>> stages;
    std::string label;
    for (const std::string& id : ids) {
        auto fx = std::make_unique<DSPLib::MultiChannelFx>(id);
        fx->setChannelCount(1);
        fx->sampleRateChanged();
        fx->setEnabled(true);
        stages.push_back(std::move(fx));
        label += (label.empty() ? "" : " > ") + id;
    }
    const std::vector<float> load = zorv::fxload::guitarChordLoop(rate);
    // Two buffers that the stages pass the block between, and the dry input.
    std::vector<float> a(static_cast<size_t>(frames)), b(static_cast<size_t>(frames)), dry(static_cast<size_t>(frames));
    float* auxs[] = {dry.data()};
    size_t pos = 0;

    ScopedDenormalGuard denormals;
    zorv::realtime::ScopedAudioThreadMark audioThread;
    const auto block = [&] {
        for (int i = 0; i < frames; ++i) {
            a[static_cast<size_t>(i)] = dry[static_cast<size_t>(i)] = load[pos];
            pos = pos + 1 == load.size() ? 0 : pos + 1;
        }
        float* in = a.data();
        float* out = b.data();
        for (const auto& fx : stages) {
            float* ins[] = {in};
            float* outs[] = {out};
            fx->processBlock(FxBlock{1, frames, ins, outs, auxs});
            std::swap(in, out);
        }
        benchmark::DoNotOptimize(in);
    };
    // Past the switch fades and the per-block gain glides.
    for (int done = 0; done < static_cast<int>(rate / 4); done += frames)
        block();
    for (auto _ : state) {
        block();
        benchmark::ClobberMemory();
    }
    state.SetLabel(label);
    zorv::bench::reportPerSample(state, frames, rate);
    LibCommon::setSharedSampleRate(44100.0f);
}

}  // namespace

BENCHMARK(BM_DesignerChain)->Name("designer/chain")->Arg(64)->Arg(512);
BENCHMARK_MAIN();
