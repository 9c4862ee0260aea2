// One thread runs the cabinet combination stage in 64-frame blocks while
// another hands it responses of random lengths (1 to 4096 taps) and sets
// random parameters, with no lock between the two. Under ThreadSanitizer
// (scripts/test --tsan) it shows that a response reaches the audio thread
// only through the hand-over; in every build it checks that every block is
// finite and that the last response set is the one that plays.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "dsp/designer/zorvCabAMCombine.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

TEST(ResponseStress, ProcessingWhileResponsesAndParametersAreSet) {
    constexpr int kFrames = 64;
    constexpr int kRounds = 300;
    zorv::test::SampleRateScope rate(48000.0f);
    zorvCabAMCombine stage;
    stage.setEnabled(true);

    std::vector<float> in(kFrames), out(kFrames), aux(kFrames);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        ScopedDenormalGuard denormals;
        int64_t t = 0;
        while (!done.load(std::memory_order_relaxed)) {
            for (int i = 0; i < kFrames; ++i, ++t)
                in[static_cast<size_t>(i)] = aux[static_cast<size_t>(i)] =
                    static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 110.0 * static_cast<double>(t) / 48000.0));
            stage.processBlock(FxBlock{1, kFrames, ins, outs, auxs});
            for (float s : out)
                if (!std::isfinite(s))
                    nonFinite.fetch_add(1, std::memory_order_relaxed);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, 1.0f, 0.5f, -1.0f, 2.0f, nan, 0.010f, 0.017f, 0.3f, 0.7f, 0.25f, 0.9f};
    zorv::test::TestRandom random(35);
    int lastTaps = 0;
    for (int round = 0; round < kRounds; ++round) {
        lastTaps = random.between(1, 4096);
        std::vector<float> h = zorv::test::decayingResponse(lastTaps, static_cast<uint32_t>(round + 1));
        h[0] = 1.0f;
        ASSERT_TRUE(stage.setIR(0, reinterpret_cast<const uint8_t*>(h.data()), lastTaps * 4));
        for (int k = 0; k < 4; ++k)
            stage.setParameter(random.between(0, 18), values[random.between(0, static_cast<int>(std::size(values)) - 1)]);
        EXPECT_EQ(stage.getIRLength(0), lastTaps * 4);
        // Every few rounds, let the audio thread take a block or two.
        if (round % 3 == 0) {
            const int seen = blocks.load(std::memory_order_relaxed);
            while (blocks.load(std::memory_order_relaxed) < seen + 2)
                std::this_thread::yield();
        }
    }
    const int seen = blocks.load(std::memory_order_relaxed);
    while (blocks.load(std::memory_order_relaxed) < seen + 2)
        std::this_thread::yield();
    done.store(true, std::memory_order_relaxed);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_EQ(stage.activeResponse().size(), lastTaps);
}

}  // namespace
