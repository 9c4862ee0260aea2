// The MIDI handling walks the path from its job thread while the message
// thread edits it and the audio thread plays it. Run under ThreadSanitizer by
// scripts/test --tsan, and under AddressSanitizer by the sanitizer build: no
// walk may visit a node that an edit removed.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "src/AudioProcessor/AudioProcessorManager/AudioProcessorManagerImpl.h"
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"
#include "tests/src/AudioProcessor/AudioProcessorManager/ManagerRig.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"

using qz::audioprocessor::AudioBuffers;
using qz::zorv::AudioProcessorManagerImpl;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new zorv::test::TempInstallFolder);

constexpr int32_t kController = 20;
constexpr int32_t kOnOff = 32;

TEST(SoundFlowStress, WalksWhileThePathIsEditedAndPlayed) {
    zorv::test::TempInstallFolder::writeGearCatalogue(R"({"Dummy": {"StoreCategory": "Amp"}})");
    zorv::resetCatalogueAmpIds();
    zorv::test::TempDocumentsFolder documents;
    zorv::test::RegistryScope registry{zorv::test::managerRegistry()};
    zorv::test::LogCapture log;
    AudioProcessorManagerImpl manager(48000.0f);
    qz::zorv::IVeskSigPath& path = *manager.getVeskSigPath();
    ASSERT_TRUE(path.placeFx({0, 0}, "Dummy", "", "", false));

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<int> walks{0};
    std::atomic<int> reports{0};
    std::thread audio([&] {
        zorv::test::HostBlock host(2, 128);
        while (!done.load()) {
            AudioBuffers b = host.buffers();
            manager.process(b);
            blocks.fetch_add(1);
        }
    });
    std::thread job([&] {
        // Now and then a callback walks again, as the MIDI behaviours may.
        auto callback = [&](SPIndex, int32_t, float) {
            if (reports.fetch_add(1) % 16 == 0)
                path.getAutomationValue(3);
        };
        for (int n = 0; !done.load(); ++n) {
            path.applyMidiControlChange(kController, n % 128, callback);
            bool handled = false;
            for (int32_t id : {3, 4, 5}) {
                path.setAutomationValue(id, static_cast<float>(n % 10) / 10.0f, callback, handled);
                path.getAutomationValue(id);
            }
            walks.fetch_add(1);
        }
    });

    // Each edit waits for the other two to have moved on, so they really
    // interleave.
    auto letThemRun = [&] {
        const int seenBlocks = blocks.load();
        const int seenWalks = walks.load();
        while (blocks.load() == seenBlocks || walks.load() == seenWalks)
            std::this_thread::yield();
    };
    // Gives the node at the position the id for the parameter and learns the
    // parameter to the controller.
    auto learn = [&](SPIndex position, int32_t parameter, int32_t id) {
        path.removeAutomationId(id);
        path.assignAutomationId(position, parameter, id);
        path.setFxMidiControl(position, parameter, kController);
    };
    for (int k = 0; k < 120; ++k) {
        letThemRun();
        path.placeFx({0, 0}, "zorv.filter", "", "", false);
        learn({0, 0}, kOnOff, 3);
        path.toggleDualPath();
        path.placeFx({1, 0}, "zorv.filter", "", "", false);
        learn({1, 0}, 1, 4);
        learn({0, 2}, 0, 5);  // the mixer
        learn({0, 1}, 2, 6);  // the splitter
        if (k % 2 == 1)
            path.placeFx({1, 0}, "zorv.filter", "", "", true);
        letThemRun();
        path.removeFxAt({0, 0});
        path.toggleDualPath();
        letThemRun();
        path.removeFxAt({0, 0});
    }
    done.store(true);
    job.join();
    audio.join();
    EXPECT_EQ(path.getFxActiveStates().size(), 1u) << "the amp alone, as it began";
    EXPECT_GT(reports.load(), 0) << "the walks met learned nodes";
    EXPECT_FALSE(log.contains("no dual path"));
    zorv::resetCatalogueAmpIds();
}

}  // namespace
