/*
 * Drives the stereo tape echo through its parameters and checks both its settings and its sound.
 * The settings tests read head targets, feedback and display texts straight after a parameter
 * call. The audio tests let the heads settle on silence where their position matters, then render
 * an impulse or a sine and subtract the input, so that what remains is the echo. Tests that expect
 * fixed frame counts open a SampleRateScope before they build the effect under test. Wobble is
 * random but seedable, so a second generator can replay its draws.
 */
#include "dsp/pedals/delay/fxDelayEchoplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/Random15.h"
#include "tests/dsp/pedals/delay/TapeRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::enable;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::SampleRateScope;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<fxDelayEchoplex> settledEchoplex(std::initializer_list<std::pair<int32_t, float>> settings,
    size_t settle = 30000) {
    return settledTapeEffect<fxDelayEchoplex>(settings, settle);
}

TEST(fxDelayEchoplex, IsRegisteredAsAStereoDelayWithItsDefaults) {
    SampleRateScope rate(44100.0f);
    auto created = DSPLib::createFxById("VESK.Echoplex");
    ASSERT_TRUE(created);
    auto* fx = dynamic_cast<fxDelayEchoplex*>(created.get());
    ASSERT_NE(fx, nullptr);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    ASSERT_EQ(fx->getNumParameters(), 8);
    EXPECT_EQ(fx->inputGain(), 1.0f);
    EXPECT_FLOAT_EQ(fx->feedback(), 0.51f);
    // The default of 0.4357773 s is about 19217.8 frames at 44100, and both heads get it.
    EXPECT_NEAR(fx->head(0).line.target(), 0.4357773f * 44100.0f, 0.01f);
    EXPECT_EQ(fx->head(1).line.target(), fx->head(0).line.target());
    EXPECT_EQ(fx->getParameterText(0), L"5.0");
    EXPECT_EQ(fx->getParameterText(7), L"OFF");
}

TEST(fxDelayEchoplex, TimesAndTheirTexts) {
    SampleRateScope rate(44100.0f);
    auto fx = std::make_unique<fxDelayEchoplex>();
    const struct {
        float time;
        float ms;
        const wchar_t* text;
    } free[] = {{0.0f, 80.0f, L"80ms"}, {1.0f, 699.26f, L"699ms"}, {-3.0f, 80.0f, L"80ms"}, {kNaN, 80.0f, L"80ms"}};
    // At 44.1 frames per ms the free range runs from 3528 to about 30837 frames. Both −3 and NaN
    // land on its lower end.
    for (const auto& f : free) {
        fx->setParameter(fxDelayEchoplex::kTime, f.time);
        EXPECT_NEAR(fx->head(0).line.target(), f.ms * 44.1f, 0.2f) << f.time;  // 699.26 is rounded
        EXPECT_EQ(fx->getParameterText(fxDelayEchoplex::kTime), f.text) << f.time;
    }
    // Synced below or at 0.5 (NaN as 0); its texts read "ON" only below 0.5.
    const struct {
        float sync;
        bool synced;
        const wchar_t* text;
    } switches[] = {{0.0f, true, L"ON"}, {kNaN, true, L"ON"}, {0.5f, true, L"OFF"}, {0.51f, false, L"OFF"}};
    // Time 1.0 gives 176400 frames (4 s) only when synced. The free range ends near 30837, so the
    // target alone tells the two modes apart.
    for (const auto& s : switches) {
        fx->setParameter(fxDelayEchoplex::kTime, 1.0f);
        fx->setParameter(fxDelayEchoplex::kSync, s.sync);
        EXPECT_EQ(fx->getParameterText(fxDelayEchoplex::kSync), s.text) << s.sync;
        EXPECT_EQ(fx->head(0).line.target() == 176400.0f, s.synced) << s.sync;
    }
    // The last row left sync off, so it goes back on here. At 120 BPM, 1/1 is four beats of 0.5 s,
    // which makes 2 s or 88200 frames.
    fx->setParameter(fxDelayEchoplex::kSync, 0.0f);
    EXPECT_EQ(fx->getParameterText(fxDelayEchoplex::kTime), L"1/1");
    fx->setTempo(120.0f);
    EXPECT_EQ(fx->head(0).line.target(), 88200.0f) << "tempoChanged re-applies the time";
    EXPECT_EQ(fx->head(1).line.target(), 88200.0f);
}

TEST(fxDelayEchoplex, FeedbackIsLimitedAndEveryRepeatIsQuieter) {
    auto fx = std::make_unique<fxDelayEchoplex>();
    const struct {
        float v, feedback;
    } cases[] = {{1.0f, 0.85f}, {5.0f, 0.85f}, {kNaN, 0.0f}, {-1.0f, 0.0f}};
    // A full knob means 0.85, and anything above it is held there; NaN and negative values become
    // 0.
    for (const auto& c : cases) {
        fx->setParameter(fxDelayEchoplex::kFeedback, c.v);
        EXPECT_FLOAT_EQ(fx->feedback(), c.feedback) << c.v;
    }
    SampleRateScope rate(44100.0f);
    fx = settledEchoplex({{fxDelayEchoplex::kFeedback, 1.0f}, {fxDelayEchoplex::kTime, 0.0f}});
    // Time 0 is 80 ms, so repeats come about every 3528 frames.
    const int32_t period = static_cast<int32_t>(fx->head(0).line.target());
    const auto in = zorv::test::impulse(period * 7, 0, 0.1f);
    const auto out = renderStereo(*fx, in, silence(in.size()), 512);
    float previous = 0.0f;
    // Each window is one period wide and centred on a repeat, which leaves room for the peak to
    // shift: repeat 1 is sought from frame 1764 to 5291. The sixth window ends at 6.5 periods,
    // inside the 7 rendered.
    for (int k = 1; k < 7; ++k) {
        float peak = 0.0f;
        for (int32_t i = k * period - period / 2; i < k * period + period / 2; ++i)
            peak = std::max(peak, std::fabs(out.left[static_cast<size_t>(i)] - in[static_cast<size_t>(i)]));
        ASSERT_GT(peak, 0.0f) << k;
        // The first repeat has no predecessor to compare with.
        if (k > 1) {
            EXPECT_LE(peak, 0.85f * previous) << "repeat " << k;
        }
        previous = peak;
    }
}

// With feedback 0 the echo alone is output − input: its level against
// 1.3 × 0.6 × the input follows the body voicing.
TEST(fxDelayEchoplex, TheEchoFollowsTheVoicing) {
    SampleRateScope rate(44100.0f);
    const struct {
        double hz, db;
    } points[] = {{50.0, -6.25}, {100.0, 2.07}, {251.0, -2.62}, {774.0, 0.74}, {1600.0, -1.38}};
    for (const auto& p : points) {
        // A new effect for each frequency keeps one tone's tail out of the next measurement.
        auto fx = settledEchoplex({{fxDelayEchoplex::kFeedback, 0.0f}, {fxDelayEchoplex::kTime, 0.0f}});
        // One 80 ms delay of 3528 frames, then half a second for the filters to reach a steady
        // state. The peak is read from the last 8820 frames, which hold ten cycles even at 50 Hz.
        const size_t n = 3528 + 22050;
        std::vector<float> in(n);
        // The tiny 0.001 level stays where the tape curve is nearly straight, with gain 1.3. A
        // louder sine would mix saturation into the reading.
        for (size_t i = 0; i < n; ++i)
            in[i] = 0.001f * static_cast<float>(std::sin(2.0 * M_PI * p.hz * static_cast<double>(i) / 44100.0));
        const auto out = renderStereo(*fx, in, in, 256);
        float peak = 0.0f;
        for (size_t i = n - 8820; i < n; ++i)
            peak = std::max(peak, std::fabs(out.left[i] - in[i]));
        // The reference is 0.00078, so −6.25 dB at 50 Hz means an echo peak of about 0.00038.
        EXPECT_NEAR(20.0 * std::log10(peak / (1.3 * 0.6 * 0.001)), p.db, 0.15) << p.hz << " Hz";
    }
}

TEST(fxDelayEchoplex, SpreadSendsTheEchoesAcross) {
    const auto pulse = zorv::test::impulse(8000, 0, 0.1f);
    const auto none = silence(pulse.size());
    // With a floor of 0 any deviation counts, so a side without echo must match its input exactly.
    auto echoed = [](const std::vector<float>& out, const std::vector<float>& in) {
        return !echoFrames(out, in, 0.0f).empty();
    };
    // At 0.5 each input echoes on its own side, at 1 both echo on the right, and at 0 both on the
    // left.
    for (float spread : {0.5f, 1.0f, 0.0f}) {
        {
            auto fx = settledEchoplex({{fxDelayEchoplex::kSpread, spread}, {fxDelayEchoplex::kTime, 0.0f}});
            const auto out = renderStereo(*fx, pulse, none);
            EXPECT_EQ(echoed(out.left, pulse), spread != 1.0f) << spread;  // else exactly inL
            EXPECT_EQ(echoed(out.right, none), spread == 1.0f) << spread;  // else exactly 0
        }
        {
            auto fx = settledEchoplex({{fxDelayEchoplex::kSpread, spread}, {fxDelayEchoplex::kTime, 0.0f}});
            const auto out = renderStereo(*fx, none, pulse);
            EXPECT_EQ(echoed(out.left, none), spread == 0.0f) << spread;
            EXPECT_EQ(echoed(out.right, pulse), spread != 0.0f) << spread;
        }
    }
}

TEST(fxDelayEchoplex, OneChannelRunsTheLeftLineAlone) {
    // No settling here: the test needs only the right line's write position before the render, to
    // show that one channel leaves it alone.
    auto fx = settledEchoplex({{fxDelayEchoplex::kTime, 0.0f}}, 0);
    const int32_t rightWrite = fx->head(1).line.writePosition();
    fx->seedWobble(5);
    Random15 expected;
    expected.seed(5);
    const auto pulse = zorv::test::impulse(8000, 0, 0.1f);
    const std::vector<float> sentinel(pulse.size(), 7.0f);
    // The second output starts filled with 7 and must keep it. One block of 8000 covers the whole
    // pulse, so the wobble is drawn once.
    const auto out = renderWide(*fx, {pulse, pulse}, 1, 8000, 7.0f);
    EXPECT_EQ(fx->wobble(0), tapeWobble(fxDelayEchoplex::kWobbleMin, fxDelayEchoplex::kWobbleMax, expected.next()));
    EXPECT_EQ(fx->head(1).line.writePosition(), rightWrite);
    EXPECT_EQ(out[1], sentinel);
    EXPECT_FALSE(echoFrames(out[0], pulse).empty());
    // Two channels draw left, then right.
    renderStereo(*fx, pulse, pulse, 8000);
    // The generator has advanced once so far. Had the one-channel render also drawn for the right
    // side, this value would no longer match.
    const float left = tapeWobble(fxDelayEchoplex::kWobbleMin, fxDelayEchoplex::kWobbleMax, expected.next());
    EXPECT_EQ(fx->wobble(0), left);
    EXPECT_EQ(fx->wobble(1), tapeWobble(fxDelayEchoplex::kWobbleMin, fxDelayEchoplex::kWobbleMax, expected.next()));
}

TEST(fxDelayEchoplex, ALongSyncedTimePlaysAtTheBound) {
    // Four seconds would be 384000 frames at 96000 and 352800 at 88200. Both exceed 265039, so the
    // target stops there while the text still reads 1/1.
    for (float fs : {96000.0f, 88200.0f}) {
        SampleRateScope rate(fs);
        auto fx = settledEchoplex(
            {{fxDelayEchoplex::kSync, 0.0f}, {fxDelayEchoplex::kTime, 1.0f}, {fxDelayEchoplex::kFeedback, 0.0f}},
            40000);
        EXPECT_EQ(fx->getParameterText(fxDelayEchoplex::kTime), L"1/1");
        EXPECT_EQ(fx->head(0).line.target(), 265039.0f);
        // The input runs 961 frames past the bound, so the first echo falls inside the render.
        const auto in = zorv::test::impulse(266000, 0, 0.1f);
        const auto out = renderStereo(*fx, in, in, 4096);
        const auto frames = echoFrames(out.left, in);
        ASSERT_FALSE(frames.empty()) << fs;
        EXPECT_GE(frames.front(), 265039 - 18) << fs;
        EXPECT_LE(fx->head(0).line.current(), 265039.0f);
    }
}

}  // namespace
