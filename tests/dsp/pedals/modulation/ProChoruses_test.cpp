#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/pedals/modulation/FxChorusPro.h"
#include "dsp/pedals/modulation/FxChorusStereoPro.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::sameBits;
using zorv::test::StereoSignal;
using StereoPro = FxChorusStereoPro;
using Pro = FxChorusPro;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// At 48 kHz the taps of 3, 5, 10 and 30 ms fall on whole samples.
class ProChoruses : public testing::Test {
protected:
    static std::unique_ptr<StereoPro> stereoPro() {
        auto fx = makeAs<StereoPro>("VESK.ChorusStereoPro");
        fx->setTempo(120.0f);
        return fx;
    }
    static std::unique_ptr<Pro> pro() {
        auto fx = makeAs<Pro>("VESK.ChorusPro");
        fx->setTempo(120.0f);
        return fx;
    }

private:
    zorv::test::SampleRateScope rate_{48000.0f};
};

using zorv::test::allFinite;

}  // namespace

TEST_F(ProChoruses, StereoProAfterConstruction) {
    auto fx = stereoPro();
    ASSERT_TRUE(fx);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(fx->getNumParameters(), 11);
    const float defaults[] = {0, 0, 0, 0, 0.2f, 0.7f, 0.2f, 0.7f, 0, 0.5f, 0};
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
    const float taps[] = {144.0f, 240.0f, 480.0f, 1440.0f};
    for (int v = 0; v < 2; ++v) {
        const ChorusVoice& voice = fx->voice(v);
        EXPECT_EQ(voice.taps.load(), 1);
        EXPECT_EQ(voice.tapForm.load(), ChorusVoice::chosenByCount);
        EXPECT_EQ(voice.shape.load(), ChorusVoice::sine);
        EXPECT_EQ(voice.sign.load(), 1.0f);
        EXPECT_FLOAT_EQ(voice.rateTarget.load(), 0.966579795f);
        EXPECT_FLOAT_EQ(voice.depthTarget.load(), 67.2f);  // 1.4 ms
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(voice.tapDelay[k].load(), taps[k]);
    }
    EXPECT_EQ(fx->offsetB(), 0.0f);
    EXPECT_EQ(fx->spread(), 0.5f);
    EXPECT_EQ(fx->mix(), 0.5f);
    EXPECT_FALSE(fx->isSynced());
    EXPECT_EQ(zorv::test::utf8(fx->getParameterText(StereoPro::kRateA)), "2.0");
}

// One channel, mix 1, no swing: N voices read N times at tap N.
TEST_F(ProChoruses, VoicesReadTheirTapNTimes) {
    const struct {
        float x;
        size_t at;
        float height;
    } cases[] = {{0.0f, 144, 1}, {0.001f, 240, 2}, {0.002f, 480, 3}, {0.003f, 1440, 4}, {1.0f, 1440, 4},
                 {kNaN, 144, 1}, {7.0f, 1440, 4}};
    for (const auto& c : cases) {
        auto fx = stereoPro();
        fx->setParameter(StereoPro::kVoices, c.x);
        fx->setParameter(StereoPro::kMix, 1.0f);
        fx->setParameter(StereoPro::kDepthA, 0.0f);
        const std::vector<float> h = zorv::test::impulseResponse(*fx, 1500);
        for (size_t i = 0; i < h.size(); ++i)
            ASSERT_EQ(h[i], i == c.at ? c.height : 0.0f) << c.x << " at " << i;
    }
}

// The selectors, decoded in double from the limited float knob.
TEST_F(ProChoruses, ShapeAndSignSelectors) {
    const struct {
        float x;
        int32_t shape;
    } shapes[] = {{0.0f, ChorusVoice::sine},          {0.001f, ChorusVoice::triangle},
                  {0.002f, ChorusVoice::square},      {0.003f, ChorusVoice::risingSaw},
                  {0.0035f, ChorusVoice::fallingSaw}, {1.0f, ChorusVoice::fallingSaw},
                  {0.0005f, ChorusVoice::triangle},   {0.0015f, ChorusVoice::square},
                  {kNaN, ChorusVoice::sine},          {-1.0f, ChorusVoice::sine}};
    auto fx = stereoPro();
    auto single = pro();
    for (const auto& s : shapes) {
        fx->setParameter(StereoPro::kShape, s.x);
        single->setParameter(Pro::kShape, s.x);
        for (int v = 0; v < 2; ++v) {
            EXPECT_EQ(fx->voice(v).shape.load(), s.shape) << s.x;
            EXPECT_EQ(single->voice(v).shape.load(), s.shape) << s.x;
        }
    }
    const struct {
        float x, a, b;
    } signs[] = {{0.0f, 1, 1}, {0.001f, -1, 1}, {0.002f, 1, -1}, {0.003f, -1, -1}, {1.0f, -1, -1}, {kNaN, 1, 1}};
    for (const auto& s : signs) {
        fx->setParameter(StereoPro::kSigns, s.x);
        EXPECT_EQ(fx->voice(0).sign.load(), s.a) << s.x;
        EXPECT_EQ(fx->voice(1).sign.load(), s.b) << s.x;
    }
    // The single pro chorus turns only the second channel's sweep around.
    const struct {
        float x, b;
    } proSigns[] = {{0.0f, 1}, {0.49f, 1}, {0.5f, -1}, {1.0f, -1}, {kNaN, 1}};
    for (const auto& s : proSigns) {
        single->setParameter(Pro::kSign, s.x);
        EXPECT_EQ(single->voice(0).sign.load(), 1.0f) << s.x;
        EXPECT_EQ(single->voice(1).sign.load(), s.b) << s.x;
    }
}

// Spread 1 sends voice A to the left only and voice B to the right only; an
// inverted sign A changes the left alone. Spread 0 gives both sides the same
// wet mix. One channel ignores spread and everything of voice B.
TEST_F(ProChoruses, SpreadSignsAndOneChannel) {
    const std::vector<float> left = zorv::test::pluck(196.0, 48000.0, 12000), right = zorv::test::noise(12000, 2, 0.4);
    auto render = [&](float signs, float spread) {
        auto fx = stereoPro();
        fx->setParameter(StereoPro::kSigns, signs);
        fx->setParameter(StereoPro::kSpread, spread);
        fx->setParameter(StereoPro::kMix, 1.0f);
        enable(*fx);
        return renderStereo(*fx, left, right);
    };
    const StereoSignal plain = render(0.0f, 1.0f), flipped = render(0.001f, 1.0f);
    EXPECT_TRUE(sameBits(plain.right, flipped.right));
    EXPECT_FALSE(sameBits(plain.left, flipped.left));
    const StereoSignal centred = render(0.0f, 0.0f);
    EXPECT_TRUE(sameBits(centred.left, centred.right));

    auto mono = stereoPro();
    mono->setParameter(StereoPro::kMix, 1.0f);
    enable(*mono);
    EXPECT_TRUE(sameBits(renderMono(*mono, left), plain.left));

    auto a = stereoPro();
    auto b = stereoPro();
    const float changes[][2] = {{StereoPro::kSpread, 0.3f}, {StereoPro::kRateB, 0.9f}, {StereoPro::kDepthB, 0.1f},
                                {StereoPro::kOffsetB, 1.0f}};
    for (const auto& c : changes)
        b->setParameter(static_cast<int32_t>(c[0]), c[1]);
    enable(*a);
    enable(*b);
    const std::vector<float> outA = renderMono(*a, left);
    EXPECT_TRUE(sameBits(outA, renderMono(*b, left)));
    EXPECT_GT(zorv::test::peak(outA.data(), static_cast<int>(outA.size())), 0.1);
}

// Offset B is fs·x·0.001 samples and raises depth B; knobs past their ends
// stay inside 2 ms of depth and 1 ms of offset.
TEST_F(ProChoruses, OffsetAndDepthB) {
    auto fx = stereoPro();
    fx->setParameter(StereoPro::kDepthB, 0.5f);
    fx->setParameter(StereoPro::kOffsetB, 1.0f);
    EXPECT_FLOAT_EQ(fx->offsetB(), 48.0f);
    EXPECT_FLOAT_EQ(fx->voice(1).depthTarget.load(), 96.0f);
    fx->setParameter(StereoPro::kDepthB, 0.25f);
    EXPECT_FLOAT_EQ(fx->voice(1).depthTarget.load(), 72.0f);
    EXPECT_FLOAT_EQ(fx->voice(0).depthTarget.load(), 67.2f);
    fx->setParameter(StereoPro::kSpread, 0.5f);
    EXPECT_EQ(fx->spread(), 0.75f);

    // Far outside the knobs: the depths, the offset and the voice count stay
    // in range, the knobs read back as given, and the sound stays finite.
    fx->setParameter(StereoPro::kDepthA, 1e6f);
    fx->setParameter(StereoPro::kDepthB, 1e6f);
    fx->setParameter(StereoPro::kOffsetB, -50.0f);
    fx->setParameter(StereoPro::kVoices, 7.0f);
    EXPECT_FLOAT_EQ(fx->voice(0).depthTarget.load(), 96.0f);
    EXPECT_FLOAT_EQ(fx->voice(1).depthTarget.load(), 96.0f);
    EXPECT_EQ(fx->offsetB(), 0.0f);
    EXPECT_EQ(fx->voice(0).taps.load(), 4);
    EXPECT_EQ(fx->getParameter(StereoPro::kOffsetB), -50.0f);
    fx->setParameter(StereoPro::kOffsetB, 1.0f);
    fx->setParameter(StereoPro::kVoices, 0.0f);
    enable(*fx);
    const StereoSignal out = renderStereo(*fx, zorv::test::noise(60000, 1, 0.5), zorv::test::noise(60000, 2, 0.5));
    EXPECT_TRUE(allFinite(out.left) && allFinite(out.right));
}

// Synced, both rates run one cycle per division at the tempo of the moment
// they are set; the tempo alone recomputes nothing.
TEST_F(ProChoruses, SyncedRates) {
    auto fx = stereoPro();
    fx->setParameter(StereoPro::kRateA, 0.55f);
    fx->setParameter(StereoPro::kRateB, 0.55f);
    fx->setParameter(StereoPro::kSync, 0.5f);
    EXPECT_TRUE(fx->isSynced());
    for (int v = 0; v < 2; ++v)
        EXPECT_FLOAT_EQ(fx->voice(v).rateTarget.load(), 2.0f);
    fx->setTempo(60.0f);
    EXPECT_FLOAT_EQ(fx->voice(0).rateTarget.load(), 2.0f);
    fx->setParameter(StereoPro::kSync, 1.0f);
    EXPECT_FLOAT_EQ(fx->voice(1).rateTarget.load(), 1.0f);
    fx->setParameter(StereoPro::kSync, 0.49f);
    EXPECT_NEAR(fx->voice(0).rateTarget.load(), 3.477f, 5e-3f);  // free again

    auto single = pro();
    single->setParameter(Pro::kRate, 0.55f);
    single->setParameter(Pro::kSync, 1.0f);
    EXPECT_FLOAT_EQ(single->voice(0).rateTarget.load(), 2.0f);
}

// Above 7.5·fs BPM a synced period is shorter than one sample: the counted
// shapes hold their value and the output stays finite.
TEST_F(ProChoruses, TemposBeyondOneSamplePeriods) {
    for (float shape : {0.001f, 0.002f, 0.003f, 0.004f}) {
        auto fx = stereoPro();
        fx->setParameter(StereoPro::kShape, shape);
        fx->setTempo(7.5f * 48000.0f * 40.0f);
        fx->setParameter(StereoPro::kSync, 1.0f);
        enable(*fx, 4096);
        const float held = fx->voice(0).lfo;
        const StereoSignal out = renderStereo(*fx, zorv::test::noise(4096, 1, 0.5), zorv::test::noise(4096, 2, 0.5));
        EXPECT_TRUE(allFinite(out.left) && allFinite(out.right)) << shape;
        EXPECT_EQ(fx->voice(0).lfo, held) << shape;
        EXPECT_GT(fx->voice(0).rate, 48000.0f) << shape;
    }
}

// prepare sets the taps for the new rate and applies both rates and the
// offset (with it depth B) again; depth A keeps its value in samples.
TEST_F(ProChoruses, PrepareReappliesRatesAndOffset) {
    auto fx = stereoPro();
    auto single = pro();
    fx->setParameter(StereoPro::kOffsetB, 0.5f);
    fx->setParameter(StereoPro::kRateA, 0.55f);
    fx->setParameter(StereoPro::kSync, 1.0f);
    fx->setTempo(60.0f);
    enable(*fx);
    LibCommon::setSharedSampleRate(96000.0f);
    fx->sampleRateChanged();
    EXPECT_FLOAT_EQ(fx->voice(0).depthTarget.load(), 67.2f);
    EXPECT_FLOAT_EQ(fx->voice(1).depthTarget.load(), 134.4f + 48.0f);
    EXPECT_FLOAT_EQ(fx->voice(0).rateTarget.load(), 1.0f);
    EXPECT_EQ(fx->voice(1).tapDelay[3].load(), 2880.0f);
    EXPECT_EQ(fx->voice(0).writeIndex, 0);

    single->setParameter(Pro::kRate, 0.55f);
    single->setParameter(Pro::kSync, 1.0f);
    single->setTempo(60.0f);
    single->sampleRateChanged();
    EXPECT_FLOAT_EQ(single->voice(0).depthTarget.load(), 67.2f);
    EXPECT_FLOAT_EQ(single->voice(0).rateTarget.load(), 1.0f);
    EXPECT_FLOAT_EQ(single->voice(0).tapDelay[0].load(), 0.0021f * 96000.0f);
}

TEST_F(ProChoruses, ProAfterConstruction) {
    auto fx = pro();
    ASSERT_TRUE(fx);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(fx->getNumParameters(), 8);
    const float defaults[] = {0, 0, 0, 0.5f, 0.2f, 0.7f, 0.5f, 0};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
    EXPECT_FLOAT_EQ(fx->driveGain(), static_cast<float>(std::pow(10.0, 0.15)));
    EXPECT_FLOAT_EQ(fx->voice(0).rateTarget.load(), 0.966579795f);
    EXPECT_FLOAT_EQ(fx->voice(0).depthTarget.load(), 67.2f);
    EXPECT_EQ(fx->level(), 0.5f);
    const float taps[] = {100.8f, 240.0f, 480.0f, 1440.0f};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(fx->voice(1).tapDelay[k].load(), taps[k]);
    const AudioNonLinearCurve& c = fx->curve();
    EXPECT_EQ(c.c0, 0.0f);
    EXPECT_EQ(c.lo, -0.617680013f);
    EXPECT_EQ(c.hi, 0.833280027f);
    // Small inputs come out inverted, about 1.75 times larger; silence stays silence.
    const float in[] = {1e-4f, -1e-4f, 0.0f};
    float out[3];
    c.processPolynomialAlt(in, out, 3);
    EXPECT_NEAR(out[0] / in[0], -1.7460, 1e-4);
    EXPECT_NEAR(out[1] / in[1], -1.7457, 1e-4);
    EXPECT_EQ(out[2], 0.0f);
    const struct {
        float x, gain;
    } drives[] = {{0.0f, 0.501187f}, {1.0f, 3.98107f}, {kNaN, 0.501187f}};
    for (const auto& d : drives) {
        fx->setParameter(Pro::kDrive, d.x);
        EXPECT_NEAR(fx->driveGain(), d.gain, 1e-5f) << d.x;
    }
}

// out = wet·level + in: a wet level of 0 passes the input bit for bit, and
// with no swing the wet signal is N reads of the driven, curved input at
// tap N, on both channels, while the dry part stays untouched.
TEST_F(ProChoruses, ProDriveShapesOnlyTheWet) {
    const std::vector<float> left = zorv::test::pluck(110.0, 48000.0, 4000, 0.6), right = zorv::test::noise(4000, 9, 0.5);
    {
        auto fx = pro();
        fx->setParameter(Pro::kLevel, 0.0f);
        enable(*fx);
        const StereoSignal out = renderStereo(*fx, left, right);
        EXPECT_TRUE(sameBits(out.left, left));
        EXPECT_TRUE(sameBits(out.right, right));
    }
    auto fx = pro();
    fx->setParameter(Pro::kVoices, 0.001f);  // two reads at 5 ms
    fx->setParameter(Pro::kDepth, 0.0f);
    fx->setParameter(Pro::kDrive, 1.0f);
    fx->setParameter(Pro::kSign, 1.0f);
    enable(*fx);
    const StereoSignal out = renderStereo(*fx, left, right);
    const float level = fx->level(), drive = fx->driveGain();
    for (const auto& [in, got] : {std::pair{&left, &out.left}, std::pair{&right, &out.right}}) {
        std::vector<float> curved(in->size());
        for (size_t i = 0; i < in->size(); ++i)
            curved[i] = (*in)[i] * drive;
        fx->curve().processPolynomialAlt(curved.data(), curved.data(), static_cast<int>(curved.size()));
        for (size_t i = 0; i < in->size(); ++i) {
            const float wet = i >= 240 ? static_cast<float>(2.0 * curved[i - 240]) : 0.0f;
            ASSERT_EQ((*got)[i], wet * level + (*in)[i]) << i;
        }
    }
}

// The second channel runs on the rate and depth the first pass glided to,
// and only in a record of exactly two channels; every other channel passes.
TEST_F(ProChoruses, ProChannels) {
    auto fx = pro();
    enable(*fx);
    renderStereo(*fx, zorv::test::noise(1000, 1, 0.5), zorv::test::noise(1000, 2, 0.5));
    EXPECT_EQ(fx->voice(1).rate, fx->voice(0).rate);
    EXPECT_EQ(fx->voice(1).depth, fx->voice(0).depth);
    EXPECT_GT(fx->voice(0).depth, 10.0f);

    const std::vector<std::vector<float>> in = {zorv::test::noise(3000, 1, 0.5), zorv::test::noise(3000, 2, 0.5),
                                                zorv::test::noise(3000, 3, 0.5)};
    for (int32_t channels : {1, 3}) {
        auto wide = pro();
        auto alone = pro();
        enable(*wide);
        enable(*alone);
        const auto out = renderWide(*wide, in, channels, 256, 5.0f);
        EXPECT_TRUE(sameBits(out[0], renderMono(*alone, in[0]))) << channels;
        if (channels == 3) {
            EXPECT_TRUE(sameBits(out[1], in[1]));
            EXPECT_TRUE(sameBits(out[2], in[2]));
        }
    }
    auto stereo = stereoPro();
    enable(*stereo);
    EXPECT_TRUE(sameBits(renderWide(*stereo, in, 3, 256, 5.0f)[2], in[2]));
}
