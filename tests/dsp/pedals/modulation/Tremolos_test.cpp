/*
 * Renders constants and noise through four tremolo effects and compares the output, bit for bit or
 * within a tolerance, with values worked out from the LFO formula. An effect is made by its id,
 * given its knobs, run through enable until it is switched on, and then measured. Targets can be
 * read straight after a knob is set, while the current rate and depth glide towards them sample by
 * sample, so tests of a steady level first let thousands of frames pass. Two of the classes share
 * the SyncedTremolo base and are tested through it, tempo sync included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/pedals/modulation/FxTremolo.h"
#include "dsp/pedals/modulation/FxTremoloStereo.h"
#include "dsp/pedals/modulation/SyncedTremolo.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::sameBits;
using zorv::test::utf8;

namespace {

// Given to knobs in place of a number. The tests expect it to act as the bottom of the knob: mix
// 0, an input gain of −15 dB, sync off, the slowest tempo division.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFs = 44100.0f;

class Tremolos : public testing::Test {
private:
    // As a fixture member it is built before each test body and destroyed after it, so the effects
    // are made and run while it is in place. Expected values that use kFs depend on that.
    zorv::test::SampleRateScope rate_{kFs};
};

// Checks a new effect in two stages: first the targets and the common start values of 5 Hz, depth
// 0.5 and counter 0, then a single step of the glide. The start values must be read before enable,
// which already moves them. A failed ASSERT leaves this helper but not the test that called it, so
// the id in each message tells the effects apart.
template <class T>
void expectTargets(const char* id, float rate, float depth, float mix, float gain) {
    auto fx = makeAs<T>(id);
    ASSERT_TRUE(fx) << id;
    EXPECT_FLOAT_EQ(fx->rateTarget(), rate) << id;
    EXPECT_FLOAT_EQ(fx->depthTarget(), depth) << id;
    EXPECT_EQ(fx->mix(), mix) << id;
    EXPECT_FLOAT_EQ(fx->inputGain(), gain) << id;
    EXPECT_EQ(fx->currentRate(), 5.0f) << id;
    EXPECT_EQ(fx->currentDepth(), 0.5f) << id;
    EXPECT_EQ(fx->counter(), 0) << id;
    // Rate and depth both glide 1 % per sample (the effect runs only for
    // the last few dozen of the 200 frames, past its switch point).
    enable(*fx, 200);
    const float rate0 = fx->currentRate(), depth0 = fx->currentDepth();
    const int32_t k0 = fx->counter();
    // Makes sure the rate is still on its way, since a settled rate would pass the step check
    // without moving. For "Tremolo" the gap starts at 5 − 2.75 = 2.25, and even 200 gliding
    // samples would leave 2.25 · 0.99^200, about 0.3.
    ASSERT_GT(std::fabs(rate0 - rate), 0.1f) << id;
    // One frame on two channels. The glide and the counter must advance by one step per frame, not
    // one per channel; a rate of 4.0 with target 2.75 would go to 3.9875.
    renderWide(*fx, {{0.0f}, {0.0f}}, 2);
    EXPECT_FLOAT_EQ(fx->currentRate(), rate0 + (rate - rate0) * 0.01f) << id;
    EXPECT_FLOAT_EQ(fx->currentDepth(), depth0 + (depth - depth0) * 0.01f) << id;
    EXPECT_EQ(fx->counter(), k0 + 1) << id;
}

// The gain a constant 1 sees from `from` on, `frames` long, once on.
template <class T>
std::vector<float> dcGain(T& fx, int frames, int from = 8000) {
    // The frames before `from` are rendered and dropped. By then the glides have run out
    // (0.99^8000 is about 1e-35), so the returned part shows the LFO alone.
    enable(fx);
    const std::vector<float> one = zorv::test::constant(from + frames, 1.0f);
    std::vector<float> out = renderMono(fx, one);
    return {out.begin() + from, out.end()};
}

}  // namespace

TEST_F(Tremolos, DefaultsAndGlides) {
    expectTargets<FxTremolo>("Tremolo", 2.75f, 0.6f, 0.6f, 1.0f);
    // 2.06 is what 0.1 + 4.9 · knob gives for a knob of 0.4; the tempo test checks the same law at
    // 0.45.
    expectTargets<FxDemeterTremulatorTremolo>("VESK.Tremulator", 2.06f, 1.2f, 0.6f, 1.0f);
    expectTargets<FxTremoloTremulator>("Tremolator", 1.6824946f, 1.2f, 0.6f, 1.0f);
    // 1.4125377 is 10^(3/20), an input gain of +3 dB.
    expectTargets<FxTremoloStereo>("VESK.TremoloStereo", 2.06f, 0.6f, 0.6f, 1.4125377f);

    auto stereo = makeAs<FxTremoloStereo>("VESK.TremoloStereo");
    const float defaults[] = {0.6f, 0.0f, 0.4f, 0.6f};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(stereo->getParameter(i), defaults[i]) << i;
    // Starts at 0, so the 2 expected below must have been written by the call.
    int32_t mode = 0;
    stereo->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    auto synced = makeAs<FxTremoloTremulator>("Tremolator");
    EXPECT_EQ(synced->getParameter(SyncedTremolo::kSync), 0.0f);
    EXPECT_EQ(utf8(synced->getParameterText(SyncedTremolo::kSync)), "OFF");
    // The free rate is shown as ten times the knob with one decimal, so 0.45 reads "4.5" further
    // down.
    EXPECT_EQ(utf8(synced->getParameterText(SyncedTremolo::kRate)), "4.0");
    synced->setParameter(SyncedTremolo::kRate, 1.0f);
    // With sync off the two synced classes follow different curves: a full knob gives 5.99 Hz
    // here, where 0.1 + 4.9 · knob would give 5.0.
    EXPECT_FLOAT_EQ(synced->rateTarget(), 5.9934607f);
}

// The LFO and the glides go on running at mix 0, yet must leave no trace. The bit comparison also
// rejects a rounding error that a tolerance would hide.
TEST_F(Tremolos, MixZeroPassesTheInputBitForBit) {
    auto fx = makeAs<FxTremolo>("Tremolo");
    fx->setParameter(FxTremolo::kMix, 0.0f);
    enable(*fx);
    const std::vector<float> in = zorv::test::noise(6000, 7, 0.9);
    EXPECT_TRUE(sameBits(renderMono(*fx, in, 97), in));
}

// The output is x · (1 − mix + mix · depth · cos²). With depth 0 and the default mix of 0.6 that
// leaves 0.4 · x, so a sample of 0.5 comes out as 0.2.
TEST_F(Tremolos, DepthZeroLeavesTheDryShare) {
    auto fx = makeAs<FxTremolo>("Tremolo");
    fx->setParameter(FxTremolo::kDepth, 0.0f);
    enable(*fx, 8000);  // the depth glides from 0.5 to 0 meanwhile
    const std::vector<float> in = zorv::test::noise(4000, 8, 0.9);
    const std::vector<float> out = renderMono(*fx, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], 0.4f * in[i], 1e-6) << i;
}

// At full mix a constant 1 comes out as depth·cos²: between 0 and depth,
// with peaks fs/(2·rate) apart, so the level pulses at twice the rate.
TEST_F(Tremolos, FullMixSwingsBetweenZeroAndDepthAtTwiceTheRate) {
    auto fx = makeAs<FxTremolo>("Tremolo");
    fx->setParameter(FxTremolo::kMix, 1.0f);
    fx->setParameter(FxTremolo::kRate, 0.0f);  // 1.25 Hz
    // Peaks are 44100 / 2.5 = 17640 frames apart, so 60000 frames hold at least the three peaks
    // asked for below.
    const std::vector<float> y = dcGain(*fx, 60000);
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 0.6f, 1e-5);
    EXPECT_NEAR(*std::min_element(y.begin(), y.end()), 0.0f, 1e-5);
    std::vector<size_t> peaks;
    // Near its top cos² changes by less than a float can show, so neighbouring samples may be
    // equal. Taking >= on the left and > on the right counts such a flat top once, at its last
    // sample.
    for (size_t i = 1; i + 1 < y.size(); ++i)
        if (y[i] >= y[i - 1] && y[i] > y[i + 1] && y[i] > 0.59f)
            peaks.push_back(i);
    ASSERT_GE(peaks.size(), 3u);
    // The two samples of tolerance allow for the flat tops, where the found peak may lie slightly
    // beside the true one.
    for (size_t p = 1; p < peaks.size(); ++p)
        EXPECT_NEAR(static_cast<double>(peaks[p] - peaks[p - 1]), kFs / 2.5, 2.0);
}

// Depth 2 at the fixed mix of 0.6: the level runs from 0.4 to 1.6.
TEST_F(Tremolos, SyncedClassesSwingFromPointFourToOnePointSix) {
    auto tremulator = makeAs<FxDemeterTremulatorTremolo>("VESK.Tremulator");
    auto tremolator = makeAs<FxTremoloTremulator>("Tremolator");
    // The casts give both classes one base pointer type for the loop; the objects stay owned by
    // the two pointers above.
    for (SyncedTremolo* fx : {static_cast<SyncedTremolo*>(tremulator.get()), static_cast<SyncedTremolo*>(tremolator.get())}) {
        fx->setParameter(SyncedTremolo::kDepth, 1.0f);
        EXPECT_EQ(fx->depthTarget(), 2.0f);
        // The slower of the two, at 1.68 Hz, swings once in about 13100 frames, so 50000 frames
        // contain several full swings and both extremes.
        const std::vector<float> y = dcGain(*fx, 50000);
        EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 1.6f, 1e-4);
        EXPECT_NEAR(*std::min_element(y.begin(), y.end()), 0.4f, 1e-4);
    }
}

TEST_F(Tremolos, SyncedRatesFollowTheTempoDivisions) {
    struct Row {
        float knob;
        float hz;
        const char* text;
    };
    // At 120 beats per minute a quarter note lasts 0.5 s, which is 2 Hz. A 1/32 is eight times as
    // fast, 16 Hz, and a whole note a quarter of that rate, 0.5 Hz. A NaN knob picks the same
    // division as 0.
    const Row rows[] = {{1.0f, 16.0f, "1/32"}, {0.45f, 2.0f, "1/4"}, {0.0f, 0.5f, "1/1"}, {kNaN, 0.5f, "1/1"}};
    auto a = makeAs<FxDemeterTremulatorTremolo>("VESK.Tremulator");
    auto b = makeAs<FxTremoloTremulator>("Tremolator");
    for (SyncedTremolo* fx : {static_cast<SyncedTremolo*>(a.get()), static_cast<SyncedTremolo*>(b.get())}) {
        fx->setTempo(120.0f);
        fx->setParameter(SyncedTremolo::kSync, 1.0f);
        EXPECT_EQ(utf8(fx->getParameterText(SyncedTremolo::kSync)), "ON");
        for (const Row& row : rows) {
            fx->setParameter(SyncedTremolo::kRate, row.knob);
            EXPECT_FLOAT_EQ(fx->rateTarget(), row.hz) << row.knob;
            EXPECT_EQ(utf8(fx->getParameterText(SyncedTremolo::kRate)), row.text) << row.knob;
        }
        // A tempo change applies the knob again: half the tempo, half the rate.
        fx->setParameter(SyncedTremolo::kRate, 0.45f);
        fx->setTempo(60.0f);
        EXPECT_FLOAT_EQ(fx->rateTarget(), 1.0f);
        // A negative tempo is ignored: the rate stays at the 1 Hz that 60 beats per minute gave.
        fx->setTempo(-5.0f);
        EXPECT_FLOAT_EQ(fx->rateTarget(), 1.0f);

        // Exactly 0.5 syncs, while the texts still read free.
        fx->setTempo(120.0f);
        fx->setParameter(SyncedTremolo::kSync, 0.5f);
        EXPECT_FLOAT_EQ(fx->rateTarget(), 2.0f);
        EXPECT_EQ(utf8(fx->getParameterText(SyncedTremolo::kSync)), "OFF");
        EXPECT_EQ(utf8(fx->getParameterText(SyncedTremolo::kRate)), "4.5");
        // Free again: the knob's own law, which a tempo change leaves alone.
        fx->setParameter(SyncedTremolo::kSync, kNaN);
        const float free = fx->rateTarget();
        // The free rate has to differ from the synced 2 Hz, or the check after the next tempo
        // change could not tell the two modes apart.
        EXPECT_NE(free, 2.0f);
        EXPECT_EQ(utf8(fx->getParameterText(SyncedTremolo::kSync)), "OFF");
        fx->setTempo(90.0f);
        EXPECT_EQ(fx->rateTarget(), free);
    }
    // The loop leaves `a` free with its knob at 0.45, so its own law gives 0.1 + 4.9 · 0.45 =
    // 2.305 Hz. The sum is done in double and rounded once, at the end.
    EXPECT_FLOAT_EQ(a->rateTarget(), static_cast<float>(0.1 + 4.9 * static_cast<double>(0.45f)));
}

TEST_F(Tremolos, KnobsAreLimitedAtUseAndStoredAsGiven) {
    auto tremolo = makeAs<FxTremolo>("Tremolo");
    tremolo->setParameter(FxTremolo::kDepth, 3.0f);
    tremolo->setParameter(FxTremolo::kMix, kNaN);
    tremolo->setParameter(FxTremolo::kRate, -2.0f);
    // Out-of-range knobs act as the nearest end: 3 as depth 1, −2 as the 1.25 Hz of a knob at 0.
    // The getters below still return the raw values, so limiting must not write back to the stored
    // parameter.
    EXPECT_EQ(tremolo->depthTarget(), 1.0f);
    EXPECT_EQ(tremolo->mix(), 0.0f);
    EXPECT_EQ(tremolo->rateTarget(), 1.25f);
    EXPECT_EQ(tremolo->getParameter(FxTremolo::kDepth), 3.0f);
    EXPECT_TRUE(std::isnan(tremolo->getParameter(FxTremolo::kMix)));

    auto synced = makeAs<FxDemeterTremulatorTremolo>("VESK.Tremulator");
    synced->setParameter(SyncedTremolo::kDepth, 9.0f);
    // The synced depth is twice the knob, so a knob held to 1 stops at 2.
    EXPECT_EQ(synced->depthTarget(), 2.0f);

    auto stereo = makeAs<FxTremoloStereo>("VESK.TremoloStereo");
    stereo->setParameter(FxTremoloStereo::kInputGain, 4.0f);
    EXPECT_FLOAT_EQ(stereo->inputGain(), 5.623413f);  // +15 dB
    stereo->setParameter(FxTremoloStereo::kInputGain, kNaN);
    EXPECT_FLOAT_EQ(stereo->inputGain(), 0.17782794f);  // −15 dB
    stereo->setParameter(FxTremoloStereo::kShape, 7.0f);
    EXPECT_EQ(stereo->shape(), 1.0f);
    // The index one past the last parameter: the write is dropped and the read gives 0, not 0.3.
    stereo->setParameter(FxTremoloStereo::kParameterCount, 0.3f);
    EXPECT_EQ(stereo->getParameter(FxTremoloStereo::kParameterCount), 0.0f);
}

// The stereo LFO before squaring: (1 − shape)·cos + shape·triangle, with
// the triangle +1 at the start of a cycle and −1 at its middle. Read back
// from a constant input sample by sample, against the counter and the
// current rate the effect shows.
TEST_F(Tremolos, StereoShapeBlendsCosineAndTriangleBeforeSquaring) {
    for (const float shape : {0.0f, 0.5f, 1.0f}) {
        auto fx = makeAs<FxTremoloStereo>("VESK.TremoloStereo");
        fx->setParameter(FxTremoloStereo::kShape, shape);
        fx->setParameter(FxTremoloStereo::kDepth, 1.0f);
        enable(*fx, 6000);  // rate and depth settle
        const float gain = fx->inputGain();
        const std::vector<float> one{1.0f};
        double worst = 0.0;
        // A squared LFO cannot be negative, so a point the loop never reaches keeps −1 and fails
        // its check.
        float atEighth = -1.0f, atQuarter = -1.0f, atHalf = -1.0f;
        // At 2.06 Hz a cycle takes 44100 / 2.06, about 21408 samples. 22000 frames are therefore
        // more than one whole cycle, wherever the counter stands at the start.
        for (int i = 0; i < 22000; ++i) {
            // Counter and rate must be read before rendering, because the rendered frame moves
            // them on to the next sample.
            const int32_t k = fx->counter();
            const float rate = fx->currentRate();
            const float y = renderStereo(*fx, one, one, 1).left[0];
            // Undoes y = gain · (0.4 + 0.6 · depth · u²) to get u² back.
            const double lfo = (y / gain - 0.4) / 0.6;  // u²·depth, depth 1
            const double half = kFs / (rate * 2.0);
            const double u = std::cos(2.0 * M_PI * k * rate / kFs);
            const double m = k % static_cast<int32_t>(2.0 * half);
            // At m = 0 this gives 1, at m = half / 2 it gives 0, and at m = half it gives −1.
            const double triangle = 1.0 - (half - std::fabs(m - half)) * (2.0 / half);
            const double blend = (1.0 - shape) * u + shape * triangle;
            worst = std::max(worst, std::fabs(lfo - blend * blend));
            const int32_t period = static_cast<int32_t>(kFs / rate);
            if (k == period / 8)
                atEighth = static_cast<float>(lfo);
            if (k == period / 4)
                atQuarter = static_cast<float>(lfo);
            if (k == period / 2)
                atHalf = static_cast<float>(lfo);
        }
        EXPECT_LT(worst, 1e-4) << shape;
        // cos² gives 0.5 an eighth into the cycle, the squared triangle 0.25.
        const double eighth = (1.0 - shape) * std::sqrt(0.5) + shape * 0.5;
        // For shape 0.5 the blend is 0.3536 + 0.25 = 0.6036, squared 0.364. At a quarter cycle
        // cosine and triangle are both 0, and at half a cycle both −1, so the next two values are
        // the same for every shape.
        EXPECT_NEAR(atEighth, eighth * eighth, 2e-3) << shape;
        EXPECT_NEAR(atQuarter, 0.0, 2e-3) << shape;
        EXPECT_NEAR(atHalf, 1.0, 2e-3) << shape;
    }
}

TEST_F(Tremolos, StereoChannels) {
    const std::vector<float> x = zorv::test::noise(3000, 11, 0.7);
    const std::vector<float> other = zorv::test::noise(3000, 12, 0.7);
    // Three separate effects, because rendering moves the LFO on. With the same knobs and the same
    // enable they start from the same state, and their outputs can be compared bit for bit.
    auto two = makeAs<FxTremoloStereo>("VESK.TremoloStereo");
    auto one = makeAs<FxTremoloStereo>("VESK.TremoloStereo");
    auto three = makeAs<FxTremoloStereo>("VESK.TremoloStereo");
    for (auto* fx : {two.get(), one.get(), three.get()})
        fx->setParameter(FxTremoloStereo::kShape, 0.3f);
    enable(*two);
    enable(*one);
    enable(*three);
    // Exactly two channels share one LFO: equal inputs, equal outputs.
    const auto both = renderStereo(*two, x, x, 100);
    EXPECT_TRUE(sameBits(both.left, both.right));
    // Rules out that left and right agree merely because the effect passed its input through.
    EXPECT_FALSE(sameBits(both.left, x));
    // One channel runs channel 0 as the pair does.
    EXPECT_TRUE(sameBits(renderMono(*one, x, 100), both.left));
    // Three: channel 0 runs, the others are copied from input to output.
    const auto wide = renderWide(*three, {x, other, other}, 3, 100, 9.0f);
    EXPECT_TRUE(sameBits(wide[0], both.left));
    // Bit equality means the copied channels get neither the LFO nor the default input gain of +3
    // dB.
    EXPECT_TRUE(sameBits(wide[1], other));
    EXPECT_TRUE(sameBits(wide[2], other));
}
