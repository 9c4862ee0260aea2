// "VESK.CompRack": the stepped ratio, the reversed time knobs, the texts and
// the three meters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/pedals/dynamics/FxCompRack.h"
#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class CompRack : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// The bounds compare in double: 0.0005f lies above its bound, 0.0045f below.
TEST_F(CompRack, RatioSwitch) {
    struct Row {
        float value;
        float ratio;
        const wchar_t* text;
    };
    const Row rows[] = {
        {0.0f, 1.0f, L"1"},      {0.0005f, 4.0f, L"4"},  {0.001f, 4.0f, L"4"},    {0.002f, 8.0f, L"8"},
        {0.003f, 12.0f, L"12"},  {0.004f, 20.0f, L"20"}, {0.0045f, 20.0f, L"20"}, {0.0049f, 50.0f, L"ALL"},
        {0.005f, 50.0f, L"ALL"}, {1.0f, 50.0f, L"ALL"},  {kNaN, 1.0f, L"1"},      {-1.0f, 1.0f, L"1"},
    };
    for (const Row& r : rows) {
        FxCompRack fx;
        fx.setParameter(FxCompRack::kRatio, r.value);
        EXPECT_EQ(fx.ratio(), r.ratio) << r.value;
        EXPECT_EQ(fx.getParameterText(FxCompRack::kRatio), r.text) << r.value;
    }
}

// At ratio 1 a DC of 0.5, far above the −12 dB threshold, passes unchanged
// once the output gain has glided up.
TEST_F(CompRack, RatioOneCompressesNothing) {
    FxCompRack fx;
    fx.setParameter(FxCompRack::kRatio, 0.0f);
    enable(fx);
    const std::vector<float> y = renderMono(fx, constant(8820, 0.5f));
    EXPECT_NEAR(y.back(), 0.5, 1e-5);
}

TEST_F(CompRack, TimeKnobsRunFromSlowToFast) {
    struct Row {
        float value;
        float attack;   // s
        float release;  // s
        const wchar_t* text;
    };
    const Row rows[] = {{0.0f, 0.08f, 1.1f, L"1.0"}, {0.5f, 0.0401f, 0.575f, L"5.0"}, {1.0f, 0.0002f, 0.05f, L"9.0"}};
    for (const Row& r : rows) {
        FxCompRack fx;
        fx.setParameter(FxCompRack::kAttack, r.value);
        fx.setParameter(FxCompRack::kRelease, r.value);
        EXPECT_NEAR(fx.attackTime(), r.attack, 1e-7) << r.value;
        EXPECT_NEAR(fx.releaseTime(), r.release, 1e-6) << r.value;
        EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(fx.attackTime(), 44100.0f)) << r.value;
        EXPECT_EQ(fx.getParameterText(FxCompRack::kAttack), r.text) << r.value;
        EXPECT_EQ(fx.getParameterText(FxCompRack::kRelease), r.text) << r.value;
    }
}

// The constructor works its coefficients out for the rate in force; a rate
// change applies the two time knobs again.
TEST_F(CompRack, TimesFollowTheRate) {
    SampleRateScope rate(48000.0f);
    FxCompRack fx;
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(0.0401f, 48000.0f));
    EXPECT_EQ(fx.releaseCoef(), compressorTimeCoefficient(0.575f, 48000.0f));
    SampleRateScope faster(96000.0f);
    fx.sampleRateChanged();
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(0.0401f, 96000.0f));
    EXPECT_EQ(fx.releaseCoef(), compressorTimeCoefficient(0.575f, 96000.0f));
}

TEST_F(CompRack, Texts) {
    struct Row {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    const Row rows[] = {
        // The threshold's dB in double: 0.8 gives −11.9999993, the whole-dB form.
        {3, 1.0f, L"-0.0dB"},
        {3, 0.9f, L"-6.0dB"},
        {3, 0.85f, L"-9.0dB"},
        {3, 0.8f, L"-12dB"},
        {3, 0.5f, L"-30dB"},
        {3, 0.0f, L"-60dB"},
        {4, 0.5f, L"5.0"},
        {5, 1.0f, L"10.0"},
        // 0.05f and 0.15f lie above their bounds.
        {6, 0.0f, L"Preamp"},
        {6, 0.049f, L"Preamp"},
        {6, 0.05f, L"GR"},
        {6, 0.1f, L"GR"},
        {6, 0.15f, L"Output"},
        {6, 1.0f, L"Output"},
        {6, kNaN, L"Preamp"},
    };
    for (const Row& r : rows) {
        FxCompRack fx;
        fx.setParameter(r.index, r.value);
        EXPECT_EQ(fx.getParameterText(r.index), r.text) << r.index << " = " << r.value;
    }
    FxCompRack fx;
    EXPECT_NEAR(fx.thresholdDb(), -12.0f, 1e-5);
    EXPECT_NEAR(fx.thresholdLinear(), std::pow(10.0, -0.6), 1e-6);
    EXPECT_EQ(fx.meterMode(), 1);
    for (int32_t index : {-1, 7, 100})
        EXPECT_EQ(fx.getParameterText(index), L"") << index;
}

// The level meters read 0 dB until the first window closes at sample 2205,
// then the window's peak in dB: −inf for silence, shown at −20.
TEST_F(CompRack, LevelMetersBeforeAndAfterTheFirstWindow) {
    FxCompRack fx;
    switchOnNow(fx, 44100.0f);
    EXPECT_EQ(readMeter(fx, 0), 0.0f);
    EXPECT_EQ(readMeter(fx, 2), 0.0f);
    EXPECT_EQ(readMeter(fx, 1), -100.0f);  // no gain yet
    renderMono(fx, std::vector<float>(2205, 0.0f));
    EXPECT_EQ(readMeter(fx, 0), 0.0f);
    EXPECT_EQ(readMeter(fx, 2), 0.0f);
    renderMono(fx, std::vector<float>(1, 0.0f));
    EXPECT_EQ(readMeter(fx, 0), -20.0f);
    EXPECT_EQ(readMeter(fx, 2), -20.0f);
}

// The input meter reads the raw input; the input gain drives the output and
// the detector, so +15 dB pushes a signal that sits below the threshold into
// reduction. The reduction meter counts down from 0 dB.
TEST_F(CompRack, InputGainFeedsDetectorAndOutputButNotTheInputMeter) {
    const float x = 0.2f;  // −14 dB, below the −12 dB threshold
    struct Row {
        float inputKnob;
        float inputGain;
        bool reduces;
    };
    for (const Row& r : {Row{0.5f, 1.0f, false}, Row{1.0f, 5.6234133f, true}}) {
        FxCompRack fx;
        fx.setParameter(FxCompRack::kInputGain, r.inputKnob);
        EXPECT_NEAR(fx.inputGain(), r.inputGain, 1e-6);
        switchOnNow(fx, 44100.0f);
        const std::vector<float> y = renderMono(fx, constant(20 * 2206, x));
        EXPECT_NEAR(readMeter(fx, 0), dB(x), 1e-4) << r.inputKnob;
        const double gain = y.back() / (r.inputGain * x);
        EXPECT_NEAR(readMeter(fx, 2), dB(r.inputGain * x * gain), 0.01) << r.inputKnob;
        EXPECT_NEAR(readMeter(fx, 1), dB(fx.totalGain()), 1e-4) << r.inputKnob;
        if (r.reduces) {
            EXPECT_LT(readMeter(fx, 1), -0.5f);
        } else {
            EXPECT_NEAR(gain, 1.0, 1e-5);
            EXPECT_LE(readMeter(fx, 1), 0.0f);
            EXPECT_GT(readMeter(fx, 1), -0.001f);
        }
    }
}

}  // namespace
