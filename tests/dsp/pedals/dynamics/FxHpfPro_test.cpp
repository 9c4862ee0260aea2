/*
 * Checks a high-pass pedal with a level knob: the corner and level curves, the texts, the measured
 * response and the behaviour over time. Knob values pass through the pedal's limits into a filter
 * design and a level target, which the running level approaches sample by sample. Because of that
 * glide, the response test first renders silence until the level has settled and only then sends
 * an impulse. Expected designs use the shared sample rate, so each test sets it before creating a
 * pedal or a reference filter.
 */
#include "dsp/pedals/dynamics/FxHpfPro.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The cookbook high-pass in double, for the measured response.
zorv::test::RefBiquad referenceHighPass(double fc, double q, double fs) {
    const double w = 2.0 * std::numbers::pi * fc / fs;
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), norm = 1.0 + alpha;
    zorv::test::RefBiquad r;
    // b1 is −2·b0, so the numerator sums to zero and DC is blocked completely.
    r.b0 = r.b2 = (1.0 + c) / 2.0 / norm;
    r.b1 = -(1.0 + c) / norm;
    r.a1 = -2.0 * c / norm;
    r.a2 = (1.0 - alpha) / norm;
    return r;
}

// Runs silence until the level has settled (0.998^30000 is far below float resolution).
void settle(FxHpfPro& fx) {
    // Silence moves the level without exciting the filter, so a pedal that has seen no signal yet
    // still starts its measurement from rest.
    enable(fx);
    renderMono(fx, std::vector<float>(30000, 0.0f), 512);
}

}  // namespace

// The corner 165·v + 35 Hz (v limited, NaN as 0), its text, and the design
// the corner gives.
TEST(FxHpfPro, CornerTextAndDesign) {
    SampleRateScope scope(44100.0f);
    const struct {
        float v;
        float hz;
        const wchar_t* text;
    } cases[] = {{0.0f, 35.0f, L"35Hz"},   {0.6f, 134.0f, L"134Hz"}, {1.0f, 200.0f, L"200Hz"},
                 {kNaN, 35.0f, L"35Hz"},   {-2.0f, 35.0f, L"35Hz"},  {kInf, 200.0f, L"200Hz"},
                 {0.5f, 117.5f, L"118Hz"}};
    // One pedal serves all the cases, so each design must replace the one before it, including
    // after NaN and infinity.
    FxHpfPro fx;
    EXPECT_EQ(fx.getParameterText(FxHpfPro::kFrequency), L"134Hz");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        fx.setParameter(FxHpfPro::kFrequency, c.v);
        EXPECT_NEAR(FxHpfPro::cornerOf(c.v), c.hz, 1e-4);
        EXPECT_EQ(fx.getParameterText(FxHpfPro::kFrequency), c.text);
        FiltBiQuad expected;
        // NaN is replaced before the clamp because std::clamp would hand it back unchanged. For
        // 0.5 the design uses 117.5 Hz, although the text shows 118.
        expected.setHighPass(0.0f, static_cast<float>(165.0 * (std::isnan(c.v) ? 0.0 : std::clamp<double>(c.v, 0.0, 1.0)) + 35.0), 0.7f);
        zorv::test::expectSameBiquad(fx.highPass(), expected, "high-pass");
        // Compared as bits because NaN never equals itself. The knob value is stored as given, so
        // −2 reads back as −2 while the corner stays at 35 Hz.
        EXPECT_EQ(std::bit_cast<uint32_t>(fx.getParameter(FxHpfPro::kFrequency)), std::bit_cast<uint32_t>(c.v));
    }
    EXPECT_EQ(fx.getParameterText(FxHpfPro::kLevel), L"5.0");
    EXPECT_EQ(fx.getParameterText(2), L"0.0");
    // Index 2 is past the two knobs: the write is ignored and the value still reads 0.
    fx.setParameter(2, 1.0f);
    EXPECT_EQ(fx.getParameter(2), 0.0f);
}

// The level target follows the default pot law, limited to 0..1.
TEST(FxHpfPro, LevelTargets) {
    SampleRateScope scope(44100.0f);
    // A full turn gives 0.9988111 rather than 1, and 4.0 lands on the same target because the knob
    // is limited first.
    const struct {
        float v, target;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.2962422f}, {1.0f, 0.9988111f}, {kNaN, 0.0f}, {4.0f, 0.9988111f}, {-1.0f, 0.0f}};
    FxHpfPro fx;
    for (const auto& c : cases) {
        fx.setParameter(FxHpfPro::kLevel, c.v);
        EXPECT_NEAR(fx.levelTarget(), c.target, 1e-6) << c.v;
    }
}

// Output = 2·level·high-pass(x): the high-pass matches the double reference at
// each corner (|H(fc)| = Q, −3.10 dB), and the pass band settles at 1.997622
// at full level.
TEST(FxHpfPro, MeasuredResponse) {
    SampleRateScope scope(44100.0f);
    for (float v : {0.0f, 0.6f, 1.0f}) {
        SCOPED_TRACE(v);
        FxHpfPro fx;
        fx.setParameter(FxHpfPro::kFrequency, v);
        fx.setParameter(FxHpfPro::kLevel, 1.0f);
        settle(fx);
        // Uses the level actually reached instead of the target, so a small remainder of the glide
        // does not count as a filter error below.
        const double gain = 2.0 * fx.level().current;
        EXPECT_NEAR(gain, 1.997622, 1.997622e-4);
        // At the lowest corner, 35 Hz, the response decays at about 157 per second. Over these
        // 0.37 s it falls by roughly e^−58, so cutting it off here does not disturb the measured
        // magnitudes.
        const std::vector<float> in = zorv::test::impulse(16384);
        const std::vector<float> out = renderMono(fx, in);
        const double fc = 165.0 * v + 35.0;
        std::vector<double> ref = referenceHighPass(fc, 0.7, 44100.0).run(in);
        for (double& y : ref)
            y *= gain;
        EXPECT_LT(zorv::test::relativeError(out, ref), 1e-4);
        EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(out, fc, 44100.0) / gain), zorv::test::toDb(0.7), 0.02);
        EXPECT_NEAR(zorv::test::responseMagnitude(out, 10000.0, 44100.0), 1.997622, 1e-3);
    }
}

// A new instance rises from 0 with a time constant of 500 samples; level 0
// glides to silence; prepare keeps the level and the filter state.
TEST(FxHpfPro, LevelGlideAndRateChange) {
    SampleRateScope scope(44100.0f);
    FxHpfPro fx;
    EXPECT_EQ(fx.level().current, 0.0f);
    enable(fx, 256);
    // The level is read after switching on rather than taken as 0, so the check does not depend on
    // how far it has already moved.
    const double start = fx.level().current, target = fx.levelTarget();
    renderMono(fx, std::vector<float>(500, 0.0f), 100);
    EXPECT_NEAR(fx.level().current, target + (start - target) * std::pow(0.998, 500), 1e-5);
    // 1 − 0.998^500 is 0.6325 and 1 − 1/e is 0.6321, close enough for the wider tolerance here.
    EXPECT_NEAR(fx.level().current - start, (target - start) * (1.0 - std::exp(-1.0)), 1e-3);

    // Noise leaves the filter with state to lose; on a silent filter the comparisons of s1 and s2
    // would pass even after a reset.
    renderMono(fx, zorv::test::noise(3000, 9));
    const float level = fx.level().current;
    const double s1 = fx.highPass().s1, s2 = fx.highPass().s2;
    // The shared rate has to change before the pedal is told, since the call passes no rate.
    LibCommon::setSharedSampleRate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_EQ(fx.level().current, level);
    EXPECT_EQ(fx.highPass().s1, s1);
    EXPECT_EQ(fx.highPass().s2, s2);
    FiltBiQuad at48;
    at48.setHighPass(0.0f, 134.0f, 0.7f);
    zorv::test::expectSameBiquad(fx.highPass(), at48, "high-pass at 48 kHz");

    fx.setParameter(FxHpfPro::kLevel, 0.0f);
    const std::vector<float> in = zorv::test::sine(1000.0, 48000.0, 40000, 0.5);
    const std::vector<float> out = renderMono(fx, in, 512);
    // After 39000 samples the level has shrunk by 0.998^39000, about e^−78, so the bound leaves
    // ample room.
    EXPECT_LT(zorv::test::peak(out.data() + 39000, 1000), 1e-6);
}
