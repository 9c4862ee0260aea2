/*
 * Tests three choruses built on SingleTapChorus: Analog and Yarvo with two delay lines, Cloner
 * with one. Knobs set targets for rate and depth, the running values glide towards them as audio
 * passes, and the tap swings around a fixed base delay of 2.1 ms. The tests therefore run audio
 * before they measure the swing. Expected signals are built from simple references: the dry input,
 * a one-pole, or the voicing filters. Delays are in samples, so the expected numbers depend on the
 * fixture's 44.1 kHz unless a test changes the rate.
 */
#include "dsp/pedals/modulation/SingleTapChorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/pedals/modulation/FxChorusAnalog.h"
#include "dsp/pedals/modulation/FxChorusCloner.h"
#include "dsp/pedals/modulation/FxChorusYarvo.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderStereo;
using zorv::test::StereoSignal;
using zorv::test::throughVoicing;
using zorv::test::utf8;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// This is 2π rounded to float and then widened, and the filter coefficients expected below are
// worked out with it.
constexpr double kTwoPi = static_cast<double>(6.28318548f);

class SingleTapChoruses : public testing::Test {
private:
    zorv::test::SampleRateScope rate_{44100.0f};
};

// Double-precision reference for the tone filter. The two weights add up to 1, so a constant input
// passes at full level; for 6900 Hz at 44.1 kHz, e is about 0.374 and the input weight 0.626.
std::vector<double> throughOnePole(const std::vector<float>& x, double hz, double fs) {
    const double e = std::exp(-kTwoPi * hz / fs);
    std::vector<double> y(x.size());
    double state = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = state = (1 - e) * x[i] + e * state;
    return y;
}

// The lowest and highest tap delay of each line over `frames` single-frame blocks.
template <class T>
std::pair<float, float> delaySpan(T& fx, int frames, int lines) {
    // Both start far outside any real delay, so the first reading replaces them. With no frames or
    // no lines they come back unchanged.
    float lowest = 1e9f, highest = -1e9f;
    const std::vector<float> in = zorv::test::noise(frames, 3, 0.5);
    for (float x : in) {
        // One frame at a time, because delay() is read between renders; longer blocks would skip
        // the positions in between and could miss the extremes.
        renderStereo(fx, {x}, {x}, 1);
        for (int32_t line = 0; line < lines; ++line) {
            lowest = std::min(lowest, fx.delay(line));
            highest = std::max(highest, fx.delay(line));
        }
    }
    return {lowest, highest};
}

}  // namespace

TEST_F(SingleTapChoruses, Defaults) {
    auto analog = makeAs<FxChorusAnalog>("ChorusAnalog");
    auto yarvo = makeAs<FxChorusYarvo>("ChorusYarvo");
    auto cloner = makeAs<FxChorusCloner>("Cloner");
    ASSERT_TRUE(analog && yarvo && cloner);
    EXPECT_FLOAT_EQ(analog->rateTarget(), 0.966579795f);
    EXPECT_FLOAT_EQ(yarvo->rateTarget(), 0.966579795f);
    EXPECT_FLOAT_EQ(cloner->rateTarget(), 1.80435669f);
    // The full swing is 2 ms, or 88.2 samples, and the 0.7 knob takes 61.74 of it. The Cloner
    // treats the same 0.7 as a switch set to "High" and gets all 88.2.
    EXPECT_FLOAT_EQ(analog->depthTarget(), 61.74f);
    EXPECT_FLOAT_EQ(yarvo->depthTarget(), 61.74f);
    EXPECT_FLOAT_EQ(cloner->depthTarget(), 88.2f);
    EXPECT_EQ(analog->mix(), 0.5f);
    EXPECT_EQ(yarvo->mix(), 0.5f);
    EXPECT_EQ(cloner->mix(), 0.6f);
    for (float base : {analog->baseDelay(), yarvo->baseDelay(), cloner->baseDelay()})
        EXPECT_FLOAT_EQ(base, 92.61f);
    EXPECT_EQ(analog->tone(0).cutoffHz, 6900.0f);
    EXPECT_EQ(analog->tone(1).cutoffHz, 6900.0f);
    EXPECT_NEAR(analog->tone(1).b0, 1.0 - std::exp(-kTwoPi * 6900.0 / 44100.0), 1e-7);
    EXPECT_EQ(utf8(yarvo->getParameterText(FxChorusYarvo::kVoicingSwitch)), "Analog1");
    EXPECT_EQ(utf8(cloner->getParameterText(FxChorusCloner::kDepth)), "High");
    // The running values start apart from their targets: the depth grows from 0, so the tap begins
    // at the base delay.
    EXPECT_EQ(analog->currentRate(), 0.08f);
    EXPECT_EQ(analog->currentDepth(), 0.0f);

    // The first two values are swapped between the effects, so an index of one must not be used on
    // the other; go through each class's own names.
    const float analogDefaults[] = {0.5f, 0.2f, 0.7f, 0.8f}, yarvoDefaults[] = {0.2f, 0.5f, 0.7f, 0.8f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(analog->getParameter(i), analogDefaults[i]) << i;
        EXPECT_EQ(yarvo->getParameter(i), yarvoDefaults[i]) << i;
    }
    // Rate and depth are its two parameters, so the mix of 0.6 checked above has no knob.
    EXPECT_EQ(cloner->getNumParameters(), 2);
    EXPECT_EQ(cloner->getParameter(FxChorusCloner::kDepth), 0.7f);
}

TEST_F(SingleTapChoruses, ParameterTexts) {
    auto analog = makeAs<FxChorusAnalog>("ChorusAnalog");
    auto yarvo = makeAs<FxChorusYarvo>("ChorusYarvo");
    auto cloner = makeAs<FxChorusCloner>("Cloner");
    // The scales differ within one effect: the Yarvo shows mix and depth out of 6 but its rate out
    // of 10. Both switches change just above 0.5, and NaN falls on the lower side.
    const struct {
        IFxCommon* fx;
        int32_t index;
        float value;
        const char* text;
    } cases[] = {
        {yarvo.get(), FxChorusYarvo::kMix, 0.5f, "3.0"},          {yarvo.get(), FxChorusYarvo::kDepth, 1.0f, "6.0"},
        {yarvo.get(), FxChorusYarvo::kDepth, 0.25f, "1.5"},       {yarvo.get(), FxChorusYarvo::kRate, 0.2f, "2.0"},
        {yarvo.get(), FxChorusYarvo::kVoicingSwitch, 0.5f, "Analog2"},
        {yarvo.get(), FxChorusYarvo::kVoicingSwitch, 0.51f, "Analog1"},
        {yarvo.get(), FxChorusYarvo::kVoicingSwitch, kNaN, "Analog2"},
        {cloner.get(), FxChorusCloner::kDepth, 0.5f, "Low"},      {cloner.get(), FxChorusCloner::kDepth, 0.51f, "High"},
        {cloner.get(), FxChorusCloner::kDepth, kNaN, "Low"},      {cloner.get(), FxChorusCloner::kRate, 0.2f, "2.0"},
        {analog.get(), FxChorusAnalog::kTone, 0.8f, "8.0"},       {analog.get(), FxChorusAnalog::kMix, 0.5f, "5.0"},
    };
    for (const auto& c : cases) {
        c.fx->setParameter(c.index, c.value);
        EXPECT_EQ(utf8(c.fx->getParameterText(c.index)), c.text) << c.index << " at " << c.value;
        // Compares bits because NaN is not equal to itself. It also shows that the value is stored
        // as given.
        EXPECT_EQ(std::bit_cast<uint32_t>(c.fx->getParameter(c.index)), std::bit_cast<uint32_t>(c.value));
    }
}

// Depth 0: the dry impulse, then the tap at the 2.1 ms base delay (92.61
// samples) split over its two samples, on both channels, and nothing else.
TEST_F(SingleTapChoruses, TapAtTheBaseDelay) {
    auto yarvo = makeAs<FxChorusYarvo>("ChorusYarvo");
    // The voicing filters would spread the impulse over later samples and break the exact zeros
    // checked below.
    yarvo->setParameter(FxChorusYarvo::kVoicingSwitch, 0.0f);  // "Analog2": no voicing
    yarvo->setParameter(FxChorusYarvo::kDepth, 0.0f);
    enable(*yarvo);
    const float mix = yarvo->mix();
    const StereoSignal out = renderStereo(*yarvo, zorv::test::impulse(300, 0), zorv::test::impulse(300, 0));
    for (const std::vector<float>* channel : {&out.left, &out.right}) {
        const std::vector<float>& y = *channel;
        // The dry signal keeps its full level; the mix scales only the tap added to it.
        EXPECT_EQ(y[0], 1.0f);
        // 92.61 lies 0.61 of the way from 92 to 93, so linear interpolation gives 0.39 to the
        // nearer sample and 0.61 to the farther one. At a mix of 0.5 that is 0.195 and 0.305.
        EXPECT_NEAR(y[92], 0.39 * mix, 1e-4);
        EXPECT_NEAR(y[93], 0.61 * mix, 1e-4);
        for (size_t n = 1; n < y.size(); ++n) {
            if (n == 92 || n == 93)
                continue;
            // Exact zero rules out feedback, which would bring a second echo near sample 185.
            ASSERT_EQ(y[n], 0.0f) << n;
        }
    }
}

// Mix 0 leaves the output filters alone: the tone one-pole, and the voicing
// in "Analog1", each over the dry signal.
TEST_F(SingleTapChoruses, MixZeroStillFiltersTheOutput) {
    // Different noise on each side, so that crossed channels would show up as an error.
    const std::vector<float> left = zorv::test::noise(8000, 21, 0.5), right = zorv::test::noise(8000, 22, 0.5);
    auto analog = makeAs<FxChorusAnalog>("ChorusAnalog");
    analog->setParameter(FxChorusAnalog::kMix, 0.0f);
    enable(*analog);
    const StereoSignal toned = renderStereo(*analog, left, right);
    EXPECT_LT(zorv::test::relativeError(toned.left, throughOnePole(left, 6900.0, 44100.0)), 1e-5);
    EXPECT_LT(zorv::test::relativeError(toned.right, throughOnePole(right, 6900.0, 44100.0)), 1e-5);

    auto yarvo = makeAs<FxChorusYarvo>("ChorusYarvo");
    // The voicing switch stays at its default of 0.8, which is "Analog1", so the filters are on.
    yarvo->setParameter(FxChorusYarvo::kMix, 0.0f);
    enable(*yarvo);
    const StereoSignal voiced = renderStereo(*yarvo, left, right);
    EXPECT_LT(zorv::test::relativeError(voiced.left, throughVoicing(left, 44100.0)), 1e-4);
    EXPECT_LT(zorv::test::relativeError(voiced.right, throughVoicing(right, 44100.0)), 1e-4);
}

// The measured swing of the tap around the base delay once the depth has
// settled: at full depth the shortest read is 0.1 ms (4.41 samples); the
// small chorus swings 0.8 ms at "Low" and 2 ms at "High".
TEST_F(SingleTapChoruses, DepthOfTheSwing) {
    const struct {
        const char* id;
        int32_t rateIndex, depthIndex;
        float value, depth;
    } cases[] = {
        {"ChorusAnalog", FxChorusAnalog::kRate, FxChorusAnalog::kDepth, 1.0f, 88.2f},
        {"ChorusYarvo", FxChorusYarvo::kRate, FxChorusYarvo::kDepth, 40.0f, 88.2f},  // limited at use
        {"Cloner", FxChorusCloner::kRate, FxChorusCloner::kDepth, 0.5f, 35.28f},
        {"Cloner", FxChorusCloner::kRate, FxChorusCloner::kDepth, 0.51f, 88.2f},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
        fx->setParameter(c.rateIndex, 1.0f);  // about 10 Hz: a period of 4415 samples
        fx->setParameter(c.depthIndex, c.value);
        enable(*fx);
        // Lets the depth glide reach its target; about nine LFO periods pass. Measured earlier,
        // the span would come out too narrow.
        renderStereo(*fx, zorv::test::noise(40000, 1, 0.5), zorv::test::noise(40000, 2, 0.5));
        std::pair<float, float> span;
        // The number of lines is a template argument, so the cast tells the kinds apart: it gives
        // null for the one-line Cloner. The other branch uses its cast without a check, so each id
        // in the table must be one of these two types. The 9000 frames cover two periods of 4415.
        if (auto* stereo = dynamic_cast<SingleTapChorus<2>*>(fx.get()))
            span = delaySpan(*stereo, 9000, 2);
        else
            span = delaySpan(*dynamic_cast<SingleTapChorus<1>*>(fx.get()), 9000, 1);
        // At full depth the tap runs from 4.41 to 180.81 samples; at "Low" it runs from 57.33 to
        // 127.89.
        EXPECT_NEAR(span.first, 92.61f - c.depth, 0.02) << c.id << " " << c.value;
        EXPECT_NEAR(span.second, 92.61f + c.depth, 0.02) << c.id << " " << c.value;
    }
}

// refresh and a new rate both silence the lines: the wet tap adds nothing
// until the shortest delay has passed. The new rate moves the base delay,
// the depth target and the output filters.
TEST_F(SingleTapChoruses, RefreshAndRateChange) {
    auto analog = makeAs<FxChorusAnalog>("ChorusAnalog");
    auto yarvo = makeAs<FxChorusYarvo>("ChorusYarvo");
    auto cloner = makeAs<FxChorusCloner>("Cloner");
    // Voicing off, so that the Yarvo's expected output is the plain dry signal.
    yarvo->setParameter(FxChorusYarvo::kVoicingSwitch, 0.0f);
    const std::vector<float> left = zorv::test::noise(5000, 31, 0.5), right = zorv::test::noise(5000, 32, 0.5);
    for (IFxCommon* fx : {static_cast<IFxCommon*>(analog.get()), static_cast<IFxCommon*>(yarvo.get()),
                          static_cast<IFxCommon*>(cloner.get())}) {
        enable(*fx);
        renderStereo(*fx, left, right);
    }
    // What the output is with silent lines: the dry signal, through the tone
    // filters as they stand for the Analog.
    const auto expectSilentLines = [&](const char* what) {
        for (auto* fx : {static_cast<SingleTapChorus<2>*>(yarvo.get()), static_cast<SingleTapChorus<2>*>(analog.get())}) {
            // The extra 1 leaves room for the second sample that the interpolation reads, and the
            // cast rounds down. With the depth at 61.74 this gives 92.61 − 61.74 − 1, so 29
            // samples. It is read before the render, which may move the depth.
            const size_t shortest = static_cast<size_t>(fx->baseDelay() - fx->currentDepth() - 1.0f);
            // Copies, taken before the render: they start from the state the effect's own filters
            // hold now, and running them leaves those filters untouched.
            FiltOnePole toneL = analog->tone(0), toneR = analog->tone(1);
            // Crossed on purpose, to match the render below, which feeds right into the left input
            // and left into the right.
            std::vector<float> dryL = right, dryR = left;
            if (fx == analog.get()) {
                toneL.process(dryL.data(), dryL.data(), static_cast<int>(dryL.size()));
                toneR.process(dryR.data(), dryR.data(), static_cast<int>(dryR.size()));
            }
            const StereoSignal out = renderStereo(*fx, right, left);
            EXPECT_GE(zorv::test::leadingSameBits(out.left, dryL), shortest) << what;
            EXPECT_GE(zorv::test::leadingSameBits(out.right, dryR), shortest) << what;
            // The upper bound proves that the tap does come back. Even at full depth the longest
            // delay is 180.81 samples, or 196.8 at 48 kHz, so 200 more samples are enough; an
            // effect with no wet signal would fail here.
            EXPECT_LT(zorv::test::leadingSameBits(out.left, dryL), shortest + 200) << what;
        }
        // The Cloner has no tone or voicing here to allow for, so its left output is compared with
        // the input itself. At full depth the bound is only 3 samples.
        const size_t shortest = static_cast<size_t>(cloner->baseDelay() - cloner->currentDepth() - 1.0f);
        const StereoSignal out = renderStereo(*cloner, right, left);
        EXPECT_GE(zorv::test::leadingSameBits(out.left, right), shortest) << what;
    };
    analog->refresh();
    yarvo->refresh();
    cloner->refresh();
    expectSilentLines("refresh");

    // The renders in the check above have filled the lines again, so the silence found next must
    // come from the rate change and not from the earlier refresh.
    zorv::test::SampleRateScope rate(48000.0f);
    for (IFxCommon* fx : {static_cast<IFxCommon*>(analog.get()), static_cast<IFxCommon*>(yarvo.get()),
                          static_cast<IFxCommon*>(cloner.get())})
        fx->sampleRateChanged();
    // The times stay and the sample counts grow: 2.1 ms is 100.8 samples at 48 kHz, and the full 2
    // ms swing is 96, of which 0.7 gives 67.2.
    EXPECT_FLOAT_EQ(analog->baseDelay(), 100.8f);
    EXPECT_FLOAT_EQ(analog->depthTarget(), 67.2f);
    EXPECT_FLOAT_EQ(cloner->depthTarget(), 96.0f);
    EXPECT_NEAR(analog->tone(0).b0, 1.0 - std::exp(-kTwoPi * 6900.0 / 48000.0), 1e-7);
    // A filter still designed for 44.1 kHz would have its dip moved up in frequency at 48 kHz, so
    // the level at 251 Hz shows that the voicing was designed again.
    const FiltBiQuad& dip = yarvo->voicing(1)[1];
    EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(dip.b0, dip.b1, dip.b2, dip.a1, dip.a2, 251.0, 48000.0)),
                -4.05, 0.01);
    // Run after the rate change, the check picks up the new base delay and copies the tone filters
    // with their new coefficients.
    expectSilentLines("rate change");
}
