#include "dsp/pedals/drive/DriveCurve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

float curveAt(float x, float inputGain) {
    AudioNonLinearCurve curve;
    setDriveCurve(curve, inputGain);
    float y = 0.0f;
    processDriveCurve(curve, &x, &y, 1);
    return y;
}

}  // namespace

TEST(DriveCurve, PointsOfTheKnee) {
    EXPECT_EQ(curveAt(0.0f, 1.0f), 0.0f);
    // Slopes measured at a = 1e-6, where the knee has barely begun.
    EXPECT_NEAR(curveAt(1e-6f, 1.0f) / 1e-6f, 421.04, 0.01);
    EXPECT_NEAR(curveAt(5e-7f, 2.0f) / 5e-7f, 842.1, 0.05);
    const struct {
        float a, y;
    } points[] = {{0.1f, 1.84f}, {1.0f, 2.00f}, {2.0f, 2.27f}, {3.0f, 5.85f}};
    for (const auto& p : points)
        EXPECT_NEAR(curveAt(p.a, 1.0f), p.y, 0.005) << "a = " << p.a;
}

TEST(DriveCurve, OddToTheBitAndRisingUpToItsCeiling) {
    float previous = 0.0f;
    for (float x = 0.001f; x < 4.0f; x *= 1.01f) {
        for (float g : {1.0f, 2.0f}) {
            const float y = curveAt(x, g);
            EXPECT_EQ(std::bit_cast<uint32_t>(curveAt(-x, g)), std::bit_cast<uint32_t>(-y)) << x << " " << g;
        }
        const float y = curveAt(x, 1.0f);
        EXPECT_GE(y, previous) << x;
        previous = y;
    }
}

// Below the ceiling the guarded curve is the general symmetric rational
// curve bit for bit; at and beyond the pole (a ≈ 3.1563) it holds f(3)
// instead of exploding or changing sign.
TEST(DriveCurve, GuardsOnlyTheSignalsNearThePole) {
    AudioNonLinearCurve curve;
    setDriveCurve(curve, 2.0f);
    std::vector<float> x;
    for (float v = -1.5f; v <= 1.5f; v += 0.00173f)
        x.push_back(v);
    std::vector<float> guarded(x.size()), plain(x.size());
    processDriveCurve(curve, x.data(), guarded.data(), static_cast<int>(x.size()));
    curve.processRationalSymmetric(x.data(), plain.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(guarded[i]), std::bit_cast<uint32_t>(plain[i])) << x[i];

    const float ceiling = curveAt(1.5f, 2.0f);
    for (float v : {1.57815f, 1.6f, 2.0f, 50.0f, 1e30f, INFINITY}) {
        EXPECT_EQ(curveAt(v, 2.0f), ceiling) << v;
        EXPECT_EQ(curveAt(-v, 2.0f), -ceiling) << v;
    }
    EXPECT_NEAR(ceiling, 5.85f, 0.005f);
}

namespace {

float stageAt(const RationalStageCurve& record, float inputGain, float x) {
    AudioNonLinearCurve curve;
    setRationalStage(curve, record, inputGain);
    float y = 0.0f;
    curve.processRational(&x, &y, 1);
    return y;
}

}  // namespace

TEST(RationalStage, InputGainsAreDecadesInDouble) {
    EXPECT_EQ(decadeGain(0.15), 1.41253757f);
    EXPECT_EQ(decadeGain(0.3), 1.99526227f);
    EXPECT_EQ(decadeGain(0.3), 1.9952623f);  // the valve tone's figure: the same float
}

// The two records differ only in d2, and that moves the top of the curve:
// the boosters end at −1.0 exactly, the valve tone at −0.999996.
TEST(RationalStage, RestingValueAndLimits) {
    const struct {
        const char* what;
        const RationalStageCurve& record;
        float inputGain, rest, atLo, below, atHi, above;
    } cases[] = {
        {"booster", kBoosterCurve, decadeGain(0.15), 0.0549374f, 0.9663435f, -0.56655f, -1.0f, 0.56636f},
        {"treble booster", kBoosterCurve, decadeGain(0.3), 0.0549374f, 0.9663435f, -0.40109f, -1.0f, 0.40095f},
        {"valve tone", kValveToneCurve, decadeGain(0.3), 0.0549373f, 0.9663422f, -0.40109f, -0.999996f, 0.40095f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(stageAt(c.record, c.inputGain, 0.0f), c.rest, 1e-7f) << c.what;
        for (float x : {c.below, c.below - 0.01f, -1.0f, -1e6f})
            EXPECT_NEAR(stageAt(c.record, c.inputGain, x), c.atLo, 1e-7f) << c.what << " at " << x;
        for (float x : {c.above, c.above + 0.01f, 1.0f, 1e6f})
            EXPECT_NEAR(stageAt(c.record, c.inputGain, x), c.atHi, 1e-7f) << c.what << " at " << x;
        // Just inside the limits the curve has not yet flattened out.
        EXPECT_GT(stageAt(c.record, c.inputGain, c.above - 0.01f), c.atHi + 1e-5f) << c.what;
        EXPECT_LT(stageAt(c.record, c.inputGain, c.below + 0.01f), c.atLo - 1e-5f) << c.what;
    }
    EXPECT_EQ(stageAt(kBoosterCurve, decadeGain(0.15), 1.0f), -1.0f);
    EXPECT_NE(kBoosterCurve.d2, kValveToneCurve.d2);
}

// Inverting and smooth: falling everywhere between the limits, with the
// valve tone's slope of about −4.75 per unit of input at rest.
TEST(RationalStage, FallsMonotonicallyBetweenItsLimits) {
    for (const RationalStageCurve* record : {&kBoosterCurve, &kValveToneCurve}) {
        float previous = stageAt(*record, decadeGain(0.3), -0.41f);
        for (float x = -0.4f; x <= 0.41f; x += 0.001f) {
            const float y = stageAt(*record, decadeGain(0.3), x);
            EXPECT_LE(y, previous) << x;
            previous = y;
        }
    }
    const float slope = (stageAt(kValveToneCurve, decadeGain(0.3), 1e-3f) -
                         stageAt(kValveToneCurve, decadeGain(0.3), -1e-3f)) / 2e-3f;
    EXPECT_NEAR(slope, -4.75f, 0.01f);
}

namespace {

float asymmetricAt(float x, AsymmetricClipSet set) {
    applyAsymmetricClip(&x, 1, set);
    return x;
}

constexpr float kTop = 0.9614693f;
constexpr float kBottom = -1.5114557f;

struct AsymmetricPoints {
    AsymmetricClipSet set;
    float rest;          // y(0)
    float topUpTo;       // kTop for every x up to here
    float bottomFrom;    // kBottom for every x from here
};

// The edges lie at −0.00183613 and 0.00073454 (set 1), −0.00153703 and
// 0.00022779 (set 2): taken here just outside.
constexpr AsymmetricPoints kAsymmetricPoints[] = {
    {AsymmetricClipSet::one, -0.8271382f, -0.0018362f, 0.000735f},
    {AsymmetricClipSet::two, -1.2006844f, -0.0015371f, 0.000228f},
};

}  // namespace

// The resting value, the two saturation edges and the single zero crossing
// near −0.000864 of each set; between the edges the curve falls (it inverts).
TEST(AsymmetricClip, RestEdgesAndZeroCrossing) {
    for (const AsymmetricPoints& p : kAsymmetricPoints) {
        const int set = p.set == AsymmetricClipSet::one ? 1 : 2;
        EXPECT_NEAR(asymmetricAt(0.0f, p.set), p.rest, 2e-7f) << "set " << set;
        for (float x : {p.topUpTo, p.topUpTo - 1e-5f, -0.0178f, -0.0179f, -0.5f, -1.0f})
            EXPECT_EQ(asymmetricAt(x, p.set), kTop) << "set " << set << " at " << x;
        for (float x : {p.bottomFrom, p.bottomFrom + 1e-5f, 0.01f, 1.0f})
            EXPECT_EQ(asymmetricAt(x, p.set), kBottom) << "set " << set << " at " << x;
        EXPECT_LT(asymmetricAt(p.topUpTo + 1e-6f, p.set), kTop) << "set " << set;
        EXPECT_GT(asymmetricAt(p.bottomFrom - 1e-6f, p.set), kBottom) << "set " << set;

        int signChanges = 0;
        float crossing = 0.0f;
        float previous = asymmetricAt(-0.003f, p.set);
        for (float x = -0.003f; x < 0.002f; x += 1e-7f) {
            const float y = asymmetricAt(x, p.set);
            EXPECT_LE(y, previous) << "set " << set << " at " << x;
            if ((y < 0.0f) != (previous < 0.0f)) {
                ++signChanges;
                crossing = x;
            }
            previous = y;
        }
        EXPECT_EQ(signChanges, 1) << "set " << set;
        EXPECT_NEAR(crossing, -0.000864f, 2e-6f) << "set " << set;
    }
}

// Every |x| from 0.002 up (1e30, the largest float, infinity) lands on a
// limit: above about 7e12 the cubics would overflow to inf/inf = NaN, which
// every filter after the clipper would keep for good.
TEST(AsymmetricClip, HugeSamplesLandOnTheLimits) {
    std::vector<float> magnitudes;
    for (double a = 0.002; a < 1e30; a *= 1.05)
        magnitudes.push_back(static_cast<float>(a));
    magnitudes.insert(magnitudes.end(), {1e30f, std::numeric_limits<float>::max(), INFINITY});
    for (AsymmetricClipSet set : {AsymmetricClipSet::one, AsymmetricClipSet::two}) {
        std::vector<float> block;
        for (float a : magnitudes) {
            block.push_back(a);
            block.push_back(-a);
        }
        applyAsymmetricClip(block.data(), static_cast<int>(block.size()), set);
        for (size_t k = 0; k < magnitudes.size(); ++k) {
            ASSERT_EQ(block[2 * k], kBottom) << magnitudes[k];
            ASSERT_EQ(block[2 * k + 1], kTop) << -magnitudes[k];
        }
    }
}
