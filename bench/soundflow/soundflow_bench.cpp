// What one automation walk costs: the time the MIDI handling holds the chain
// locks, which is the longest a block waits behind it. The path has 20
// processors: 12 effects at the top, the splitter and its mixer, and 3
// effects in each path. Every effect is the pass-through, so the figures are
// the walk's own cost: the locks, the tables and the reports.
//
// ApplyMidiControlChange/1 learns the controller on the last effect only,
// /20 on every processor (one report each); SetAutomationValue's id is held
// by the last processor in walk order, so the walk passes all the others.
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/CFxPool.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/StandInEffects.h"

namespace {

constexpr int32_t kController = 20;
constexpr int32_t kId = 7;
constexpr int kTopEffects = 12;
constexpr int kPathEffects = 3;

// Keeps the set-up's log lines off the terminal.
class QuietLogger : public juce::Logger {
    void logMessage(const juce::String&) override {}
};

// The 20-processor path; every processor with a MIDI side, in walk order.
struct Path {
    Path() {
        for (int i = 0; i < kTopEffects; ++i)
            add({0, i});
        auto* splitter = new Splitter;
        splitter->activateAndNotify(0);
        flow.insertSplitterAt(kTopEffects / 2, splitter);
        for (int section : {1, 2})
            for (int row = 0; row < kPathEffects; ++row)
                add({section, row});
        flow.forEachSlot([this](SPIndex, int32_t row, VeskSigPath::Group* group, bool&) {
            if (auto* midi = dynamic_cast<ICFxMidi*>(group->at(row)))
                walkOrder.push_back(midi);
        });
    }
    void add(SPIndex position) {
        IFxDescriptor* descriptor = flow.getDescriptorManager().getDescriptor("Dummy");
        auto* node = new CFxMidiDeco(acquireCFx(getCFxFactory(), descriptor), false);
        node->activateAndNotify(0);
        flow.insertSlotAt(position, node);
    }

    VeskSoundFlowModel flow;
    std::vector<ICFxMidi*> walkOrder;
};

struct Scope {
    Scope() { juce::Logger::setCurrentLogger(&quiet); }
    ~Scope() { juce::Logger::setCurrentLogger(nullptr); }
    QuietLogger quiet;
    zorv::test::RegistryScope registry{zorv::test::standInRegistry()};
};

void BM_ApplyMidiControlChange(benchmark::State& state) {
    Scope scope;
    {
        Path path;
        const auto learned = static_cast<size_t>(state.range(0));
        for (size_t i = path.walkOrder.size() - learned; i < path.walkOrder.size(); ++i)
            path.walkOrder[i]->setCcMapping(kController, 1);
        int heard = 0;
        const VeskSoundFlowModel::AutomationCallback callback = [&heard](SPIndex, int32_t, float) { ++heard; };
        int value = 0;
        for (auto _ : state) {
            path.flow.applyMidiControlChange(kController, value, callback);
            value = (value + 1) & 127;
        }
        benchmark::DoNotOptimize(heard);
        state.counters["processors"] = static_cast<double>(path.walkOrder.size());
    }
}

void BM_SetAutomationValue(benchmark::State& state) {
    Scope scope;
    {
        Path path;
        path.walkOrder.back()->setAutomationSlot(kId, 1);
        int heard = 0;
        const VeskSoundFlowModel::AutomationCallback callback = [&heard](SPIndex, int32_t, float) { ++heard; };
        float value = 0.0f;
        for (auto _ : state) {
            bool handled = false;
            path.flow.setAutomationValue(kId, value, callback, handled);
            value = value > 0.99f ? 0.0f : value + 0.01f;
        }
        benchmark::DoNotOptimize(heard);
        state.counters["processors"] = static_cast<double>(path.walkOrder.size());
    }
}

}  // namespace

BENCHMARK(BM_ApplyMidiControlChange)->Arg(1)->Arg(20);
BENCHMARK(BM_SetAutomationValue);
BENCHMARK_MAIN();
