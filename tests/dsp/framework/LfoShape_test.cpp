#include "dsp/framework/LfoShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/SampleRateScope.h"

namespace {

using zorv::test::SampleRateScope;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// An LFO whose rate and depth have snapped to their targets, counter at 0.
// The glide stores floats, so it reaches the 1e-5 snap only for targets
// near 1 or below; the tests pick sample rates that make short periods from
// such rates.
LfoShape settled(int shape, float rate, float depth, float sampleRate = 44100.0f) {
    SampleRateScope scope(sampleRate);
    LfoShape lfo;
    lfo.updateSampleRate();
    lfo.setShape(shape);
    lfo.setRate(rate);
    lfo.setDepth(depth);
    for (int i = 0; i < 5000 && (lfo.currentRate() != rate || lfo.currentDepth() != depth); ++i)
        lfo.next();  // next does not move the counter
    EXPECT_EQ(lfo.currentRate(), rate);
    EXPECT_EQ(lfo.currentDepth(), depth);
    EXPECT_EQ(lfo.counter(), 0);
    return lfo;
}

TEST(LfoShape, SetShapeKeepsValuesBelowFive) {
    const int cases[][2] = {{7, 0}, {5, 0}, {4, 4}, {0, 0}, {-1, -1}};
    for (const auto& c : cases) {
        LfoShape lfo;
        lfo.setShape(c[0]);
        EXPECT_EQ(lfo.getShape(), c[1]) << c[0];
    }
}

TEST(LfoShape, GlidesOnePercentAndSnaps) {
    LfoShape lfo;
    lfo.setRate(2.0f);
    lfo.setDepth(0.5f);
    lfo.next();
    EXPECT_FLOAT_EQ(lfo.currentRate(), 0.02f);
    EXPECT_FLOAT_EQ(lfo.currentDepth(), 0.005f);
    lfo.next();
    EXPECT_FLOAT_EQ(lfo.currentRate(), 0.02f + 0.01f * 1.98f);
    // Without the snap a 1 % glide in float would stall short of the target.
    for (int i = 0; i < 3000; ++i)
        lfo.next();
    EXPECT_EQ(lfo.currentRate(), 2.0f);
    EXPECT_EQ(lfo.currentDepth(), 0.5f);
    EXPECT_EQ(lfo.getRate(), 2.0f);
    EXPECT_EQ(lfo.getDepth(), 0.5f);
}

TEST(LfoShape, ShapesOverOnePeriod) {
    // 1 Hz at 10 Hz: a period of 10 samples, depth 0.5 applied once.
    const float tri[] = {1, 0.6f, 0.2f, -0.2f, -0.6f, -1, -0.6f, -0.2f, 0.2f, 0.6f};
    const float square[] = {1, 1, 1, 1, 1, -1, -1, -1, -1, -1};
    // Rising over int(10·0.9) = 9 samples, then falling in one; or rising in one, falling over 9.
    float rise90[10], rise10[10], sine[10];
    for (int m = 0; m < 10; ++m) {
        rise90[m] = 2.0f * (m < 9 ? m / 9.0f : 1.0f) - 1.0f;
        rise10[m] = 2.0f * (m < 1 ? 0.0f : 1.0f - (m - 1) / 9.0f) - 1.0f;
        sine[m] = static_cast<float>(std::sin(2.0 * M_PI * m / 10.0));
    }
    const struct {
        int shape;
        const float* values;
    } cases[] = {{1, tri}, {2, square}, {3, rise90}, {4, rise10}, {0, sine}, {-1, sine}, {9, sine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        LfoShape lfo = settled(c.shape, 1.0f, 0.5f, 10.0f);
        std::vector<float> out(20);
        lfo.process(out.data(), 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_NEAR(out[i], 0.5f * c.values[i % 10], 2e-6) << i;
        EXPECT_EQ(lfo.counter(), 0);
    }
}

TEST(LfoShape, SquareUsesIntegerHalvesOfAnOddPeriod) {
    LfoShape lfo = settled(2, 1.0f, 1.0f, 11.0f);  // P = 11, half 5
    EXPECT_EQ(lfo.sampleRate(), 11.0f);
    std::vector<float> out(11);
    lfo.process(out.data(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(out[i], i < 5 ? 1.0f : -1.0f) << i;
}

TEST(LfoShape, ProcessEqualsNextThenAdvance) {
    LfoShape a, b;
    for (LfoShape* l : {&a, &b}) {
        l->setShape(3);
        l->setRate(7.0f);
        l->setDepth(0.8f);
    }
    std::vector<float> out(3000);
    a.process(out.data(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(out[i], b.next()) << i;
        b.advance();
    }
    EXPECT_EQ(a.counter(), b.counter());
}

TEST(LfoShape, CounterWrapsWhenCounterTimesRateReachesTheRate) {
    LfoShape lfo = settled(0, 0.5f, 1.0f, 11025.0f / 2.0f);
    for (int i = 1; i < 11025; ++i)
        EXPECT_EQ(lfo.advance(), i);
    EXPECT_EQ(lfo.advance(), 0);
}

TEST(LfoShape, RateModulationFollowsInputTimesTarget) {
    LfoShape lfo;
    lfo.setRate(10.0f);
    lfo.setDepth(1.0f);
    const float rateIn[3] = {1.0f, 1.0f, 0.5f};
    float out[3];
    lfo.processRateModulated(out, rateIn, 1);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 1.0f);
    EXPECT_FLOAT_EQ(lfo.currentDepth(), 0.01f);
    lfo.processRateModulated(out + 1, rateIn + 1, 2);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 1.9f + 0.1f * (5.0f - 1.9f));
    EXPECT_EQ(lfo.counter(), 3);
}

TEST(LfoShape, ResetKeepsTargets) {
    LfoShape lfo = settled(1, 0.75f, 0.7f);
    std::vector<float> out(100);
    lfo.process(out.data(), 100);
    lfo.reset();
    EXPECT_EQ(lfo.counter(), 0);
    EXPECT_EQ(lfo.currentRate(), 0.0f);
    EXPECT_EQ(lfo.currentDepth(), 0.0f);
    EXPECT_EQ(lfo.getRate(), 0.75f);
    EXPECT_EQ(lfo.getDepth(), 0.7f);
}

TEST(LfoShape, UnusableRateHoldsValueAndCounter) {
    // A new LFO has rate 0: every shape gives 0 and the counter stays.
    for (int shape = 0; shape < 5; ++shape) {
        LfoShape fresh;
        fresh.setShape(shape);
        EXPECT_EQ(fresh.next(), 0.0f) << shape;
        EXPECT_EQ(fresh.advance(), 0) << shape;
    }
    // A NaN rate holds at once: the value of the last usable sample, and its counter.
    for (int shape = 0; shape < 5; ++shape) {
        LfoShape lfo = settled(shape, 0.5f, 1.0f, 4410.0f);
        std::vector<float> out(123);
        lfo.process(out.data(), 123);
        const float next = lfo.next();
        const int counter = lfo.counter();
        const float nan[3] = {kNaN, kNaN, kNaN};
        float held[3];
        lfo.processRateModulated(held, nan, 3);
        for (float v : held)
            EXPECT_EQ(v, next) << shape;
        EXPECT_EQ(lfo.counter(), counter) << shape;
    }
    // Rates that drift to no countable period: the output settles on a held
    // value and the counter stops, for every shape.
    const float rates[] = {0.0f, -3.0f, std::numeric_limits<float>::infinity(), 90000.0f, 1e-7f};
    for (int shape = 0; shape < 5; ++shape) {
        for (float bad : rates) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " rate " << bad);
            LfoShape lfo = settled(shape, 0.5f, 1.0f, 4410.0f);
            std::vector<float> rateIn(500, bad / 0.5f), out(500);
            for (int i = 0; i < 40; ++i)
                lfo.processRateModulated(out.data(), rateIn.data(), 500);
            const int stopped = lfo.counter();
            lfo.processRateModulated(out.data(), rateIn.data(), 500);
            EXPECT_EQ(lfo.counter(), stopped);
            EXPECT_TRUE(std::isfinite(out[0]));
            for (float v : out)
                ASSERT_EQ(v, out[0]);
        }
    }
}

}  // namespace
