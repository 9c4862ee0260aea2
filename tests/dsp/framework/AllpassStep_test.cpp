/*
 * Checks one step of an allpass filter whose delay line belongs to the caller. Each step reads the
 * cell at the position, writes back that value times the feedback plus the input, returns the
 * value minus the input and moves on with wrap-around. The remaining tests cover denormal reads,
 * an absent line and a position outside the line.
 */
#include "dsp/framework/AllpassStep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/DenormalsKept.h"

namespace {

using zorv::test::DenormalsKept;

TEST(AllpassStep, ReadsThenWritesFeedbackAndAdvances) {
    // Length 3: the input comes back after 3 samples, fed back by 0.5.
    std::vector<float> line(3, 0.0f);
    AllpassStep ap{0.5f, line.data(), 3, 0};
    const float x[] = {1, 0, 0, 0, 0, 0, 0};
    // b(n) = line value written 3 steps earlier; line = b·0.5 + x; out = b − x.
    const float expected[] = {-1, 0, 0, 1, 0, 0, 0.5f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ap.step(x[i]), expected[i]) << i;
    // Seven steps on a line of 3 end at 7 mod 3 = 1. Cell 0 was written three times: 1, 0.5, 0.25.
    EXPECT_EQ(ap.position, 1);
    EXPECT_EQ(line[0], 0.25f);
}

TEST(AllpassStep, FlushesZeroAndDenormalReads) {
    DenormalsKept keep;
    volatile float tiny = 1e-40f;  // a denormal, kept as such
    ASSERT_NE(tiny, 0.0f);
    const struct {
        float stored, read;
    } cases[] = {{0.5f, 0.5f}, {tiny, 0.0f}, {-tiny, 0.0f}, {0.0f, 0.0f}, {-0.0f, 0.0f}};
    for (const auto& c : cases) {
        float cell = c.stored;
        AllpassStep ap{0.5f, &cell, 1, 0};
        const float out = ap.step(0.0f);  // b − 0
        // Compared as bits because -0.0 equals 0.0 as a float; a stored -0.0 has to come out as
        // +0.0.
        EXPECT_EQ(std::bit_cast<uint32_t>(out), std::bit_cast<uint32_t>(c.read)) << c.stored;
        EXPECT_EQ(cell, c.read * 0.5f) << c.stored;
    }
}

TEST(AllpassStep, WithoutALineReturnsMinusInput) {
    float cell = 7.0f;
    for (AllpassStep ap : {AllpassStep{0.5f, nullptr, 4, 0}, AllpassStep{0.5f, &cell, 0, 0},
                           AllpassStep{0.5f, &cell, -2, 0}}) {
        // A null line and a length of 0 or below are treated alike: nothing is read, written or
        // advanced.
        EXPECT_EQ(ap.step(0.3f), -0.3f);
        EXPECT_EQ(ap.position, 0);
    }
    EXPECT_EQ(cell, 7.0f);
}

TEST(AllpassStep, PositionBeyondAShortenedLineWrapsToZero) {
    std::vector<float> line = {2.0f, 3.0f, 4.0f};
    for (int position : {3, 10, -1}) {
        std::vector<float> l = line;
        AllpassStep ap{0.5f, l.data(), 3, position};
        EXPECT_EQ(ap.step(1.0f), 1.0f) << position;  // read line[0] = 2
        EXPECT_EQ(l[0], 2.0f) << position;           // 2·0.5 + 1
        EXPECT_EQ(ap.position, 1);
    }
}

}  // namespace
