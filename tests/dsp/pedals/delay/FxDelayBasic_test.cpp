/*
 * Tests a mono feedback delay on two levels: the target, glide position and contents of its delay
 * line, and the audio it renders. Most audio tests start from a helper that sets the knobs,
 * switches the effect on and can play silence until the gliding delay time has settled. Expected
 * echoes come from arithmetic on the sample rate, or from a second delay line stepped by hand. The
 * remaining tests cover labels, out-of-range and NaN settings, tempo and rate changes, and delays
 * longer than the line. Expected sample counts hold at the shared rate that the test sets first.
 */
#include "dsp/pedals/delay/FxDelayBasic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();


// A delay at the current shared rate, switched on, its glide settled on the
// target (silence long enough for any time below a second).
std::unique_ptr<FxDelayBasic> settledDelay(std::initializer_list<std::pair<int32_t, float>> settings,
                                           int32_t settle = 8192) {
    auto fx = std::make_unique<FxDelayBasic>();
    // Knobs are set before switching on, so the glide heads for the final target from its first
    // sample.
    for (const auto& [index, value] : settings)
        fx->setParameter(index, value);
    enable(*fx);
    // A settle of 0 adds no silence here; the line has then moved only by what switching on
    // played.
    renderMono(*fx, std::vector<float>(static_cast<std::size_t>(settle), 0.0f), 4096);
    return fx;
}

TEST(FxDelayBasic, IsRegisteredAsAMonoDelayWithFiveParameters) {
    auto fx = DSPLib::createFxById("VESK.Delay");
    ASSERT_TRUE(fx);
    // The registry hands back a base pointer, so the cast proves that the id is bound to this very
    // class.
    EXPECT_NE(dynamic_cast<FxDelayBasic*>(fx.get()), nullptr);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(fx->getNumParameters(), 5);
    const float defaults[] = {0.6f, 0.6f, 0.6f, 0.0f, 1.0f};
    const wchar_t* texts[] = {L"600ms", L"6.0", L"6.0", L"0.0", L"OFF"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
        EXPECT_EQ(fx->getParameterText(i), texts[i]) << i;
        EXPECT_EQ(fx->getParameterName(i), std::to_wstring(i));
    }
}

TEST(FxDelayBasic, FreeTimeTargetsAndLabels) {
    SampleRateScope rate(44100.0f);
    auto fx = std::make_unique<FxDelayBasic>();
    const struct {
        float v;
        float target;
        const wchar_t* label;
    } cases[] = {
        {0.0f, 44.1f, L"1.00ms"},     {0.003f, 176.27f, L"4.00ms"},  {0.02f, 925.22f, L"21.0ms"},
        {0.1f, 4449.69f, L"101ms"},   {0.6f, 26477.64f, L"600ms"},   {1.0f, 44100.0f, L"1000ms"},
        // Outside 0..1 or NaN: limited where used, stored as given.
        {-0.5f, 44.1f, L"1.00ms"},    {3.0f, 44100.0f, L"1000ms"},   {kNaN, 44.1f, L"1.00ms"},
    };
    for (const auto& c : cases) {
        // The free time is linear: 0.001 + 0.999 · v seconds, times the rate. For v = 0.1 that is
        // 0.1009 s, or 4449.69 samples, and the label rounds it to 101 ms.
        fx->setParameter(FxDelayBasic::kTime, c.v);
        EXPECT_NEAR(fx->delayLine().target(), c.target, 0.01f) << c.v;
        EXPECT_EQ(fx->getParameterText(FxDelayBasic::kTime), c.label) << c.v;
        const float stored = fx->getParameter(FxDelayBasic::kTime);
        // NaN never equals itself, so a stored NaN has to be recognised separately.
        EXPECT_TRUE(stored == c.v || (std::isnan(stored) && std::isnan(c.v))) << c.v;
    }
}

TEST(FxDelayBasic, SyncedTimeFollowsTheDivisionTable) {
    SampleRateScope rate(44100.0f);
    auto fx = std::make_unique<FxDelayBasic>();
    // The switch is inverted: 0 turns sync on and 1 turns it off.
    fx->setParameter(FxDelayBasic::kSync, 0.0f);
    EXPECT_EQ(fx->getParameterText(FxDelayBasic::kSync), L"ON");
    const struct {
        float v;
        const wchar_t* label;
        float target;  // at 60 BPM
    } cases[] = {
        {1.0f, L"1/1", 176400.0f},        // four beats of a second
        {0.0f, L"1/32", 5512.5f},
        {1.0f / 13.0f - 1e-6f, L"1/32", 5512.5f},
        {0.999f, L"1/2d", 132300.0f},
        {0.6f, L"1/4", 44100.0f},
        {kNaN, L"1/32", 5512.5f},
    };
    for (const auto& c : cases) {
        // At 60 BPM a beat is 44100 samples, so "1/32", an eighth of a beat, is 5512.5. The cases
        // fit steps of 1/13: 0.6 · 13 = 7.8 falls in step 7, "1/4", and 0.999 stays in step 12, so
        // "1/1" needs the full 1.0.
        fx->setParameter(FxDelayBasic::kTime, c.v);
        EXPECT_EQ(fx->getParameterText(FxDelayBasic::kTime), c.label) << c.v;
        EXPECT_EQ(fx->delayLine().target(), c.target) << c.v;
    }
}

TEST(FxDelayBasic, AtExactlyHalfTheTimeIsSyncedWhileTheTextsReadFree) {
    SampleRateScope rate(44100.0f);
    auto fx = std::make_unique<FxDelayBasic>();
    fx->setParameter(FxDelayBasic::kTime, 0.6f);
    const struct {
        float sync;
        const wchar_t* switchText;
        const wchar_t* timeText;
    } cases[] = {
        {1.0f, L"OFF", L"600ms"},
        {0.5f, L"OFF", L"1000ms"},  // "1/4" at 60 BPM, shown in ms
        {0.49f, L"ON", L"1/4"},
        {0.51f, L"OFF", L"600ms"},
        {kNaN, L"ON", L"1/4"},      // read as 0
    };
    for (const auto& c : cases) {
        // The knob time stays at 0.6 throughout, so a free delay reads 600 ms and a synced one is
        // a quarter note. At 0.5 the two readings mix: the length is the synced one second, while
        // the format is that of a free time.
        fx->setParameter(FxDelayBasic::kSync, c.sync);
        EXPECT_EQ(fx->getParameterText(FxDelayBasic::kSync), c.switchText) << c.sync;
        EXPECT_EQ(fx->getParameterText(FxDelayBasic::kTime), c.timeText) << c.sync;
    }
}

TEST(FxDelayBasic, EchoesRepeatEveryDelayScaledByTheFeedback) {
    SampleRateScope rate(48000.0f);
    for (float feedback : {0.0f, 0.6f, 1.0f}) {
        auto fx = settledDelay({{FxDelayBasic::kTime, 0.0f},
                                {FxDelayBasic::kTone, 1.0f},
                                {FxDelayBasic::kLevel, 0.6f},
                                {FxDelayBasic::kFeedback, feedback}});
        // The glide rests a hair short of 48 samples (the snap never fires).
        EXPECT_NEAR(fx->delayLine().current(), 48.0f, 2e-4f);
        // The glide moves by 1 % of the remaining distance, and near 48 a float can no longer take
        // a step once about 0.0002 samples remain.
        EXPECT_NE(fx->delayLine().current(), 48.0f);
        const std::vector<float> out = renderMono(*fx, zorv::test::impulse(48 * 12), 64);
        // The dry impulse comes out at full size; the level knob scales just the echo.
        EXPECT_EQ(out[0], 1.0f);
        for (int k = 0; k < 11; ++k) {
            // For feedback 0 this relies on pow(0, 0) being 1: the first echo is still 0.6 and the
            // later ones are 0. For feedback 0.6, repeat 2 is 0.6 · 0.36 = 0.216.
            const float expected = 0.6f * std::pow(feedback, static_cast<float>(k));
            // The line is read after the write in the same step, so a 48-sample delay first sounds
            // at index 47. The fed-back echo is written one step later, which makes the spacing a
            // full 48: 47, 95, 143.
            const std::size_t at = static_cast<std::size_t>(47 + 48 * k);
            EXPECT_NEAR(out[at], expected, 1e-3f) << feedback << " repeat " << k;
            EXPECT_LE(std::fabs(out[at]), 0.6f + 1e-6f) << "never grows";
            // The two samples just before a repeat are left out, because a delay slightly under 48
            // lets interpolation put a trace of the echo there.
            for (std::size_t i = at - 40; i < at - 2; ++i)
                ASSERT_NEAR(out[i], 0.0f, 1e-6f) << "nothing between repeats: " << i;
        }
    }
}

TEST(FxDelayBasic, ToneOneLeavesTheEchoUntouched) {
    // The 0 dB shelf is the identity: dry + level · (the line's own read), bit for bit.
    SampleRateScope rate(48000.0f);
    auto fx = settledDelay({{FxDelayBasic::kTone, 1.0f}, {FxDelayBasic::kTime, 0.01f}, {FxDelayBasic::kFeedback, 0.7f}},
                           0);
    // The switch-on played this many samples of silence through the chain.
    const int32_t played = fx->delayLine().writePosition();
    const std::vector<float> in = zorv::test::noise(6000, 4, 0.5);
    const std::vector<float> out = renderMono(*fx, in, 100);

    DelayLine reference;
    // Knob 0.01 gives 0.01099 s, or 527.52 samples, so the comparison also covers reads between
    // two samples.
    reference.setTarget(DelayTime::freeSamples(DelayTime::linearSeconds(0.01f, 0.001, 0.999), 48000.0f));
    float echo = 0.0f;
    // The order matters: glide, write, then read. The echo written back is the one read in the
    // step before, so reading first would shift each repeat and break the exact match.
    auto step = [&](float x) {
        reference.glide(0.01, 0.0001);
        reference.write(echo * 0.7f + x);
        echo = reference.read();
        return echo * 0.6f;
    };
    // The reference must pass through the same silent samples, or its glide would lag behind the
    // effect's and the reads would differ.
    for (int32_t i = 0; i < played; ++i)
        step(0.0f);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i] + step(in[i])) << i;
}

TEST(FxDelayBasic, ToneZeroShelvesTheEchoes) {
    // Measured on the echo alone (output minus input) against tone 1, so the
    // line's interpolation cancels: −18 dB above 1500 Hz on a gentle slope.
    SampleRateScope rate(44100.0f);
    auto echoOf = [](float tone) {
        auto fx = settledDelay({{FxDelayBasic::kTime, 0.0f},
                                {FxDelayBasic::kTone, tone},
                                {FxDelayBasic::kFeedback, 0.0f},
                                {FxDelayBasic::kLevel, 1.0f}});
        const std::vector<float> in = zorv::test::impulse(4096);
        std::vector<float> out = renderMono(*fx, in);
        // With level 1 and feedback 0, taking the dry input away leaves a single unscaled echo,
        // which is the impulse response to measure.
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] -= in[i];
        return out;
    };
    const std::vector<float> dark = echoOf(0.0f), flat = echoOf(1.0f);
    auto magnitude = [](const std::vector<float>& h, double f) {
        std::complex<double> sum = 0.0;
        // A direct Fourier sum at one frequency, so the test points need not fall on the bins of a
        // transform.
        for (std::size_t n = 0; n < h.size(); ++n)
            sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(n) / 44100.0);
        return std::abs(sum);
    };
    const struct {
        double hz, db;
    } points[] = {{100.0, -0.4}, {1500.0, -9.0}, {15000.0, -17.7}};
    // Dividing by the tone-1 echo removes the loss from reading at 44.1 samples, which both share.
    // The 1500 Hz point sits halfway down the 18 dB shelf, at −9 dB.
    for (const auto& p : points)
        EXPECT_NEAR(20.0 * std::log10(magnitude(dark, p.hz) / magnitude(flat, p.hz)), p.db, 0.05) << p.hz;
}

TEST(FxDelayBasic, LevelZeroPassesTheInputAndZeroFramesChangeNothing) {
    auto fx = settledDelay({{FxDelayBasic::kLevel, 0.0f}}, 0);
    const std::vector<float> in = zorv::test::noise(5000, 8, 0.9);
    EXPECT_EQ(renderMono(*fx, in), in);

    const float current = fx->delayLine().current();
    const int32_t position = fx->delayLine().writePosition();
    float x = 0.5f, y = 7.0f;
    float* ins[] = {&x};
    float* outs[] = {&y};
    // A block with no frames must leave the output marker 7.0, the glide and the write position as
    // they were; even one processed sample would move the position.
    fx->processBlock(FxBlock{1, 0, ins, outs, ins});
    EXPECT_EQ(fx->delayLine().current(), current);
    EXPECT_EQ(fx->delayLine().writePosition(), position);
    EXPECT_EQ(y, 7.0f);
}

TEST(FxDelayBasic, FeedbackAndLevelOutsideTheirRangeAreLimitedWhereUsed) {
    SampleRateScope rate(48000.0f);
    for (float wild : {2.0f, 1e9f, std::numeric_limits<float>::infinity()}) {
        auto fx = settledDelay(
            {{FxDelayBasic::kTime, 0.0f}, {FxDelayBasic::kTone, 1.0f}, {FxDelayBasic::kFeedback, wild}, {FxDelayBasic::kLevel, wild}});
        EXPECT_EQ(fx->getParameter(FxDelayBasic::kFeedback), wild);
        const std::vector<float> out = renderMono(*fx, zorv::test::impulse(48 * 40));
        // Index 0 holds the dry impulse and is skipped. Without limiting, an infinite gain would
        // produce infinities or NaN, and neither passes this bound.
        for (std::size_t i = 1; i < out.size(); ++i)
            ASSERT_LE(std::fabs(out[i]), 1.0f + 1e-6f) << wild << " at " << i;  // full level, full feedback at most
        // This is the 39th echo, after 38 trips round the loop at full feedback, and it must still
        // have nearly its whole height.
        EXPECT_NEAR(out[47 + 48 * 38], 1.0f, 1e-2f) << wild;
    }
    // NaN feedback and level count as 0: the dry alone.
    auto fx = settledDelay({{FxDelayBasic::kFeedback, kNaN}, {FxDelayBasic::kLevel, kNaN}}, 0);
    const std::vector<float> in = zorv::test::noise(3000, 2);
    EXPECT_EQ(renderMono(*fx, in), in);
}

TEST(FxDelayBasic, ASyncedTimeFollowsTheTempoThroughTheGlide) {
    SampleRateScope rate(44100.0f);
    auto fx = settledDelay({{FxDelayBasic::kSync, 0.0f}, {FxDelayBasic::kTime, 0.6f}}, 0);  // "1/4"
    ASSERT_EQ(fx->delayLine().target(), 44100.0f);
    renderMono(*fx, std::vector<float>(4096, 0.0f), 4096);
    const float before = fx->delayLine().current();
    // At this length the 1 % step becomes too small for a float about 0.2 samples short of the
    // target, hence the tolerance.
    ASSERT_NEAR(before, 44100.0f, 0.25f);

    fx->setTempo(120.0f);
    EXPECT_EQ(fx->delayLine().target(), 22050.0f);
    float previous = before;
    const std::vector<float> one(1, 0.0f);
    for (int i = 0; i < 3000; ++i) {
        // One sample per render lets each step of the glide be checked. The largest is the first,
        // about 1 % of 22050, or 220.5 samples; after that they shrink.
        renderMono(*fx, one, 1);
        const float now = fx->delayLine().current();
        ASSERT_LE(now, previous) << i;
        ASSERT_LE(previous - now, 0.01f * (before - 22050.0f) + 0.01f) << "a glide, not a jump: " << i;
        previous = now;
    }
    EXPECT_NEAR(previous, 22050.0f, 0.2f);

    // Tempos the base refuses change neither the tempo nor the time.
    for (float bad : {0.0f, -90.0f, kNaN, std::numeric_limits<float>::infinity()}) {
        fx->setTempo(bad);
        EXPECT_EQ(fx->getTempo(), 120.0f);
        EXPECT_EQ(fx->delayLine().target(), 22050.0f);
    }
    // So fast that a division is shorter than one sample: a 1-sample target.
    fx->setParameter(FxDelayBasic::kTime, 0.0f);
    // Sync is still on, so time 0 means "1/32". At a million BPM a beat is 2.646 samples and an
    // eighth of it 0.33, which is raised to 1.
    fx->setTempo(1e6f);
    EXPECT_EQ(fx->delayLine().target(), 1.0f);

    // A free time stays.
    fx->setParameter(FxDelayBasic::kSync, 1.0f);
    fx->setParameter(FxDelayBasic::kTime, 0.6f);
    const float free = fx->delayLine().target();
    fx->setTempo(75.0f);
    EXPECT_EQ(fx->delayLine().target(), free);
}

TEST(FxDelayBasic, ARateChangeRestartsTheLineWhileRefreshOnlyEmptiesIt) {
    SampleRateScope rate(44100.0f);
    auto fx = settledDelay({{FxDelayBasic::kTime, 0.1f}}, 0);
    renderMono(*fx, zorv::test::noise(6000, 3));
    const DelayLine& line = fx->delayLine();
    const int32_t position = line.writePosition();
    const float current = line.current();
    ASSERT_GT(position, 0);

    fx->refresh();
    // A refresh clears the samples but keeps the write position and the glide, so the delay time
    // does not sweep up again afterwards.
    EXPECT_EQ(line.writePosition(), position);
    EXPECT_EQ(line.current(), current);
    for (int i = 0; i < line.capacity(); ++i)
        ASSERT_EQ(line.samples()[i], 0.0f) << i;

    renderMono(*fx, zorv::test::noise(6000, 3));
    // The shared rate has to change first, because the effect works out its new target from it in
    // the next call: 0.1009 · 48000 = 4843.2.
    LibCommon::setSharedSampleRate(48000.0f);
    fx->sampleRateChanged();
    EXPECT_EQ(line.writePosition(), 0);
    EXPECT_EQ(line.current(), 0.0f);
    EXPECT_NEAR(line.target(), 0.1009f * 48000.0f, 0.01f);
    EXPECT_EQ(fx->getParameter(FxDelayBasic::kTime), 0.1f);
    for (int i = 0; i < line.capacity(); ++i)
        ASSERT_EQ(line.samples()[i], 0.0f) << i;
    // The first echoes glide up again from nothing.
    renderMono(*fx, std::vector<float>(100, 0.0f), 100);
    EXPECT_GT(line.current(), 0.0f);
    // From 0, a hundred steps of 1 % cover 1 − 0.99^100, about 63 % of the way, or some 3070 of
    // 4843 samples.
    EXPECT_LT(line.current(), line.target() * 0.7f);
}

TEST(FxDelayBasic, SwitchingOffAndOnLeavesNoOldEcho) {
    // The switch point clears the line and the echo memories, so silence
    // after switching on stays silent: no last read re-enters the loop.
    SampleRateScope rate(48000.0f);
    auto fx = settledDelay({{FxDelayBasic::kTime, 0.0f}, {FxDelayBasic::kFeedback, 0.9f}}, 0);
    renderMono(*fx, zorv::test::sine(440.0, 48000.0, 4000, 0.8), 64);
    fx->setEnabled(false);
    renderMono(*fx, std::vector<float>(512, 0.0f), 64);
    // The test means something only if the effect has really reached bypass, so this stops it
    // otherwise.
    ASSERT_TRUE(fx->isBypassed());
    fx->setEnabled(true);
    const std::vector<float> out = renderMono(*fx, std::vector<float>(4096, 0.0f), 64);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(FxDelayBasic, TheLongestSyncedTimesStayInsideTheLine) {
    // "1/1" and "1/2d" at slow tempi and high rates pass the 265041-sample
    // line; they play at its longest delay instead of reading outside it.
    const struct {
        float rate, bpm, v, target;
    } cases[] = {
        {96000.0f, 60.0f, 1.0f, 265039.0f},  // 384000 asked
        {96000.0f, 60.0f, 0.999f, 265039.0f},  // "1/2d": 288000
        {88200.0f, 79.0f, 1.0f, 265039.0f},
        {44100.0f, 39.0f, 1.0f, 265039.0f},
        {44100.0f, 40.0f, 1.0f, 264600.0f},  // just fits
    };
    for (const auto& c : cases) {
        SampleRateScope rate(c.rate);
        auto fx = std::make_unique<FxDelayBasic>();
        fx->setTempo(c.bpm);
        fx->setParameter(FxDelayBasic::kSync, 0.0f);
        fx->setParameter(FxDelayBasic::kTime, c.v);
        // At 88200 Hz and 79 BPM four beats take 267949 samples, just over the limit of 265039,
        // which is the line's 265041 less two. At 44100 Hz and 40 BPM they take 264600 and are
        // kept exactly.
        EXPECT_EQ(fx->delayLine().target(), c.target) << c.rate << " Hz, " << c.bpm << " BPM";
    }

    // At 96 kHz the echo comes one line later, less the glide's rest of about
    // 1.6 samples short of the longest delay (ASan watches every read).
    SampleRateScope rate(96000.0f);
    auto fx = settledDelay({{FxDelayBasic::kSync, 0.0f}, {FxDelayBasic::kTime, 1.0f}, {FxDelayBasic::kTone, 1.0f},
                            {FxDelayBasic::kFeedback, 0.0f}, {FxDelayBasic::kLevel, 1.0f}},
                           4096);
    const float current = fx->delayLine().current();
    EXPECT_NEAR(current, 265039.0f, 1.6f);
    const std::vector<float> out = renderMono(*fx, zorv::test::impulse(265041 + 100), 4096);
    double weight = 0.0, moment = 0.0;
    // Interpolation can split the echo over neighbouring samples, so its place is the weighted
    // mean of the indices, starting at 1 to leave out the dry impulse. That mean is the current
    // delay minus one, because the read follows the write.
    for (std::size_t i = 1; i < out.size(); ++i) {
        weight += out[i];
        moment += out[i] * static_cast<double>(i);
    }
    EXPECT_NEAR(weight, 1.0, 1e-4);
    EXPECT_NEAR(moment / weight, static_cast<double>(current) - 1.0, 0.05);
    EXPECT_GT(moment / weight, 265036.0);
}

}  // namespace
