// The push-pull power stage on its own, at the drive and operating point of
// the base-rate models (10^0.3 around 0.2), and the models built on it played
// whole: silent at rest and odd-symmetric, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/amps/AmpPushPull.h"
#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::SampleRateScope;

namespace {

const float kDrive = static_cast<float>(std::pow(10.0, 0.3));
constexpr float kOffset = 0.2f;

AmpPushPull baseRateStage() {
    AmpPushPull stage;
    stage.setCurve(kCleanPowerTube, kDrive, 1.0f, kOffset);
    return stage;
}

float half(const AudioNonLinearCurve& curve, float x) {
    float y = 0.0f;
    curve.processRational(&x, &y, 1);
    return y;
}

TEST(AmpPushPull, RestCancelsAndLargeInputsMeetTheClamps) {
    AmpPushPull stage = baseRateStage();
    // Each half rests at f(0.2); the difference cancels it exactly.
    EXPECT_NEAR(half(stage.curve, 0.0f), 0.0549374, 1e-6);
    std::vector<float> u(64, 0.0f);
    stage.process(u.data(), 64);
    for (const float v : u)
        ASSERT_EQ(v, 0.0f);
    // A large input drives the push half to the upper clamp and the pull half
    // to the lower one: f(1.0) − f(−0.60028).
    float big[] = {100.0f, -100.0f};
    stage.process(big, 2);
    EXPECT_NEAR(big[0], -1.9663435, 1e-6);
    EXPECT_NEAR(big[1], 1.9663435, 1e-6);
    // The stage inverts: small signals see 2·g·f′(0.2), about −9.49.
    float small = 1e-4f;
    stage.process(&small, 1);
    EXPECT_NEAR(small / 1e-4f, -9.49, 0.01);
}

TEST(AmpPushPull, NegatedInputGivesTheNegatedOutputExactly) {
    AmpPushPull stage = baseRateStage();
    std::vector<float> x = zorv::test::noise(4096, 27, 0.8);
    std::vector<float> negated(x);
    for (float& v : negated)
        v = -v;
    stage.process(x.data(), 4096);
    stage.process(negated.data(), 4096);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(negated[i], -x[i]) << i;
}

// The three models whose only non-linearity is the push-pull pair, fed a
// guitar-like line and its negation by two fresh instances, and silence.
TEST(AmpPushPull, ModelsAreOddAndSilentAtRest) {
    SampleRateScope rate(44100.0f);
    const std::vector<float> x = zorv::test::pluck(110.0, 44100.0, 8192, 0.9, 5);
    std::vector<float> negated(x);
    for (float& v : negated)
        v = -v;
    for (const char* id : {"Bassman", "RedHead", "PowerAmp"}) {
        SCOPED_TRACE(id);
        const auto a = DSPLib::createFxById(id), b = DSPLib::createFxById(id), quiet = DSPLib::createFxById(id);
        ASSERT_NE(a, nullptr);
        for (IFxCommon* fx : {a.get(), b.get(), quiet.get()})
            zorv::test::enable(*fx);
        const std::vector<float> y = zorv::test::renderMono(*a, x), yNeg = zorv::test::renderMono(*b, negated);
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(yNeg[i], -y[i]) << "frame " << i;
        const std::vector<float> silent = zorv::test::renderMono(*quiet, std::vector<float>(8192, 0.0f));
        for (size_t i = 0; i < silent.size(); ++i)
            ASSERT_EQ(silent[i], 0.0f) << "frame " << i;
        EXPECT_GT(zorv::test::peak(y.data(), static_cast<int>(y.size())), 1e-3);
    }
}

}  // namespace
