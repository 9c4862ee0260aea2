// One thread plays the manager and follows a moving host tempo while another
// edits the user's path (placing, removing, the dual path on and off) and,
// while the audio thread is held, changes the format. Run under
// ThreadSanitizer by scripts/test --tsan.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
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
using zorv::test::HostBlock;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new zorv::test::TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);

// Holds the audio thread between blocks while the message thread changes the
// format, as the processor's prepare step does.
class Pause {
public:
    void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        wanted_ = true;
        changed_.wait(lock, [this] { return held_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = false;
        changed_.notify_all();
    }
    // Called by the audio thread between blocks.
    void point() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wanted_)
            return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !wanted_; });
        held_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool wanted_ = false;
    bool held_ = false;
};

TEST(ManagerStress, PlaysWhileThePathIsEdited) {
    zorv::test::TempInstallFolder::writeGearCatalogue(R"({"Dummy": {"StoreCategory": "Amp"}})");
    zorv::resetCatalogueAmpIds();
    zorv::test::TempDocumentsFolder documents;
    zorv::test::RegistryScope registry{zorv::test::managerRegistry()};
    zorv::test::LogCapture log;
    AudioProcessorManagerImpl manager(48000.0f);
    manager.tunerOn();
    manager.toggleTunerMute();
    qz::zorv::IVeskSigPath& path = *manager.getVeskSigPath();
    ASSERT_TRUE(path.placeFx({0, 0}, "Dummy", "", "", false));

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    Pause pause;
    std::thread audio([&] {
        HostBlock host(2, 256);
        double tempo = 90.0;
        while (!done.load()) {
            AudioBuffers b = host.buffers();
            manager.process(b);
            manager.setHostTempo(tempo);
            tempo = tempo > 180.0 ? 90.0 : tempo + 1.0;
            blocks.fetch_add(1);
            pause.point();
        }
    });

    // Each edit waits for the audio thread to have played on, so the two
    // really interleave.
    auto letItPlay = [&] {
        const int seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    };
    for (int k = 0; k < 150; ++k) {
        letItPlay();
        path.placeFx({0, 0}, "zorv.filter", "", "", false);
        path.toggleDualPath();
        path.placeFx({1, 0}, "zorv.filter", "", "", false);
        if (k % 2 == 1)
            path.placeFx({1, 0}, "zorv.filter", "", "", true);
        letItPlay();
        path.removeFxAt({0, 0});
        path.toggleDualPath();
        letItPlay();
        path.removeFxAt({0, 0});
        if (k % 25 == 0) {
            pause.hold();
            manager.setAudioFormat({k % 50 == 0 ? 44100 : 48000, 0, 1 + k % 2, 120.0});
            pause.release();
        }
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(path.getFxActiveStates().size(), 1u) << "the amp alone, as it began";
    EXPECT_FALSE(log.contains("no dual path"));
    zorv::resetCatalogueAmpIds();
}

}  // namespace
