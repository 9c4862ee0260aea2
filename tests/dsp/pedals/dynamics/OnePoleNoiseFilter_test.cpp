/*
 * Checks two noise filters that share a one-pole low-pass but run their single knob over different
 * cutoff spans. The tests go from the knob to the cutoff and coefficients, then to values and
 * indices out of range, and finally to the rendered response and a rate change. The effects take
 * their rate from the shared setting, so a scope is opened before one is built.
 */
#include "dsp/pedals/dynamics/OnePoleNoiseFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/pedals/dynamics/FxNoiseFilter.h"
#include "dsp/pedals/dynamics/FxNoiseFilterBasic.h"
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

// Both classes come back as the base type, through which the tests read the low-pass and
// cutoffOf().
std::unique_ptr<OnePoleNoiseFilter> make(bool basic) {
    if (basic)
        return std::make_unique<FxNoiseFilterBasic>();
    return std::make_unique<FxNoiseFilter>();
}

}  // namespace

// b0 = 1 − exp(−6.2831855·f/fs) at 44100 Hz; raising the knob lowers the cutoff.
TEST(OnePoleNoiseFilter, CutoffsAndCoefficients) {
    SampleRateScope scope(44100.0f);
    // The cutoff is linear in the knob: 5000 − 4300·v Hz for the plain class and 5000 − 3500·v Hz
    // for the basic one. The last two rows show that a new instance stands at 0.6, which gives
    // 2420 and 2900 Hz.
    const struct {
        bool basic;
        float v;  // NaN: as constructed
        float hz;
        float b0;
    } cases[] = {
        {false, 0.0f, 5000.0f, 0.5095242f}, {true, 0.0f, 5000.0f, 0.5095242f},  {false, 1.0f, 700.0f, 0.0949211f},
        {true, 1.0f, 1500.0f, 0.1924205f},  {false, kNaN, 2420.0f, 0.2916320f}, {true, kNaN, 2900.0f, 0.3384568f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.basic ? "basic " : "") << c.v);
        auto fx = make(c.basic);
        if (!std::isnan(c.v))
            fx->setParameter(0, c.v);
        EXPECT_NEAR(fx->lowPass().cutoffHz, c.hz, 1e-3);
        EXPECT_NEAR(fx->lowPass().b0, c.b0, 1e-6);
        // a1 = b0 − 1 keeps the gain at DC at b0 / (1 + a1) = 1.
        EXPECT_NEAR(fx->lowPass().a1, fx->lowPass().b0 - 1.0f, 1e-7);
    }
    for (bool basic : {false, true}) {
        auto fx = make(basic);
        // Starts above any cutoff so that the first comparison holds. The step of 0.125 is exact
        // in binary, so the loop does reach 1.0.
        float last = 1e9f;
        for (float v = 0.0f; v <= 1.0f; v += 0.125f) {
            EXPECT_LT(fx->cutoffOf(v), last) << v;
            last = fx->cutoffOf(v);
        }
    }
}

// Knobs outside 0..1 are limited at use and returned as given; only index 0 exists.
TEST(OnePoleNoiseFilter, LimitsAndIndices) {
    SampleRateScope scope(44100.0f);
    const struct {
        float v;
        float plainHz, basicHz;
    } cases[] = {{-1.0f, 5000.0f, 5000.0f}, {kNaN, 5000.0f, 5000.0f}, {3.0f, 700.0f, 1500.0f}, {kInf, 700.0f, 1500.0f}};
    for (const auto& c : cases) {
        for (bool basic : {false, true}) {
            auto fx = make(basic);
            fx->setParameter(0, c.v);
            EXPECT_EQ(fx->lowPass().cutoffHz, basic ? c.basicHz : c.plainHz) << c.v;
            // Bits are compared because NaN is not equal to itself.
            EXPECT_EQ(std::bit_cast<uint32_t>(fx->getParameter(0)), std::bit_cast<uint32_t>(c.v));
        }
    }
    auto fx = make(false);
    // Writes to indices that don't exist must leave knob 0 at its initial 0.6.
    fx->setParameter(1, 0.0f);
    fx->setParameter(-1, 0.0f);
    EXPECT_EQ(fx->getParameter(0), 0.6f);
    EXPECT_EQ(fx->getParameter(1), 0.0f);
    EXPECT_EQ(fx->getNumParameters(), 1);
    EXPECT_EQ(fx->getParameterText(0), L"6.0");
    EXPECT_EQ(fx->getParameterName(0), L"0");
}

// The measured response is the one-pole's: −3 dB where |1 − p·e^(−jω)| = √2·(1 − p).
// A rate change designs the coefficient again and keeps the state.
TEST(OnePoleNoiseFilter, MeasuredResponseAndRateChange) {
    SampleRateScope scope(44100.0f);
    FxNoiseFilter fx;
    enable(fx);
    const std::vector<float> ir = renderMono(fx, zorv::test::impulse(8192));
    const double b0 = fx.lowPass().b0;
    for (double f : {100.0, 1000.0, 2420.0, 10000.0}) {
        const double expected = zorv::test::biquadMagnitude(b0, 0.0, 0.0, -(1.0 - b0), 0.0, f, 44100.0);
        EXPECT_NEAR(zorv::test::responseMagnitude(ir, f, 44100.0), expected, 1e-5) << f;
    }
    // Fills the state with a value near 1, so that clearing it on the rate change would show.
    renderMono(fx, zorv::test::constant(4000, 1.0f));
    const float held = fx.lowPass().y1;
    EXPECT_NEAR(held, 1.0f, 1e-5);
    // The shared rate has to change before the call, since the redesign reads it. b0 then falls
    // from 0.2916 to about 0.2715 while the cutoff stays at 2420 Hz.
    LibCommon::setSharedSampleRate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_NEAR(fx.lowPass().b0, 1.0 - std::exp(-6.2831855 * 2420.0 / 48000.0), 1e-6);
    EXPECT_EQ(fx.lowPass().y1, held);
}
