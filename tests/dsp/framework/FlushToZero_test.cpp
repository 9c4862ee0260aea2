/*
 * Checks on exact bit patterns that flushToZero turns denormals and both zeros into +0 and passes
 * other values unchanged.
 */
#include "dsp/framework/FlushToZero.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "tests/support/DenormalsKept.h"

namespace {

TEST(FlushToZero, ZerosAndDenormalsBecomePositiveZeroEverythingElsePasses) {
    // Must be in force before tiny is used: if the processor flushed denormals itself, the inputs
    // would already be zero and the cases would prove nothing.
    zorv::test::DenormalsKept keep;
    using limits = std::numeric_limits<float>;
    volatile float tiny = 1e-40f;  // a denormal, kept as such
    ASSERT_NE(tiny, 0.0f);
    const struct {
        float in;
        float out;
    } cases[] = {
        {tiny, 0.0f},
        {-tiny, 0.0f},
        {limits::denorm_min(), 0.0f},
        {-0.0f, 0.0f},
        {0.0f, 0.0f},
        {limits::min(), limits::min()},  // the smallest normal passes
        {-limits::min(), -limits::min()},
        {1.0f, 1.0f},
        {-limits::max(), -limits::max()},
        {limits::infinity(), limits::infinity()},
        {-limits::infinity(), -limits::infinity()},
    };
    // Bits are compared because -0.0f == 0.0f holds, which would hide a surviving sign, and
    // because NaN never equals itself.
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(flushToZero(c.in)), std::bit_cast<uint32_t>(c.out)) << c.in;
    const float nan = limits::quiet_NaN();
    EXPECT_EQ(std::bit_cast<uint32_t>(flushToZero(nan)), std::bit_cast<uint32_t>(nan));
}

}  // namespace
