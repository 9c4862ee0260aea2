#include "dsp/pedals/modulation/Flanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/pedals/modulation/FxFlanger.h"
#include "dsp/pedals/modulation/FxFlangerPro.h"
#include "dsp/pedals/modulation/FxFlangerStereo.h"
#include "dsp/pedals/modulation/fxEVH117Flanger.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::StereoSignal;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Flangers : public testing::Test {
private:
    zorv::test::SampleRateScope rate_{44100.0f};
};

std::vector<float> silence(int n) { return std::vector<float>(static_cast<size_t>(n), 0.0f); }

// Renders a flanger on as many channels as it writes; a mono one gets the left signal.
template <class T>
StereoSignal render(T& fx, const std::vector<float>& left, const std::vector<float>& right, int32_t block = 256) {
    int32_t mode = 1;
    fx.getNumOutputChannels(mode);
    if (mode == 2)
        return renderStereo(fx, left, right, block);
    return {renderMono(fx, left, block), {}};
}

// What construction leaves, at 44100 Hz.
struct Expected {
    float rate, mixTarget, initialMix, centre, depth, feedback;
};

template <class T>
void expectConstructed(const char* id, const Expected& e) {
    auto fx = makeAs<T>(id);
    ASSERT_TRUE(fx) << id;
    EXPECT_FLOAT_EQ(fx->rateTarget(), e.rate) << id;
    EXPECT_EQ(fx->mixTarget(), e.mixTarget) << id;
    EXPECT_EQ(fx->currentMix(), e.initialMix) << id;
    EXPECT_FLOAT_EQ(fx->centreTarget(), e.centre) << id;
    EXPECT_FLOAT_EQ(fx->depthTarget(), e.depth) << id;
    EXPECT_FLOAT_EQ(fx->feedback(), e.feedback) << id;
    EXPECT_EQ(fx->currentRate(), 0.08f) << id;
    EXPECT_EQ(fx->currentDepth(), 0.0f) << id;
}

}  // namespace

TEST_F(Flangers, NumbersAfterConstruction) {
    expectConstructed<FxFlanger>("Flanger", {1.072f, 0.6f, 0.5f, 92.61f, 0.002f * 44100 * 0.6f, 0.6f});
    expectConstructed<FxFlangerStereo>("VESK.Flanger", {0.59f, 0.5f, 0.0f, 180.81f, 0.004f * 44100 * 0.6f, 0.6f});
    // The default pot law gives 2.93499136 Hz at 0.4, one float step above the
    // 2.93499112 of a left-to-right evaluation of the same polynomial.
    expectConstructed<FxFlangerPro>("VESK.FlangerPro", {2.93499112f, 0.7f, 0.0f, 92.61f, 0.6f * 92.61f, 0.6f});
    expectConstructed<fxEVH117Flanger>("VESK.EVH117", {0.59f, 0.6f, 0.0f, 180.81f, 0.004f * 44100 * 0.6f, 0.45f});
    // The gliding centre starts where its target is.
    auto evh = makeAs<fxEVH117Flanger>("VESK.EVH117");
    EXPECT_FLOAT_EQ(evh->currentCentre(), 180.81f);

    auto pro = makeAs<FxFlangerPro>("VESK.FlangerPro");
    const float defaults[] = {0.4f, 0.6f, 0.5f, 0.6f, 0.0f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(pro->getParameter(i), defaults[i]) << i;
    int32_t mode = 0;
    pro->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    evh->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
}

// With no sweep the delay is exactly the centre: after the dry impulse comes
// the first echo, split over the two samples around the centre, at the mix.
TEST_F(Flangers, DepthZeroIsASteadyCombAtTheCentre) {
    const struct {
        const char* id;
        int32_t depthIndex;
        float centre;
    } cases[] = {
        {"Flanger", FxFlanger::kDepth, 92.61f},
        {"VESK.Flanger", FxFlangerStereo::kDepth, 180.81f},
        {"VESK.FlangerPro", FxFlangerPro::kDepth, 92.61f},
        {"VESK.EVH117", fxEVH117Flanger::kDepth, 180.81f},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
        fx->setParameter(c.depthIndex, 0.0f);
        enable(*fx);
        render(*fx, silence(2000), silence(2000));  // the mix glides in
        const auto* flanger = dynamic_cast<Flanger<2>*>(fx.get());
        const auto* mono = dynamic_cast<Flanger<1>*>(fx.get());
        const float mix = flanger ? flanger->currentMix() : mono->currentMix();
        const int32_t before = flanger ? flanger->lfoCounter(0) : mono->lfoCounter(0);

        const StereoSignal out = render(*fx, zorv::test::impulse(400, 0), zorv::test::impulse(400, 0), 100);
        const int echo = static_cast<int>(c.centre);
        const float share = c.centre - static_cast<float>(echo);
        for (const std::vector<float>* channel : {&out.left, &out.right}) {
            if (channel->empty())
                continue;
            const std::vector<float>& y = *channel;
            EXPECT_EQ(y[0], 1.0f) << c.id;
            for (int n = 1; n < echo; ++n)
                ASSERT_EQ(y[static_cast<size_t>(n)], 0.0f) << c.id << " " << n;
            EXPECT_NEAR(y[static_cast<size_t>(echo)], (1.0f - share) * mix, 1e-3) << c.id;
            EXPECT_NEAR(y[static_cast<size_t>(echo + 1)], share * mix, 1e-3) << c.id;
            EXPECT_EQ(y[static_cast<size_t>(echo + 2)], 0.0f) << c.id;
        }
        EXPECT_EQ(flanger ? flanger->delay(0) : mono->delay(0), flanger ? flanger->centreTarget() : mono->centreTarget())
            << c.id;
        EXPECT_NE(flanger ? flanger->lfoCounter(0) : mono->lfoCounter(0), before) << c.id;
    }
}

// The stereo flanger's first echo as a figure: 180.81 samples at 44100 Hz.
TEST_F(Flangers, FirstEchoOfTheStereoFlanger) {
    auto fx = makeAs<FxFlangerStereo>("VESK.Flanger");
    fx->setParameter(FxFlangerStereo::kDepth, 0.0f);
    enable(*fx);
    renderStereo(*fx, silence(2000), silence(2000));
    const float mix = fx->currentMix();
    EXPECT_NEAR(mix, 0.5f, 1e-5f);
    const StereoSignal out = renderStereo(*fx, zorv::test::impulse(400, 0), silence(400));
    EXPECT_NEAR(out.left[180], 0.19 * mix, 1e-3);
    EXPECT_NEAR(out.left[181], 0.81 * mix, 1e-3);
    // The echo comes round again through the feedback of 0.6, spread once more
    // over the neighbouring samples. The fed-back sample is the previous
    // step's, so the loop is one sample longer than the delay.
    EXPECT_EQ(out.left[360], 0.0f);
    EXPECT_NEAR(out.left[361], 0.6 * 0.19 * 0.19 * mix, 1e-3);
    EXPECT_NEAR(out.left[362], 0.6 * 2 * 0.19 * 0.81 * mix, 1e-3);
    EXPECT_NEAR(out.left[363], 0.6 * 0.81 * 0.81 * mix, 1e-3);
    EXPECT_EQ(out.right, silence(400));
}

TEST_F(Flangers, ProPolarity) {
    auto pro = makeAs<FxFlangerPro>("VESK.FlangerPro");
    const struct {
        float value;
        const char* text;
    } texts[] = {{0.5f, "Odd"}, {0.49f, "Even"}, {1.0f, "Odd"}, {kNaN, "Even"}, {-1.0f, "Even"}, {7.0f, "Odd"}};
    for (const auto& t : texts) {
        pro->setParameter(FxFlangerPro::kPolarity, t.value);
        EXPECT_EQ(zorv::test::utf8(pro->getParameterText(FxFlangerPro::kPolarity)), t.text) << t.value;
    }
    // "Odd" subtracts the very wet signal that "Even" adds.
    auto odd = makeAs<FxFlangerPro>("VESK.FlangerPro");
    auto even = makeAs<FxFlangerPro>("VESK.FlangerPro");
    odd->setParameter(FxFlangerPro::kPolarity, 0.5f);
    even->setParameter(FxFlangerPro::kPolarity, 0.49f);
    const std::vector<float> in = zorv::test::impulse(6000, 3000);
    enable(*odd);
    enable(*even);
    const StereoSignal a = renderStereo(*odd, in, in);
    const StereoSignal b = renderStereo(*even, in, in);
    double wet = 0.0;
    for (size_t n = 3001; n < in.size(); ++n) {
        ASSERT_EQ(a.left[n], -b.left[n]) << n;
        ASSERT_EQ(a.right[n], -b.right[n]) << n;
        wet = std::max(wet, std::fabs(static_cast<double>(b.left[n])));
    }
    EXPECT_GT(wet, 0.1);
}

TEST_F(Flangers, ProDepthFollowsTheCentre) {
    const float fs = 44100.0f;
    auto pro = makeAs<FxFlangerPro>("VESK.FlangerPro");
    const struct {
        float centreKnob, depthKnob, centre, depth;
    } cases[] = {
        {1.0f, 0.6f, 0.0041f * fs, 0.6f * 0.004f * fs},  // 4.1 ms: the depth stops at 4 ms
        {0.5f, 0.6f, 0.0021f * fs, 0.6f * 0.0021f * fs},  // otherwise at the centre
        {0.0f, 1.0f, 0.0001f * fs, 0.0001f * fs},
        {1e9f, 1.0f, 0.0041f * fs, 0.004f * fs},         // knobs limited at use
        {-5.0f, 1.0f, 0.0001f * fs, 0.0001f * fs},
    };
    for (const auto& c : cases) {
        pro->setParameter(FxFlangerPro::kDepth, c.depthKnob);
        pro->setParameter(FxFlangerPro::kCentre, c.centreKnob);
        EXPECT_FLOAT_EQ(pro->centreTarget(), c.centre) << c.centreKnob;
        EXPECT_FLOAT_EQ(pro->depthTarget(), c.depth) << c.centreKnob;
        EXPECT_EQ(pro->getParameter(FxFlangerPro::kCentre), c.centreKnob);
    }
    // The centre recomputes the depth from the stored depth knob.
    pro->setParameter(FxFlangerPro::kDepth, 0.3f);
    pro->setParameter(FxFlangerPro::kCentre, 0.25f);
    EXPECT_FLOAT_EQ(pro->depthTarget(), 0.3f * 0.0011f * fs);
}

// Centre 0.1 ms and full depth: the sweep reaches the newest sample and no further.
TEST_F(Flangers, ProSweepNeverGoesBelowZero) {
    auto pro = makeAs<FxFlangerPro>("VESK.FlangerPro");
    pro->setParameter(FxFlangerPro::kCentre, 0.0f);
    pro->setParameter(FxFlangerPro::kDepth, 1.0f);
    pro->setParameter(FxFlangerPro::kRate, 1.0f);  // 10 Hz: a period of 4410 samples
    enable(*pro);
    const std::vector<float> noise = zorv::test::noise(30000, 5, 0.5);
    renderStereo(*pro, noise, noise);
    float lowest = 1e9f, highest = -1e9f;
    const std::vector<float> one = zorv::test::noise(9000, 6, 0.5);
    for (size_t n = 0; n < one.size(); ++n) {
        renderStereo(*pro, {one[n]}, {one[n]}, 1);
        lowest = std::min({lowest, pro->delay(0), pro->delay(1)});
        highest = std::max({highest, pro->delay(0), pro->delay(1)});
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(lowest, 0.01f);
    EXPECT_LE(highest, 8.82f);
    EXPECT_GT(highest, 8.81f);
}

TEST_F(Flangers, EVH117CentreGlides) {
    const float fs = 44100.0f;
    auto evh = makeAs<fxEVH117Flanger>("VESK.EVH117");
    const struct {
        float knob, centre;
    } spans[] = {{0.0f, 0.0041f * fs}, {0.5f, 0.0061f * fs}, {1.0f, 0.0081f * fs}, {2.0f, 0.0081f * fs}, {kNaN, 0.0041f * fs}};
    for (const auto& s : spans) {
        evh->setParameter(fxEVH117Flanger::kCentre, s.knob);
        EXPECT_FLOAT_EQ(evh->centreTarget(), s.centre) << s.knob;
    }
    evh->setParameter(fxEVH117Flanger::kCentre, 1.0f);
    enable(*evh, 1000);
    const float start = evh->currentCentre();
    renderMono(*evh, silence(1000));
    const double target = evh->centreTarget();
    const double expected = target - (target - start) * std::pow(1.0 - 0.0005, 1000);
    EXPECT_NEAR(evh->currentCentre(), expected, 0.02);
    // The depth snaps to a target of 0 once within 1e-5 (no flush needed).
    evh->setParameter(fxEVH117Flanger::kDepth, 0.0f);
    renderMono(*evh, silence(20000));
    EXPECT_GT(evh->currentDepth(), 1e-5f);
    renderMono(*evh, silence(20000));
    EXPECT_EQ(evh->currentDepth(), 0.0f);
    EXPECT_EQ(evh->delay(0), evh->currentCentre());
}

TEST_F(Flangers, ChannelsWithTheSameInput) {
    const std::vector<float> in = zorv::test::noise(10000, 11, 0.5);
    for (const char* id : {"Flanger", "VESK.Flanger", "VESK.FlangerPro"}) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        enable(*fx);
        renderStereo(*fx, silence(40000), silence(40000));  // every glide settled
        const StereoSignal out = renderStereo(*fx, in, in);
        size_t differing = 0;
        for (size_t n = 0; n < in.size(); ++n)
            differing += std::bit_cast<uint32_t>(out.left[n]) != std::bit_cast<uint32_t>(out.right[n]);
        if (std::string(id) == "Flanger")
            EXPECT_GT(differing, in.size() / 2) << id;  // its channels sweep in opposite directions
        else
            EXPECT_EQ(differing, 0u) << id;
    }
}

// One-channel blocks run the left channel alone: the right one continues
// afterwards as if they had not been.
TEST_F(Flangers, OneChannelBlocksLeaveTheRightChannelAlone) {
    auto a = makeAs<FxFlanger>("Flanger");
    auto b = makeAs<FxFlanger>("Flanger");
    const std::vector<float> left = zorv::test::noise(5000, 1, 0.5), right = zorv::test::noise(5000, 2, 0.5);
    for (FxFlanger* fx : {a.get(), b.get()}) {
        enable(*fx);
        renderStereo(*fx, silence(40000), silence(40000));
        renderStereo(*fx, left, right);
    }
    renderMono(*a, zorv::test::noise(3000, 3, 0.5), 100);
    const StereoSignal after = renderStereo(*a, right, left);
    const StereoSignal straight = renderStereo(*b, right, left);
    EXPECT_EQ(zorv::test::leadingSameBits(after.right, straight.right), left.size());
    EXPECT_NE(after.left, straight.left);
}

TEST_F(Flangers, MixZeroPassesTheInput) {
    auto fx = makeAs<FxFlanger>("Flanger");
    fx->setParameter(FxFlanger::kMix, 0.0f);
    enable(*fx);
    // The mix glides from 0.5 to 0 and decays until the audio thread's flush ends it.
    renderStereo(*fx, zorv::test::noise(20000, 4, 0.5), zorv::test::noise(20000, 5, 0.5));
    EXPECT_EQ(fx->currentMix(), 0.0f);
    const std::vector<float> left = zorv::test::noise(5000, 6, 0.5), right = zorv::test::noise(5000, 7, 0.5);
    const StereoSignal out = renderStereo(*fx, left, right);
    EXPECT_EQ(zorv::test::leadingSameBits(out.left, left), left.size());
    EXPECT_EQ(zorv::test::leadingSameBits(out.right, right), right.size());
}

// prepare at a new rate and refresh both silence the rings: until the
// shortest delay has passed, the output is the input alone. A rate change
// moves the centre and the depth target; the depth then glides.
TEST_F(Flangers, RateChangeAndRefreshSilenceTheRings) {
    auto fx = makeAs<FxFlanger>("Flanger");
    enable(*fx);
    const std::vector<float> left = zorv::test::noise(6000, 8, 0.5), right = zorv::test::noise(6000, 9, 0.5);
    renderStereo(*fx, left, right);

    const auto expectSilentRings = [&](const char* what) {
        const size_t shortest = static_cast<size_t>(fx->centreTarget() - fx->currentDepth() - 1.0f);
        const StereoSignal out = renderStereo(*fx, right, left);
        EXPECT_GE(zorv::test::leadingSameBits(out.left, right), shortest) << what;
        EXPECT_GE(zorv::test::leadingSameBits(out.right, left), shortest) << what;
        EXPECT_LT(zorv::test::leadingSameBits(out.left, right), shortest + 200) << what;
    };
    const int32_t counter = fx->lfoCounter(0);
    const float depth = fx->currentDepth();
    fx->refresh();
    EXPECT_EQ(fx->lfoCounter(0), counter);
    EXPECT_EQ(fx->currentDepth(), depth);
    expectSilentRings("refresh");

    zorv::test::SampleRateScope rate(48000.0f);
    fx->sampleRateChanged();
    EXPECT_FLOAT_EQ(fx->centreTarget(), 100.8f);
    EXPECT_FLOAT_EQ(fx->depthTarget(), 57.6f);
    const float before = fx->currentDepth();
    EXPECT_LT(before, 53.0f);
    expectSilentRings("rate change");
    EXPECT_GT(fx->currentDepth(), before + 1.0f);
}
