// One thread runs blocks through the tuner node while another changes its
// reference, scale, settings, muting and format and reads its readings, as
// the page does. Run under ThreadSanitizer (scripts/test --tsan) it shows
// that the node's atomics are the only thing the two threads share; in every
// build it checks that the readings stay in their ranges and the signal passes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "import/QzModel/TunerModel.h"
#include "tests/support/Signals.h"

using qz::audioprocessor::AudioBuffers;

TEST(TunerModelStress, ReadersAndSettersWhileTheNodeRuns) {
    constexpr int kFrames = 256;
    TunerModel node;
    node.setAudioFormat({44100, 0, 2, 120.0});
    node.activate();

    const std::vector<float> tone = zorv::test::sine(220.0, 44100.0, 44100, 0.4);
    std::vector<FloatBuffer> in(2), out(2);
    for (size_t c = 0; c < 2; ++c) {
        in[c].resize(kFrames);
        out[c].resize(kFrames);
    }
    AudioBuffers buffers{2, in.data(), out.data(), nullptr};

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        size_t pos = 0;
        while (!done.load()) {
            for (int i = 0; i < kFrames; ++i) {
                in[0][i] = tone[pos];
                in[1][i] = -tone[pos];
                pos = (pos + 1) % tone.size();
            }
            node.process(buffers);
            blocks.fetch_add(1);
            for (int i = 0; i < kFrames; ++i)
                if (out[1][i] != in[1][i])
                    wrong.fetch_add(1);
        }
    });
    int outOfRange = 0;
    // At least 2000 blocks (a dozen seconds of input, over 200 analyses) go by.
    for (int k = 0; k < 20000 || blocks.load() < 2000; ++k) {
        node.setReference(430.0f + static_cast<float>(k % 21));
        node.selectScale(k % 4 == 3 ? 3 : 0);
        node.setMagnitudeThreshold(0.024f);
        node.setNormalisationFloor(0.1f);
        node.setReservedValue(0.0f);
        node.setReservedSetting(0);
        node.setEnabled(k % 2 == 0);
        if (k % 500 == 0)
            node.setAudioFormat({k % 1000 == 0 ? 44100 : 48000, 0, 2, 60.0 + k % 100});
        const float cents = node.getCents();
        const std::wstring name = node.getNoteName();
        if (!(std::abs(cents) <= 50.0f) || name.empty() || !std::isfinite(node.getFrequency()))
            ++outOfRange;
        (void)node.getReference();
        (void)node.getOctave();
        (void)node.getNoPitch();
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(outOfRange, 0);
}
