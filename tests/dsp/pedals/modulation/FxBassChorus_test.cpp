#include "dsp/pedals/modulation/FxBassChorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::utf8;
using Bass = FxBassChorus;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// At 48 kHz the taps of 3, 5, 10 and 30 ms fall on whole samples.
class BassChorus : public testing::Test {
protected:
    static std::unique_ptr<Bass> make() { return makeAs<Bass>("VESK.BassChorus"); }

private:
    zorv::test::SampleRateScope rate_{48000.0f};
};

constexpr float kTaps[] = {144.0f, 240.0f, 480.0f, 1440.0f};

}  // namespace

TEST_F(BassChorus, Defaults) {
    auto fx = make();
    ASSERT_TRUE(fx);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(fx->getNumParameters(), 5);
    const float defaults[] = {0.5f, 0.5f, 1.0f, 0.3f, 0.5f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
    EXPECT_EQ(fx->level(), 0.5f);
    EXPECT_EQ(fx->mix(), 0.5f);
    EXPECT_FLOAT_EQ(fx->voice().rateTarget.load(), 1.53599846f);
    EXPECT_FLOAT_EQ(fx->voice().depthTarget.load(), 48.0f);  // 1 ms
    EXPECT_EQ(fx->voice().taps.load(), 4);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(fx->voice().tapDelay[k].load(), kTaps[k]) << k;
    // The low cut: the cookbook high-pass at 500 Hz, Q 0.7.
    const FiltBiQuad& f = fx->lowCut();
    const zorv::test::RefBiquad r = zorv::test::referenceHighPass(500.0, 0.7, 48000.0);
    for (double hz : {60.0, 500.0, 2000.0})
        EXPECT_NEAR(zorv::test::biquadMagnitude(f.b0, f.b1, f.b2, f.a1, f.a2, hz, 48000.0),
                    zorv::test::biquadMagnitude(r.b0, r.b1, r.b2, r.a1, r.a2, hz, 48000.0), 1e-5)
            << hz;
    const struct {
        float x;
        const char* text;
    } texts[] = {{0.0f, "20Hz"}, {1.0f, "500Hz"}, {0.5f, "260Hz"}, {kNaN, "20Hz"}, {3.0f, "500Hz"}};
    for (const auto& t : texts) {
        fx->setParameter(Bass::kLowCut, t.x);
        EXPECT_EQ(utf8(fx->getParameterText(Bass::kLowCut)), t.text) << t.x;
    }
    EXPECT_EQ(utf8(fx->getParameterText(Bass::kLevel)), "5.0");
}

// Level or mix at 0 gives the input bit for bit; both at 1 with no swing add
// the high-passed input at each of the four taps, plainly summed.
TEST_F(BassChorus, DryAndTapSum) {
    const std::vector<float> in = zorv::test::pluck(55.0, 48000.0, 6000, 0.5);
    const std::vector<float> rough = [&] {
        std::vector<float> x = in;
        const std::vector<float> n = zorv::test::noise(6000, 3, 0.2);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += n[i];
        return x;
    }();
    for (int32_t silent : {Bass::kLevel, Bass::kMix}) {
        auto fx = make();
        fx->setParameter(silent, 0.0f);
        enable(*fx);
        EXPECT_TRUE(zorv::test::sameBits(renderMono(*fx, rough), rough)) << silent;
    }

    auto fx = make();
    fx->setParameter(Bass::kLevel, 1.0f);
    fx->setParameter(Bass::kMix, 1.0f);
    fx->setParameter(Bass::kDepth, 0.0f);
    enable(*fx);
    const std::vector<float> out = renderMono(*fx, rough);
    zorv::test::RefBiquad hp = zorv::test::referenceHighPass(500.0, 0.7, 48000.0);
    const std::vector<double> fed = hp.run(rough);
    std::vector<double> expected(rough.begin(), rough.end());
    for (float t : kTaps)
        for (size_t i = static_cast<size_t>(t); i < expected.size(); ++i)
            expected[i] += fed[i - static_cast<size_t>(t)];
    EXPECT_LT(zorv::test::relativeError(out, expected), 1e-5);
}

// At the defaults a 60 Hz tone passes essentially dry; at 2 kHz the taps add
// a wet signal of their own.
TEST_F(BassChorus, LowEndStaysDry) {
    const struct {
        double hz;
        double wetBelow, wetAbove;
    } cases[] = {{60.0, 0.02, 0.0}, {2000.0, 10.0, 0.1}};
    for (const auto& c : cases) {
        auto fx = make();
        enable(*fx, 48000);
        const std::vector<float> in = zorv::test::sine(c.hz, 48000.0, 48000, 0.5);
        const std::vector<float> out = renderMono(*fx, in);
        std::vector<float> wet(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            wet[i] = out[i] - in[i];
        const int from = 9600, n = 38400;
        const double inLevel = zorv::test::rms(in.data() + from, n);
        const double ratio = zorv::test::rms(wet.data() + from, n) / inLevel;
        EXPECT_LT(ratio, c.wetBelow) << c.hz;
        EXPECT_GT(ratio, c.wetAbove) << c.hz;
        if (c.hz == 60.0) {
            EXPECT_NEAR(zorv::test::toDb(zorv::test::rms(out.data() + from, n) / inLevel), 0.0, 0.2);
        }
    }
}

// The taps keep their length in samples through a rate change; prepare
// clears the line and write index and voices the low cut and the depth for
// the new rate. refresh silences the line only.
TEST_F(BassChorus, PrepareKeepsTheTapsInSamples) {
    auto fx = make();
    enable(*fx);
    renderMono(*fx, zorv::test::noise(3000, 1, 0.5));
    const ChorusVoice& v = fx->voice();
    const int32_t written = v.writeIndex;
    fx->refresh();
    EXPECT_EQ(v.writeIndex, written);
    EXPECT_TRUE(std::all_of(v.line(), v.line() + ChorusVoice::kLineLength, [](float s) { return s == 0.0f; }));

    renderMono(*fx, zorv::test::noise(300, 1, 0.5));
    LibCommon::setSharedSampleRate(96000.0f);
    fx->sampleRateChanged();
    EXPECT_EQ(v.writeIndex, 0);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(v.tapDelay[k].load(), kTaps[k]) << k;
    EXPECT_FLOAT_EQ(v.depthTarget.load(), 96.0f);
    const FiltBiQuad& f = fx->lowCut();
    EXPECT_NEAR(zorv::test::biquadMagnitude(f.b0, f.b1, f.b2, f.a1, f.a2, 500.0, 96000.0), 0.7, 1e-3);  // a high-pass passes Q at its corner
}

// Handed a record of two channels, it runs channel 0 and passes channel 1.
TEST_F(BassChorus, RunsChannelZeroAndPassesTheRest) {
    auto fx = make();
    enable(*fx);
    const std::vector<std::vector<float>> in = {zorv::test::noise(4000, 5, 0.5), zorv::test::noise(4000, 6, 0.5)};
    const auto out = zorv::test::renderWide(*fx, in, 2, 256, 3.0f);
    EXPECT_TRUE(zorv::test::sameBits(out[1], in[1]));
    auto alone = make();
    enable(*alone);
    EXPECT_TRUE(zorv::test::sameBits(out[0], renderMono(*alone, in[0])));
}
