#include "dsp/pedals/delay/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "dsp/pedals/delay/DelayTime.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(DelayLine, EveryTargetAndEveryReadStaysInsideTheLine) {
    auto line = std::make_unique<DelayLine>();
    ASSERT_EQ(line->capacity(), 265041);
    EXPECT_EQ(line->maxDelay(), 265039.0f);
    const struct {
        float asked, target;
    } targets[] = {{100.5f, 100.5f}, {1.0f, 1.0f}, {0.3f, 1.0f}, {0.0f, 1.0f}, {-7.0f, 1.0f}, {kNaN, 1.0f},
                   {-kInf, 1.0f}, {265039.0f, 265039.0f}, {265040.0f, 265039.0f}, {384000.0f, 265039.0f},
                   {kInf, 265039.0f}};
    for (const auto& t : targets) {
        line->setTarget(t.asked);
        EXPECT_EQ(line->target(), t.target) << t.asked;
    }
    // Reads at any delay, from any write position, land inside (ASan watches).
    for (int i = 0; i < 5; ++i)
        line->write(1.0f);
    for (float delay : {0.0f, 0.001f, 4.5f, 265038.99f, 265039.0f, 300000.0f, -3.0f, kNaN, kInf, -kInf})
        EXPECT_TRUE(std::isfinite(line->readAt(delay))) << delay;
    // Index reads outside the line read silence.
    for (int32_t index : {-1, 265041, 1 << 30})
        EXPECT_EQ(line->at(index), 0.0f) << index;
    EXPECT_EQ(line->at(4), 1.0f);
}

TEST(DelayLine, AReadThatRoundsUpToTheCapacityTakesTheFirstSample) {
    // After a whole lap the write position is 0 again; a tiny delay wraps to
    // 265040.999, which float rounds to 265041: index 0, fraction 0.
    auto line = std::make_unique<DelayLine>();
    for (int i = 0; i < line->capacity(); ++i)
        line->write(static_cast<float>(i % 1000) + 1.0f);
    ASSERT_EQ(line->writePosition(), 0);
    EXPECT_EQ(line->readAt(0.001f), 1.0f);
    // The newest sample is one behind, interpolated toward the oldest.
    EXPECT_EQ(line->readAt(1.0f), static_cast<float>((line->capacity() - 1) % 1000) + 1.0f);
    EXPECT_FLOAT_EQ(line->readAt(1.5f), 0.5f * (41.0f + 40.0f));
}

TEST(DelayLine, TheLongestDelayEchoesCapacityMinusThreeSamplesLater) {
    auto line = std::make_unique<DelayLine>();
    line->setTarget(1e9f);
    line->jumpToTarget();
    int echoAt = -1;
    for (int n = 0; n < line->capacity(); ++n) {
        line->write(n == 0 ? 1.0f : 0.0f);
        if (line->read() != 0.0f) {
            ASSERT_EQ(echoAt, -1) << "one echo only";
            echoAt = n;
        }
    }
    EXPECT_EQ(echoAt, 265038);
}

TEST(DelayLine, GlideSnapsOnlyWhenTheFloatStepStillMoves) {
    // 1 % steps in double, stored as float: near 1 sample the step keeps moving
    // until the snap takes over; near 48 and above, a step below half an ulp
    // no longer moves the float, and the glide rests a few ulps short.
    const struct {
        float target;
        bool snaps;
        float restsWithin;
    } cases[] = {{1.0f, true, 0.0f}, {48.0f, false, 2e-4f}, {265039.0f, false, 1.6f}};
    for (const auto& c : cases) {
        auto line = std::make_unique<DelayLine>();
        line->setTarget(c.target);
        float previous = line->current();
        for (int i = 0; i < 5000; ++i) {
            line->glide(0.01, 0.0001);
            ASSERT_GE(line->current(), previous) << c.target;
            ASSERT_LE(line->current() - previous, 0.0100001f * c.target) << c.target;
            previous = line->current();
        }
        EXPECT_EQ(line->current() == c.target, c.snaps) << c.target;
        EXPECT_LE(c.target - line->current(), c.restsWithin) << c.target;
    }
}

TEST(DelayLine, AGlideOffsetMovesTheGoalNotTheSnapAndStaysInsideTheBound) {
    // A 0.1 % glide: without an offset the distance shrinks by 0.999 per
    // sample (until the float step stalls a few ulps short) and snaps once
    // within 0.00001; with an offset the time settles at target + offset,
    // and the snap, which looks at the target alone, never takes it back.
    auto line = std::make_unique<DelayLine>();
    line->setTarget(10.0f);
    line->jumpToTarget();
    line->setTarget(20.0f);
    for (int i = 1; i <= 100; ++i) {
        line->glide(0.001, 0.00001);
        ASSERT_NEAR(20.0f - line->current(), 10.0 * std::pow(0.999, i), 2e-5) << i;
    }
    for (int i = 0; i < 30000; ++i)
        line->glide(0.001, 0.00001);
    EXPECT_NEAR(line->current(), 20.0f, 2e-3f);
    for (int i = 0; i < 30000; ++i)
        line->glide(0.001, 0.00001, 5.5f);
    EXPECT_NEAR(line->current(), 25.5f, 2e-3f);
    line->setTarget(1.0f);
    line->jumpToTarget();
    line->setTarget(1.000005f);
    line->glide(0.001, 0.00001);
    EXPECT_EQ(line->current(), line->target()) << "snapped";
    line->jumpToTarget();
    line->glide(0.001, 0.00001, 5.0f);
    EXPECT_NEAR(line->current(), line->target() + 0.005f, 1e-6f) << "a wobble moves it off the target";
    // Goal limited to [1, capacity − 2]: a wobble on the longest target, or a
    // negative or NaN one on the shortest, never leads the read out.
    const struct {
        float target, offset, rests;
    } bounds[] = {{265039.0f, 30.87f, 265039.0f}, {384000.0f, 30.87f, 265039.0f}, {1.0f, -20.0f, 1.0f},
                  {1.0f, kNaN, 1.0f}};
    for (const auto& b : bounds) {
        auto l = std::make_unique<DelayLine>();
        l->setTarget(b.target);
        l->jumpToTarget();
        for (int i = 0; i < 20000; ++i) {
            l->glide(0.001, 0.00001, b.offset);
            ASSERT_LE(l->current(), 265039.0f);
            ASSERT_GE(l->current(), 1.0f);
        }
        EXPECT_EQ(l->current(), b.rests) << b.target << " " << b.offset;
    }
}

TEST(DelayLine, RestartEmptiesTheLineAndZeroesPositionAndTime) {
    auto line = std::make_unique<DelayLine>(16);
    line->setTarget(5.0f);
    line->jumpToTarget();
    for (int i = 0; i < 7; ++i)
        line->write(2.0f);
    line->clear();
    EXPECT_EQ(line->writePosition(), 7);
    EXPECT_EQ(line->current(), 5.0f);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(line->samples()[i], 0.0f);
    line->write(3.0f);
    line->restart();
    EXPECT_EQ(line->writePosition(), 0);
    EXPECT_EQ(line->current(), 0.0f);
    EXPECT_EQ(line->target(), 5.0f);
    EXPECT_EQ(line->samples()[7], 0.0f);
}

TEST(DelayTime, SyncSensesAndTexts) {
    using When = DelayTime::SyncWhen;
    const float nan = kNaN;
    const struct {
        When when;
        bool at049, at05, at051, atNaN;
    } senses[] = {
        {When::atOrBelowHalf, true, true, false, true},
        {When::belowHalf, true, false, false, true},
        {When::atOrAboveHalf, false, true, true, false},
        {When::aboveHalf, false, false, true, false},
    };
    for (const auto& s : senses) {
        EXPECT_EQ(DelayTime::isSynced(0.49f, s.when), s.at049);
        EXPECT_EQ(DelayTime::isSynced(0.5f, s.when), s.at05);
        EXPECT_EQ(DelayTime::isSynced(0.51f, s.when), s.at051);
        EXPECT_EQ(DelayTime::isSynced(nan, s.when), s.atNaN);
    }
    // The later delays' labels: whole milliseconds at every length, and the
    // division when their (reversed) switch reads synced.
    const DelayTime reversed(When::atOrAboveHalf, When::aboveHalf, DelayTime::MsLabel::whole);
    EXPECT_EQ(reversed.label(0.6f, 0.0f, 44.1f, 44100.0f), L"1ms");
    EXPECT_EQ(reversed.label(0.6f, 0.0f, 4449.69f, 44100.0f), L"101ms");
    EXPECT_EQ(reversed.label(0.6f, 0.5f, 4449.69f, 44100.0f), L"101ms");
    EXPECT_EQ(reversed.label(0.6f, 0.51f, 4449.69f, 44100.0f), L"1/4");
    EXPECT_EQ(reversed.switchText(0.51f), L"ON");
    EXPECT_EQ(reversed.switchText(0.5f), L"OFF");
    EXPECT_EQ(reversed.label(0.6f, 0.0f, 100.0f, 0.0f), L"0ms") << "no rate: no division by zero";
}

}  // namespace
