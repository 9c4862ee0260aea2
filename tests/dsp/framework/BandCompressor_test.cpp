/*
 * Checks a compressor through its public interface: knob setters are compared with the decibel,
 * time and coefficient values they must give, and process runs on steady, noisy and plucked
 * signals. Where the output has a closed form, it is worked out in the test; otherwise two runs
 * are compared with each other. Every test makes its own compressors, so nothing carries over
 * between tests. Within a test the order of setter and process calls matters, because the envelope
 * and the gliding gain persist from one call to the next.
 */
#include "dsp/framework/BandCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::AllocationGuard;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Smoothing coefficient of a one-pole filter with this time constant at 44100 Hz: a step covers 1
// − 1/e, about 63 %, in that time. For 0.0005 s, or 22.05 samples, it is about 0.0443.
double coef(double seconds) { return 1.0 - std::exp(-1.0 / (seconds * 44100.0)); }

TEST(BandCompressor, SettersAt44100) {
    BandCompressor c;
    struct TimeCase {
        void (BandCompressor::*set)(float);
        float x;
        float (BandCompressor::*time)() const;
        float (BandCompressor::*coef)() const;
        double seconds;
    };
    // The rows share one compressor, so their order counts. Attack −2 follows attack 1, and
    // release NaN follows a release at its top; a setter that ignored the bad value would leave
    // 0.1 s or 2 s behind and fail.
    const TimeCase times[] = {
        {&BandCompressor::setAttack, 0.0f, &BandCompressor::attackTime, &BandCompressor::attackCoef, 0.0005},
        {&BandCompressor::setAttack, 1.0f, &BandCompressor::attackTime, &BandCompressor::attackCoef, 0.1},
        {&BandCompressor::setRelease, 0.0f, &BandCompressor::releaseTime, &BandCompressor::releaseCoef, 0.02},
        {&BandCompressor::setRelease, 1.0f, &BandCompressor::releaseTime, &BandCompressor::releaseCoef, 2.0},
        // Knobs outside 0..1 are limited; NaN counts as 0.
        {&BandCompressor::setAttack, -2.0f, &BandCompressor::attackTime, &BandCompressor::attackCoef, 0.0005},
        {&BandCompressor::setRelease, 3.0f, &BandCompressor::releaseTime, &BandCompressor::releaseCoef, 2.0},
        {&BandCompressor::setRelease, kNaN, &BandCompressor::releaseTime, &BandCompressor::releaseCoef, 0.02},
    };
    for (const TimeCase& t : times) {
        SCOPED_TRACE(t.seconds);
        (c.*t.set)(t.x);
        EXPECT_FLOAT_EQ((c.*t.time)(), static_cast<float>(t.seconds));
        EXPECT_FLOAT_EQ((c.*t.coef)(), static_cast<float>(coef(t.seconds)));
    }

    struct LevelCase {
        void (BandCompressor::*set)(float);
        float x;
        double db;
    };
    // Both setters write the same threshold but span different ranges: −20 to +6 dB, and −60 to 0
    // dB for the wide one. The NaN row comes after a 0 dB row, so ignoring NaN would not pass.
    const LevelCase thresholds[] = {
        {&BandCompressor::setThreshold, 0.0f, -20.0},      {&BandCompressor::setThreshold, 1.0f, 6.0},
        {&BandCompressor::setThresholdWide, 0.0f, -60.0},  {&BandCompressor::setThresholdWide, 1.0f, 0.0},
        {&BandCompressor::setThresholdWide, kNaN, -60.0},  {&BandCompressor::setThreshold, 1.5f, 6.0},
    };
    for (const LevelCase& t : thresholds) {
        SCOPED_TRACE(t.db);
        (c.*t.set)(t.x);
        EXPECT_FLOAT_EQ(c.thresholdDb(), static_cast<float>(t.db));
        EXPECT_FLOAT_EQ(c.thresholdLinear(), static_cast<float>(std::pow(10.0, t.db / 20.0)));
    }

    c.setRatio(0.0f);
    EXPECT_FLOAT_EQ(c.getRatio(), 1.0f);
    c.setRatio(1.0f);
    EXPECT_FLOAT_EQ(c.getRatio(), 10.0f);
    const double makeups[][2] = {{0.0, -12.0}, {0.5, 0.0}, {1.0, 12.0}};
    for (const auto& m : makeups) {
        c.setMakeup(static_cast<float>(m[0]));
        EXPECT_FLOAT_EQ(c.getMakeup(), static_cast<float>(std::pow(10.0, m[1] / 20.0))) << m[0];
    }
    // Exact equality here: the middle of the knob must give a gain of precisely 1, not a power of
    // ten rounded close to it.
    EXPECT_EQ((c.setMakeup(0.5f), c.getMakeup()), 1.0f);
}

TEST(BandCompressor, StartValues) {
    const BandCompressor c;
    EXPECT_EQ(c.thresholdLinear(), 1.0f);
    EXPECT_EQ(c.thresholdDb(), 0.0f);
    EXPECT_EQ(c.getRatio(), 1.0f);
    EXPECT_FLOAT_EQ(c.attackTime(), 0.0005f);
    EXPECT_FLOAT_EQ(c.releaseTime(), 0.02f);
    // Zero lies below the knob's range, whose lowest point is −12 dB or about 0.25, so there is no
    // output level until a make-up has been set.
    EXPECT_EQ(c.getMakeup(), 0.0f);
    EXPECT_EQ(c.getSampleRate(), 44100.0f);
    // No sample yet: the total gain is 0, so the reading is −∞ for the caller to clamp.
    EXPECT_EQ(c.getGainReductionDb(), -std::numeric_limits<float>::infinity());
}

TEST(BandCompressor, NewCompressorFadesInBelowThreshold) {
    BandCompressor c;
    c.setThreshold(1.0f);  // +6 dB: never reached
    c.setMakeup(1.0f);     // target ~3.98
    const float target = c.getMakeup();
    std::vector<float> x(600, 0.1f), y(600);
    c.process(x.data(), y.data(), 600);
    // The make-up gain starts at 0 and covers 1 % of the remaining distance per sample, so k
    // samples reach 1 − 0.99^k of the target. The first output is 0.1 · 3.98 · 0.01, about 0.004.
    for (int k = 1; k <= 600; k += 37)
        EXPECT_NEAR(y[k - 1], 0.1 * target * (1.0 - std::pow(0.99, k)), 2e-6) << k;
}

TEST(BandCompressor, DcSettlesAtTheRatio) {
    // 0 dBFS into −20 dB at 4:1 leaves −20 + 20/4 = −15 dB.
    for (float makeupKnob : {0.5f, 1.0f}) {
        BandCompressor c;
        c.setThreshold(0.0f);
        c.setRatioValue(4.0f);
        c.setAttack(0.0f);
        c.setRelease(1.0f);
        c.setMakeup(makeupKnob);
        // 20000 samples are far more than the 22-sample attack time and the 1 % glides need, so
        // the last sample shows the settled gain.
        std::vector<float> x(20000, 1.0f), y(20000);
        c.process(x.data(), y.data(), 20000);
        const double makeupDb = makeupKnob == 1.0f ? 12.0 : 0.0;
        EXPECT_NEAR(y.back(), std::pow(10.0, (-15.0 + makeupDb) / 20.0), 0.001 * y.back());
        // The reading includes the make-up gain. With an input at 0 dBFS it equals the output
        // level: −15 dB at knob 0.5 and −3 dB at knob 1.
        EXPECT_NEAR(c.getGainReductionDb(), -15.0 + makeupDb, 0.01);
    }
}

TEST(BandCompressor, ThresholdDecisionSwitchesAtOnceWhileTheGainGlides) {
    BandCompressor c;
    c.setThreshold(1.0f);  // +6 dB
    c.setRatioValue(4.0f);
    c.setMakeup(0.5f);
    std::vector<float> x(3000, 0.5f), y(3000);
    c.process(x.data(), y.data(), 3000);
    ASSERT_NEAR(y.back(), 0.5f, 1e-5);  // below threshold: gain 1

    c.setThreshold(0.0f);  // −20 dB, linear 0.1: the envelope (~0.5) is above it now
    float out;
    c.process(x.data(), &out, 1);
    // One glide step of 1 % from +6 towards −20 dB gives 5.74 dB, the threshold the gain formula
    // still uses for this sample.
    const float glided = 6.0f + 0.01f * (-20.0f - 6.0f);
    // The exponent is 1/4 − 1 for the 4:1 ratio. An envelope near 0.5 against a linear threshold
    // of about 1.94 gives a gain near 2.76, so the output is about 1.38, above the input.
    const float expected = std::pow(c.envelope() / std::pow(10.0f, glided / 20.0f), -0.75f) * 0.5f;
    EXPECT_NEAR(out, expected, 1e-5 * expected);
    // Had the decision used the gliding 5.74 dB as well, the envelope would count as below the
    // threshold and the output would have stayed at 0.5.
    EXPECT_GT(std::fabs(out - 0.5f), 0.1f);
}

TEST(BandCompressor, RatioOfZeroOrNaNCountsAsOne) {
    for (float r : {0.0f, -3.0f, kNaN}) {
        BandCompressor c;
        c.setThresholdWide(0.0f);  // −60 dB: always compressing
        // At ratio 1 the exponent 1/1 − 1 is 0, so the gain is the make-up alone however far the
        // envelope lies above the threshold.
        c.setRatioValue(r);
        c.setMakeupValue(1.0f);
        std::vector<float> x = zorv::test::noise(3000, 4), y(3000);
        c.process(x.data(), y.data(), 3000);
        EXPECT_NEAR(y.back(), x.back(), 1e-5) << r;  // the make-up glide stalls a few ulp short of 1
    }
}

TEST(BandCompressor, NanSamplePassesButNeverEntersTheEnvelope) {
    std::vector<float> withNan(400, 0.8f), withZero(400, 0.8f);
    withNan[200] = kNaN;
    withZero[200] = 0.0f;
    BandCompressor a, b;
    for (BandCompressor* c : {&a, &b}) {
        c->setThreshold(0.0f);
        c->setRatioValue(3.0f);
        c->setMakeup(0.5f);
    }
    std::vector<float> ya(400), yb(400);
    a.process(withNan.data(), ya.data(), 400);
    b.process(withZero.data(), yb.data(), 400);
    EXPECT_TRUE(std::isnan(ya[200]));
    for (int i = 0; i < 400; ++i) {
        // Sample 200 is left out because one output is NaN there and the other is not. All later
        // samples must match exactly, which shows that the envelope took the NaN as a 0.
        if (i != 200) {
            ASSERT_EQ(ya[i], yb[i]) << i;
        }
    }
}

TEST(BandCompressor, BlocksInPlaceAndEmptyCalls) {
    const std::vector<float> x = zorv::test::pluck(110.0, 44100.0, 5000, 0.9);
    auto make = [] {
        BandCompressor c;
        c.setThreshold(0.2f);
        c.setRatio(0.6f);
        c.setAttack(0.1f);
        c.setRelease(0.3f);
        c.setMakeup(0.7f);
        return c;
    };
    BandCompressor whole = make(), inPlace = make();
    std::vector<float> ref(5000), y = x;
    whole.process(x.data(), ref.data(), 5000);
    AllocationGuard guard;
    inPlace.process(y.data(), y.data(), 0);
    inPlace.process(y.data(), y.data(), -4);
    // 5000 is not a multiple of 64, so the last block has only 8 samples. The result must still
    // equal the single call bit for bit, with the two empty calls before it leaving no trace.
    for (int at = 0; at < 5000; at += 64)
        inPlace.process(y.data() + at, y.data() + at, std::min(64, 5000 - at));
    EXPECT_EQ(y, ref);
}

TEST(BandCompressor, BadSampleRateIsIgnored) {
    BandCompressor c;
    for (float fs : {0.0f, -48000.0f, kNaN, std::numeric_limits<float>::infinity()})
        c.setSampleRate(fs);
    EXPECT_EQ(c.getSampleRate(), 44100.0f);
    c.setSampleRate(96000.0f);
    c.setAttack(1.0f);
    // The attack is set after the new rate, so its coefficient must come from 0.1 s · 96000 Hz =
    // 9600 samples.
    EXPECT_FLOAT_EQ(c.attackCoef(), static_cast<float>(1.0 - std::exp(-1.0 / (0.1 * 96000.0))));
}

}  // namespace
