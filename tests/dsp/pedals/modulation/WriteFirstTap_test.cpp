#include "dsp/pedals/modulation/WriteFirstTap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/Signals.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A ring run the write-first way: write the input, then read the tap.
std::vector<float> runRing(const std::vector<float>& in, float delay, int32_t length) {
    std::vector<float> ring(static_cast<size_t>(length), 0.0f), out;
    int32_t w = 0;
    for (float x : in) {
        const TapPoints tap = writeFirstTap(w, delay, length);
        ring[static_cast<size_t>(w)] = x;
        w = (w + 1) % length;
        out.push_back(ring[static_cast<size_t>(tap.a)] * (1.0f - tap.fraction) +
                      ring[static_cast<size_t>(tap.b)] * tap.fraction);
    }
    return out;
}

}  // namespace

TEST(WriteFirstTap, PointsOfTheReadPosition) {
    const struct {
        int32_t write;
        float delay;
        int32_t length;
        int32_t a, b;
        float fraction;
    } cases[] = {
        {5, 0.0f, 10, 5, 6, 0.0f},      // the sample just written
        {5, 2.0f, 10, 3, 4, 0.0f},      // written two samples earlier
        {5, 0.25f, 10, 4, 5, 0.75f},    // between the previous and the newest
        {0, 0.25f, 10, 9, 0, 0.75f},    // behind the start: wraps
        {9, 0.0f, 10, 9, 0, 0.0f},      // the next point wraps
        {3, 1e9f, 10, 5, 6, 0.0f},      // at most length − 2 back
        {3, kInf, 10, 5, 6, 0.0f},
        {3, -4.0f, 10, 3, 4, 0.0f},     // never ahead of the write
        {3, kNaN, 10, 3, 4, 0.0f},
        {0, 1e-7f, 44100, 0, 1, 0.0f},  // raised just below the length: back to 0
    };
    for (const auto& c : cases) {
        const TapPoints tap = writeFirstTap(c.write, c.delay, c.length);
        EXPECT_EQ(tap.a, c.a) << c.write << " " << c.delay;
        EXPECT_EQ(tap.b, c.b) << c.write << " " << c.delay;
        EXPECT_FLOAT_EQ(tap.fraction, c.fraction) << c.write << " " << c.delay;
    }
}

TEST(WriteFirstTap, ImpulseThroughTheRing) {
    const std::vector<float> in = zorv::test::impulse(8, 0);
    const std::vector<float> quarter = runRing(in, 0.25f, 16);
    EXPECT_FLOAT_EQ(quarter[0], 0.75f);
    EXPECT_FLOAT_EQ(quarter[1], 0.25f);
    EXPECT_EQ(quarter[2], 0.0f);
    // A whole delay d gives the impulse back d samples later, 0 included.
    for (int d : {0, 1, 5, 14}) {
        const std::vector<float> out = runRing(zorv::test::impulse(20, 0), static_cast<float>(d), 16);
        for (int n = 0; n < 20; ++n)
            EXPECT_EQ(out[static_cast<size_t>(n)], n == d ? 1.0f : 0.0f) << d << " " << n;
    }
}

// Any delay at any write index reads inside the ring, within [0, length − 2] back.
TEST(WriteFirstTap, EveryReadStaysInsideTheRing) {
    zorv::test::TestRandom random(7);
    for (int32_t length : {2, 3, 10000, 44100}) {
        for (int k = 0; k < 20000; ++k) {
            const int32_t w = random.between(0, length - 1);
            const float delay = static_cast<float>((random.uniform() * 3.0 - 1.0) * length);
            const TapPoints tap = writeFirstTap(w, delay, length);
            ASSERT_TRUE(tap.a >= 0 && tap.a < length && tap.b >= 0 && tap.b < length) << length << " " << delay;
            ASSERT_EQ(tap.b, (tap.a + 1) % length);
            ASSERT_TRUE(tap.fraction >= 0.0f && tap.fraction < 1.0f);
            // How far back it reads, modulo the ring, against the bounded delay.
            const double back = std::fmod(w - tap.a - tap.fraction + 2.0 * length, length);
            const double bounded = std::clamp(static_cast<double>(delay), 0.0, length - 2.0);
            ASSERT_NEAR(std::fmin(back, length - back), std::fmin(bounded, length - bounded), 0.01 + length * 1e-7);
        }
    }
}
