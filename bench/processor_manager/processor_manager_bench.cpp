// What one processor instance costs around its effects: the manager's whole
// block (tuner node, the fixed chain's groups and level stages, the user's
// path with its serial groups and the equaliser, trim) at 48 kHz stereo, in
// ns per stereo frame. Every effect is the pass-through, so the figures are
// the graph's own cost: buffer copies, locks and the trim.
//
// The documents folder is a temporary one (the signal path looks at the
// product data folder when it is built), and the registry holds the
// pass-through under the ids of the fixed blocks and the equaliser, so only
// the graph is measured.
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/support/BenchReport.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"
#include "platform/documents/DocumentsFolder.h"
#include "src/AudioProcessor/AudioProcessorManager/AudioProcessorManagerImpl.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/StandInEffects.h"

namespace {

constexpr int kChannels = 2;
constexpr double kRate = 48000.0;

enum Case : int { kEmptyPath = 0, kEightAndDualPath = 1, kTunerOn = 2 };

// Keeps the set-up's log lines off the terminal.
class QuietLogger : public juce::Logger {
    void logMessage(const juce::String&) override {}
};

// A temporary documents folder for the whole run.
class TemporaryDocuments {
public:
    TemporaryDocuments() {
        char pattern[] = "/tmp/zorv-bench-documents-XXXXXX";
        if (const char* made = ::mkdtemp(pattern))
            path_ = made;
        zorv::documents::setDocumentsFolder(path_.string());
    }
    ~TemporaryDocuments() {
        zorv::documents::setDocumentsFolder("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

private:
    std::filesystem::path path_;
};

void buildPath(qz::zorv::AudioProcessorManagerImpl& manager, int which) {
    if (which == kTunerOn) {
        manager.tunerOn();
        manager.toggleTunerMute();  // heard, so the chain runs too
        return;
    }
    if (which != kEightAndDualPath)
        return;
    qz::zorv::VeskSigPathImpl& path = manager.getVeskSigPathImpl();
    for (int i = 0; i < 8; ++i)
        path.placeFx({0, i}, "Dummy", "", "", false);
    auto* splitter = new Splitter;
    splitter->activateAndNotify(0);
    path.getSoundFlow().insertSplitterAt(4, splitter);
    for (int section : {1, 2})
        for (int row : {0, 1})
            path.placeFx({section, row}, "Dummy", "", "", false);
}

void BM_ProcessorManager(benchmark::State& state) {
    QuietLogger quiet;
    juce::Logger::setCurrentLogger(&quiet);
    TemporaryDocuments documents;
    zorv::test::RegistryScope registry{zorv::test::standInRegistry()};
    const int frames = static_cast<int>(state.range(0));
    {
        qz::zorv::AudioProcessorManagerImpl manager(static_cast<float>(kRate));
        buildPath(manager, static_cast<int>(state.range(1)));
        const std::vector<float> noise = zorv::bench::benchNoise(frames, 0.25f);
        std::vector<FloatBuffer> in(kChannels), out(kChannels);
        for (int c = 0; c < kChannels; ++c) {
            in[static_cast<size_t>(c)].resize(frames);
            out[static_cast<size_t>(c)].resize(frames);
            for (int i = 0; i < frames; ++i)
                in[static_cast<size_t>(c)][i] = noise[static_cast<size_t>(i)];
        }
        qz::audioprocessor::AudioBuffers buffers{kChannels, in.data(), out.data(), nullptr};
        for (int i = 0; i < 100; ++i)  // past every switch-on fade
            manager.process(buffers);
        for (auto _ : state) {
            benchmark::DoNotOptimize(manager.process(buffers));
            benchmark::ClobberMemory();
        }
        zorv::bench::reportPerSample(state, frames, kRate);
    }
    juce::Logger::setCurrentLogger(nullptr);
}

}  // namespace

// Arguments: block size, case (0 empty path, 1 eight pass-through effects and
// a dual path with two in each path, 2 the tuner on).
BENCHMARK(BM_ProcessorManager)->ArgsProduct({{64, 512}, {kEmptyPath, kEightAndDualPath, kTunerOn}});
BENCHMARK_MAIN();
