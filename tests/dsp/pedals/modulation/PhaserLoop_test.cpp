#include "dsp/pedals/modulation/PhaserLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// The −90° frequency of a section with coefficient c at rate fs.
double quadratureHz(double c, double fs) { return fs / kPi * std::atan((1.0 + c) / (1.0 - c)); }

// A four-section loop at rate fs with the given LFO, one sample at a time
// from the channel's current state; returns the LFO value of each sample.
std::vector<float> lfoValues(PhaserChannel<4>& channel, PhaserLfo lfo, float rate, float fs, int frames) {
    PhaserControls controls;
    controls.rate = rate;
    controls.lfo = lfo;
    controls.depth = -0.25f;
    controls.offset = -0.6f;
    controls.stages = 4;
    std::vector<float> values;
    float x = 0.0f, y = 0.0f;
    for (int i = 0; i < frames; ++i) {
        runPhaserLoop(channel, PhaserDesign{}, controls, fs, &x, &y, 1);
        values.push_back(channel.lfo);
    }
    return values;
}

}  // namespace

// With a fixed coefficient a the impulse response is a, 1 − a², −a(1 − a²),
// a²(1 − a²), …; the stored output is the float the section returns, and
// clearing keeps the coefficient.
TEST(AllPassStage, ImpulseResponseAndClear) {
    for (double a : {-0.95, -0.6, -0.15, 0.0, 0.3}) {
        AllPassStage stage;
        stage.a = a;
        const double expected[] = {a, 1 - a * a, -a * (1 - a * a), a * a * (1 - a * a), -a * a * a * (1 - a * a)};
        for (int n = 0; n < 5; ++n) {
            const float y = stage.process(n == 0 ? 1.0f : 0.0f);
            EXPECT_NEAR(y, expected[n], 2e-7) << a << " at " << n;
            EXPECT_EQ(stage.y1, static_cast<double>(y));
        }
        stage.clear();
        EXPECT_EQ(stage.x1, 0.0);
        EXPECT_EQ(stage.y1, 0.0);
        EXPECT_EQ(stage.a, a);
    }
}

// The re-map keeps each section's −90° frequency within 2.5 % of its 44100 Hz
// value at 48000 Hz across the sweeps (8.8 % higher without it at c = −0.6),
// and keeps the unwarped frequency fs·(1 + c)/(1 − c) exactly at every rate.
// What remains is the warping: at 96000 Hz about 12 % at the top of the
// upward sweep, c = −0.15.
TEST(PhaserRemap, KeepsTheSweepFrequencies) {
    EXPECT_NEAR(quadratureHz(-0.6, 44100.0), 3439.0, 1.0);
    EXPECT_NEAR(quadratureHz(-0.6, 48000.0), 3744.0, 2.0);
    EXPECT_NEAR(quadratureHz(-0.6, 48000.0) / quadratureHz(-0.6, 44100.0), 1.088, 0.001);
    for (double c = -0.95; c <= -0.149; c += 0.005) {
        const float cf = static_cast<float>(c);
        const double reference = quadratureHz(cf, 44100.0);
        const float at48 = remapCoefficient(cf, 48000.0f / 44100.0f);
        EXPECT_LT(std::fabs(quadratureHz(at48, 48000.0) / reference - 1.0), 0.025) << c;
        for (float fs : {22050.0f, 32000.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f}) {
            const float r = remapCoefficient(cf, fs / 44100.0f);
            ASSERT_GT(r, -1.0f);
            ASSERT_LT(r, 1.0f);
            const double unwarped = fs * (1.0 + r) / (1.0 - r);
            EXPECT_NEAR(unwarped / (44100.0 * (1.0 + cf) / (1.0 - cf)), 1.0, 1e-5) << c << " at " << fs;
        }
    }
    const float top = remapCoefficient(-0.15f, 96000.0f / 44100.0f);
    EXPECT_NEAR(quadratureHz(top, 96000.0) / quadratureHz(-0.15, 44100.0), 1.12, 0.01);
}

// At exactly 44100 Hz the loop uses the coefficient as computed from the
// LFO; at any other rate the re-mapped one, unless the class has no re-map.
TEST(PhaserRemap, AppliesOnlyAwayFromTheReferenceRate) {
    PhaserControls controls;
    controls.rate = 1.57f;
    controls.depth = -0.35f;
    controls.offset = -0.6f;
    controls.stages = 4;
    const struct {
        float fs;
        bool remap, mapped;
    } cases[] = {{44100.0f, true, false}, {48000.0f, true, true}, {96000.0f, true, true}, {48000.0f, false, false}};
    for (const auto& c : cases) {
        PhaserChannel<4> channel;
        float x = 0.25f, y = 0.0f;
        for (int i = 0; i < 3000; ++i) {
            runPhaserLoop(channel, PhaserDesign{.throb = false, .remap = c.remap}, controls, c.fs, &x, &y, 1);
            const float computed = (0.5f * channel.lfo + 0.5f) * controls.depth + controls.offset;
            const float expected = c.mapped ? remapCoefficient(computed, c.fs / 44100.0f) : computed;
            ASSERT_EQ(channel.coefficient, expected) << c.fs << " " << c.remap << " at " << i;
            ASSERT_EQ(channel.stages[3].a, static_cast<double>(expected));
        }
    }
}

// The LFO functions over one period of the pro phaser's default 1.3151 Hz at
// 44100 Hz: the sine; the ramps rising over int(0.9·P) and int(0.1·P) of the
// P = int(fs/rate) samples; the staircase of seven levels from +1.
TEST(PhaserLfoShapes, OnePeriod) {
    const float fs = 44100.0f, rate = 1.3151f;
    const int period = static_cast<int>(fs / rate);
    ASSERT_EQ(period, 33533);
    {
        PhaserChannel<4> channel;
        const std::vector<float> v = lfoValues(channel, PhaserLfo::sine, rate, fs, period + 1);
        for (int n = 0; n < period; ++n)
            ASSERT_EQ(v[static_cast<size_t>(n)], std::sin(6.2831855f * rate * static_cast<float>(n) / fs)) << n;
        // The counter returns to 0 once it reaches fs/rate = 33533.57.
        EXPECT_EQ(channel.counter, 0);
    }
    for (PhaserLfo shape : {PhaserLfo::slowRise, PhaserLfo::fastRise}) {
        PhaserChannel<4> channel;
        const std::vector<float> v = lfoValues(channel, shape, rate, fs, period);
        const int rise = static_cast<int>((shape == PhaserLfo::slowRise ? 0.9f : 0.1f) * static_cast<float>(period));
        EXPECT_EQ(v.front(), -1.0f);
        EXPECT_EQ(std::max_element(v.begin(), v.end()) - v.begin(), rise);
        EXPECT_EQ(v[static_cast<size_t>(rise)], 1.0f);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.begin() + rise + 1));
        EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend() - rise));
        EXPECT_NEAR(v.back(), -1.0f, 1e-3f);
    }
    {
        PhaserChannel<4> channel;
        const std::vector<float> v = lfoValues(channel, PhaserLfo::staircase, rate, fs, period);
        const std::set<float> levels(v.begin(), v.end());
        const std::set<float> seven{-1.0f, -2.0f / 3.0f, -1.0f / 3.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
        EXPECT_EQ(levels, seven);
        EXPECT_EQ(v.front(), 1.0f);
        EXPECT_EQ(v[static_cast<size_t>(period / 2)], -1.0f);
    }
}

// At 48000 Hz and 1 Hz the staircase's −3·t lands exactly on ±2.5 at
// counters 2000 and 22000: halves round away from zero.
TEST(PhaserLfoShapes, StaircaseRoundsHalvesAwayFromZero) {
    const struct {
        int32_t counter;
        float level;
    } cases[] = {{2000, 1.0f}, {22000, -1.0f}, {1999, 1.0f}, {2001, 2.0f / 3.0f}};
    for (const auto& c : cases) {
        PhaserChannel<4> channel;
        channel.counter = c.counter;
        EXPECT_EQ(lfoValues(channel, PhaserLfo::staircase, 1.0f, 48000.0f, 1)[0], c.level) << c.counter;
    }
}
