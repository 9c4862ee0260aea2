/*
 * Checks a six-tap feedback delay ring against known numbers and against a plain model of the same
 * network in double. runMono feeds a signal through a ring in blocks, and the ring keeps its
 * contents and write position from one call to the next. reference starts from silence, so the two
 * can be compared only when the ring is new and its delays are set before the first sample. The
 * remaining tests pin how delays follow the sample rate, how they are limited, and what clearing
 * leaves behind.
 */
#include "dsp/pedals/delay/EarlyReflectionRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "tests/support/Signals.h"

namespace {

using Delays = EarlyReflectionRing::Delays;
using TapRule = EarlyReflectionRing::TapRule;

// Share of the tap sum written back into the ring. runMono and reference must use the same value,
// or their outputs drift apart from the second pass on.
constexpr double kFeedback = 0.3;

// The last block is shortened to what is left: 9000 frames in blocks of 4096 run as 4096, 4096 and
// 808. The ring is taken by reference, so the caller can go on from the state it ends in.
std::vector<float> runMono(EarlyReflectionRing& ring, const std::vector<float>& in, int32_t block) {
    std::vector<float> out(in.size());
    const int32_t total = static_cast<int32_t>(in.size());
    for (int32_t pos = 0; pos < total; pos += block)
        ring.process(in.data() + pos, out.data() + pos, std::min(block, total - pos), kFeedback);
    return out;
}

// The network in double throughout, from a fresh ring.
std::vector<double> reference(const Delays& delays, const std::vector<float>& in) {
    std::vector<double> ring(EarlyReflectionRing::kLength, 0.0), out(in.size());
    int pos = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        double e = 0.0;
        for (std::size_t k = 0; k < delays.size(); ++k) {
            // The taps are read before this frame is written. A delay of kLength therefore wraps
            // to pos itself and finds the value from a whole lap ago. One added lap is enough
            // because no delay exceeds kLength.
            int at = pos - delays[k];
            if (at < 0)
                at += EarlyReflectionRing::kLength;
            e += ring[static_cast<std::size_t>(at)] * static_cast<double>(EarlyReflectionRing::kGains[k]);
        }
        // The input goes into the ring together with the fed-back sum, while the output is the tap
        // sum alone, without the direct signal.
        ring[static_cast<std::size_t>(pos)] = in[i] + kFeedback * e;
        out[i] = e;
        pos = (pos + 1) % EarlyReflectionRing::kLength;
    }
    return out;
}

// One sample rate with the delays expected from each rule that follows it, in the tap order of
// kCounts and kGains.
struct RuleRow {
    float rate;
    Delays timeConstant;
    Delays sampleCount;
};

TEST(EarlyReflectionRing, DelayRulesFollowTheRate) {
    // The sampleCount column matches the counts at 44100 scaled by the rate and cut to whole
    // frames: 43 at 48000 gives 46.8, hence 46. The timeConstant column falls one frame short for
    // some taps at 44100 and its multiples, such as 42 against 43, so the two rules cannot stand
    // in for each other.
    const RuleRow rows[] = {
        {32000.0f, {108, 375, 341, 103, 31, 75}, {108, 375, 341, 103, 31, 75}},
        {44100.0f, {149, 516, 470, 142, 42, 103}, {149, 517, 471, 142, 43, 104}},
        {48000.0f, {162, 562, 512, 154, 46, 113}, {162, 562, 512, 154, 46, 113}},
        {88200.0f, {298, 1033, 941, 284, 85, 207}, {298, 1034, 942, 284, 86, 208}},
        {96000.0f, {324, 1125, 1025, 309, 93, 226}, {324, 1125, 1025, 309, 93, 226}},
        // Host rates past the ring: the longest taps stop at 2048 samples.
        {176400.0f, {596, 2048, 1883, 568, 171, 415}, {596, 2048, 1884, 568, 172, 416}},
        {192000.0f, {648, 2048, 2048, 618, 187, 452}, {648, 2048, 2048, 618, 187, 452}},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(EarlyReflectionRing::delaysFor(TapRule::fixed, row.rate), EarlyReflectionRing::kCounts);
        EXPECT_EQ(EarlyReflectionRing::delaysFor(TapRule::timeConstant, row.rate), row.timeConstant);
        EXPECT_EQ(EarlyReflectionRing::delaysFor(TapRule::sampleCount, row.rate), row.sampleCount);
    }
}

TEST(EarlyReflectionRing, DelaysStayInsideTheRing) {
    // Far rates and explicit delays alike end up in 1..2048.
    for (TapRule rule : {TapRule::timeConstant, TapRule::sampleCount}) {
        // The scaled delay is far larger than any integer type here can hold, so it has to be
        // limited before it is converted.
        EXPECT_EQ(EarlyReflectionRing::delaysFor(rule, 1.0e30f), (Delays{2048, 2048, 2048, 2048, 2048, 2048}));
        EXPECT_EQ(EarlyReflectionRing::delaysFor(rule, 1000.0f)[4], 1);  // 0.975 samples: never 0
    }
    EarlyReflectionRing ring;
    // Each entry is limited by itself: 0 and -5 become 1, 5000 becomes 2048, and the neighbours
    // keep their values.
    ring.setDelays({2048, 0, -5, 5000, 1, 1});
    EXPECT_EQ(ring.delays(), (Delays{2048, 1, 1, 2048, 1, 1}));
}

TEST(EarlyReflectionRing, UnusableRatesKeepTheDelays) {
    EarlyReflectionRing ring;
    // Moving to 48000 first lets the loop tell kept delays from a fall back to the fixed pattern:
    // the first tap is 162 here and 149 there.
    ASSERT_TRUE(ring.followRate(TapRule::timeConstant, 48000.0f));
    const Delays at48k = ring.delays();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (float rate : {0.0f, -44100.0f, kNaN, kInfinity}) {
        EXPECT_FALSE(ring.followRate(TapRule::timeConstant, rate));
        EXPECT_EQ(ring.delays(), at48k);
    }
}

TEST(EarlyReflectionRing, ImpulseResponseOfTheFixedPattern) {
    EarlyReflectionRing ring;
    const std::vector<float> in = zorv::test::impulse(3000);
    const std::vector<float> e = runMono(ring, in, 3000);
    // 43 is the shortest delay, so nothing can come out earlier.
    for (int i = 0; i < 43; ++i)
        ASSERT_EQ(e[static_cast<std::size_t>(i)], 0.0f) << i;
    // Each tap's first pass lands at its own delay: alone at 149, 142, 43
    // and 104; at 517 and 471 later passes of the short taps arrive too, which
    // the reference below covers.
    for (std::size_t k : {0u, 3u, 4u, 5u})
        EXPECT_EQ(e[static_cast<std::size_t>(EarlyReflectionRing::kCounts[k])], EarlyReflectionRing::kGains[k]) << k;
    // The second pass of the 43-frame tap: its first pass fed back at 0.3.
    const float g4 = EarlyReflectionRing::kGains[4];
    // 86 is 43 + 43, still before the next tap at 104, so no other path adds to it. The inner cast
    // repeats the rounding of the value as it enters the ring, which the exact comparison needs.
    EXPECT_EQ(e[86], g4 * static_cast<float>(kFeedback * static_cast<double>(g4)));

    const std::vector<double> ref = reference(EarlyReflectionRing::kCounts, in);
    // The tolerance is absolute up to a magnitude of 1 and relative above it.
    for (std::size_t i = 0; i < e.size(); ++i)
        ASSERT_NEAR(e[i], ref[i], 1e-6 * std::max(1.0, std::abs(ref[i]))) << i;
}

TEST(EarlyReflectionRing, NoiseFollowsTheDoubleReference) {
    const std::vector<float> in = zorv::test::noise(20000, 7, 0.5);
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        EarlyReflectionRing ring;
        ring.followRate(TapRule::sampleCount, rate);
        const std::vector<float> e = runMono(ring, in, 512);
        // The delays are taken from the ring itself, so this compares the signal path alone; the
        // rate table above covers the rules.
        const std::vector<double> ref = reference(ring.delays(), in);
        double worst = 0.0;
        for (std::size_t i = 0; i < e.size(); ++i)
            worst = std::max(worst, std::abs(e[i] - ref[i]));
        EXPECT_LT(worst, 1e-5);
    }
}

TEST(EarlyReflectionRing, LongestDelayReadsTheSlotAboutToBeWritten) {
    EarlyReflectionRing ring;
    ring.setDelays({2048, 2048, 2048, 2048, 2048, 2048});
    const std::vector<float> e = runMono(ring, zorv::test::impulse(2100), 2100);
    // Summed in float and in tap order, because the exact comparison below depends on the rounding
    // of each addition.
    float sum = 0.0f;
    for (float g : EarlyReflectionRing::kGains)
        sum += g;
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(e[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_EQ(e[2048], sum);
    EXPECT_EQ(e[2049], 0.0f);
}

TEST(EarlyReflectionRing, TwoInputsFeedTheirMean) {
    const std::vector<float> one = zorv::test::impulse(1200);
    const std::vector<float> none(1200, 0.0f);
    const std::vector<float> half = zorv::test::impulse(1200, 0, 0.5f);
    EarlyReflectionRing stereo, mono;
    std::vector<float> a(1200), b(1200);
    // 1 on one side and 0 on the other average to 0.5, which float holds exactly, so the outputs
    // can be compared without a tolerance.
    stereo.process(one.data(), none.data(), a.data(), 1200, kFeedback);
    mono.process(half.data(), b.data(), 1200, kFeedback);
    EXPECT_EQ(a, b);
}

TEST(EarlyReflectionRing, BlockLengthDoesNotChangeTheOutput) {
    const std::vector<float> in = zorv::test::noise(9000, 3, 0.5);
    EarlyReflectionRing whole;
    const std::vector<float> expected = runMono(whole, in, 9000);
    // 17 does not divide 9000 and leaves a last block of 7. 4096 is longer than the longest delay,
    // so one call has to read back what it wrote itself.
    for (int32_t block : {1, 17, 64, 4096}) {
        EarlyReflectionRing ring;
        EXPECT_EQ(runMono(ring, in, block), expected) << block;
    }
}

TEST(EarlyReflectionRing, ClearEmptiesTheRingWhereverItStands) {
    EarlyReflectionRing used;
    // An odd length leaves the write position in the middle of the ring, so the test can see that
    // clearing keeps the position and that the answer does not depend on it.
    runMono(used, zorv::test::noise(3001, 5, 0.5), 3001);
    used.clear();
    EXPECT_TRUE(std::all_of(used.ring().begin(), used.ring().end(), [](float x) { return x == 0.0f; }));
    EXPECT_NE(used.writePosition(), 0);
    // From there an impulse answers as in a new ring.
    EarlyReflectionRing fresh;
    const std::vector<float> in = zorv::test::impulse(2500);
    EXPECT_EQ(runMono(used, in, 2500), runMono(fresh, in, 2500));
}

}  // namespace
