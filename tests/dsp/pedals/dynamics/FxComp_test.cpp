/*
 * Checks a compressor pedal from its knob curves to its rendered output, at 44100 Hz and after a
 * change to 48000 Hz. Getters are held against fixed numbers or a time coefficient worked out
 * separately, and the tone filter against a shelf designed afresh. The render tests set the knobs,
 * switch the pedal on and compare its output with a formula that uses the pedal's own mix, output
 * gain and coefficients.
 */
#include "dsp/pedals/dynamics/FxComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/CompressorRules.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;

namespace {

class FxCompTest : public testing::Test {
private:
    // Constructed before the test body runs, so a pedal created there already finds 44100 Hz in
    // force.
    SampleRateScope rate_{44100.0f};
};

// The design call takes no rate and uses the shared one, so a reference for a new rate must be
// built after that rate is set.
FiltBiQuad shelf(float gainDb) {
    FiltBiQuad f;
    f.setHighShelf(gainDb, 1000.0f, 4.0f);
    return f;
}

TEST_F(FxCompTest, ValuesAfterConstruction) {
    FxComp fx;
    EXPECT_FLOAT_EQ(fx.thresholdDb(), -21.8503933f);
    EXPECT_FLOAT_EQ(fx.attackTime(), 0.0012412644f);
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(fx.attackTime(), 44100.0f));
    EXPECT_EQ(fx.releaseTime(), 0.25f);
    // Agrees with 1 − exp(−1/(0.25 s · 44100 Hz)), a time constant of 11025 samples.
    EXPECT_FLOAT_EQ(fx.releaseCoef(), 9.06988353e-05f);
    EXPECT_FLOAT_EQ(fx.mix(), 0.85155761f);
    EXPECT_FLOAT_EQ(fx.outputGain(), static_cast<float>(std::pow(10.0, 0.12)));
    // 18·0.48 − 9 in float is −0.36 within a few ulp; the shelf is that design.
    const FiltBiQuad expected = shelf(18.0f * 0.48f - 9.0f);
    expectSameBiquad(fx.tone(), expected, "tone");
    EXPECT_NEAR(toDb(biquadMagnitude(expected.b0, expected.b1, expected.b2, expected.a1, expected.a2, 20000.0,
                                     44100.0)),
                -0.36, 0.01);
    const DecibelDetector& d = fx.detector();
    EXPECT_EQ(d.levelDb, -96.0f);
    EXPECT_EQ(d.envelope, 0.0f);
    EXPECT_EQ(d.gain, 1.0f);
    EXPECT_EQ(d.smoothedThresholdDb, 0.0f);
}

TEST_F(FxCompTest, CurveEnds) {
    FxComp fx;
    struct Row {
        int32_t index;
        float v;
        float expected;
        float (FxComp::*read)() const;
    };
    // The mix ends slightly above 1, which makes the dry weight 1 − mix about −0.0009 there. The
    // output ends are −12 dB and +12 dB.
    const Row rows[] = {
        {FxComp::kAttack, 0.0f, 0.00104052f, &FxComp::attackTime},
        {FxComp::kAttack, 1.0f, 0.1011086f, &FxComp::attackTime},
        {FxComp::kThreshold, 0.0f, -36.0f, &FxComp::thresholdDb},
        {FxComp::kThreshold, 1.0f, -0.0428f, &FxComp::thresholdDb},
        {FxComp::kMix, 0.0f, 0.0f, &FxComp::mix},
        {FxComp::kMix, 1.0f, 1.000899f, &FxComp::mix},
        {FxComp::kOutput, 0.0f, 0.2511886f, &FxComp::outputGain},
        {FxComp::kOutput, 1.0f, 3.981072f, &FxComp::outputGain},
    };
    for (const Row& r : rows) {
        fx.setParameter(r.index, r.v);
        // The absolute 2e-6 matters where the expected value is 0: a purely relative tolerance
        // would then demand exact equality.
        EXPECT_NEAR((fx.*r.read)(), r.expected, 2e-5 * std::fabs(r.expected) + 2e-6) << r.index << " at " << r.v;
    }
    fx.setParameter(FxComp::kTone, 1.0f);
    expectSameBiquad(fx.tone(), shelf(9.0f), "tone at 1");
    fx.setParameter(FxComp::kTone, 0.0f);
    expectSameBiquad(fx.tone(), shelf(-9.0f), "tone at 0");
}

// Mix 0: the input times the output gain, bit for bit, while the detector
// keeps running underneath.
TEST_F(FxCompTest, MixZeroPassesTheInputTimesTheOutputGain) {
    FxComp fx;
    fx.setParameter(FxComp::kMix, 0.0f);
    enable(fx);
    const std::vector<float> x = pluck(110.0, 44100.0, 8192, 0.9);
    const std::vector<float> y = renderMono(fx, x);
    const float g = fx.outputGain();
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[i], x[i] * g) << i;
    // Proves the pluck really drove the detector into reduction; with an idle detector the loop
    // above would say nothing about the bypassed gain.
    EXPECT_LT(fx.detector().gain, 0.9f);
}

// Below the threshold the gain is 1: the output is the dry and the shelved
// input mixed, times the output gain. The shelf is at +9 dB to be heard.
TEST_F(FxCompTest, BelowTheThresholdMixesTheShelvedInput) {
    FxComp fx;
    fx.setParameter(FxComp::kTone, 1.0f);
    enable(fx);
    // An amplitude of 0.001 is −60 dB, far under the default threshold of about −21.9 dB.
    const std::vector<float> x = sine(3000.0, 44100.0, 8192, 0.001);
    const std::vector<float> y = renderMono(fx, x);
    // Takes the pedal's coefficients but runs them in double, so this tests the filtering and
    // mixing, not the shelf design.
    RefBiquad ref{fx.tone().b0, fx.tone().b1, fx.tone().b2, fx.tone().a1, fx.tone().a2};
    const std::vector<double> wet = ref.run(x);
    const double mix = fx.mix(), g = fx.outputGain();
    std::vector<double> expected(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        expected[i] = ((1.0 - mix) * x[i] + mix * wet[i]) * g;
    EXPECT_LE(relativeError(y, expected), 1e-5);
    EXPECT_EQ(fx.detector().gain, 1.0f);
}

// prepare designs the release and the knobs 2, 3, 1 and 4 for the new rate.
TEST_F(FxCompTest, RateChangeRedesignsForTheNewRate) {
    FxComp fx;
    fx.setParameter(FxComp::kAttack, 0.8f);
    enable(fx);
    renderMono(fx, pluck(110.0, 44100.0, 2000, 0.8));
    // The pluck has raised the envelope from 0, so the equality at the end would catch a rate
    // change that reset the detector.
    const float envelope = fx.detector().envelope;
    SampleRateScope rate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_FLOAT_EQ(fx.releaseCoef(), 8.33298618e-05f);
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(fx.attackTime(), 48000.0f));
    expectSameBiquad(fx.tone(), shelf(18.0f * 0.48f - 9.0f), "tone at 48000 Hz");
    EXPECT_EQ(fx.detector().envelope, envelope);
}

}  // namespace
