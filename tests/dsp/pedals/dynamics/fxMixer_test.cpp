#include "dsp/pedals/dynamics/fxMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/framework/PotTaper.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::renderWide;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSentinel = -7.0f;
constexpr int32_t kWidth = 4;  // path A at c, path B at c + 2

using Signals = std::vector<std::vector<float>>;

// Path A left, path A right, path B left, path B right.
Signals paths(const std::vector<float>& aLeft, const std::vector<float>& aRight, const std::vector<float>& bLeft,
              const std::vector<float>& bRight) {
    return {aLeft, aRight, bLeft, bRight};
}

std::vector<float> silence(int frames) { return std::vector<float>(static_cast<size_t>(frames), 0.0f); }

fxMixer& enabled(fxMixer& fx) {
    zorv::test::enable(fx, 2048, kWidth);
    return fx;
}

// The knob position whose level reads about -20 dB (the level rises with v).
float knobForMinus20dB() {
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fxMixer::levelDbOf(mid) < -20.0f ? lo : hi) = mid;
    }
    return hi;
}

class Mixer : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(Mixer, TextsNameLevelsBalancesAndDelays) {
    struct Case {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, 0.0f, L"-inf"},   {0, 1.0f, L"+6.0dB"}, {3, 0.76f, L"-6.0dB"}, {0, knobForMinus20dB(), L"-20dB"},
        {0, kNaN, L"-inf"},   {3, 2.0f, L"+6.0dB"}, {1, 0.5f, L"0"},       {1, 0.504f, L"0"},
        {4, 0.25f, L"25L"},   {1, 0.0f, L"50L"},    {4, 1.0f, L"50R"},     {1, 0.3f, L"19L"},
        {2, 1.0f, L"3.0ms"},  {5, 0.0f, L"0.0ms"},  {5, 5.0f, L"3.0ms"},
    };
    for (const Case& c : cases) {
        fxMixer fx;
        fx.setParameter(c.index, c.value);
        EXPECT_EQ(fx.getParameterText(c.index), c.text) << "parameter " << c.index << " = " << c.value;
    }
}

TEST_F(Mixer, DelayCountsWholeSamplesAndStaysInsideItsRings) {
    struct Case {
        float rate, value;
        int32_t samples;
    };
    for (const Case& c : {Case{44100.0f, 1.0f, 132}, Case{96000.0f, 1.0f, 288}, Case{44100.0f, 0.5f, 66},
                          Case{44100.0f, 7.0f, 132}, Case{44100.0f, -1.0f, 0}, Case{44100.0f, kNaN, 0}}) {
        SampleRateScope rate(c.rate);
        fxMixer fx;
        fx.setParameter(fxMixer::kDelayA, c.value);
        fx.setParameter(fxMixer::kDelayB, c.value);
        EXPECT_EQ(fx.delaySamples(0), c.samples) << c.value << " at " << c.rate << " Hz";
        EXPECT_EQ(fx.delaySamples(1), c.samples) << c.value << " at " << c.rate << " Hz";
    }

    // Measured: an impulse on path A comes out 132 samples late at 1.0, at
    // once at 0 (the sample just written).
    for (float value : {0.0f, 1.0f}) {
        fxMixer fx;
        fx.setParameter(fxMixer::kDelayA, value);
        enabled(fx);
        const Signals out = renderWide(
            fx, paths(zorv::test::impulse(512, 10), silence(512), silence(512), silence(512)), 2, 64);
        const int32_t expected = 10 + (value == 1.0f ? 132 : 0);
        for (int32_t i = 0; i < 512; ++i)
            EXPECT_EQ(out[0][static_cast<size_t>(i)] != 0.0f, i == expected) << "delay " << value << ", sample " << i;
    }
}

// Each path is folded to mono and placed by a linear balance: with the
// defaults (-6.03 dB, centre, no delay) equal stereo signals on both paths
// give 2 x 0.5 x 2 x 0.49931 = 0.9986 per output.
TEST_F(Mixer, PathsFoldToMonoAndTakeALinearBalance) {
    const float gain = std::pow(10.0f, (106.0f * PotTaper::law(5, 0.76f) - 100.1f) / 20.0f);
    EXPECT_NEAR(gain, 0.49931f, 1e-5f);
    struct Case {
        float balanceA, balanceB;
        float left, right;  // per unit of x on all four inputs
    };
    const Case cases[] = {
        {0.5f, 0.5f, 4.0f * 0.5f * gain, 4.0f * 0.5f * gain},
        {0.0f, 1.0f, 2.0f * gain, 2.0f * gain},
        {0.0f, 0.0f, 4.0f * gain, 0.0f},
        {0.25f, 0.5f, 2.0f * 0.75f * gain + gain, 2.0f * 0.25f * gain + gain},
    };
    const std::vector<float> x(1024, 0.3f);
    for (const Case& c : cases) {
        fxMixer fx;
        fx.setParameter(fxMixer::kBalanceA, c.balanceA);
        fx.setParameter(fxMixer::kBalanceB, c.balanceB);
        enabled(fx);
        const Signals out = renderWide(fx, paths(x, x, x, x), 2, 128);
        EXPECT_NEAR(out[0].back(), c.left * 0.3f, 1e-5f) << c.balanceA << " / " << c.balanceB;
        EXPECT_NEAR(out[1].back(), c.right * 0.3f, 1e-5f) << c.balanceA << " / " << c.balanceB;
    }
    EXPECT_NEAR(4.0f * 0.5f * gain, 0.9986f, 1e-4f);
}

// A one-channel block reads inputs 0 and 2 only and writes output 0 only.
TEST_F(Mixer, OneChannelBlockReadsBothLeftsAndWritesTheLeftOutput) {
    fxMixer fx;
    enabled(fx);
    const std::vector<float> x(1024, 0.3f);
    const std::vector<float> unread(1024, 1000.0f);
    const Signals out = renderWide(fx, paths(x, unread, x, unread), 1, 100, kSentinel);
    EXPECT_NEAR(out[0].back(), 2.0f * 0.5f * fx.gain(0) * 0.3f, 1e-6f);
    for (size_t ch : {1u, 2u, 3u})
        for (float v : out[ch])
            ASSERT_EQ(v, kSentinel) << "output " << ch << " was written";
}

// refresh and prepare empty the rings; and a one-channel block writes silence
// into the right rings, so after a switch from stereo to mono the old right
// channel never comes round again.
TEST_F(Mixer, RingsKeepNothingOld) {
    const std::vector<float> loud(12000, 0.5f);
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how == 0 ? "refresh" : how == 1 ? "prepare" : "stereo, then mono");
        fxMixer fx;
        fx.setParameter(fxMixer::kDelayA, 1.0f);
        fx.setParameter(fxMixer::kDelayB, 1.0f);
        enabled(fx);
        renderWide(fx, paths(loud, loud, loud, loud), 2, 500);
        int32_t skip = 0;
        if (how == 0)
            fx.refresh();
        else if (how == 1)
            fx.sampleRateChanged();
        else
            skip = 132;  // what was played in stereo still sounds, once, through the delay
        const Signals out = renderWide(fx, paths(silence(20000), silence(20000), silence(20000), silence(20000)),
                                       how == 2 ? 1 : 2, 500);
        for (size_t i = static_cast<size_t>(skip); i < out[0].size(); ++i)
            ASSERT_EQ(out[0][i], 0.0f) << "sample " << i;
    }
}

}  // namespace
