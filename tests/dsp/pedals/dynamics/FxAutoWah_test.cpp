#include "dsp/pedals/dynamics/FxAutoWah.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/dsp/pedals/dynamics/SweptFilterRig.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::SampleRateScope;
namespace swept = zorv::test::swept;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Two seconds of silence: the top's glide (0.05 % per sample) has settled.
void settle(FxAutoWah& fx) {
    zorv::test::enable(fx);
    zorv::test::renderMono(fx, std::vector<float>(88200, 0.0f), 4096);
}

}  // namespace

// Rate on the gate's taper in double, bottom and top (the top re-derived from
// the stored knob 1 when the bottom moves), as the settled glides read them.
TEST(FxAutoWah, RateBottomAndTop) {
    SampleRateScope scope(44100.0f);
    EXPECT_FLOAT_EQ(FxAutoWah::rateOf(0.0f), 0.08f);
    EXPECT_FLOAT_EQ(FxAutoWah::rateOf(0.4f), 2.2127903f);
    EXPECT_FLOAT_EQ(FxAutoWah::rateOf(1.0f), 9.988206f);
    EXPECT_FLOAT_EQ(FxAutoWah::rateOf(kNaN), 0.08f);
    EXPECT_FLOAT_EQ(FxAutoWah::rateOf(7.0f), 9.988206f);

    const struct {
        int32_t index;
        float v;
        float rate, top;
    } steps[] = {{-1, 0.0f, 2.2127903f, 1088.0f},  // the defaults
                 {FxAutoWah::kBottom, 1.0f, 2.2127903f, 1160.0f},
                 {FxAutoWah::kTop, 0.0f, 2.2127903f, 500.0f},
                 {FxAutoWah::kRate, 1.0f, 9.988206f, 500.0f},
                 {FxAutoWah::kBottom, kNaN, 9.988206f, 200.0f}};
    FxAutoWah fx;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.top);
        fx.setParameter(s.index, s.v);
        settle(fx);
        EXPECT_NEAR(fx.sweep().rateNow, s.rate, 1e-5 * s.rate);
        // Stored as float, a step of 0.05 % stalls once it is below half an
        // ulp: about 0.12 Hz short of a target near 1100 Hz.
        EXPECT_NEAR(fx.sweep().topNow, s.top, 0.13);
    }
    FxAutoWah fresh;
    EXPECT_EQ(fresh.sweep().rateNow, 10.0f);
    EXPECT_EQ(fresh.sweep().topNow, 6500.0f);
    zorv::test::processEmptyBlock(fresh);
    EXPECT_EQ(fresh.sweep().rateNow, 10.0f);
    EXPECT_EQ(fresh.sweep().lfoCounter, 0);
}

// The two mix indices (the later set wins; 0.4 after construction while
// knob 4 reads 0), mix 0 bit for bit, and the linear mix law.
TEST(FxAutoWah, Mix) {
    SampleRateScope scope(44100.0f);
    FxAutoWah fx;
    EXPECT_EQ(fx.mix(), 0.4f);
    EXPECT_EQ(fx.getParameter(FxAutoWah::kMixToo), 0.0f);
    fx.setParameter(FxAutoWah::kMixToo, 0.7f);
    fx.setParameter(FxAutoWah::kMix, 0.2f);
    EXPECT_EQ(fx.mix(), 0.2f);
    fx.setParameter(FxAutoWah::kMixToo, 0.0f);
    EXPECT_EQ(fx.mix(), 0.0f);

    const std::vector<float> in = zorv::test::noise(20000, 5, 0.5);
    zorv::test::enable(fx);
    const std::vector<float> dry = zorv::test::renderMono(fx, in, 512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(dry[i]), std::bit_cast<uint32_t>(in[i])) << i;

    FxAutoWah half, full;
    half.setParameter(FxAutoWah::kMix, 0.5f);
    full.setParameter(FxAutoWah::kMix, 1.0f);
    zorv::test::enable(half);
    zorv::test::enable(full);
    const std::vector<float> yh = zorv::test::renderMono(half, in, 512), yf = zorv::test::renderMono(full, in, 512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(yh[i], 0.5f * in[i] + 0.5f * yf[i], 1e-6f) << i;
}

// Top equal to bottom: the rest response is the band-pass of Q 2 at 320 Hz
// mixed as (1 − mix)·x + 2·mix·y, 1.4 (+2.92 dB) at its peak.
TEST(FxAutoWah, FixedSweepResponse) {
    SampleRateScope scope(44100.0f);
    FxAutoWah fx;
    fx.setParameter(FxAutoWah::kTop, 0.0f);
    settle(fx);
    const std::vector<float> h = swept::restResponse(fx, 16384);
    zorv::test::RefBiquad ref = swept::bandPass(320.0, 2.0, 44100.0);
    std::vector<double> expected = ref.run(zorv::test::impulse(16384));
    for (double& y : expected)
        y *= 0.8;
    expected[0] += 0.6;
    swept::expectResponseMatches(h, expected, 44100.0);
    EXPECT_NEAR(zorv::test::responseMagnitude(h, 320.0, 44100.0), 1.4, 1e-3);
}

// The counter is read before it counts and restarts at the first count where
// count·rate reaches fs: every 19930 samples at 2.2127903 Hz, the value then
// 1.0 again.
TEST(FxAutoWah, OscillatorRestart) {
    SampleRateScope scope(44100.0f);
    FxAutoWah fx;
    settle(fx);
    float in = 0.0f, out = 0.0f, third = 0.0f;
    float* inputs[] = {&in};
    float* outputs[] = {&out};
    float* aux[] = {&third};
    std::vector<int> restarts;
    for (int k = 0; k < 45000 && restarts.size() < 3; ++k) {
        fx.processBlock(FxBlock{1, 1, inputs, outputs, aux});
        if (fx.sweep().lfoCounter == 0) {
            restarts.push_back(k);
            fx.processBlock(FxBlock{1, 1, inputs, outputs, aux});
            ++k;
            EXPECT_EQ(fx.sweep().lfoValue, 1.0f);
            EXPECT_EQ(fx.sweep().lfoCounter, 1);
        }
    }
    ASSERT_GE(restarts.size(), 2u);
    EXPECT_EQ(restarts[1] - restarts[0], 19930);
}
