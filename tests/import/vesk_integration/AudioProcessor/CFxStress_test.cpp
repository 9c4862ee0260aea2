// One thread processes blocks through an effect node inside a serial group
// while another sets parameters, switches the node, changes the tempo and the
// channel count. Run under ThreadSanitizer (scripts/test --tsan) it shows that
// the node lock keeps the effect's instances apart from the audio thread; in
// every build it checks that the pass-through never loses a sample, also while
// its second instance comes and goes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"

using namespace qz::audioprocessor;

TEST(CFxStress, ProcessingWhileTheMessageThreadChangesTheNode) {
    constexpr int kFrames = 128;
    FxDescriptor descriptor(L"Dummy");
    auto fx = std::make_unique<DSPLib::MultiChannelFx>("Dummy");
    CFx node(&descriptor, std::move(fx));
    SerialAudioProcessorGroup group;
    group.activate();
    group.setAudioFormat({48000, 0, 2, 120.0});
    group.insert(0, &node);

    std::vector<FloatBuffer> in(2), out(2);
    for (int c = 0; c < 2; ++c) {
        in[static_cast<size_t>(c)].resize(kFrames);
        out[static_cast<size_t>(c)].resize(kFrames);
        for (int i = 0; i < kFrames; ++i)
            in[static_cast<size_t>(c)][i] = static_cast<float>(1 + c * 1000 + i);
    }
    AudioBuffers buffers{2, in.data(), out.data(), nullptr};

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread audio([&] {
        while (!done.load()) {
            group.process(buffers);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < kFrames; ++i)
                    if (out[static_cast<size_t>(c)][i] != in[static_cast<size_t>(c)][i])
                        wrong.fetch_add(1);
        }
    });
    for (int k = 0; k < 20000; ++k) {
        node.setParameterLocked(k % 64, static_cast<float>(k % 10) / 10.0f);
        (void)node.getParameterValue(k % 64);
        node.setChannelMode(1 + k % 2);
        node.setAudioFormat({48000, 0, 1 + (k / 2) % 2, 60.0 + k % 100});
        if (k % 3 == 0)
            node.activateAndNotify(0);
        else if (k % 3 == 1)
            node.deactivate();
    }
    done.store(true);
    audio.join();
    group.remove(0);
    EXPECT_EQ(wrong.load(), 0);
}
