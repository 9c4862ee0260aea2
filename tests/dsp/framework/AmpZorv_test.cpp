/*
 * Checks the terms an AmpZorv derives from its settings, and the starting state of an
 * AmpTubeStage. The setters turn pairs of numbers into 2a/c or 2b/c + 1, while attack and release
 * come from the current sample rate, so a rate scope is opened before each object is built.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/framework/AmpTubeStage.h"
#include "dsp/framework/AmpZorv.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::SampleRateScope;

TEST(AmpZorv, ComputedTerms) {
    SampleRateScope scope(44100.0f);
    AmpZorv z;
    EXPECT_EQ(z.dcBlocker.dcCoeff, 0.995f);
    EXPECT_EQ(z.envelope, 0.0f);

    // With a = 0.5, b = 1.5 and c = 4 the terms are 1/4 and 3/4 + 1. Attack and release match 1 ms
    // and 2.5 ms at 44100 Hz.
    z.setParameters(0.3f, 0.8f, 0.5f, 1.5f, 4.0f);
    const struct {
        const char* name;
        float value;
        double expected;
    } terms[] = {
        {"threshold", z.threshold, 0.3},
        {"level", z.level, 0.8},
        {"envelope gain", z.envelopeGain, 1.0},
        {"attack", z.attack, 0.0224206},
        {"release", z.release, 0.0090293},
        {"2a/c", z.termAC, 0.25},
        {"2b/c + 1", z.scale, 1.75},
    };
    for (const auto& t : terms)
        EXPECT_NEAR(t.value, t.expected, 1e-6) << t.name;

    z.envelope = 0.4f;
    z.setScale(3.0f, 2.0f);
    EXPECT_FLOAT_EQ(z.scale, 4.0f);
    EXPECT_EQ(z.envelopeGain, 1.0f);
    // The third argument turns the envelope gain off; the scale is still computed, 2·1/4 + 1 =
    // 1.5.
    z.setScale(1.0f, 4.0f, true);
    EXPECT_FLOAT_EQ(z.scale, 1.5f);
    EXPECT_EQ(z.envelopeGain, 0.0f);
    z.setTerm(0.75f, 3.0f);
    EXPECT_FLOAT_EQ(z.termAB, 0.5f);
    EXPECT_FLOAT_EQ(z.termAC, 0.25f);  // untouched by setTerm
    z.setDcCoeff(0.99f);
    EXPECT_EQ(z.dcBlocker.dcCoeff, 0.99f);
    z.resetEnvelope();
    EXPECT_EQ(z.envelope, 0.0f);

    // A zero divisor keeps the previous term rather than storing inf or NaN.
    z.setTerm(1.0f, 0.0f);
    z.setScale(1.0f, 0.0f);
    z.setParameters(0.1f, 0.2f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(z.termAB, 0.5f);
    EXPECT_FLOAT_EQ(z.scale, 1.5f);
    EXPECT_FLOAT_EQ(z.termAC, 0.25f);
    // Settings that need no division are still stored when the divisor is 0.
    EXPECT_EQ(z.threshold, 0.1f);
}

TEST(AmpZorv, EnvelopeCoefficientsFollowTheRate) {
    SampleRateScope scope(96000.0f);
    AmpZorv z;
    z.setParameters(0, 0, 1, 1, 1);
    // 96 samples at 96 kHz are 1 ms, and the 240 below are 2.5 ms.
    EXPECT_NEAR(z.attack, 1.0 - std::exp(-1.0 / 96.0), 1e-7);
    EXPECT_NEAR(z.release, 1.0 - std::exp(-1.0 / 240.0), 1e-7);
}

TEST(AmpTubeStage, HoldsItsCurveFilterAndDrive) {
    SampleRateScope scope(48000.0f);
    AmpTubeStage stage;
    EXPECT_EQ(stage.antiAlias.tapCount(), 24);
    EXPECT_EQ(stage.curve.inGain, 1.0f);
    stage.setDrive(0.7f);
    EXPECT_EQ(stage.drive, 0.7f);
}
