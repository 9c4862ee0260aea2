#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/pedals/modulation/FxChorusStereo.h"
#include "dsp/pedals/modulation/FxSmallCloneChorus.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::StereoSignal;
using zorv::test::utf8;
using Stereo = FxChorusStereo;
using Clone = FxSmallCloneChorus;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every test runs at 48 kHz, where the taps fall on whole samples:
// A at 1056 and 1152, B at 576 and 672.
class FixedStereoChoruses : public testing::Test {
protected:
    static std::unique_ptr<Stereo> stereo() { return makeAs<Stereo>("VESK.ChorusStereo"); }
    static std::unique_ptr<Clone> clone() { return makeAs<Clone>("VESK.SmallClone"); }

private:
    zorv::test::SampleRateScope rate_{48000.0f};
};

// The two outputs the mid/side matrix, the pans and the mix make of one wet
// sample per voice, with no dry signal, before the output gain.
std::pair<double, double> throughMatrix(const FixedStereoChorus& fx, double a, double b) {
    const double mid = (a + b) * 0.5 * fx.midGain(), side = (a - b) * 0.5 * fx.sideGain();
    const double wa = mid + side, wb = mid - side;
    const double panA = fx.pan(0), panB = fx.pan(1);
    return {((1 - panB) * wb + (1 - panA) * wa) * fx.mix(), (panB * wb + panA * wa) * fx.mix()};
}

bool isSilent(const std::vector<float>& x) {
    for (float v : x)
        if (v != 0.0f)
            return false;
    return true;
}

}  // namespace

TEST_F(FixedStereoChoruses, StereoChorusAfterConstruction) {
    auto fx = stereo();
    ASSERT_TRUE(fx);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(fx->getNumParameters(), 5);
    const float defaults[] = {0.5f, 0.5f, 0.5f, 0.7f, 0.2f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
    EXPECT_FLOAT_EQ(fx->voice(0).rateTarget.load(), 0.692020953f);
    EXPECT_FLOAT_EQ(fx->voice(1).rateTarget.load(), 0.0692020953f);
    const float taps[2][2] = {{1056.0f, 1152.0f}, {576.0f, 672.0f}};
    for (int v = 0; v < 2; ++v) {
        EXPECT_FLOAT_EQ(fx->voice(v).depthTarget.load(), 48.0f);  // 1 ms
        EXPECT_EQ(fx->voice(v).taps.load(), 2);
        EXPECT_EQ(fx->voice(v).shape.load(), ChorusVoice::sine);
        EXPECT_EQ(fx->voice(v).rate, 0.08f);
        EXPECT_EQ(fx->voice(v).depth, 0.0f);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_EQ(fx->voice(v).tapDelay[k].load(), taps[v][k]) << v << " " << k;
        // 0 dB filters pass the wet signal unchanged.
        for (const FiltBiQuad* f : {&fx->trebleShelf(v), &fx->bassPeak(v)})
            for (double hz : {50.0, 100.0, 3000.0, 15000.0})
                EXPECT_NEAR(zorv::test::biquadMagnitude(f->b0, f->b1, f->b2, f->a1, f->a2, hz, 48000.0), 1.0, 1e-6);
    }
    EXPECT_FLOAT_EQ(fx->pan(0), 0.85f);
    EXPECT_FLOAT_EQ(fx->pan(1), 0.15f);
    EXPECT_EQ(fx->mix(), 0.5f);
    EXPECT_FLOAT_EQ(fx->sideGain(), static_cast<float>(std::pow(10.0, 0.24)));
    EXPECT_FLOAT_EQ(fx->midGain(), static_cast<float>(std::pow(10.0, -0.24)));

    // Rate at full turn: the kind-1 law's 0.974298 · 9 + 0.5.
    fx->setParameter(Stereo::kRate, 1.0f);
    EXPECT_NEAR(fx->voice(0).rateTarget.load(), 9.269f, 1e-3f);
    EXPECT_FLOAT_EQ(fx->voice(1).rateTarget.load(), 0.1f * fx->voice(0).rateTarget.load());
}

// Spread pans the voices apart from the centre (A right, B left); depths and
// pans stay inside their ranges for knobs outside 0..1, which read back as given.
TEST_F(FixedStereoChoruses, SpreadAndDepthKnobs) {
    auto fx = stereo();
    const struct {
        float spread, panA, panB;
    } cases[] = {{0.0f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.0f}, {0.5f, 0.75f, 0.25f}, {kNaN, 0.5f, 0.5f}, {7.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        fx->setParameter(Stereo::kSpread, c.spread);
        EXPECT_EQ(fx->pan(0), c.panA) << c.spread;
        EXPECT_EQ(fx->pan(1), c.panB) << c.spread;
        EXPECT_EQ(std::bit_cast<uint32_t>(fx->getParameter(Stereo::kSpread)), std::bit_cast<uint32_t>(c.spread));
    }
    fx->setParameter(Stereo::kDepth, 1e6f);
    EXPECT_FLOAT_EQ(fx->voice(1).depthTarget.load(), 96.0f);
    fx->setParameter(Stereo::kDepth, -3.0f);
    EXPECT_EQ(fx->voice(0).depthTarget.load(), 0.0f);
}

// One channel, no swing: half the dry impulse at 0, then half of each of
// voice A's taps at 22 and 24 ms. The treble and bass colour only the wet
// half: the first 1056 samples stay as they are.
TEST_F(FixedStereoChoruses, OneChannelImpulseAndWetOnlyTone) {
    auto plain = stereo();
    auto bright = stereo();
    for (Stereo* fx : {plain.get(), bright.get()})
        fx->setParameter(Stereo::kDepth, 0.0f);
    bright->setParameter(Stereo::kTreble, 1.0f);
    bright->setParameter(Stereo::kBass, 0.0f);
    const std::vector<float> a = zorv::test::impulseResponse(*plain, 3000);
    const std::vector<float> b = zorv::test::impulseResponse(*bright, 3000);
    for (size_t i = 0; i < a.size(); ++i) {
        const float expected = (i == 0 || i == 1056 || i == 1152) ? 0.5f : 0.0f;
        ASSERT_EQ(a[i], expected) << i;
    }
    EXPECT_EQ(zorv::test::leadingSameBits(a, b), 1056u);
    // +12 dB of treble on the wet taps: the tap's high end comes out four times louder.
    const std::vector<float> tap(b.begin() + 1056, b.begin() + 1152);
    EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(tap, 16000.0, 48000.0) / 0.5), 12.0, 0.5);
    const FiltBiQuad& bass = bright->bassPeak(1);
    EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(bass.b0, bass.b1, bass.b2, bass.a1, bass.a2, 100.0, 48000.0)),
                -12.0, 1e-3);
}

// Two channels: an impulse on the left reaches both outputs through the
// mid/side matrix, the pans, the mix and the output gain, as wet A of the
// one-channel path (out = ((1 − mix)·in + mix·wet A)·gain) shows it. An
// impulse on the right shows voice B's taps at 12 and 14 ms.
TEST_F(FixedStereoChoruses, TwoChannelsThroughTheMatrix) {
    auto make = [](bool small) -> std::unique_ptr<FixedStereoChorus> {
        if (small)
            return makeAs<Clone>("VESK.SmallClone");
        return makeAs<Stereo>("VESK.ChorusStereo");
    };
    for (bool small : {false, true}) {
        const float gain = small ? 2.0f : 1.0f;
        auto mono = make(small);
        auto pair = make(small);
        enable(*mono);
        enable(*pair);
        const std::vector<float> in = zorv::test::impulse(2000, 0);
        const std::vector<float> one = renderMono(*mono, in);
        const StereoSignal two = renderStereo(*pair, in, std::vector<float>(2000, 0.0f));
        EXPECT_EQ(two.left[0], (1.0f - pair->mix()) * gain) << small;
        EXPECT_EQ(two.right[0], 0.0f) << small;
        double energy = 0.0;
        for (size_t i = 1; i < in.size(); ++i) {
            const double wetA = one[i] / (pair->mix() * gain);
            const auto [left, right] = throughMatrix(*pair, wetA, 0.0);
            ASSERT_NEAR(two.left[i], left * gain, 1e-6) << small << " " << i;
            ASSERT_NEAR(two.right[i], right * gain, 1e-6) << small << " " << i;
            energy += wetA * wetA;
        }
        EXPECT_GT(energy, 0.5) << small;  // both taps came back
    }

    auto fx = stereo();
    fx->setParameter(Stereo::kDepth, 0.0f);
    const StereoSignal b = zorv::test::impulseResponseStereo(*fx, 2000, 0.0f, 1.0f);
    const auto [left, right] = throughMatrix(*fx, 0.0, 1.0);
    for (size_t at : {576u, 672u}) {
        EXPECT_NEAR(b.left[at], left, 1e-6) << at;
        EXPECT_NEAR(b.right[at], right, 1e-6) << at;
    }
    EXPECT_EQ(b.right[0], 0.5f);
    EXPECT_EQ(b.left[100], 0.0f);
}

// A record of three channels: the third passes as it came in.
TEST_F(FixedStereoChoruses, ChannelsPastTheSecondPass) {
    for (bool small : {false, true}) {
        std::unique_ptr<IFxCommon> fx = small ? std::unique_ptr<IFxCommon>(clone()) : std::unique_ptr<IFxCommon>(stereo());
        enable(*fx);
        const std::vector<std::vector<float>> in = {zorv::test::noise(3000, 1, 0.5), zorv::test::noise(3000, 2, 0.5),
                                                    zorv::test::noise(3000, 3, 0.5)};
        const auto out = zorv::test::renderWide(*fx, in, 3, 256, 7.0f);
        EXPECT_TRUE(zorv::test::sameBits(out[2], in[2])) << small;
        EXPECT_FALSE(zorv::test::sameBits(out[0], in[0])) << small;
    }
}

TEST_F(FixedStereoChoruses, SmallCloneKnobs) {
    auto fx = clone();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->getNumParameters(), 2);
    EXPECT_EQ(fx->getParameter(Clone::kRate), 0.2f);
    EXPECT_EQ(fx->getParameter(Clone::kDepth), 0.7f);
    EXPECT_NEAR(fx->voice(0).rateTarget.load(), 0.2045f, 5e-5f);
    EXPECT_FLOAT_EQ(fx->voice(1).rateTarget.load(), 0.1f * fx->voice(0).rateTarget.load());
    EXPECT_EQ(fx->pan(0), 0.6f);
    EXPECT_EQ(fx->pan(1), 0.4f);
    EXPECT_EQ(fx->mix(), 0.9f);
    fx->setParameter(Clone::kRate, 1.0f);
    EXPECT_NEAR(fx->voice(0).rateTarget.load(), 4.874f, 1e-3f);
    const struct {
        float x;
        const char* text;
        float depth;  // samples at 48 kHz
    } cases[] = {{0.7f, "High", 96.0f}, {0.51f, "High", 96.0f}, {0.5f, "Low", 38.4f},
                 {0.0f, "Low", 38.4f},  {kNaN, "Low", 38.4f},   {1e6f, "High", 96.0f}};
    for (const auto& c : cases) {
        fx->setParameter(Clone::kDepth, c.x);
        EXPECT_EQ(utf8(fx->getParameterText(Clone::kDepth)), c.text) << c.x;
        for (int v = 0; v < 2; ++v)
            EXPECT_FLOAT_EQ(fx->voice(v).depthTarget.load(), c.depth) << c.x;
    }
    EXPECT_EQ(utf8(fx->getParameterText(Clone::kRate)), "10.0");
}

// With one channel the clone gives 2·((1 − 0.9)·in + 0.9·wet A): the dry
// part of an impulse is 2·0.100000024, and silence stays silence.
TEST_F(FixedStereoChoruses, SmallCloneOneChannel) {
    auto fx = clone();
    const std::vector<float> h = zorv::test::impulseResponse(*fx, 2000);
    EXPECT_EQ(h[0], 2.0f * (1.0f - 0.9f));
    EXPECT_NEAR(h[0], 0.2f, 1e-7f);
    EXPECT_TRUE(isSilent(renderMono(*fx, std::vector<float>(5000, 0.0f))));
}

// prepare sets the taps for the new rate and then applies the knobs again;
// phases and glides carry on. refresh silences the lines only.
TEST_F(FixedStereoChoruses, PrepareAndRefresh) {
    auto fx = stereo();
    enable(*fx);
    renderStereo(*fx, zorv::test::noise(3000, 5, 0.5), zorv::test::noise(3000, 6, 0.5));
    const ChorusVoice& a = fx->voice(0);
    const int32_t written = a.writeIndex, phase = a.phase;
    fx->refresh();
    EXPECT_EQ(a.writeIndex, written);
    EXPECT_EQ(a.phase, phase);
    EXPECT_TRUE(std::all_of(a.line(), a.line() + ChorusVoice::kLineLength, [](float v) { return v == 0.0f; }));

    renderStereo(*fx, zorv::test::noise(300, 5, 0.5), zorv::test::noise(300, 6, 0.5));
    const float rate = a.rate, depth = a.depth;
    LibCommon::setSharedSampleRate(96000.0f);
    fx->sampleRateChanged();
    EXPECT_EQ(a.writeIndex, 0);
    EXPECT_EQ(a.rate, rate);
    EXPECT_EQ(a.depth, depth);
    EXPECT_EQ(a.tapDelay[0].load(), 2112.0f);
    EXPECT_EQ(fx->voice(1).tapDelay[1].load(), 1344.0f);
    EXPECT_FLOAT_EQ(a.depthTarget.load(), 96.0f);
    EXPECT_FLOAT_EQ(fx->pan(0), 0.85f);
    EXPECT_FLOAT_EQ(a.rateTarget.load(), 0.692020953f);

    auto small = clone();
    small->setParameter(Clone::kDepth, 0.2f);
    LibCommon::setSharedSampleRate(44100.0f);
    small->sampleRateChanged();
    EXPECT_FLOAT_EQ(small->voice(1).depthTarget.load(), 0.002f * 0.4f * 44100.0f);
    EXPECT_FLOAT_EQ(small->voice(1).tapDelay[0].load(), 0.012f * 44100.0f);
}
