// The audio thread plays a signal path with a dual path while the message
// thread changes the split, the mix, the paths' contents and the format.
// Run under ThreadSanitizer (scripts/test --tsan) it shows that the child
// and node locks keep the two apart; in every build the output stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "import/vesk_integration/AudioProcessor/VeskSigPath.h"

namespace {

using qz::audioprocessor::AudioBuffers;

TEST(DualPathStress, PlayingWhileTheDualPathChanges) {
    constexpr int kChanges = 1500;
    LibCommon::setSharedSampleRate(48000.0f);
    FxDescriptor dummy(L"Dummy");
    VeskSigPath path;
    CFxs& root = *path.getCFxs();
    root.setAudioFormat({48000, 256, 2, 120.0});
    auto* splitter = new Splitter;
    splitter->activateAndNotify(0);
    ASSERT_TRUE(path.insertSplitterAt(0, splitter));
    auto* mixer = dynamic_cast<Mixer*>(path.getProcessorAt(1));
    ASSERT_NE(mixer, nullptr);

    std::atomic<bool> done{false};
    std::atomic<bool> playing{false};
    std::atomic<int> faults{0};
    std::thread audio([&] {
        ScopedDenormalGuard denormals;
        std::vector<FloatBuffer> in(2), out(2);
        for (auto& b : in)
            b.reserve(600);
        for (auto& b : out)
            b.reserve(600);
        int blocks = 0;
        while (!done.load() || blocks < 50) {
            const int frames = 1 + (blocks * 53) % 600;
            for (int c = 0; c < 2; ++c) {
                in[static_cast<size_t>(c)].resize(frames);
                out[static_cast<size_t>(c)].resize(frames);
                for (int i = 0; i < frames; ++i)
                    in[static_cast<size_t>(c)][i] = 0.3f * std::sin(0.05f * static_cast<float>(blocks * 600 + i));
            }
            AudioBuffers b{2, in.data(), out.data(), in.data()};
            if (root.process(b))
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < frames; ++i)
                        if (!std::isfinite(out[static_cast<size_t>(c)][i]))
                            faults.fetch_add(1);
            ++blocks;
            playing.store(true);
        }
    });
    while (!playing.load())
        std::this_thread::yield();

    std::mt19937 random(19);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto value = [&] { return static_cast<float>(pick(1001)) / 1000.0f; };
    for (int change = 0; change < kChanges; ++change) {
        switch (pick(9)) {
            case 0:
                splitter->setParameterLocked(0, Splitter::switchCode(value()));
                break;
            case 1:
                splitter->setParameterLocked(2 + pick(2), value());
                break;
            case 2:
                mixer->setParameterLocked(pick(7), value());
                break;
            case 3:
                splitter->setPathEnabled(pick(2), pick(2) == 0);
                break;
            case 4: {
                const int section = 1 + pick(2);
                path.insertSlotAt({section, 0}, dummy.createFx().release());
                break;
            }
            case 5:
                path.removeSlotAt({1 + pick(2), 0}, false);
                break;
            case 6:
                path.moveSlot({1, 0}, {2, 0});
                break;
            case 7:
                root.setAudioFormat({48000, pick(2) == 0 ? 256 : 64, 2, 60.0 + pick(120)});
                break;
            default:
                if (pick(20) == 0)
                    path.removeAllSlots(true);
                else
                    path.selectSlotAt({1 + pick(2), 0}, 1);
                break;
        }
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(faults.load(), 0);
}

}  // namespace
