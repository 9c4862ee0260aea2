// The two levelling amplifiers: "LA2AComp" (FxLA2AComp) and "VESK.LA2A"
// (fxLA2AComp) with its meters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/dynamics/FxLA2AComp.h"
#include "dsp/pedals/dynamics/fxLA2ACompVesk.h"
#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class LA2A : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(LA2A, LevellerMappings) {
    struct Row {
        int32_t index;
        float value;
        float ratio;
        float thresholdDb;
    };
    const Row rows[] = {
        {0, 0.5f, 2.5f, -8.0f}, {0, 0.51f, 8.0f, -8.0f}, {0, 1.0f, 8.0f, -8.0f}, {0, kNaN, 2.5f, -8.0f},
        {2, 0.0f, 2.5f, 0.0f},  {2, 1.0f, 2.5f, -20.0f}, {2, 0.4f, 2.5f, -8.0f},
    };
    for (const Row& r : rows) {
        FxLA2AComp fx;
        fx.setParameter(r.index, r.value);
        EXPECT_EQ(fx.ratio(), r.ratio) << r.index << " = " << r.value;
        EXPECT_NEAR(fx.thresholdDb(), r.thresholdDb, 1e-5) << r.index << " = " << r.value;
    }
    FxLA2AComp fx;
    EXPECT_NEAR(fx.thresholdLinear(), 0.398107, 1e-6);
    EXPECT_NEAR(fx.levelTarget(), 0.573834, 1e-6);
}

// Below the threshold the gain is 1 and the output is x·2 times the level on
// its kind-3 taper, which glides 0.2 % per sample up from 0.
TEST_F(LA2A, LevellerBelowThresholdPlaysTwiceTheTaperedLevel) {
    FxLA2AComp fx;
    switchOnNow(fx, 44100.0f);
    const float x = 0.01f;  // −40 dBFS
    const std::vector<float> y = renderMono(fx, constant(6000, x));
    const double q = PotTaper::law(3, 0.75f);
    for (int k = 600; k < 6000; k += 450)
        EXPECT_NEAR(y[static_cast<size_t>(k)] / x, 2.0 * q * (1.0 - std::pow(0.998, k + 1)), 1e-4) << k;
    EXPECT_NEAR(effectSineGain(fx, 1000.0, 44100.0), 1.147669, 1e-5);
}

TEST_F(LA2A, LevellerTimesFollowTheRate) {
    FxLA2AComp fx;
    SampleRateScope rate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(0.01f, 48000.0f));
    EXPECT_EQ(fx.releaseCoef(), compressorTimeCoefficient(0.08f, 48000.0f));
}

TEST_F(LA2A, MeteredDefaultsAndMappings) {
    {
        fxLA2AComp fx;
        EXPECT_EQ(fx.thresholdDb(), -20.0f);
        EXPECT_NEAR(fx.thresholdLinear(), 0.1, 1e-7);
        EXPECT_EQ(fx.ratio(), 2.0f);
        EXPECT_EQ(fx.outputGain(), 1.0f);
        EXPECT_EQ(fx.meterMode(), 0);
    }
    // Peak reduction set first, then the switch: the switch applies it again.
    struct Row {
        float limit;
        float reduction;
        float thresholdDb;
        float ratio;
    };
    const Row rows[] = {
        {0.0f, 0.5f, -20.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 1.0f},    {0.0f, 1.0f, -40.0f, 3.0f},
        {0.49f, 0.25f, -10.0f, 1.5f}, {0.5f, 0.25f, -10.0f, 92.5f}, {1.0f, 1.0f, -40.0f, 100.0f},
        {1.0f, 0.0f, 0.0f, 90.0f},  {kNaN, 1.0f, -40.0f, 3.0f},
    };
    for (const Row& r : rows) {
        fxLA2AComp fx;
        fx.setParameter(fxLA2AComp::kPeakReduction, r.reduction);
        fx.setParameter(fxLA2AComp::kCompressLimit, r.limit);
        EXPECT_EQ(fx.thresholdDb(), r.thresholdDb) << r.limit << ", " << r.reduction;
        EXPECT_EQ(fx.ratio(), r.ratio) << r.limit << ", " << r.reduction;
    }
    for (const auto& [v, gain] : {std::pair{0.0f, 1.0}, {0.5f, 3.16227766}, {1.0f, 10.0}}) {
        fxLA2AComp fx;
        fx.setParameter(fxLA2AComp::kGain, v);
        EXPECT_NEAR(fx.outputGain(), gain, 1e-6 * gain) << v;
    }
}

// Index 0 shows the meter the selector picks, index 1 the switch's mode.
TEST_F(LA2A, MeteredTextsFollowWhatTheSetterReads) {
    struct Row {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    const Row rows[] = {
        {0, 0.0f, L"Output +10"}, {0, 0.29f, L"Output +10"}, {0, 0.3f, L"GR"},       {0, 0.69f, L"GR"},
        {0, 0.7f, L"Output +4"},  {0, kNaN, L"Output +10"},  {1, 0.0f, L"COMPRESS"}, {1, 0.49f, L"COMPRESS"},
        {1, 0.5f, L"LIMIT"},      {1, kNaN, L"COMPRESS"},    {2, 0.5f, L"5.0"},      {3, 0.25f, L"2.5"},
    };
    for (const Row& r : rows) {
        fxLA2AComp fx;
        fx.setParameter(r.index, r.value);
        EXPECT_EQ(fx.getParameterText(r.index), r.text) << r.index << " = " << r.value;
    }
    fxLA2AComp fx;
    for (const auto& [v, mode] : {std::pair{0.29f, 0}, {0.3f, 1}, {0.7f, 2}}) {
        fx.setParameter(fxLA2AComp::kMeterSelector, v);
        EXPECT_EQ(fx.meterMode(), mode) << v;
    }
    EXPECT_EQ(fx.getParameterText(-1), L"0.0");
    EXPECT_EQ(fx.getParameterText(4), L"0.0");
}

// The switch point is half the running envelope, so after a burst the
// envelope decays with the fast 60 ms coefficient, not the slow 2.5 s one.
TEST_F(LA2A, ReleaseIsTheFastOne) {
    fxLA2AComp fx;
    enable(fx);
    renderMono(fx, constant(4410, 0.5f));
    const double before = fx.detector().envelope;
    renderMono(fx, std::vector<float>(441, 0.0f));
    const double fast = std::pow(1.0 - static_cast<double>(fx.releaseCoef()), 441);
    const double slow = std::pow(1.0 - static_cast<double>(fx.slowReleaseCoef()), 441);
    EXPECT_NEAR(fx.detector().envelope / before, fast, 1e-4);
    EXPECT_LT(fast, slow - 0.1);
}

TEST_F(LA2A, MeteredTimesFollowTheRate) {
    fxLA2AComp fx;
    SampleRateScope rate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_EQ(fx.attackCoef(), compressorTimeCoefficient(0.01f, 48000.0f));
    EXPECT_EQ(fx.releaseCoef(), compressorTimeCoefficient(0.06f, 48000.0f));
    EXPECT_EQ(fx.slowReleaseCoef(), compressorTimeCoefficient(2.5f, 48000.0f));
}

// 2205 samples are measured, the next one closes the window: until then the
// meters read their initial 0 dB less the offsets; one silent window takes
// the smoothed level to −40 dB, below both clamps.
TEST_F(LA2A, OutputMetersBeforeAndAfterTheFirstWindow) {
    fxLA2AComp fx;
    switchOnNow(fx, 44100.0f);
    EXPECT_EQ(readMeter(fx, 0), -10.0f);
    EXPECT_EQ(readMeter(fx, 2), -4.0f);
    renderMono(fx, std::vector<float>(2205, 0.0f));
    EXPECT_EQ(readMeter(fx, 0), -10.0f);
    EXPECT_EQ(readMeter(fx, 2), -4.0f);
    renderMono(fx, std::vector<float>(1, 0.0f));
    EXPECT_EQ(fx.outputMeterDb(), -40.0f);
    EXPECT_EQ(readMeter(fx, 0), -20.0f);
    EXPECT_EQ(readMeter(fx, 2), -20.0f);
}

// Each window's output peak in dB, smoothed by 0.4 per window, read 10 dB and
// 4 dB down. A level below the threshold at +20 dB of gain keeps the readings
// inside the meters' range.
TEST_F(LA2A, OutputMetersFollowTheSmoothedWindowPeak) {
    fxLA2AComp fx;
    fx.setParameter(fxLA2AComp::kGain, 1.0f);
    switchOnNow(fx, 44100.0f);
    double level = 0.0;
    for (int window = 0; window < 4; ++window) {
        const std::vector<float> y = renderMono(fx, constant(2206, 0.05f));
        double peak = 0.0;
        for (size_t i = 0; i < 2205; ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(y[i])));
        level += (dB(peak) - level) * 0.4;
        EXPECT_NEAR(readMeter(fx, 0), level - 10.0, 1e-3) << window;
        EXPECT_NEAR(readMeter(fx, 2), level - 4.0, 1e-3) << window;
    }
    EXPECT_GT(readMeter(fx, 0), -20.0f);
}

// A new or switched-off instance has a total gain of 0; the reduction meter
// reads it at −100 dB, stays finite, and then follows the reduction.
TEST_F(LA2A, ReductionMeterStaysFiniteAndCountsUpward) {
    fxLA2AComp fx;
    float previous = 0.0f;
    for (int read = 0; read < 8; ++read) {
        const float v = readMeter(fx, 1);
        ASSERT_TRUE(std::isfinite(v)) << read;
        EXPECT_GT(v, previous) << read;
        EXPECT_LE(v, 100.0f) << read;
        previous = v;
    }
    enable(fx);
    renderMono(fx, constant(44100, 0.5f));
    float v = 0.0f;
    for (int read = 0; read < 40; ++read)
        v = readMeter(fx, 1);
    ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, -dB(fx.totalGain()), 1e-3);
    EXPECT_GT(v, 3.0f);  // the default compresses a DC of 0.5 by about 6 dB
}

// Each read moves the reduction meter 60 % of the way; a read that is refused
// (no room for a float, or no buffer) writes nothing and moves nothing.
TEST_F(LA2A, RefusedReadsMoveNothing) {
    fxLA2AComp a, b;
    for (fxLA2AComp* fx : {&a, &b}) {
        enable(*fx);
        renderMono(*fx, constant(4410, 0.5f));
    }
    readMeter(a, 1);
    readMeter(b, 1);
    uint8_t bytes[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_FALSE(a.getMeterValue(k, bytes, 3)) << k;
        EXPECT_FALSE(a.getMeterValue(k, nullptr, 4)) << k;
    }
    EXPECT_TRUE(std::all_of(std::begin(bytes), std::end(bytes), [](uint8_t v) { return v == 0xA5; }));
    const float first = readMeter(a, 1), second = readMeter(a, 1);
    EXPECT_EQ(first, readMeter(b, 1));
    EXPECT_NE(first, second);
}

}  // namespace
