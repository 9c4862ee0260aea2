#include "dsp/pedals/dynamics/fxNoisegateMarrik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/dsp/pedals/dynamics/GateSignals.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::bandCoefficient;
using zorv::test::enable;
using zorv::test::renderKeyed;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

double peakOf(const std::vector<float>& x) { return zorv::test::peak(x.data(), static_cast<int>(x.size())); }

// A key that holds every band open at the default threshold (the quietest
// bands above 2e-3).
std::vector<float> openingKey(int frames) { return zorv::test::nyquistTone(frames, 0.1f); }

class NoisegateMarrik : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(NoisegateMarrik, DefaultsGiveTheThresholdAndSpeeds) {
    fxNoisegateMarrik gate;
    EXPECT_NEAR(gate.thresholdLinear(), 0.00081098, 5e-8);
    // 80, 42 and 12 Hz.
    EXPECT_NEAR(gate.detectHigh().coef, 0.011333, 5e-7);
    EXPECT_NEAR(gate.detectMid().coef, 0.0059661, 5e-8);
    EXPECT_NEAR(gate.detectLow().coef, 0.0017082, 5e-8);
    EXPECT_EQ(gate.getParameterText(fxNoisegateMarrik::kMode), L"MUTE");
    EXPECT_EQ(gate.getParameterText(fxNoisegateMarrik::kSpeed), L"5.0");
}

TEST_F(NoisegateMarrik, ModeTextTurnsAtOneHalfAndTheHighBandPathRunsAboveIt) {
    const struct {
        float v;
        const wchar_t* text;
        bool highBandOnly;
    } rows[] = {{0.4f, L"MUTE", false},  {0.5f, L"REDUC", false}, {0.51f, L"REDUC", true},
                {1.0f, L"REDUC", true}, {kNaN, L"MUTE", false},  {-1.0f, L"MUTE", false}};
    const std::vector<float> loud = zorv::test::pluck(110.0, 44100.0, 4410, 0.5);
    const std::vector<float> silentKey(loud.size(), 0.0f);
    for (const auto& row : rows) {
        fxNoisegateMarrik gate;
        gate.setParameter(fxNoisegateMarrik::kMode, row.v);
        EXPECT_EQ(gate.getParameterText(fxNoisegateMarrik::kMode), row.text) << row.v;
        enable(gate);
        // With a silent key every gain stays 0: the three-band path is
        // silent, the high-band path passes the low-passed input.
        const double peak = peakOf(renderKeyed(gate, loud, silentKey));
        if (row.highBandOnly)
            EXPECT_GT(peak, 0.1) << row.v;
        else
            EXPECT_EQ(peak, 0.0) << row.v;
    }
}

// The 1000 Hz, Q 0.7 low-pass in double (a0 = 1).
zorv::test::RefBiquad lowPass1000(double rate) {
    const double w0 = 2.0 * std::numbers::pi * 1000.0 / rate, alpha = std::sin(w0) / (2.0 * 0.7);
    const double c = std::cos(w0), a0 = 1.0 + alpha;
    return zorv::test::RefBiquad{(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
                                 (1.0 - alpha) / a0};
}

// The gate's 1000 Hz biquad run in double, then a 1000 Hz one-pole in double.
// (At 96 kHz the float rounding of the coefficients alone moves the biquad
// about 2e-5 from the double design; the design is checked on its own.)
std::vector<double> darkened(const std::vector<float>& x, double rate, const FiltBiQuad& designed) {
    zorv::test::RefBiquad lowPass{designed.b0, designed.b1, designed.b2, designed.a1, designed.a2};
    const double p = std::exp(-2.0 * std::numbers::pi * 1000.0 / rate);
    std::vector<double> y = lowPass.run(x);
    double state = 0.0;
    for (double& v : y)
        v = state = (1.0 - p) * v + p * state;
    return y;
}

TEST_F(NoisegateMarrik, HighBandPathWithASilentKeyIsTheInputLowPassedTwiceAtEveryRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        // Made at 44100 Hz, then moved: every filter follows the rate.
        fxNoisegateMarrik gate;
        gate.setParameter(fxNoisegateMarrik::kMode, 0.51f);
        SampleRateScope scope(rate);
        gate.sampleRateChanged();
        EXPECT_FLOAT_EQ(gate.detectHigh().coef, bandCoefficient(80.0, rate)) << rate;
        EXPECT_FLOAT_EQ(gate.detectLow().coef, bandCoefficient(12.0, rate)) << rate;
        const zorv::test::RefBiquad design = lowPass1000(rate);
        const FiltBiQuad& a = gate.inSplitHigh();
        EXPECT_NEAR(a.b0, design.b0, 1e-5 * design.b0) << rate;
        EXPECT_NEAR(a.b1, design.b1, 1e-5 * design.b1) << rate;
        EXPECT_NEAR(a.a1, design.a1, 1e-6) << rate;
        EXPECT_NEAR(a.a2, design.a2, 1e-6) << rate;
        enable(gate);
        const std::vector<float> x = zorv::test::noise(static_cast<int>(rate) / 4, 9, 0.5);
        const std::vector<float> y = renderKeyed(gate, x, std::vector<float>(x.size(), 0.0f));
        EXPECT_EQ(gate.detectHigh().gain, 0.0) << rate;
        EXPECT_LE(zorv::test::relativeError(y, darkened(x, rate, gate.inSplitHigh())), 1e-5) << rate;
    }
}

TEST_F(NoisegateMarrik, ThreeBandPathFollowsTheKeyNotTheInput) {
    fxNoisegateMarrik gate;
    enable(gate);
    const int n = 44100;
    const std::vector<float> input = zorv::test::pluck(98.0, 44100.0, n, 0.5);
    const std::vector<float> silence(static_cast<size_t>(n), 0.0f);

    // A loud key over a silent input: exact silence.
    EXPECT_EQ(peakOf(renderKeyed(gate, silence, openingKey(n))), 0.0);
    // The gate is open: the bands add back to the input.
    EXPECT_LE(zorv::test::largestDifference(renderKeyed(gate, input, openingKey(n)), input), 1e-6 * peakOf(input));
    // A silent key closes it on the loud input, the high band first.
    // 10 ms: about 0.007, 0.07 and 0.47 of the open gains are left.
    renderKeyed(gate, std::vector<float>(input.begin(), input.begin() + 441), std::vector<float>(441, 0.0f));
    EXPECT_LT(gate.detectHigh().gain, gate.detectMid().gain);
    EXPECT_LT(gate.detectMid().gain, gate.detectLow().gain);
    EXPECT_LT(gate.detectHigh().gain, 0.01);
    EXPECT_GT(gate.detectLow().gain, 0.4);
}

TEST_F(NoisegateMarrik, WithoutAKeyItKeysOnTheInput) {
    fxNoisegateMarrik keyed, unkeyed;
    enable(keyed);
    enable(unkeyed);
    const std::vector<float> x = zorv::test::pluck(196.0, 44100.0, 4096, 0.5);
    std::vector<float> key = x, in1 = x, in2 = x, out1(x.size()), out2(x.size());
    float* i1[] = {in1.data()};
    float* o1[] = {out1.data()};
    float* k1[] = {key.data()};
    float* i2[] = {in2.data()};
    float* o2[] = {out2.data()};
    float* k2[] = {nullptr};
    keyed.processBlock(FxBlock{1, 4096, i1, o1, k1});
    unkeyed.processBlock(FxBlock{1, 2048, i2, o2, k2});
    float* i3[] = {in2.data() + 2048};
    float* o3[] = {out2.data() + 2048};
    unkeyed.processBlock(FxBlock{1, 2048, i3, o3, nullptr});
    EXPECT_EQ(out1, out2);
    EXPECT_GT(peakOf(out1), 0.1);
}

}  // namespace
