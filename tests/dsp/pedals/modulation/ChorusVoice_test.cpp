#include "dsp/pedals/modulation/ChorusVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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
