/*
 * Checks FxMoogRingModulator from two sides: the getters and texts that turn raw knob values into
 * levels, rates and carrier targets, and the audio it renders. The audio tests set the knobs
 * first, call enable, then render. Expected output comes from driven(), which recomputes the drive
 * stage alone, from tone levels at the sidebands, or from bit comparison. The fixture holds the
 * rate at 44.1 kHz; a test that needs 48 kHz opens a second scope and calls sampleRateChanged.
 */
#include "dsp/pedals/modulation/FxMoogRingModulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/ToneLevel.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderWide;
using zorv::test::sameBits;
using zorv::test::utf8;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
using Ring = FxMoogRingModulator;

class RingModulator : public testing::Test {
protected:
    static std::unique_ptr<Ring> make() { return makeAs<Ring>("VESK.MoogRingModulator"); }

private:
    zorv::test::SampleRateScope rate_{44100.0f};
};

// The drive stage written out: level, y = k·(x − x1 + y1), then the
// quartic over the halved, clamped input, doubled.
std::vector<float> driven(const std::vector<float>& x, float level, double fs) {
    // The constant is 2π · 20 with 2π rounded to float, so the corner lies at 20 Hz; at 44.1 kHz k
    // is about 0.99715.
    const float k = static_cast<float>(std::exp(-125.66370964050293 / fs));
    std::vector<float> y(x.size());
    float x1 = 0.0f, y1 = 0.0f;
    for (size_t i = 0; i < x.size(); ++i) {
        const float in = x[i] * level;
        // On the right, x1 and y1 still hold the previous sample, so x1 may be overwritten only
        // after this line. Both start at zero, which matches an effect that has heard nothing but
        // silence.
        y1 = k * (in - x1 + y1);
        x1 = in;
        // The bounds are the turning points of the quartic below: its slope is about zero at
        // −0.4534 and at 0.4966. Clipping there flattens the curve without a corner, and between
        // the bounds it falls steadily.
        const double u = std::clamp(0.5 * y1, -0.4534, 0.4966);
        // For small signals the linear term rules, so the output is about −1.3 times the input:
        // the stage inverts.
        y[i] = static_cast<float>(2.0 * (-1.3 * u - 1.1 * u * u + 1.8 * u * u * u + 2.166 * u * u * u * u));
    }
    return y;
}

}  // namespace

TEST_F(RingModulator, Defaults) {
    auto fx = make();
    ASSERT_TRUE(fx);
    // The depth is 0.4 times the knob, and the knob itself defaults to 0.4, hence 0.16.
    EXPECT_FLOAT_EQ(fx->lfoDepth(), 0.16f);
    EXPECT_FLOAT_EQ(fx->lfoRate(), 0.1f);
    EXPECT_FLOAT_EQ(fx->inputLevel(), 0.5623413f);
    EXPECT_EQ(fx->mix(), 0.5f);
    EXPECT_FLOAT_EQ(fx->carrierTarget(), 7.6997514f);
    // The carrier in use starts at 5 Hz and has yet to glide to the 7.70 Hz target.
    EXPECT_EQ(fx->currentCarrier(), 5.0f);
    const float defaults[] = {0.4f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f};
    for (int32_t i = 0; i < Ring::kParameterCount; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
    EXPECT_EQ(utf8(fx->getParameterText(Ring::kRange)), "LO");
    EXPECT_FLOAT_EQ(fx->highPass().hpCoeff, static_cast<float>(std::exp(-125.66370964050293 / 44100.0)));
    // With c0 at 0 the curve passes through the origin, so silence stays silent; c4 is the
    // fourth-power factor that driven() uses.
    EXPECT_EQ(fx->curve().c0, 0.0f);
    EXPECT_EQ(fx->curve().c4, 2.166f);
    // Starts at 0 so that the 1 checked below must have been written by the call.
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);

    // prepare designs the high-pass for the new rate.
    zorv::test::SampleRateScope rate(48000.0f);
    // The effect was built at 44.1 kHz, so it has to be told of the new rate; the coefficient
    // moves from about 0.99715 to 0.99739.
    fx->sampleRateChanged();
    EXPECT_FLOAT_EQ(fx->highPass().hpCoeff, static_cast<float>(std::exp(-125.66370964050293 / 48000.0)));
}

TEST_F(RingModulator, CarrierTargetFromRangeAndKnob) {
    struct Row {
        float knob, lo, hi;
    };
    // No single factor links the two ranges: 20 to 1000 is 50 times, 2.5 to 120 is 48 times, so
    // each needs its own column. NaN lands on the knob's lower end and 3.0 on its upper end.
    const Row rows[] = {{0.5f, 7.6997514f, 381.4732f},
                        {0.333f, 2.5f, 120.0f},
                        {0.666f, 20.0f, 1000.0f},
                        {1.0f, 80.177917f, 4008.896f},
                        {0.0f, 0.6f, 30.0f},
                        {kNaN, 0.6f, 30.0f},
                        {3.0f, 80.177917f, 4008.896f}};
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(Ring::carrierOf(0.0f, row.knob), row.lo) << row.knob;
        EXPECT_FLOAT_EQ(Ring::carrierOf(1.0f, row.knob), row.hi) << row.knob;
    }
    // The range switch applies the stored carrier knob again.
    auto fx = make();
    fx->setParameter(Ring::kRange, 1.0f);
    EXPECT_FLOAT_EQ(fx->carrierTarget(), 381.4732f);
    fx->setParameter(Ring::kCarrier, 1.0f);
    // A NaN range counts as low. The knob was moved to 1.0 while the range was high, so 80.18 Hz
    // shows that the knob position is kept, not the frequency.
    fx->setParameter(Ring::kRange, kNaN);
    EXPECT_FLOAT_EQ(fx->carrierTarget(), 80.177917f);
}

TEST_F(RingModulator, Texts) {
    struct Row {
        int32_t index;
        float value;
        const char* text;
    };
    // Frequencies show three figures whatever their size. The top LFO rate is really 24.97 Hz and
    // reads as 25.0.
    const Row rows[] = {
        {Ring::kLfoWave, 0.0f, "Square"},   {Ring::kLfoWave, kNaN, "Square"},   {Ring::kLfoWave, 0.3f, "Sin"},
        {Ring::kLfoRate, 0.0f, "0.10Hz"},   {Ring::kLfoRate, 1.0f, "25.0Hz"},   {Ring::kRange, 0.49f, "LO"},
        {Ring::kRange, 0.5f, "HI"},         {Ring::kRange, kNaN, "LO"},         {Ring::kCarrier, 0.5f, "7.70Hz"},
        {Ring::kCarrier, 1.0f, "80.2Hz"},   {Ring::kMix, 0.5f, "5.0"},
    };
    for (const Row& row : rows) {
        // A new effect for each row keeps the carrier rows in the default low range, whatever the
        // range rows set.
        auto fx = make();
        fx->setParameter(row.index, row.value);
        EXPECT_EQ(utf8(fx->getParameterText(row.index)), row.text) << row.index << " " << row.value;
    }
    auto fx = make();
    fx->setParameter(Ring::kRange, 1.0f);
    EXPECT_EQ(utf8(fx->getParameterText(Ring::kCarrier)), "381Hz");
    fx->setParameter(Ring::kCarrier, 1.0f);
    EXPECT_EQ(utf8(fx->getParameterText(Ring::kCarrier)), "4.01KHz");
}

// Mix 0 gives the driven input, not the untouched one.
TEST_F(RingModulator, MixZeroGivesTheDrivenInput) {
    // The two ends give gains of 0.562 and 3.162. A sample of 0.5 is halved to about 0.14 or 0.79,
    // so only the second passes the clamp.
    for (const float level : {0.0f, 1.0f}) {
        auto fx = make();
        fx->setParameter(Ring::kMix, 0.0f);
        fx->setParameter(Ring::kInputLevel, level);
        enable(*fx);  // silence keeps the high-pass at rest
        const std::vector<float> in = zorv::test::noise(5000, 21, 0.8);
        // 5000 is 40 blocks of 123 and one of 80, so the filter state has to carry across uneven
        // block edges to match driven().
        const std::vector<float> out = renderMono(*fx, in, 123);
        const std::vector<float> ref = driven(in, fx->inputLevel(), 44100.0);
        double worst = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max(worst, static_cast<double>(std::fabs(out[i] - ref[i])));
        EXPECT_LT(worst, 1e-6) << level;
        EXPECT_FALSE(sameBits(out, in));
    }
}

// Mix 1 is the product alone. The carrier's counter wraps after whole
// samples, so 381.47 Hz at 48 kHz repeats every 126 samples: a fundamental
// of 380.95 Hz, whose sidebands around a 1 kHz tone lie at 619.05 and
// 1380.95 Hz with the tone itself far below them.
TEST_F(RingModulator, FullMixIsThePureProduct) {
    zorv::test::SampleRateScope rate(48000.0f);
    auto fx = make();
    fx->sampleRateChanged();
    // Without LFO depth the carrier holds still and each sideband stays a single line that can be
    // measured.
    fx->setParameter(Ring::kLfoDepth, 0.0f);
    fx->setParameter(Ring::kRange, 1.0f);
    fx->setParameter(Ring::kMix, 1.0f);
    EXPECT_FLOAT_EQ(fx->carrierTarget(), 381.4732f);
    enable(*fx, 6000);
    EXPECT_NEAR(fx->currentCarrier(), 381.4732f, 2e-3);  // the glide settles a little short
    const int n = 48000;
    // Twice the measured length, so that the first second can be left out of the analysis.
    const std::vector<float> in = zorv::test::sine(1000.0, 48000.0, 2 * n, 0.1);
    const std::vector<float> out = renderMono(*fx, in);
    const float* tail = out.data() + n;
    // 48000 / 381.4732 is 125.83, and the counter can only wrap on a whole sample, hence 126.
    const double fundamental = 48000.0 / 126.0;
    const double lower = zorv::test::toneAmplitude(tail, n, 1000.0 - fundamental, 48000.0);
    const double upper = zorv::test::toneAmplitude(tail, n, 1000.0 + fundamental, 48000.0);
    const double tone = zorv::test::toneAmplitude(tail, n, 1000.0, 48000.0);
    EXPECT_GT(lower, 0.02);
    EXPECT_NEAR(lower / upper, 1.0, 0.1);
    // −40 dB means the tone is below a hundredth of the weaker sideband.
    EXPECT_LT(zorv::test::toDb(tone / std::min(lower, upper)), -40.0);
    // The sideband sits at 1000 − 380.95 Hz, not at 1000 − 381.47 Hz.
    EXPECT_NEAR(zorv::test::peakFrequency(tail, n, 610.0, 630.0, 0.02, 48000.0), 1000.0 - fundamental, 0.05);
}

// Up to 0.5 the LFO is the clipped shape, though its text reads "Sin" from
// just above 0; above 0.5 it is a cosine.
TEST_F(RingModulator, WaveformSwitchesAboveOneHalf) {
    const std::vector<float> in = zorv::test::noise(20000, 22, 0.5);
    // Full depth, full rate and the product alone let a change of LFO shape reach the output bits.
    // Each call builds a new effect, so the renders start from the same state.
    auto render = [&](float wave) {
        auto fx = make();
        fx->setParameter(Ring::kLfoDepth, 1.0f);
        fx->setParameter(Ring::kLfoRate, 1.0f);
        fx->setParameter(Ring::kMix, 1.0f);
        fx->setParameter(Ring::kLfoWave, wave);
        enable(*fx);
        return renderMono(*fx, in);
    };
    const std::vector<float> clipped = render(0.0f);
    EXPECT_TRUE(sameBits(render(0.3f), clipped));
    EXPECT_TRUE(sameBits(render(0.5f), clipped));
    EXPECT_FALSE(sameBits(render(0.51f), clipped));
}

TEST_F(RingModulator, KnobsAreLimitedAtUse) {
    auto fx = make();
    fx->setParameter(Ring::kInputLevel, 5.0f);
    EXPECT_FLOAT_EQ(fx->inputLevel(), 3.1622777f);  // +10 dB
    fx->setParameter(Ring::kInputLevel, kNaN);
    EXPECT_FLOAT_EQ(fx->inputLevel(), 0.5623413f);  // −5 dB
    fx->setParameter(Ring::kLfoDepth, -1.0f);
    EXPECT_EQ(fx->lfoDepth(), 0.0f);
    fx->setParameter(Ring::kLfoDepth, 2.0f);
    EXPECT_FLOAT_EQ(fx->lfoDepth(), 0.4f);
    // The stored knob keeps the value it was given; the limit applies only where the depth is
    // worked out, so 2.0 reads back while the depth stays at 0.4.
    EXPECT_EQ(fx->getParameter(Ring::kLfoDepth), 2.0f);
    fx->setParameter(Ring::kLfoRate, 1.0f);
    EXPECT_FLOAT_EQ(fx->lfoRate(), 24.970396f);
}

// Channel 0 runs; any other channel of the record is copied from input to output.
TEST_F(RingModulator, CopiesTheChannelsItDoesNotRun) {
    auto fx = make();
    enable(*fx);
    const std::vector<float> x = zorv::test::noise(2000, 23, 0.5), other = zorv::test::noise(2000, 24, 0.5);
    const auto out = renderWide(*fx, {x, other}, 2, 256, 7.0f);
    // Guards against a render in which neither channel was processed.
    EXPECT_FALSE(sameBits(out[0], x));
    EXPECT_TRUE(sameBits(out[1], other));
}
