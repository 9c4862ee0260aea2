// What the flangers, single-tap choruses and the vibrato share beyond the
// conformance suite: channels they do not run, empty blocks, knobs far out
// of range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/modulation/FxChorusAnalog.h"
#include "dsp/pedals/modulation/FxChorusYarvo.h"
#include "dsp/pedals/modulation/FxFlangerPro.h"
#include "dsp/pedals/modulation/FxVibrato.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::leadingSameBits;

namespace {

constexpr const char* kIds[] = {"Flanger",      "VESK.Flanger", "VESK.FlangerPro", "VESK.EVH117",
                                "ChorusAnalog", "ChorusYarvo",  "Cloner",          "Vibrato01"};

class ModulatedDelays : public testing::Test {
private:
    zorv::test::SampleRateScope rate_{44100.0f};
};

std::vector<std::vector<float>> noiseChannels(size_t width, int frames, uint32_t seed) {
    std::vector<std::vector<float>> in;
    for (size_t ch = 0; ch < width; ++ch)
        in.push_back(zorv::test::noise(frames, seed + static_cast<uint32_t>(ch), 0.5));
    return in;
}

}  // namespace

// A record of two or three channels handed over directly: the channels an
// effect runs carry its sound, every other one its input, never what the
// output buffer held before.
TEST_F(ModulatedDelays, ChannelsNotRunPassTheirInput) {
    const struct {
        const char* id;
        int32_t ranOfTwo, ranOfThree;
    } cases[] = {
        {"Flanger", 2, 1},     {"VESK.Flanger", 2, 1}, {"VESK.FlangerPro", 2, 1}, {"VESK.EVH117", 1, 1},
        {"ChorusAnalog", 2, 1}, {"ChorusYarvo", 2, 1},  {"Cloner", 1, 1},
    };
    for (const auto& c : cases) {
        for (int32_t channels : {2, 3}) {
            std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
            enable(*fx);
            const auto in = noiseChannels(3, 6000, 50);
            const auto out = zorv::test::renderWide(*fx, in, channels, 256, 7.0f);
            const int32_t ran = channels == 2 ? c.ranOfTwo : c.ranOfThree;
            for (int32_t ch = 0; ch < channels; ++ch) {
                const size_t same = leadingSameBits(out[static_cast<size_t>(ch)], in[static_cast<size_t>(ch)]);
                if (ch < ran)
                    EXPECT_LT(same, 6000u) << c.id << " of " << channels << ", channel " << ch;
                else
                    EXPECT_EQ(same, 6000u) << c.id << " of " << channels << ", channel " << ch;
            }
        }
    }
}

// Blocks of 0 frames change nothing, not even a glide.
TEST_F(ModulatedDelays, EmptyBlocksChangeNothing) {
    for (const char* id : kIds) {
        std::unique_ptr<IFxCommon> a = DSPLib::createFxById(id), b = DSPLib::createFxById(id);
        enable(*a);
        enable(*b);
        const auto in = noiseChannels(2, 4000, 60);
        for (int k = 0; k < 8; ++k) {
            zorv::test::processEmptyBlock(*a);
            const auto x = zorv::test::renderWide(*a, in, 2, 128);
            const auto y = zorv::test::renderWide(*b, in, 2, 128);
            ASSERT_EQ(leadingSameBits(x[0], y[0]), in[0].size()) << id << " " << k;
        }
    }
}

// Knobs far outside 0..1 are limited where they are used: every read stays
// inside its line and the output stays finite. The values are kept as given.
TEST_F(ModulatedDelays, KnobsFarOutOfRange) {
    const struct {
        const char* id;
        int32_t index;
        float value;
    } cases[] = {
        {"VESK.FlangerPro", FxFlangerPro::kCentre, 1e9f}, {"VESK.FlangerPro", FxFlangerPro::kCentre, -5.0f},
        {"ChorusAnalog", FxChorusAnalog::kDepth, 40.0f},   {"ChorusYarvo", FxChorusYarvo::kDepth, 40.0f},
        {"Vibrato01", FxVibrato::kDepth, -40.0f},
    };
    for (const auto& c : cases) {
        for (float rate : {44100.0f, 192000.0f}) {
            zorv::test::SampleRateScope scope(rate);
            std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
            fx->sampleRateChanged();
            fx->setParameter(c.index, c.value);
            EXPECT_EQ(fx->getParameter(c.index), c.value);
            enable(*fx);
            const auto out = zorv::test::renderWide(*fx, noiseChannels(2, 40000, 70), 2, 512);
            for (const std::vector<float>& channel : out) {
                ASSERT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return std::isfinite(v); }))
                    << c.id << " " << c.value << " at " << rate;
                EXPECT_LT(zorv::test::peak(channel.data(), static_cast<int>(channel.size())), 8.0) << c.id;
            }
        }
    }
}
