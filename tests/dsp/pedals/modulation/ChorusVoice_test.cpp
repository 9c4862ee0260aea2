#include "dsp/pedals/modulation/ChorusVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/Signals.h"

namespace {

constexpr float kFs = 44100.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void still(ChorusVoice& v, int taps, float t0) {
    v.depthTarget.store(0.0f);
    v.taps.store(taps);
    const float offsets[] = {0.0f, 88.2f, 308.7f, 749.7f};  // 2, 4, 9 and 19 ms − 2 ms at 44.1 kHz
    for (int k = 0; k < ChorusVoice::kMaxTaps; ++k)
        v.tapDelay[static_cast<size_t>(k)].store(t0 + offsets[k]);
}

std::vector<float> run(ChorusVoice& v, const std::vector<float>& in, float fs = kFs) {
    std::vector<float> wet(in.size(), 0.0f);
    v.run(in.data(), wet.data(), static_cast<int32_t>(in.size()), fs);
    return wet;
}

}  // namespace

// With no depth and one tap at t0 = 0.003·fs = 132.3 samples, an impulse comes
// back split over its two neighbours; the taps read before the write.
TEST(ChorusVoice, OneStillTapBlendsTheNeighbours) {
    ChorusVoice v;
    still(v, 1, 0.003f * kFs);
    std::vector<float> in(400, 0.0f);
    in[0] = 1.0f;
    const std::vector<float> wet = run(v, in);
    EXPECT_NEAR(wet[132], 0.7f, 1e-4f);
    EXPECT_NEAR(wet[133], 0.3f, 1e-4f);
    for (size_t i = 0; i < wet.size(); ++i) {
        if (i != 132 && i != 133) {
            EXPECT_EQ(wet[i], 0.0f) << i;
        }
    }

    // The voice adds to what the wet buffer holds.
    ChorusVoice w;
    still(w, 1, 10.0f);
    std::vector<float> acc(20, 0.5f), impulse(20, 0.0f);
    impulse[0] = 1.0f;
    w.run(impulse.data(), acc.data(), 20, kFs);
    EXPECT_FLOAT_EQ(acc[10], 1.5f);
    EXPECT_FLOAT_EQ(acc[9], 0.5f);
}

TEST(ChorusVoice, TapCountSoundsTheFirstTaps) {
    for (int taps = 1; taps <= 4; ++taps) {
        ChorusVoice v;
        still(v, taps, 100.0f);
        std::vector<float> in(1000, 0.0f);
        in[0] = 1.0f;
        const std::vector<float> wet = run(v, in);
        const int at[] = {100, 188, 408, 849};
        for (int k = 0; k < 4; ++k) {
            // Each tap's impulse lands on one pair of neighbouring samples, which sums to 1.
            const float pair = wet[static_cast<size_t>(at[k])] + wet[static_cast<size_t>(at[k] + 1)];
            EXPECT_NEAR(pair, k < taps ? 1.0f : 0.0f, 1e-5f) << taps << " taps, tap " << k;
        }
    }
}

// The triangle starts at +1 and reaches −1 at half the period; the saws rise
// from −1 over 90 % (shape 2) or 10 % (shape 3) of P = int(fs/r) and fall back.
TEST(ChorusVoice, LfoShapes) {
    const float r = 2.0f;  // P = 22050
    EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(ChorusVoice::triangle, 0, r, kFs), 1.0f);
    EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(ChorusVoice::triangle, 11025, r, kFs), -1.0f);
    EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(ChorusVoice::triangle, 5512, r, kFs), 1.0f - 5512.0f / 5512.5f);
    EXPECT_NEAR(ChorusVoice::lfoValue(ChorusVoice::triangle, 22049, r, kFs), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(ChorusVoice::sine, 0, r, kFs), 1.0f);
    EXPECT_NEAR(ChorusVoice::lfoValue(ChorusVoice::sine, 11025, r, kFs), -1.0f, 1e-5f);
    const struct {
        int shape, rise;
    } saws[] = {{ChorusVoice::risingSaw, 19845}, {ChorusVoice::fallingSaw, 2205}};
    for (const auto& s : saws) {
        EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(s.shape, 0, r, kFs), -1.0f);
        EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(s.shape, s.rise / 2, r, kFs), 2.0f * (s.rise / 2) / s.rise - 1.0f);
        EXPECT_FLOAT_EQ(ChorusVoice::lfoValue(s.shape, s.rise, r, kFs), 1.0f);
        EXPECT_LT(ChorusVoice::lfoValue(s.shape, s.rise + 1, r, kFs), 1.0f);
        EXPECT_NEAR(ChorusVoice::lfoValue(s.shape, 22049, r, kFs), -1.0f, 1e-3f);
    }
}

// The phase restarts once per period (p·r ≥ fs), so a moving tap sweeps and
// comes back: the LFO value after one period is the first one again.
TEST(ChorusVoice, PhaseRestartsEveryPeriod) {
    ChorusVoice v;
    v.rate = 4.0f;
    v.rateTarget.store(4.0f);
    v.shape.store(ChorusVoice::triangle);
    run(v, std::vector<float>(11024, 0.0f));
    EXPECT_EQ(v.phase, 11024);
    run(v, std::vector<float>(1, 0.0f));
    EXPECT_EQ(v.phase, 0);
    EXPECT_FLOAT_EQ(v.lfo, ChorusVoice::lfoValue(ChorusVoice::triangle, 11024, 4.0f, kFs));
}

// Settings no knob gives (delays past the line or negative, depths of any
// size, rates of 0, NaN or far above fs) still read inside the line, count
// periods of at least one sample and give finite output.
TEST(ChorusVoice, ReadsStayInsideTheLine) {
    const float delays[] = {-5.0f, 0.0f, 9999.0f, 10000.0f, 1e9f, kNaN, kInf};
    const float rates[] = {0.0f, kNaN, 1e-30f, 1e9f, kInf, 44100.0f};
    std::vector<float> in(3000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.01f * static_cast<float>(i));
    for (float d : delays) {
        for (float r : rates) {
            for (int shape = 0; shape < 4; ++shape) {
                ChorusVoice v;
                v.taps.store(4);
                v.shape.store(shape);
                v.rateTarget.store(r);
                v.depthTarget.store(d);
                for (auto& t : v.tapDelay)
                    t.store(d);
                const std::vector<float> wet = run(v, in);
                for (float y : wet)
                    ASSERT_TRUE(std::isfinite(y)) << "delay " << d << " rate " << r << " shape " << shape;
                EXPECT_GE(v.writeIndex, 0);
                EXPECT_LT(v.writeIndex, ChorusVoice::kLineLength);
            }
        }
    }
    EXPECT_EQ(ChorusVoice::periodOf(0.3f), 1);
    EXPECT_EQ(ChorusVoice::periodOf(kNaN), 1);
    EXPECT_EQ(ChorusVoice::periodOf(kInf), 1 << 30);
    EXPECT_EQ(ChorusVoice::periodOf(22050.7f), 22050);
}

namespace {

// A voice with no swing and one tap form at whole-sample delays.
void stillAt(ChorusVoice& v, int taps, std::initializer_list<float> delays, ChorusVoice::TapForm form) {
    v.depthTarget.store(0.0f);
    v.taps.store(taps);
    v.tapForm.store(form);
    size_t k = 0;
    for (float d : delays)
        v.tapDelay[k++].store(d);
}

}  // namespace

// Read before the write, a delay of d whole samples reads the sample written
// d steps earlier; at 48 kHz the taps of 3, 5, 10 and 30 ms are whole numbers.
TEST(ChorusVoice, WholeSampleDelaysReadExactly) {
    const float fs = 48000.0f;
    const float expected[] = {144.0f, 240.0f, 480.0f, 1440.0f};
    const double seconds[] = {0.003, 0.005, 0.01, 0.03};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(static_cast<float>(seconds[k] * fs), expected[k]);
    for (float d : {1.0f, 2.0f, 144.0f, 1440.0f, 9998.0f}) {
        ChorusVoice v;
        stillAt(v, 1, {d}, ChorusVoice::alternating);
        std::vector<float> in(10000, 0.0f);
        in[3] = 1.0f;
        const std::vector<float> wet = run(v, in, fs);
        const size_t at = 3 + static_cast<size_t>(d);
        for (size_t i = 0; i < wet.size(); ++i)
            ASSERT_EQ(wet[i], i == at ? 1.0f : 0.0f) << "delay " << d << " at " << i;
    }
}

// Below one sample a read-first tap would blend in the slot about to be
// written, which still holds the sample of 10 000 steps ago. Every delay is
// held to 1 … 9998 samples instead: shorter ones (NaN too) read one sample
// back, longer ones 9998.
TEST(ChorusVoice, DelaysAreHeldInsideOneToLineLessTwo) {
    const struct {
        float delay;
        size_t reads;
    } cases[] = {{0.0f, 1}, {0.3f, 1}, {-5.0f, 1}, {kNaN, 1}, {9998.6f, 9998}, {1e9f, 9998}, {kInf, 9998}};
    for (const auto& c : cases) {
        ChorusVoice v;
        stillAt(v, 1, {c.delay}, ChorusVoice::alternating);
        std::vector<float> in(10010, 0.0f);
        in[0] = 1.0f;
        const std::vector<float> wet = run(v, in);
        for (size_t i = 0; i < wet.size(); ++i)
            ASSERT_EQ(wet[i], i == c.reads ? 1.0f : 0.0f) << "delay " << c.delay << " at " << i;
    }

    // A swing that reaches below the first tap (3 ms ± 3 ms at 0.97 Hz, its
    // trough about 22 800 samples in) never brings back the sound of a
    // quarter second before: after a burst, silence in is silence out.
    ChorusVoice v;
    v.taps.store(1);
    v.tapForm.store(ChorusVoice::chosenByCount);
    v.tapDelay[0].store(0.003f * kFs);
    v.rate = 0.966579795f;
    v.rateTarget.store(v.rate);
    v.depth = 0.003f * kFs;
    v.depthTarget.store(v.depth);
    std::vector<float> in = zorv::test::noise(30000, 4, 0.5);
    std::fill(in.begin() + 15000, in.end(), 0.0f);
    const std::vector<float> wet = run(v, in);
    for (size_t i = 15000 + 300; i < wet.size(); ++i)
        ASSERT_EQ(wet[i], 0.0f) << i;
}

// The form chosen by the count: all N taps read where tap N − 1 reads, with
// the sweep for odd N and against it for even N, so the wet sample is N
// times that read. The alternating form sums the first N taps.
TEST(ChorusVoice, TapFormChosenByTheCount) {
    for (int taps = 1; taps <= 4; ++taps) {
        ChorusVoice v;
        stillAt(v, taps, {144.0f, 240.0f, 480.0f, 1440.0f}, ChorusVoice::chosenByCount);
        std::vector<float> in(1500, 0.0f);
        in[0] = 1.0f;
        const std::vector<float> wet = run(v, in, 48000.0f);
        const size_t at[] = {144, 240, 480, 1440};
        for (size_t i = 0; i < wet.size(); ++i)
            ASSERT_EQ(wet[i], i == at[taps - 1] ? static_cast<float>(taps) : 0.0f) << taps << " taps, at " << i;
    }

    // With a swing, each count reads its own tap moved with (odd) or against
    // (even) the sweep: a held LFO of +1 and a depth of 10 samples.
    for (int taps = 1; taps <= 4; ++taps) {
        ChorusVoice v;
        stillAt(v, taps, {144.0f, 240.0f, 480.0f, 1440.0f}, ChorusVoice::chosenByCount);
        v.rate = 0.0f;  // a rate of 0 holds the LFO
        v.rateTarget.store(0.0f);
        v.lfo = 1.0f;
        v.depth = 10.0f;
        v.depthTarget.store(10.0f);
        std::vector<float> in(1500, 0.0f);
        in[0] = 1.0f;
        const std::vector<float> wet = run(v, in, 48000.0f);
        const size_t at[] = {154, 230, 490, 1430};
        EXPECT_EQ(wet[at[taps - 1]], static_cast<float>(taps)) << taps;
    }
}

// The sign turns the sweep around: with sign −1 a voice's delay moves as the
// same voice's with sign +1 would at the opposite LFO value.
TEST(ChorusVoice, SignInvertsTheSweep) {
    const std::vector<float> in = zorv::test::noise(20000, 7, 0.5);
    auto voice = [&](float sign, float lfo) {
        ChorusVoice v;
        stillAt(v, 2, {300.0f, 500.0f}, ChorusVoice::alternating);
        v.sign.store(sign);
        v.rate = 0.0f;
        v.rateTarget.store(0.0f);
        v.lfo = lfo;
        v.depth = 40.0f;
        v.depthTarget.store(40.0f);
        return run(v, in);
    };
    EXPECT_TRUE(zorv::test::sameBits(voice(-1.0f, 0.5f), voice(1.0f, -0.5f)));
    EXPECT_FALSE(zorv::test::sameBits(voice(-1.0f, 0.5f), voice(1.0f, 0.5f)));
}

// The square: +1 while p mod P < P/2 in whole samples (P = int(fs/r)), −1
// after. Above the sample rate a counted shape holds its value.
TEST(ChorusVoice, SquareAndTheHeldShapes) {
    const float r = 3.0f;  // P = 14700, half 7350
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 0, r, kFs), 1.0f);
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 7349, r, kFs), 1.0f);
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 7350, r, kFs), -1.0f);
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 14699, r, kFs), -1.0f);
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 14700, r, kFs), 1.0f);
    // An odd period: P/2 in integers.
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 3, 44100.0f / 7.0f, kFs), -1.0f);
    EXPECT_EQ(ChorusVoice::lfoValue(ChorusVoice::square, 2, 44100.0f / 7.0f, kFs), 1.0f);

    for (int shape : {ChorusVoice::triangle, ChorusVoice::square, ChorusVoice::risingSaw, ChorusVoice::fallingSaw}) {
        ChorusVoice v;
        v.shape.store(shape);
        v.rate = 2.0f * kFs;
        v.rateTarget.store(2.0f * kFs);
        v.lfo = -0.25f;
        run(v, std::vector<float>(100, 0.0f));
        EXPECT_EQ(v.lfo, -0.25f) << shape;
    }
}

// Without its glide a voice runs on the rate and depth it was given.
TEST(ChorusVoice, RunsWithoutGlideOnTheValuesGiven) {
    ChorusVoice v;
    v.rate = 1.5f;
    v.depth = 20.0f;
    v.rateTarget.store(8.0f);
    v.depthTarget.store(80.0f);
    std::vector<float> wet(64, 0.0f);
    const std::vector<float> in(64, 0.25f);
    v.run(in.data(), wet.data(), 64, kFs, false);
    EXPECT_EQ(v.rate, 1.5f);
    EXPECT_EQ(v.depth, 20.0f);
    v.run(in.data(), wet.data(), 64, kFs);
    EXPECT_GT(v.rate, 1.5f);
    EXPECT_GT(v.depth, 20.0f);
}
