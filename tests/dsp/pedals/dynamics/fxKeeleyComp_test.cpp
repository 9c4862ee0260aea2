/*
 * Checks a compressor in two ways: by reading the values its knobs derive, and by rendering
 * signals and comparing the settled output with a closed formula. The signal path under test runs
 * from input gain through detector and gain reduction to the output gain and a smoothed level. The
 * input gain changes the caller's buffer, so a test that needs the original signal keeps a copy.
 */
#include "dsp/pedals/dynamics/fxKeeleyComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/CompressorRules.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;

namespace {

class KeeleyComp : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(KeeleyComp, Defaults) {
    fxKeeleyComp fx;
    EXPECT_FLOAT_EQ(fx.thresholdDb(), -24.2782135f);
    EXPECT_FLOAT_EQ(fx.outputGain(), 6.456542f);
    EXPECT_NEAR(fx.levelTarget(), 0.508294f, 1e-6);
    EXPECT_EQ(fx.inputGain(), 1.0f);
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(0.0012412644f, 44100.0f));
    EXPECT_FLOAT_EQ(fx.releaseCoef(), 9.06988353e-05f);
    EXPECT_EQ(fx.level().current, 0.0f);
    EXPECT_EQ(fx.smoothedOutput(), 0.0f);
}

TEST_F(KeeleyComp, KnobEnds) {
    fxKeeleyComp fx;
    struct Row {
        int32_t index;
        float v;
        float expected;
        // A pointer to the getter lets one table cover knobs that drive several values: sustain
        // sets both outputGain and levelTarget.
        float (fxKeeleyComp::*read)() const;
    };
    const Row rows[] = {
        {fxKeeleyComp::kInputGain, 0.0f, 0.2511886f, &fxKeeleyComp::inputGain},
        {fxKeeleyComp::kInputGain, 1.0f, 3.981072f, &fxKeeleyComp::inputGain},
        {fxKeeleyComp::kSustain, 1.0f, 22.38721f, &fxKeeleyComp::outputGain},
        {fxKeeleyComp::kSustain, 1.0f, 0.99881105f, &fxKeeleyComp::levelTarget},
        {fxKeeleyComp::kSustain, 0.0f, 0.3548134f, &fxKeeleyComp::outputGain},
        {fxKeeleyComp::kThreshold, 0.0f, -40.0f, &fxKeeleyComp::thresholdDb},
        {fxKeeleyComp::kThreshold, 1.0f, -0.0475578f, &fxKeeleyComp::thresholdDb},
    };
    for (const Row& r : rows) {
        fx.setParameter(r.index, r.v);
        EXPECT_NEAR((fx.*r.read)(), r.expected, 2e-5 * std::fabs(r.expected)) << r.index << " at " << r.v;
    }
    fx.setParameter(fxKeeleyComp::kSustain, 0.0f);
    EXPECT_EQ(fx.levelTarget(), 0.0f);
}

// The input gain is written back: after a block the caller's input holds
// in × inputGain.
TEST_F(KeeleyComp, GainedInputIsWrittenBack) {
    fxKeeleyComp fx;
    fx.setParameter(fxKeeleyComp::kInputGain, 0.8f);
    enable(fx);
    const std::vector<float> x = pluck(110.0, 44100.0, 512, 0.5);
    // The block overwrites in, so x stays apart as the reference and dry gets its own copy.
    std::vector<float> in = x, out(512), dry = x;
    float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    float* aux[] = {dry.data()};
    fx.processBlock(FxBlock{1, 512, inputs, outputs, aux});
    const float g = fx.inputGain();
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(in[i], x[i] * g) << i;
}

// Input +12 dB into a −40 dB threshold: the detector sees the boosted
// signal and compresses it at 5:1.
TEST_F(KeeleyComp, DetectorReadsTheGainedInput) {
    fxKeeleyComp fx;
    fx.setParameter(fxKeeleyComp::kInputGain, 1.0f);
    fx.setParameter(fxKeeleyComp::kThreshold, 0.0f);
    enable(fx);
    const float y = renderMono(fx, constant(88200, 0.1f)).back();
    const double a = 0.1 * fx.inputGain(), c = fx.attackCoef(), r = fx.releaseCoef();
    // Fixed point of e = (1 − c)·(1 − r)·e + c·a: the release leaks at every sample even while the
    // attack pulls up, so the envelope settles slightly below a.
    const double envelope = a * c / (c + r - c * r);
    // The boosted input is 0.1 × 3.98, about −8 dB and so 32 dB over the threshold. At 5:1 that
    // gives roughly 32 × (1/5 − 1) = −25.6 dB.
    const double reduction = (20.0 * std::log10(envelope) + 40.0) * (1.0 / 5.0 - 1.0);
    const double expected = std::pow(10.0, reduction / 20.0) * a * fx.outputGain() * fx.levelTarget();
    EXPECT_NEAR(y, expected, 3e-5 * expected);
    EXPECT_NEAR(fx.detector().reductionDb, reduction, 1e-3);
}

// Knob 1 at 0: both gains fall (−9 dB and a level of 0), so the output
// glides to silence.
TEST_F(KeeleyComp, SustainAtZeroGlidesToSilence) {
    fxKeeleyComp fx;
    enable(fx);
    const float before = renderMono(fx, constant(44100, 0.5f)).back();
    ASSERT_GT(before, 0.1f);
    // At 0 the output gain is still 0.355, so it is the level target of 0 that brings silence. The
    // level is smoothed, hence a check partway (sample 2000, about 45 ms) and one at the end.
    fx.setParameter(fxKeeleyComp::kSustain, 0.0f);
    const std::vector<float> y = renderMono(fx, constant(44100, 0.5f));
    EXPECT_LT(std::fabs(y[2000]), 0.05f * before);
    EXPECT_LT(std::fabs(y.back()), 1e-9f);
}

}  // namespace
