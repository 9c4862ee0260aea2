/*
 * Checks the vibrato as a dry signal plus one interpolated echo whose delay is centred on 2.1 ms.
 * Each test builds its own effect through the fixture, sets knobs, enables it and renders known
 * signals, comparing either exact bits or values worked out by hand. Delay and depth are held in
 * samples, so the expected numbers hold only at the rate in force when they were computed.
 */
#include "dsp/pedals/modulation/FxVibrato.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::leadingSameBits;
using zorv::test::makeAs;
using zorv::test::renderMono;

namespace {

class Vibrato : public testing::Test {
protected:
    // Null when the id makes another class, which is why Defaults asserts the pointer before using
    // it.
    static std::unique_ptr<FxVibrato> make() { return makeAs<FxVibrato>("Vibrato01"); }

private:
    // A fixture member is built before the test body, so make() already runs at 44100 Hz.
    zorv::test::SampleRateScope rate_{44100.0f};
};

}  // namespace

TEST_F(Vibrato, Defaults) {
    auto fx = make();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->rateTarget(), 2.0640001f);
    EXPECT_EQ(fx->currentRate(), 5.0f);
    // Knob 0.7 of a 2 ms span: 0.7 * 0.002 * 44100 = 61.74 samples.
    EXPECT_FLOAT_EQ(fx->depthTarget(), 61.74f);
    EXPECT_EQ(fx->currentDepth(), 0.0f);
    EXPECT_EQ(fx->wet(), 0.5f);
    EXPECT_FLOAT_EQ(fx->centre(), 92.61f);
    const float defaults[] = {0.2f, 0.7f, 0.5f};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
}

TEST_F(Vibrato, WetZeroPassesTheInputBitForBit) {
    auto fx = make();
    fx->setParameter(FxVibrato::kWet, 0.0f);
    enable(*fx);
    // 333 does not divide 9000, so the last block is a short one of 9 samples.
    const std::vector<float> in = zorv::test::noise(9000, 41, 0.8);
    EXPECT_EQ(leadingSameBits(renderMono(*fx, in, 333), in), in.size());
}

// Depth 0: a steady 2.1 ms echo (92.61 samples) at the wet level.
TEST_F(Vibrato, DepthZeroIsAnEchoAtTheCentre) {
    auto fx = make();
    fx->setParameter(FxVibrato::kDepth, 0.0f);
    enable(*fx);
    const std::vector<float> out = renderMono(*fx, zorv::test::impulse(300, 0));
    EXPECT_EQ(out[0], 1.0f);
    // 92.61 lies between two whole delays, so the echo splits linearly: 0.39 of it at 92 and 0.61
    // at 93, each times the wet level 0.5.
    EXPECT_NEAR(out[92], 0.39 * 0.5, 1e-4);
    EXPECT_NEAR(out[93], 0.61 * 0.5, 1e-4);
    // Zeros around 185 also show that the echo is not fed back into the line.
    for (size_t n = 1; n < out.size(); ++n) {
        if (n == 92 || n == 93)
            continue;
        ASSERT_EQ(out[n], 0.0f) << n;
    }
}

TEST_F(Vibrato, RefreshAndRateChangeSilenceTheLine) {
    auto fx = make();
    fx->setParameter(FxVibrato::kDepth, 0.0f);
    enable(*fx);
    const std::vector<float> in = zorv::test::noise(3000, 42, 0.5);
    // Fills the line with noise; leftovers would alter the first 92 samples of the next render.
    renderMono(*fx, in);
    fx->refresh();
    std::vector<float> out = renderMono(*fx, in);
    EXPECT_EQ(leadingSameBits(out, in), 92u);  // 2.1 ms of dry signal alone

    zorv::test::SampleRateScope rate(48000.0f);
    fx->sampleRateChanged();
    EXPECT_FLOAT_EQ(fx->centre(), 100.8f);
    out = renderMono(*fx, in);
    // 100.8 samples of delay first reach back to sample 0 at output 100, so outputs 0 to 99 are
    // dry.
    EXPECT_EQ(leadingSameBits(out, in), 100u);
    // The depth target follows the rate.
    fx->setParameter(FxVibrato::kDepth, 0.7f);
    EXPECT_FLOAT_EQ(fx->depthTarget(), 67.2f);
}

// The depth swells in over thousands of samples (0.05 % per sample, no snap).
TEST_F(Vibrato, DepthGlide) {
    auto fx = make();
    ScopedDenormalGuard flush;
    fx->setEnabled(true);
    const float target = fx->depthTarget();
    // From 0, the share reached after n samples is 1 - 0.9995^n: about 0.865 after 4000 and 0.918
    // after 5000, hence the bounds around 0.9.
    renderMono(*fx, std::vector<float>(4000, 0.0f));
    EXPECT_LT(fx->currentDepth(), 0.9f * target);
    EXPECT_GT(fx->currentDepth(), 0.8f * target);
    renderMono(*fx, std::vector<float>(1000, 0.0f));
    EXPECT_GT(fx->currentDepth(), 0.9f * target);
}

// An output that is its own input gives what distinct buffers give.
TEST_F(Vibrato, InPlaceCall) {
    auto a = make(), b = make();
    enable(*a);
    enable(*b);
    const std::vector<float> in = zorv::test::pluck(220.0, 44100.0, 12000);
    const std::vector<float> distinct = renderMono(*a, in, 500);
    ScopedDenormalGuard flush;
    std::vector<float> buffer = in;
    for (size_t pos = 0; pos < buffer.size(); pos += 500) {
        // Input, output and aux all point at the same samples, so each block overwrites its own
        // input.
        float* channel[] = {buffer.data() + pos};
        float* aux[] = {buffer.data() + pos};
        b->processBlock(FxBlock{1, static_cast<int32_t>(std::min<size_t>(500, buffer.size() - pos)), channel, channel, aux});
    }
    EXPECT_EQ(leadingSameBits(buffer, distinct), in.size());
}
