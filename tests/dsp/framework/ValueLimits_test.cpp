/*
 * Checks the three limiters at their bounds, just past them and far beyond, with exact comparison,
 * because a value in range must come back unchanged and any other must become the bound itself.
 */
#include "dsp/framework/ValueLimits.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(ValueLimits, KnobsIndicesAndDelays) {
    const struct {
        float x, knob;
    } knobs[] = {{0.25f, 0.25f}, {1.0f, 1.0f}, {-0.5f, 0.0f}, {7.0f, 1.0f}, {kNaN, 0.0f}, {kInf, 1.0f}, {-kInf, 0.0f}};
    for (const auto& k : knobs)
        EXPECT_EQ(limitToUnit(k.x), k.knob) << k.x;

    EXPECT_EQ(limitIndex(-1, 14), 0);
    EXPECT_EQ(limitIndex(13, 14), 13);
    EXPECT_EQ(limitIndex(14, 14), 13);
    EXPECT_EQ(limitIndex(std::numeric_limits<int>::min(), 5), 0);

    EXPECT_EQ(limitDelay(12.5f, 9999.0f), 12.5f);
    EXPECT_EQ(limitDelay(-3.0f, 9999.0f), 0.0f);
    // NaN has no side of its own, so it must land on the lower bound, as in the knob table.
    EXPECT_EQ(limitDelay(kNaN, 9999.0f), 0.0f);
    EXPECT_EQ(limitDelay(kInf, 9999.0f), 9999.0f);
    EXPECT_EQ(limitDelay(1e9f, 9999.0f), 9999.0f);
}
