/*
 * Drives a two-voice modulated delay through process and uses the public fields of its voices to
 * look at one stage at a time: LFO shape, phase counter, tap positions, mono mix, stereo width and
 * pan. Rate and depth normally glide to their targets, so tests that need exact numbers pin both
 * with settle before the first sample. A voice reads its delay line before it writes the new
 * input, and several expected values depend on that order. Other tests compare whole runs, where
 * block length and in-place use must not change a single bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/framework/ChorusEngine.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::TestRandom;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One mono sample through the engine; returns the output.
float runOne(ChorusEngine& engine, float x) {
    // process takes one pointer per channel, so even mono needs arrays of pointers. The engine
    // keeps its state, so calling this in a loop equals one long block.
    const float* in[1] = {&x};
    float y = 0.0f;
    float* out[1] = {&y};
    engine.process(in, out, 1, 1);
    return y;
}

// Depth and rate settled, mix 1 (wet only): the wet signal shows the taps directly.
void settle(ChorusEngine::Voice& v, float rate, float depth) {
    // Value and target are set alike, which leaves the glide no distance to cover. The mix is not
    // touched here; a test that wants the wet signal alone sets it itself.
    v.rate = v.rateTarget = rate;
    v.depth = v.depthTarget = depth;
}

TEST(ChorusEngine, NewEngine) {
    ChorusEngine e;
    for (const ChorusEngine::Voice* v : {&e.voiceA, &e.voiceB}) {
        EXPECT_EQ(v->rateTarget, 4.0f);
        EXPECT_EQ(v->rate, 0.08f);
        // 44.1 samples are 1 ms at 44100 Hz. The depth itself starts at 0 and has to glide there,
        // so a new engine begins without modulation.
        EXPECT_FLOAT_EQ(v->depthTarget, 44.1f);
        EXPECT_EQ(v->depth, 0.0f);
        EXPECT_EQ(v->taps, 2);
        EXPECT_EQ(v->shape, 0);
        EXPECT_EQ(v->baseDelayMs, 10.5f);
        // The taps lie 2, 4, 9 and 19 ms behind the base delay: 10.5 + 2 = 12.5 ms is 551.25
        // samples at 44100 Hz.
        const float taps[] = {551.25f, 639.45f, 859.95f, 1300.95f};
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(v->tapDelay[j], taps[j]);
        EXPECT_EQ(v->line.size(), 10000u);
    }
    EXPECT_EQ(e.voiceA.pan, 0.0f);
    EXPECT_EQ(e.voiceB.pan, 1.0f);
    // Side and mid gains are reciprocal, +6 and −6 dB by default.
    EXPECT_FLOAT_EQ(e.sideGain, static_cast<float>(std::pow(10.0, 0.3)));
    EXPECT_FLOAT_EQ(e.midGain, static_cast<float>(std::pow(10.0, -0.3)));
    EXPECT_EQ(e.mix, 0.5f);
    EXPECT_EQ(e.sampleRate, 44100.0f);
}

TEST(ChorusEngine, VoiceDelaysDepthAndSampleRate) {
    ChorusEngine e;
    e.setVoiceDelays(0, 0.0f);  // base 1 ms
    e.setVoiceDelays(1, 1.0f);  // base 20 ms
    // The same tap offsets on a base of 1 ms and of 20 ms: 3 ms is 132.3 samples, and 39 ms is
    // 1719.9.
    const float shortTaps[] = {132.3f, 220.5f, 441.0f, 882.0f};
    const float longTaps[] = {970.2f, 1058.4f, 1278.9f, 1719.9f};
    for (int j = 0; j < 4; ++j) {
        EXPECT_FLOAT_EQ(e.voiceA.tapDelay[j], shortTaps[j]);
        EXPECT_FLOAT_EQ(e.voiceB.tapDelay[j], longTaps[j]);
    }

    // Running state that a rate change keeps.
    e.setVoiceDelays(0, 0.5f);
    std::vector<float> x = zorv::test::noise(300, 3);
    for (float s : x)
        runOne(e, s);
    const int phase = e.voiceA.phase;
    const float rate = e.voiceA.rate;
    const float depth = e.voiceA.depth;
    // Without a phase above 0 the later comparison could not tell a kept counter from one that was
    // reset.
    ASSERT_GT(phase, 0);

    // A new rate empties the delay line and starts writing at 0 again, while phase, rate and depth
    // run on. Whatever is counted in samples is worked out anew: 1 ms of depth becomes 48 samples
    // and 12.5 ms of delay becomes 600.
    e.setSampleRate(48000.0f);
    EXPECT_EQ(e.voiceA.writeIndex, 0);
    EXPECT_TRUE(std::all_of(e.voiceA.line.begin(), e.voiceA.line.end(), [](float s) { return s == 0.0f; }));
    EXPECT_FLOAT_EQ(e.voiceA.depthTarget, 48.0f);
    const float taps48[] = {600.0f, 696.0f, 936.0f, 1416.0f};
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(e.voiceA.tapDelay[j], taps48[j]);
    EXPECT_EQ(e.voiceA.phase, phase);
    EXPECT_EQ(e.voiceA.rate, rate);
    EXPECT_EQ(e.voiceA.depth, depth);

    e.setDepth(0, 1.0f);
    // The full depth knob is 2 ms, which makes 96 samples at 48000 Hz.
    EXPECT_FLOAT_EQ(e.voiceA.depthTarget, 96.0f);
    EXPECT_EQ(e.voiceA.depthKnob, 1.0f);
}

TEST(ChorusEngine, SettersIgnoreBadValues) {
    ChorusEngine e;
    // An untouched engine supplies the expected values, so this test needs no change when a
    // default does.
    const ChorusEngine fresh;
    for (float bad : {-0.01f, 1.01f, kNaN}) {
        e.setDepth(0, bad);
        e.setVoiceDelays(1, bad);
        e.setPan(0, bad);
        e.setGainPair(bad);
        e.setMix(bad);
    }
    for (int badVoice : {-1, 2}) {
        e.setDepth(badVoice, 1.0f);
        e.setRate(badVoice, 9.0f);
        e.setTaps(badVoice, 4);
        e.setVoiceDelays(badVoice, 1.0f);
        e.setPan(badVoice, 0.5f);
    }
    // Tap counts run from 0 to 4; one below and one above must leave the default in place.
    e.setTaps(0, -1);
    e.setTaps(1, 5);
    for (int v = 0; v < 2; ++v) {
        const ChorusEngine::Voice& a = v ? e.voiceB : e.voiceA;
        const ChorusEngine::Voice& b = v ? fresh.voiceB : fresh.voiceA;
        EXPECT_EQ(a.depthKnob, b.depthKnob);
        EXPECT_EQ(a.depthTarget, b.depthTarget);
        EXPECT_EQ(a.rateTarget, b.rateTarget);
        EXPECT_EQ(a.taps, b.taps);
        EXPECT_EQ(a.baseDelayMs, b.baseDelayMs);
        EXPECT_EQ(a.pan, b.pan);
    }
    EXPECT_EQ(e.sideGain, fresh.sideGain);
    EXPECT_EQ(e.mix, fresh.mix);
    // The ends of the ranges are taken, and so are zero taps.
    e.setTaps(0, 0);
    e.setTaps(1, 4);
    e.setMix(1.0f);
    EXPECT_EQ(e.voiceA.taps, 0);
    EXPECT_EQ(e.voiceB.taps, 4);
    EXPECT_EQ(e.mix, 1.0f);
}

// The shapes in double, from their definitions: a cosine, a triangle
// starting at +1, and ramps rising over 90 % or 10 % of the whole period.
double referenceShape(int shape, double rate, double fs, int t) {
    const double period = fs / rate;
    switch (shape) {
        case 0:
            return std::cos(2.0 * M_PI * rate * t / fs);
        case 1: {
            const double phase = std::fmod(t, period) / period;  // 0..1
            // The triangle goes from +1 at phase 0 to −1 at 0.5 and back. At 0.25 it is |1 − 2| −
            // 1 = 0.
            return std::fabs(4.0 * phase - 2.0) - 1.0;
        }
        default: {
            const int whole = static_cast<int>(period);
            // For 4 Hz at 44100 Hz the period is 11025 samples, and the rise takes 9922 of them
            // for shape 2 or 1102 for shape 3, rounded down. The remainder of the period falls
            // back, so the ramp has no jump.
            const int rise = static_cast<int>(whole * (shape == 2 ? 0.9 : 0.1));
            const int m = t % whole;
            const double h = m < rise ? double(m) / rise : 1.0 - double(m - rise) / (whole - rise);
            return 2.0 * h - 1.0;
        }
    }
}

TEST(ChorusEngine, ShapesMatchReferenceOverTwoPeriods) {
    for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(shape);
        ChorusEngine e;
        e.voiceA.shape = shape;
        settle(e.voiceA, 4.0f, 0.0f);
        double worst = 0.0;
        for (int t = 0; t < 2 * 11025; ++t) {
            // The counter is read before the sample is processed; lfoValue afterwards belongs to
            // that same t. Reading the counter after runOne would be one step ahead.
            ASSERT_EQ(e.voiceA.phase, t % 11025);
            runOne(e, 0.0f);
            worst = std::max(worst, std::fabs(e.voiceA.lfoValue - referenceShape(shape, 4.0, 44100.0, t % 11025)));
        }
        EXPECT_LT(worst, 2e-5);
    }
}

TEST(ChorusEngine, CounterWrapsAfterOnePeriod) {
    ChorusEngine e;
    settle(e.voiceA, 4.0f, 0.0f);
    // At 4 Hz the counter takes the values 0 to 11024. After 11024 samples it stands on the last
    // of them, and one more brings it back to 0.
    for (int i = 0; i < 11024; ++i)
        runOne(e, 0.0f);
    EXPECT_EQ(e.voiceA.phase, 11024);
    runOne(e, 0.0f);
    EXPECT_EQ(e.voiceA.phase, 0);
}

TEST(ChorusEngine, ReadWrapsAroundTheLine) {
    // Write index 0 and a delay of 0.5 samples: position −0.5 reads 9999 and 0 half and half.
    ChorusEngine e;
    e.mix = 1.0f;
    e.voiceA.taps = 1;
    settle(e.voiceA, 4.0f, 0.0f);
    e.voiceA.tapDelay[0] = 0.5f;
    e.voiceA.line[9999] = 2.0f;
    e.voiceA.line[0] = 4.0f;
    // 0.5 · 2 + 0.5 · 4 = 3. If the input were written before the read, line[0] would already hold
    // 100 and the result would be 51.
    EXPECT_FLOAT_EQ(runOne(e, 100.0f), 3.0f);
    EXPECT_EQ(e.voiceA.line[0], 100.0f);  // written after the read
    EXPECT_EQ(e.voiceA.writeIndex, 1);
}

TEST(ChorusEngine, TapSignsAlternate) {
    // A ramp in the line makes each tap read its own position: the LFO starts
    // at +1 (cosine at phase 0), so taps 0 and 2 read depth samples further
    // back and taps 1 and 3 depth samples nearer.
    auto wetWithTaps = [](int taps) {
        ChorusEngine e;
        e.mix = 1.0f;
        e.voiceA.taps = taps;
        settle(e.voiceA, 4.0f, 20.0f);
        for (int k = 0; k < ChorusEngine::kLineLength; ++k)
            e.voiceA.line[k] = static_cast<float>(k);
        // With line[k] = k and the write index at 5000, a tap with delay d reads 5000 − d, so the
        // output tells where it read.
        e.voiceA.writeIndex = 5000;
        return runOne(e, 0.0f);
    };
    const ChorusEngine ref;
    const float sign[] = {+1.0f, -1.0f, +1.0f, -1.0f};
    float previous = 0.0f;
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        const float total = wetWithTaps(j + 1);
        // Adding one tap at a time and subtracting the previous total isolates tap j. Tap 0 reads
        // 5000 − 571.25 = 4428.75, tap 1 reads 5000 − 619.45 = 4380.55. The tolerance is about one
        // float step at the four-tap total of some 16648.
        EXPECT_NEAR(total - previous, 5000.0f - (ref.voiceA.tapDelay[j] + sign[j] * 20.0f), 2e-3);
        previous = total;
    }
}

TEST(ChorusEngine, MonoImpulseResponse) {
    // Unmodulated single tap at 551.25 samples: the impulse lands 0.75 at 551 and 0.25 at 552.
    ChorusEngine e;
    // Voice B keeps its default taps, which would add to the output within these 600 samples if
    // mono used that voice. The expected values have no share of it.
    e.voiceA.taps = 1;
    settle(e.voiceA, 4.0f, 0.0f);
    e.setMix(0.4f);
    std::vector<float> x = zorv::test::impulse(600);
    std::vector<float> y(600);
    const float* in[1] = {x.data()};
    float* out[1] = {y.data()};
    e.process(in, out, 600, 1);
    for (int i = 0; i < 600; ++i) {
        const float wet = i == 551 ? 0.75f : i == 552 ? 0.25f : 0.0f;
        // At mix 0.4 the dry impulse leaves 0.6 at sample 0, and the delayed one 0.3 at 551 and
        // 0.1 at 552.
        EXPECT_FLOAT_EQ(y[i], 0.6f * x[i] + 0.4f * wet) << i;
    }
}

TEST(ChorusEngine, StereoWidthAndPan) {
    ChorusEngine e;
    for (ChorusEngine::Voice* v : {&e.voiceA, &e.voiceB}) {
        v->taps = 1;
        settle(*v, 4.0f, 0.0f);
    }
    e.setPan(0, 0.3f);
    e.setPan(1, 0.8f);
    e.setGainPair(0.25f);
    e.setMix(0.6f);
    // Impulse in the left at 0 and in the right (half height) at 10.
    const int n = 600;
    std::vector<float> l = zorv::test::impulse(n), r = zorv::test::impulse(n, 10, 0.5f);
    std::vector<float> ol(n), orr(n);
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    e.process(in, out, n, 2);
    // A gain knob of 0.25 means +3 dB for the side signal, and the mid gain is its reciprocal.
    const float sg = static_cast<float>(std::pow(10.0, 3.0 / 20.0));
    const float mg = 1.0f / sg;
    for (int i = 0; i < n; ++i) {
        // Voice A carries the left input and voice B the right one, which is half as high and 10
        // samples later; each has the single tap at 551.25 samples.
        const float wa = i == 551 ? 0.75f : i == 552 ? 0.25f : 0.0f;
        const float wb = i == 561 ? 0.375f : i == 562 ? 0.125f : 0.0f;
        const float side = (wa - wb) * 0.5f * sg, mid = (wa + wb) * 0.5f * mg;
        const float a = mid + side, b = mid - side;
        // Pan 0.3 sends 0.7 of voice A to the left and 0.3 to the right; pan 0.8 sends 0.2 and 0.8
        // of voice B. At sample 551 a is about 0.795 and b about −0.264, so the left output is 0.6
        // · (0.557 − 0.053), about 0.302.
        EXPECT_NEAR(ol[i], (0.2f * b + 0.7f * a) * 0.6f + 0.4f * l[i], 1e-6) << i;
        EXPECT_NEAR(orr[i], (0.8f * b + 0.3f * a) * 0.6f + 0.4f * r[i], 1e-6) << i;
    }
}

// A stereo engine with every kind of modulation moving.
ChorusEngine modulatedEngine() {
    ChorusEngine e;
    e.voiceA.shape = 0;
    e.voiceB.shape = 1;
    e.setTaps(0, 4);
    e.setTaps(1, 3);
    // The setters move only the targets, so rate and depth are still gliding when processing
    // starts. State that advanced per call instead of per sample would make the output depend on
    // the block length.
    e.setRate(0, 3.1f);
    e.setRate(1, 0.7f);
    e.setDepth(0, 0.9f);
    e.setDepth(1, 0.6f);
    e.setVoiceDelays(1, 0.8f);
    return e;
}

TEST(ChorusEngine, BlockLengthsAndInPlaceGiveTheSameOutput) {
    const int n = 20000;  // one call longer than the scratch
    const std::vector<float> l = zorv::test::noise(n, 11), r = zorv::test::noise(n, 12);
    std::vector<float> refL(n), refR(n);
    {
        ChorusEngine e = modulatedEngine();
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {refL.data(), refR.data()};
        e.process(in, out, n, 2);
    }
    // Runs a fresh engine over the same input in pieces whose lengths come from nextBlock, the
    // last one cut to fit. In place, the output buffers start as copies of the input and are then
    // read and overwritten by the same call.
    auto chunked = [&](auto nextBlock, bool inPlace) {
        ChorusEngine e = modulatedEngine();
        std::vector<float> yl(n), yr(n);
        if (inPlace) {
            yl = l;
            yr = r;
        }
        for (int start = 0; start < n;) {
            const int m = std::min(nextBlock(), n - start);
            const float* in[2] = {(inPlace ? yl.data() : l.data()) + start, (inPlace ? yr.data() : r.data()) + start};
            float* out[2] = {yl.data() + start, yr.data() + start};
            // Lives for one round of the loop and is made after the buffers, so it covers the
            // process call alone.
            AllocationGuard guard;
            e.process(in, out, m, 2);
            start += m;
        }
        EXPECT_EQ(yl, refL);
        EXPECT_EQ(yr, refR);
    };
    for (int block : {1, 17, 64, 4096}) {
        SCOPED_TRACE(block);
        chunked([block] { return block; }, false);
    }
    TestRandom random(5);
    chunked([&] { return random.between(1, 5000); }, false);
    chunked([] { return 333; }, true);
}

TEST(ChorusEngine, NothingWrittenWithoutFramesOrChannels) {
    ChorusEngine e;
    float x[4] = {1, 2, 3, 4}, y[4] = {9, 9, 9, 9};
    const float* in[1] = {x};
    float* out[1] = {y};
    e.process(in, out, 4, 0);
    e.process(in, out, 0, 1);
    e.process(in, out, -3, 1);
    for (float s : y)
        EXPECT_EQ(s, 9.0f);
    // The write index shows that these calls leave the engine's state alone, not only the output
    // buffer.
    EXPECT_EQ(e.voiceA.writeIndex, 0);
}

TEST(ChorusEngine, UnusableRateHoldsTheLfo) {
    // Besides zero, negative, NaN and infinity, two finite rates have no usable period: 50000 Hz
    // gives less than one sample, and 1e-6 Hz gives 4.41e10 samples, more than a 32-bit int holds.
    const float rates[] = {0.0f, -2.0f, kNaN, std::numeric_limits<float>::infinity(), 50000.0f, 1e-6f};
    for (int shape = 0; shape < 4; ++shape) {
        for (float rate : rates) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " rate " << rate);
            ChorusEngine e;
            e.voiceA.shape = shape;
            settle(e.voiceA, 4.0f, 10.0f);
            for (int i = 0; i < 100; ++i)
                runOne(e, 0.1f);
            const float held = e.voiceA.lfoValue;
            const int phase = e.voiceA.phase;
            // Rate and target change together, so the bad rate applies from the next sample on and
            // no glide through usable values moves the LFO first.
            e.voiceA.rate = e.voiceA.rateTarget = rate;
            float y = 0.0f;
            for (int i = 0; i < 100; ++i)
                y = runOne(e, 0.1f);
            EXPECT_EQ(e.voiceA.lfoValue, held);
            EXPECT_EQ(e.voiceA.phase, phase);
            EXPECT_TRUE(std::isfinite(y));
        }
    }
}

TEST(ChorusEngine, LongestDelaysFitTheLinesAt192k) {
    // Under the address sanitizer this also proves every read stays inside the lines.
    ChorusEngine e;
    e.setSampleRate(192000.0f);
    for (int v = 0; v < 2; ++v) {
        e.setVoiceDelays(v, 1.0f);
        e.setDepth(v, 1.0f);
        e.setTaps(v, 4);
        e.setRate(v, 10.0f);
    }
    e.voiceB.shape = 2;
    // The longest tap is 39 ms or 7488 samples at 192000 Hz, and the full depth adds 384. The sum
    // of 7872 stays below the line length of 10000.
    EXPECT_FLOAT_EQ(e.voiceA.tapDelay[3] + e.voiceA.depthTarget, 7872.0f);
    const int n = 60000;
    std::vector<float> l = zorv::test::noise(n, 1), r = zorv::test::noise(n, 2);
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {l.data(), r.data()};
    e.process(in, out, n, 2);
    // The depth has to be practically at its target by the end; otherwise the run would not have
    // reached the longest reads it is meant to cover.
    EXPECT_NEAR(e.voiceA.depth, 384.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
}

}  // namespace
