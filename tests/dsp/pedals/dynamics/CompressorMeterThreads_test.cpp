// The page polls the compressor meters and turns knobs while the audio thread
// plays: every value that crosses threads is an atomic, and each reading
// stays inside its meter's range.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

TEST(CompressorMeterThreads, PageReadsWhileTheAudioThreadPlays) {
    SampleRateScope rate(44100.0f);
    for (const char* id : {"VESK.LA2A", "VESK.CompRack"}) {
        std::unique_ptr<IFxCommon> fx = make(id);
        enable(*fx);
        const std::vector<float> x = pluck(82.4, 44100.0, 4410, 0.9);
        // The audio thread plays on until the page has read a few hundred
        // times, so the two always overlap, however the threads are scheduled.
        std::atomic<int> reads{0};
        std::atomic<bool> playing{true};
        std::thread audio([&] {
            for (int pass = 0; pass < 10 || reads.load() < 300; ++pass)
                renderMono(*fx, x);
            playing.store(false);
        });
        bool inRange = true;
        const bool leveller = std::string(id) == "VESK.LA2A";
        while (playing.load()) {
            for (int32_t k = 0; k < 3; ++k) {
                const float v = readMeter(*fx, k);
                // The leveller counts its reduction upward, the rack downward.
                const float low = k != 1 ? -20.0f : (leveller ? 0.0f : -100.0f);
                const float high = k != 1 ? 3.0f : (leveller ? 100.0f : 0.0f);
                inRange = inRange && v >= low && v <= high;
            }
            fx->setParameter(3, (reads.load() % 2) ? 0.8f : 0.2f);
            reads.fetch_add(1);
        }
        audio.join();
        EXPECT_TRUE(inRange) << id;
        EXPECT_GE(reads.load(), 300) << id;
    }
}

}  // namespace
