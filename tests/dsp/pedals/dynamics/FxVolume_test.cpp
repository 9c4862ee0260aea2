#include "dsp/pedals/dynamics/FxVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFullTurn = 0.99881105f;

TEST(Volume, IsTheRegisteredMonoPedal) {
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById("VESK.Volume");
    ASSERT_NE(dynamic_cast<FxVolume*>(fx.get()), nullptr);
    EXPECT_EQ(fx->getNumParameters(), 1);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(fx->getParameter(0), 1.0f);
    EXPECT_EQ(fx->getParameterText(0), L"10.0");
}

TEST(Volume, PedalPositionFollowsThePotLaw) {
    const struct {
        float v;
        float gain;
    } rows[] = {{1.0f, kFullTurn}, {0.5f, 0.2962422f}, {0.0f, 0.0f},
                // Limited at use (2 would be +15 dB), stored as given.
                {2.0f, kFullTurn},   {-1.0f, 0.0f},      {kNaN, 0.0f}};
    for (const auto& row : rows) {
        FxVolume pedal;
        pedal.setParameter(FxVolume::kVolume, row.v);
        EXPECT_FLOAT_EQ(pedal.targetGain(), row.gain) << row.v;
        const float stored = pedal.getParameter(FxVolume::kVolume);
        EXPECT_TRUE(stored == row.v || (std::isnan(stored) && std::isnan(row.v))) << row.v;
    }
    EXPECT_NEAR(20.0 * std::log10(kFullTurn), -0.0103, 5e-5);
}

TEST(Volume, ANewPedalStartsAtOneAndGlidesToFullTurn) {
    SampleRateScope rate(44100.0f);
    FxVolume pedal;
    EXPECT_EQ(pedal.currentGain(), 1.0f);
    EXPECT_EQ(pedal.targetGain(), kFullTurn);
    enable(pedal, 20000);
    // The glide comes to rest where its step is below half a float step:
    // within about 3e-5 of the target, and never back at 1.
    EXPECT_NEAR(pedal.currentGain(), kFullTurn, 3e-5);
    const std::vector<float> out = renderMono(pedal, zorv::test::constant(4096, 1.0f));
    for (float y : out)
        EXPECT_EQ(y, pedal.currentGain());
}

TEST(Volume, AStepGlidesPerSampleAtEveryRate) {
    for (float r : {44100.0f, 48000.0f, 96000.0f}) {
        SampleRateScope rate(r);
        FxVolume pedal;
        pedal.setParameter(FxVolume::kVolume, 0.0f);
        enable(pedal, 120000);  // down to 0 (flushed on the way)
        ASSERT_EQ(pedal.currentGain(), 0.0f) << r;
        pedal.setParameter(FxVolume::kVolume, 1.0f);
        const std::vector<float> out = renderMono(pedal, zorv::test::constant(1000, 1.0f), 64);
        EXPECT_NEAR(out.back() / kFullTurn, 1.0 - std::pow(0.999, 1000.0), 1e-5) << r;
    }
}

TEST(Volume, HeelDownFadesSmoothlyToSilence) {
    // 0, and a NaN that would otherwise stay in the gain for good.
    for (float v : {0.0f, kNaN}) {
        SampleRateScope rate(44100.0f);
        FxVolume pedal;
        enable(pedal, 20000);
        pedal.setParameter(FxVolume::kVolume, v);
        const std::vector<float> out = renderMono(pedal, zorv::test::constant(200000, 0.5f));
        // No step: each sample 0.1 % below the last, down to silence.
        for (size_t i = 1; i < out.size() && out[i] > 0.0f; ++i)
            ASSERT_NEAR(out[i], out[i - 1] * 0.999, 1e-6 * out[i - 1]) << v << " " << i;
        EXPECT_EQ(out.back(), 0.0f) << v;
    }
}

}  // namespace
