// The two blue compressors: "BlueComp" (FxBlueComp) and "VESK.BlueComp"
// (FxBlueCompVesk).
#include "dsp/pedals/dynamics/FxBlueComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/FxBlueCompVesk.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;

namespace {

class BlueComp : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(BlueComp, ThresholdAndAutomaticMakeup) {
    FxBlueComp fx;
    struct Row {
        float v;
        double thresholdDb;
        float makeup;
    };
    const Row rows[] = {{0.0f, -10.0, 1.702473f}, {0.6f, -22.0, 5.443973f}, {1.0f, -30.0, 13.05232f}};
    for (const Row& r : rows) {
        fx.setParameter(FxBlueComp::kThreshold, r.v);
        EXPECT_FLOAT_EQ(fx.thresholdLinear(), static_cast<float>(std::pow(10.0, r.thresholdDb / 20.0))) << r.v;
        EXPECT_NEAR(fx.makeupLevel(), r.makeup, 1e-6 * r.makeup) << r.v;
    }
}

TEST_F(BlueComp, DefaultsOfBoth) {
    FxBlueComp blue;
    FxBlueCompVesk vesk;
    EXPECT_FLOAT_EQ(blue.thresholdLinear(), static_cast<float>(std::pow(10.0, -1.1)));
    EXPECT_FLOAT_EQ(blue.makeupLevel(), 5.443973f);
    EXPECT_FLOAT_EQ(blue.levelTarget(), 0.393044651f);
    EXPECT_EQ(blue.level().current, 0.0f);
    // Stored beside the level, read by nothing.
    EXPECT_FLOAT_EQ(blue.outputGain(), static_cast<float>(std::pow(10.0, 0.06)));
    EXPECT_FLOAT_EQ(vesk.thresholdDb(), -24.2782135f);
    EXPECT_FLOAT_EQ(vesk.outputGain(), static_cast<float>(std::pow(10.0, 9.0 / 20.0)));
    EXPECT_EQ(vesk.smoothedOutput(), 0.0f);
    for (const FiltBiQuad* tone : {&blue.tone(), &vesk.tone()}) {
        FiltBiQuad expected;
        expected.setHighShelf(18.0f * 0.48f - 9.0f, 1000.0f, 4.0f);
        expectSameBiquad(*tone, expected, "tone");
    }
    for (float coef : {blue.attackCoef(), vesk.attackCoef()})
        EXPECT_EQ(coef, compressorTimeCoefficient(0.0012412644f, 44100.0f));
    EXPECT_FLOAT_EQ(blue.releaseCoef(), 9.06988353e-05f);
    EXPECT_FLOAT_EQ(vesk.releaseCoef(), 9.06988353e-05f);
}

TEST_F(BlueComp, VeskThresholdAndOutputEnds) {
    FxBlueCompVesk fx;
    struct Row {
        int32_t index;
        float v;
        float expected;
        float (FxBlueCompVesk::*read)() const;
    };
    const Row rows[] = {
        {FxBlueCompVesk::kThreshold, 0.0f, -40.0f, &FxBlueCompVesk::thresholdDb},
        {FxBlueCompVesk::kThreshold, 1.0f, -0.0475578f, &FxBlueCompVesk::thresholdDb},
        {FxBlueCompVesk::kOutput, 0.0f, 0.3548134f, &FxBlueCompVesk::outputGain},
        {FxBlueCompVesk::kOutput, 1.0f, 11.22018f, &FxBlueCompVesk::outputGain},
    };
    for (const Row& r : rows) {
        fx.setParameter(r.index, r.v);
        EXPECT_NEAR((fx.*r.read)(), r.expected, 2e-5 * std::fabs(r.expected)) << r.index << " at " << r.v;
    }
}

// Below the threshold the gain is 1: the settled output is
// x·makeup·1.41·level through the shelf, 3.01706 (+9.59 dB) times the
// shelf's response at the defaults. The stored output gain plays no part.
TEST_F(BlueComp, BelowTheThresholdTheMakeupLiftsQuietSignals) {
    for (float tone : {0.48f, 1.0f}) {
        FxBlueComp fx;
        fx.setParameter(FxBlueComp::kTone, tone);
        enable(fx);
        const double f = 3000.0;
        const std::vector<float> x = sine(f, 44100.0, 22050, 0.001);
        const std::vector<float> y = renderMono(fx, x);
        const FiltBiQuad& t = fx.tone();
        const double expected = 3.01706 * biquadMagnitude(t.b0, t.b1, t.b2, t.a1, t.a2, f, 44100.0);
        EXPECT_NEAR(rms(y.data() + 13230, 8820) / rms(x.data() + 13230, 8820), expected, 1e-3 * expected) << tone;
    }
}

// Level 0: the level target is 0 and the output glides to silence, 0.2 % per sample.
TEST_F(BlueComp, LevelAtZeroGlidesToSilence) {
    FxBlueComp fx;
    enable(fx);
    const float before = renderMono(fx, constant(44100, 0.5f)).back();
    ASSERT_GT(before, 0.1f);
    fx.setParameter(FxBlueComp::kLevel, 0.0f);
    const std::vector<float> y = renderMono(fx, constant(44100, 0.5f));
    for (int k : {0, 500, 2000})
        EXPECT_NEAR(y[static_cast<size_t>(k)] / before, std::pow(0.998, k + 1), 1e-4) << k;
    EXPECT_LT(std::fabs(y.back()), 1e-9f);
}

// Threshold at 1 (−0.048 dB): a −6 dB signal is not compressed and leaves at
// the output gain (its glide stalled a few ulp short, and the shelf's float
// coefficients pass DC within a few parts in 10^5).
TEST_F(BlueComp, VeskThresholdAtOneBarelyActs) {
    FxBlueCompVesk fx;
    fx.setParameter(FxBlueCompVesk::kThreshold, 1.0f);
    enable(fx);
    const float y = renderMono(fx, constant(44100, 0.5f)).back();
    EXPECT_EQ(fx.detector().gain, 1.0f);
    EXPECT_NEAR(y, 0.5 * fx.outputGain(), 3e-5 * y);
}

}  // namespace
