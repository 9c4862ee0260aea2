#include "dsp/framework/CompressorRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// How many floats lie between a and b (both finite, same sign).
int64_t ulpDistance(float a, float b) {
    int32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return std::llabs(static_cast<int64_t>(ia) - static_cast<int64_t>(ib));
}

TEST(CompressorRules, TimeCoefficient) {
    struct Row {
        float seconds, rate, expected;
    };
    const Row rows[] = {
        {0.0001f, 44100.0f, 0.202885836f},    {0.0001f, 48000.0f, 0.188063666f},
        {0.005f, 44100.0f, 0.00452487916f},   {0.005f, 48000.0f, 0.00415799813f},
        {0.235f, 44100.0f, 9.64878418e-05f},  {0.235f, 48000.0f, 8.86485504e-05f},
        {0.25f, 44100.0f, 9.06988353e-05f},   {0.25f, 48000.0f, 8.33298618e-05f},
    };
    for (const Row& r : rows) {
        // exp may differ in its last bit between C libraries.
        EXPECT_LE(ulpDistance(compressorTimeCoefficient(r.seconds, r.rate), r.expected), 1)
            << r.seconds << " s at " << r.rate;
    }
    // The product t·fs is formed in float: 0.0001·44100 rounds to 4.41000032.
    const float samples = 0.0001f * 44100.0f;
    EXPECT_EQ(compressorTimeCoefficient(0.0001f, 44100.0f),
              static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(samples))));
}

// The release step runs on every sample before the attack test.
TEST(CompressorRules, PeakFollowerReleasesFirst) {
    const float c = 0.3f, r = 0.1f;
    const float levels[] = {1.0f, 0.0f, 1.0f, 1.0f};
    float env = 0.0f, attackFirst = 0.0f, reference = 0.0f;
    for (float a : levels) {
        env = followPeak(env, a, c, r);
        // The scalar reference, written out.
        reference = reference - reference * r;
        if (a > reference)
            reference = reference + (a - reference) * c;
        EXPECT_EQ(env, reference);
        // The other order, which the follower must not take.
        if (a > attackFirst)
            attackFirst = attackFirst + (a - attackFirst) * c;
        attackFirst = attackFirst - attackFirst * r;
    }
    EXPECT_NEAR(env, 0.596163, 1e-6);  // 0.3, 0.27, 0.4701, 0.596163
    EXPECT_NE(env, attackFirst);

    // A negative sample counts by its size; a level equal to the decayed
    // envelope, and NaN, do not attack.
    EXPECT_EQ(followPeak(0.0f, -0.5f, c, r), 0.5f * c);
    const float decayed = 0.5f - 0.5f * r;
    EXPECT_EQ(followPeak(0.5f, decayed, c, r), decayed);
    EXPECT_EQ(followPeak(0.5f, kNaN, c, r), decayed);
}

TEST(CompressorRules, PeakFollowerSettlesAtItsFixedPoint) {
    const float c = compressorTimeCoefficient(0.005f, 44100.0f);
    const float r = compressorTimeCoefficient(0.235f, 44100.0f);
    for (float a : {0.5f, 0.01f}) {
        float env = 0.0f;
        for (int i = 0; i < 20000; ++i)
            env = followPeak(env, a, c, r);
        const double fixed = a * static_cast<double>(c) / (c + r - static_cast<double>(c) * r);
        EXPECT_NEAR(env, fixed, 1e-5 * fixed) << a;
    }
}

TEST(CompressorRules, GlideStep) {
    // One step: the difference in float, the step in double.
    EXPECT_EQ(glideStep(0.0f, -18.0f), static_cast<float>(-18.0 * 0.01));
    EXPECT_EQ(glideStep(0.3f, 0.7f), static_cast<float>(0.3f + static_cast<double>(0.7f - 0.3f) * 0.01));
    // Toward 1.0 from 0 it stalls just short of the target and stays there.
    float s = 0.0f;
    int moved = 0;
    for (int i = 0; i < 3000; ++i) {
        const float next = glideStep(s, 1.0f);
        if (next != s)
            moved = i + 1;
        s = next;
    }
    EXPECT_EQ(s, 0.99999702f);
    EXPECT_GT(moved, 1100);
    EXPECT_LT(moved, 1400);
}

TEST(CompressorRules, DecibelGainComputer) {
    struct Row {
        float envelope, thresholdDb, smoothedDb, ratio;
        float levelDb, reductionDb, gain;
    };
    const Row rows[] = {
        // Below 0.00001 the level is the floor itself.
        {0.000009f, -18.0f, -18.0f, 4.0f, -100.0f, 0.0f, 1.0f},
        // Threshold above the level: no reduction.
        {0.1f, -18.0f, -18.0f, 4.0f, -20.0f, 0.0f, 1.0f},
        {0.5f, -18.0f, -18.0f, 4.0f, -6.0206f, -8.98455f, 0.355445f},
        // The test reads the target, the amount the smoothed copy: right
        // after construction the smoothed threshold is still at 0 dB.
        {0.5f, -18.0f, 0.0f, 4.0f, -6.0206f, 4.51545f, 1.681793f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.envelope);
        const float level = detectorLevelDb(r.envelope);
        EXPECT_NEAR(level, r.levelDb, 1e-4);
        const float reduction = decibelReduction(level, r.thresholdDb, r.smoothedDb, reductionSlope(r.ratio));
        EXPECT_NEAR(reduction, r.reductionDb, 1e-4);
        EXPECT_NEAR(decibelsToGain(reduction), r.gain, 1e-5 * r.gain);
    }
    EXPECT_EQ(detectorLevelDb(0.000009f), -100.0f);
    EXPECT_EQ(detectorLevelDb(0.0f), -100.0f);
    EXPECT_EQ(decibelsToGain(0.0f), 1.0f);
    // The reduction in double, stored as float.
    const float level = detectorLevelDb(0.5f);
    EXPECT_EQ(decibelReduction(level, -18.0f, -18.0f, reductionSlope(4.0f)),
              static_cast<float>((static_cast<double>(level) + 18.0) * (1.0 / 4.0 - 1.0)));

    // The detector steps the glide, the follower and the computer in turn.
    DecibelDetector d;
    const float c = 0.5f, rel = 0.01f;
    const float g = d.step(0.8f, -18.0f, c, rel, reductionSlope(4.0f));
    EXPECT_EQ(d.smoothedThresholdDb, glideStep(0.0f, -18.0f));
    EXPECT_EQ(d.envelope, followPeak(0.0f, 0.8f, c, rel));
    EXPECT_EQ(d.levelDb, detectorLevelDb(d.envelope));
    EXPECT_EQ(d.reductionDb, decibelReduction(d.levelDb, -18.0f, d.smoothedThresholdDb, reductionSlope(4.0f)));
    EXPECT_EQ(g, d.gain);
    EXPECT_EQ(g, std::pow(10.0f, d.reductionDb / 20.0f));
}

TEST(CompressorRules, LinearGainComputer) {
    GlidedThresholdLevel level;
    const float e = linearGainExponent(4.0f);
    EXPECT_EQ(e, -0.75f);
    const float thresholdLin = static_cast<float>(std::pow(10.0, -18.0 / 20.0));
    // Strictly "threshold above the envelope" gives 1; at the threshold the law runs.
    EXPECT_EQ(linearGain(0.1f, thresholdLin, -18.0f, e, level), 1.0f);
    EXPECT_NE(linearGain(thresholdLin, thresholdLin, -18.0f, e, level), 1.0f);
    EXPECT_NEAR(linearGain(thresholdLin, thresholdLin, -18.0f, e, level), 1.0f, 1e-5);
    // Above: (d / 10^(dB/20))^e in float, also after the cached level changed.
    for (float db : {-18.0f, -17.5f, -17.5f, -30.0f}) {
        const float expected = std::pow(0.5f / std::pow(10.0f, db / 20.0f), e);
        EXPECT_EQ(linearGain(0.5f, thresholdLin, db, e, level), expected) << db;
    }
    // A silent envelope counts as 0.00001, below any threshold the effects set,
    // and against a threshold below it the law reads that floor.
    EXPECT_EQ(linearGain(0.0f, thresholdLin, -18.0f, e, level), 1.0f);
    EXPECT_EQ(linearGain(0.0f, 1e-6f, -120.0f, e, level),
              std::pow(0.00001f / std::pow(10.0f, -120.0f / 20.0f), e));
}

}  // namespace
