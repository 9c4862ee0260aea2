/*
 * Checks a level follower that lowers the gain as the signal gets louder. setParameters turns
 * attack and release times into per-sample coefficients at the shared sample rate, so the rate
 * scope has to be in place first. For each sample the envelope first releases, then rises if the
 * rectified input is higher, and the gain is worked out from envelope, threshold and ratio. The
 * envelope is the state that runs on between blocks.
 */
#include "dsp/framework/PowerSupply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::SampleRateScope;

TEST(PowerSupply, FollowerCoefficientsAndKnee) {
    // A coefficient is 1 - exp(-1 / (rate * seconds)): 0.01 s at 44100 Hz is 441 samples, which
    // gives 0.0022650.
    const struct {
        float rate, attack, release;
    } rows[] = {{44100, 0.0022650f, 0.00022673f}, {48000, 0.0020812f, 0.00020831f}};
    for (const auto& row : rows) {
        SampleRateScope scope(row.rate);
        PowerSupply p;
        p.setParameters(0.01f, 0.1f, 0.5f, 4.0f);
        EXPECT_NEAR(p.attackCoeff, row.attack, 1e-7) << row.rate;
        EXPECT_NEAR(p.releaseCoeff, row.release, 1e-8) << row.rate;
        // For ratio 4 the two knee values are 1/(4 - 1) and 1 - 1/4.
        EXPECT_FLOAT_EQ(p.kneeTerm, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(p.kneeScale, 0.75f);
        EXPECT_EQ(p.threshold, 0.5f);
        EXPECT_EQ(p.ratio, 4.0f);
    }

    SampleRateScope scope(44100);
    PowerSupply p;
    p.setParameters(0.01f, 0.1f, 0.5f, 4.0f);
    p.setAttack(0.001f);
    // 0.001 s is 44.1 samples. The release is checked next because setting the attack must leave
    // it alone.
    EXPECT_NEAR(p.attackCoeff, 1 - std::exp(-1 / 44.1), 1e-7);
    EXPECT_NEAR(p.releaseCoeff, 0.00022673f, 1e-8);
    p.setRelease(0.2f);
    EXPECT_NEAR(p.releaseCoeff, 1 - std::exp(-1 / 8820.0), 1e-9);
    p.setRatio(2);
    p.setThreshold(0.25f);
    // Worked out again for ratio 2, this would be 1.
    EXPECT_FLOAT_EQ(p.kneeTerm, 1.0f / 3.0f);  // only stored
    EXPECT_EQ(p.ratio, 2.0f);
    EXPECT_EQ(p.threshold, 0.25f);
}

TEST(PowerSupply, SteadyLevelSettlesAtTheClosedForm) {
    SampleRateScope scope(44100);
    const struct {
        float attack, release;
        double envelope, gain;
    } rows[] = {{0.001f, 0.2f, 0.99508, 0.62685}, {0.01f, 0.1f, 0.90919, 0.66245}};
    const float t = 0.5f, r = 4.0f;
    for (const auto& row : rows) {
        for (bool square : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.attack << " " << row.release << (square ? " square" : " DC"));
            PowerSupply p;
            p.setParameters(row.attack, row.release, t, r);
            std::vector<float> x(44100);
            // The square wave changes sign every 50 samples but has the same magnitude as the
            // constant input, so both must settle at the same envelope.
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = square && (i / 50) % 2 ? -1.0f : 1.0f;
            std::vector<float> y(x.size());
            p.process(x.data(), y.data(), static_cast<int>(x.size()));
            const double a = p.attackCoeff, rc = p.releaseCoeff;
            // In the steady state env = (1 - rc) * env * (1 - a) + a, solved here for env. It
            // stays below 1 at full level because every sample releases first: 0.99508 for the
            // first row.
            const double env = a / (a + rc - a * rc);
            // With envelope 0.99508 this gives (3 * 0.5 / 0.99508 + 1) / 4 = 0.62685.
            const double gain = ((r - 1) * t / env + 1) / r;
            EXPECT_NEAR(p.envelope, env, 1e-5);
            // The fixed numbers catch a wrong coefficient, which the formula above would follow
            // without notice.
            EXPECT_NEAR(p.envelope, row.envelope, 1e-5);
            // The square wave ends on -1, so only the magnitude can be compared.
            EXPECT_NEAR(std::abs(y.back()), gain, 1e-5);
            EXPECT_NEAR(std::abs(y.back()), row.gain, 1e-5);
        }
    }
}

TEST(PowerSupply, EnvelopeStepReleasesThenAttacksStrictly) {
    SampleRateScope scope(44100);
    PowerSupply p;
    p.setParameters(0.01f, 0.1f, 0.5f, 4.0f);
    p.envelope = 0.8f;
    std::vector<float> silence(100, 0.0f), y(100, 1.0f);
    p.process(silence.data(), y.data(), 100);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
    // Silence never raises the envelope, so 100 samples are 100 plain release steps.
    EXPECT_NEAR(p.envelope, 0.8 * std::pow(1 - static_cast<double>(p.releaseCoeff), 100), 1e-6);

    // A level equal to the envelope (after its release) does not raise it.
    p.releaseCoeff = 0.0f;
    // With the release at 0 the attack acts alone, and 0.5 makes the numbers easy to follow.
    p.attackCoeff = 0.5f;
    p.envelope = 0.6f;
    float x = 0.6f;
    p.process(&x, &x, 1);
    EXPECT_EQ(p.envelope, 0.6f);
    x = -0.7f;
    p.process(&x, &x, 1);
    // The magnitude 0.7 counts, not the sign: 0.6 + 0.5 * (0.7 - 0.6) = 0.65.
    EXPECT_FLOAT_EQ(p.envelope, 0.65f);
}

TEST(PowerSupply, RatioOnePassesEverything) {
    const std::vector<float> base = zorv::test::noise(2048, 17);
    PowerSupply unset;  // before setParameters: ratio 1 as well
    PowerSupply defaults;
    defaults.setDefaults();
    EXPECT_EQ(defaults.ratio, 1.0f);
    for (PowerSupply* p : {&unset, &defaults}) {
        // The envelope carries over from one level to the next, up to 1e30, and the gain must
        // still be exactly 1 because the outputs are compared bit for bit.
        for (float level : {1e-4f, 0.5f, 1.0f, 1e3f, 1e30f}) {
            std::vector<float> x(base.size()), y(base.size());
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = base[i] * level;
            p->process(x.data(), y.data(), static_cast<int>(x.size()));
            EXPECT_EQ(y, x) << level;
        }
    }
}

TEST(PowerSupply, EnvelopeCarriesOnAcrossBlocksAndParameters) {
    SampleRateScope scope(48000);
    const std::vector<float> x = zorv::test::pluck(110, 48000, 4800, 0.9);
    PowerSupply whole, split;
    whole.setParameters(0.002f, 0.05f, 0.1f, 3.0f);
    split.setParameters(0.002f, 0.05f, 0.1f, 3.0f);
    std::vector<float> a = x, b = x;
    whole.process(a.data(), a.data(), 4800);
    // 4800 is 129 blocks of 37 and a last one of 27.
    for (int pos = 0; pos < 4800; pos += 37) {
        const int n = std::min(37, 4800 - pos);
        split.process(b.data() + pos, b.data() + pos, n);
        // Setting the same parameters again must not reset the envelope, or the split run would
        // drift away from the whole one.
        split.setParameters(0.002f, 0.05f, 0.1f, 3.0f);  // a model's prepare again
    }
    EXPECT_EQ(a, b);
    // Without a real gain reduction, the equality above would hold even for a block that does
    // nothing.
    EXPECT_LT(zorv::test::rms(a.data(), 4800), 0.95 * zorv::test::rms(x.data(), 4800));  // it does sag
    EXPECT_GT(whole.envelope, 0.0f);
}

TEST(PowerSupply, LinearAndBandLaws) {
    SampleRateScope scope(44100);
    PowerSupply p;
    p.setParameters(0.001f, 0.1f, 0.5f, 4.0f);
    p.setThreshold1(0.2f);
    p.setRatio1(2.0f);
    p.setThreshold2(0.9f);
    p.setRatio2(3.0f);
    std::vector<float> x(2000, 0.8f);
    std::vector<float> g1(2000), g2(2000), g3(2000);
    // The copy is taken before any processing, so both start from the same envelope and can be
    // compared at the end.
    PowerSupply q = p;
    p.computeBandGains(x.data(), {g1.data(), g2.data(), g3.data()}, 2000);
    EXPECT_EQ(x[0], 0.8f);  // input unchanged
    const double e = p.envelope;
    // The envelope settles near 0.792, so this band ends near 1 - 0.5 * 0.592 = 0.704.
    EXPECT_NEAR(g1.back(), 1 + (1 / 2.0 - 1) * (e - 0.2), 1e-6);
    EXPECT_EQ(g2.back(), 1.0f);  // envelope below 0.9
    // The third band uses the main threshold and ratio, not a pair of its own.
    EXPECT_NEAR(g3.back(), 1 + (1 / 4.0 - 1) * (e - 0.5), 1e-6);

    q.processLinear(x.data(), 2000);
    // Both routes must run the same follower, whatever they do with the gain.
    EXPECT_EQ(q.envelope, p.envelope);
    EXPECT_NEAR(x.back(), 0.8 * (1 + (1 / 4.0 - 1) * (e - 0.5)), 1e-6);
}
