// One thread runs every amp-designer stage through the multi-channel wrapper
// in 64-frame blocks while another sets all of its parameters, from a seeded
// table that holds the edges (0, 1, 0.5, −1, 2, NaN), and reads their texts.
// No lock is held between the two, as in a designed amplifier. Under
// ThreadSanitizer (scripts/test --tsan) it shows that the stage frame hands
// values to the audio thread without a race; in every build it checks that
// the output stays finite.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "tests/support/Signals.h"

namespace {

// The family's stages; each new stage adds its id here.
const char* const kStageIds[] = {"zorv.preamp",
                                 "zorv.tonestack",
                                 "zorv.poweramp",
                                 "zorv.crunchpoweramp",
                                 "zorv.glassypoweramp",
                                 "zorv.metalpoweramp",
                                 "zorv.transformer",
                                 "zorv.cab",
                                 "zorv.CabAMCombine",
                                 "zorv.IRLoader",
                                 "zorv.combineFIR",
                                 "zorv.glassypreamp",
                                 "zorv.crunchpreamp",
                                 "zorv.metalpreamp",
                                 "zorv.peaveyeq",
                                 "zorv.eq"};

// The indices a stage acts on: its parameters, or for the FIR combiner,
// which has none, its cabinet code and combine flag.
int32_t settableCount(const std::string& id, int32_t parameters) { return id == "zorv.combineFIR" ? 2 : parameters; }

// What else the message thread hands a stage while it plays. The loader takes
// responses of 1 to 3000 samples (its rebuilds run on this thread); the
// combiner's responses are set once before, since one caller owns them.
void setResponses(DSPLib::MultiChannelFx& fx, zorv::test::TestRandom& random, int round) {
    const std::string id = fx.getId();
    if (id == "zorv.combineFIR" && round == 0) {
        for (int32_t kind = 0; kind < 2; ++kind) {
            const std::vector<float> h = zorv::test::decayingResponse(200 + 300 * kind, static_cast<uint32_t>(kind + 1));
            fx.setIR(kind, reinterpret_cast<const uint8_t*>(h.data()), static_cast<int32_t>(h.size()));
        }
    }
    if (id == "zorv.IRLoader" && round % 4 == 0) {
        const int taps = random.between(1, 3000);
        std::vector<float> h = zorv::test::decayingResponse(taps, static_cast<uint32_t>(round + 1));
        fx.setIR(0, reinterpret_cast<const uint8_t*>(h.data()), taps * 4);
        fx.setParameter(7, static_cast<float>(random.uniform()));
    }
}

class DesignerStress : public testing::TestWithParam<const char*> {};

TEST_P(DesignerStress, ProcessingWhileTheMessageThreadSetsEveryParameter) {
    constexpr int kFrames = 64;
    constexpr int kRounds = 1000;
    LibCommon::setSharedSampleRate(48000.0f);
    DSPLib::MultiChannelFx fx(GetParam());
    fx.setChannelCount(2);
    fx.sampleRateChanged();
    fx.setEnabled(true);
    const int32_t count = settableCount(GetParam(), fx.getNumParameters());
    ASSERT_GT(count, 0);
    zorv::test::TestRandom random(15);
    setResponses(fx, random, 0);

    std::vector<float> left(kFrames), right(kFrames), outL(kFrames), outR(kFrames), auxL(kFrames), auxR(kFrames);
    float* ins[] = {left.data(), right.data()};
    float* outs[] = {outL.data(), outR.data()};
    float* auxs[] = {auxL.data(), auxR.data()};

    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        ScopedDenormalGuard denormals;
        int64_t t = 0;
        while (!done.load(std::memory_order_relaxed)) {
            for (int i = 0; i < kFrames; ++i, ++t) {
                const float s = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 110.0 * static_cast<double>(t) / 48000.0));
                left[static_cast<size_t>(i)] = auxL[static_cast<size_t>(i)] = s;
                right[static_cast<size_t>(i)] = auxR[static_cast<size_t>(i)] = -s;
            }
            fx.processBlock(FxBlock{2, kFrames, ins, outs, auxs});
            for (int i = 0; i < kFrames; ++i)
                if (!std::isfinite(outL[static_cast<size_t>(i)]) || !std::isfinite(outR[static_cast<size_t>(i)]))
                    nonFinite.fetch_add(1, std::memory_order_relaxed);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, 1.0f, 0.5f, -1.0f, 2.0f, nan, 0.001f, 0.002f, 0.3f, 0.7f, 0.25f, 0.9f};
    size_t textChars = 0;
    for (int round = 0; round < kRounds; ++round) {
        setResponses(fx, random, round + 1);
        for (int32_t i = 0; i < count; ++i)
            fx.setParameter(i, values[random.between(0, static_cast<int>(std::size(values)) - 1)]);
        textChars += fx.getParameterText(round % count).size();
        // Let the audio thread take a block or two between rounds.
        const int seen = blocks.load(std::memory_order_relaxed);
        while (blocks.load(std::memory_order_relaxed) < seen + 1)
            std::this_thread::yield();
    }
    done.store(true, std::memory_order_relaxed);
    audio.join();
    EXPECT_GT(textChars, 0u);
    EXPECT_EQ(nonFinite.load(), 0);
    LibCommon::setSharedSampleRate(44100.0f);
}

INSTANTIATE_TEST_SUITE_P(Stages, DesignerStress, testing::ValuesIn(kStageIds),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

}  // namespace
