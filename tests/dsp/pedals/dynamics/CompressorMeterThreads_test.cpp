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
        const std::vector<float> x = pluck(82.4, 44100.0, 44100, 0.9);
        std::atomic<bool> playing{true};
        std::thread audio([&] {
            for (int pass = 0; pass < 2; ++pass)
                renderMono(*fx, x);
            playing.store(false);
        });
        int reads = 0;
        bool inRange = true;
        while (playing.load()) {
            for (int32_t k = 0; k < 3; ++k) {
                const float v = readMeter(*fx, k);
                const bool reduction = k == 1;
                const float low = reduction ? (std::string(id) == "VESK.LA2A" ? 0.0f : -100.0f) : -20.0f;
                const float high = reduction ? (std::string(id) == "VESK.LA2A" ? 100.0f : 0.0f) : 3.0f;
                inRange = inRange && v >= low && v <= high;
            }
            fx->setParameter(3, (reads % 2) ? 0.8f : 0.2f);
            ++reads;
        }
        audio.join();
        EXPECT_TRUE(inRange) << id;
        EXPECT_GT(reads, 0) << id;
    }
}

}  // namespace
