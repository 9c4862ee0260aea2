/*
 * Checks how a pot position becomes a gain and how that gain is smoothed. The kind selects a law,
 * setPosition stores the law's value as the target, and applySmoothedGain moves the current gain
 * towards it while multiplying the samples. The current gain lives in the PotTaper, so it carries
 * on from call to call.
 */
#include "dsp/framework/PotTaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/Signals.h"

TEST(PotTaper, LawsByKind) {
    // Kinds 0, 2, 7 and -1 end at the same value as kind 3, so numbers without a law of their own
    // behave like 3.
    const struct {
        int kind;
        float x, target;
    } cases[] = {{3, 0.7f, 0.508294f}, {3, 1.0f, 0.998811f}, {0, 1.0f, 0.998811f}, {2, 1.0f, 0.998811f},
                 {7, 1.0f, 0.998811f}, {-1, 1.0f, 0.998811f}, {1, 1.0f, 0.974298f}, {4, 1.0f, 0.999823f},
                 {5, 1.0f, 1.000899f}};
    for (const auto& c : cases) {
        PotTaper t;
        t.setTaper(c.kind);
        t.setPosition(c.x);
        EXPECT_NEAR(t.target, c.target, 1e-6) << "kind " << c.kind << " at " << c.x;
        EXPECT_EQ(t.target, PotTaper::law(c.kind, c.x));
    }
    PotTaper linear;
    linear.setTaper(6);
    linear.setPosition(0.3f);
    EXPECT_EQ(linear.target, 0.3f);
    for (int kind : {-1, 0, 1, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(PotTaper::law(kind, 0.0f), 0.0f) << kind;
}

TEST(PotTaper, PositionIsLimitedAtUse) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, as;
    } cases[] = {{nan, 0}, {-0.5f, 0}, {-inf, 0}, {1.5f, 1}, {inf, 1}};
    for (int kind : {1, 3, 4, 5, 6}) {
        for (const auto& c : cases) {
            PotTaper t;
            t.setTaper(kind);
            t.setPosition(c.x);
            EXPECT_EQ(t.target, PotTaper::law(kind, c.as)) << kind << " " << c.x;
            std::vector<float> buf(64, 1.0f);
            // A NaN reaching the target would stay in the running gain for good, which the finite
            // check after this call would show.
            applySmoothedGain(t, buf.data(), buf.data(), 64);
            EXPECT_TRUE(std::isfinite(t.current));
        }
    }
    // Unlimited, the law runs on past the end of travel (a level of 1.2·v).
    EXPECT_NEAR(PotTaper::lawAt(3, 1.2f), 1.48662f, 1e-5f);
    // Inside the travel, limiting changes nothing, so both forms must agree exactly.
    EXPECT_EQ(PotTaper::lawAt(3, 0.7f), PotTaper::law(3, 0.7f));
}

TEST(PotTaper, SmoothedGainGlidesThenMultiplies) {
    PotTaper t;
    // Kind 6 is linear, so position 1 gives a target of exactly 1 and the glide can be computed by
    // hand.
    t.setTaper(6);
    t.setPosition(1.0f);
    const std::vector<float> x = zorv::test::noise(1000, 21);
    std::vector<float> y = x;
    applySmoothedGain(t, y.data(), y.data(), 400);  // in place
    applySmoothedGain(t, y.data() + 400, y.data() + 400, 600);
    EXPECT_NEAR(t.current, 0.864934f, 2e-6);
    // Each sample closes 0.2 % of the gap to the target, which leaves 0.998^1000, about 0.135,
    // after both calls together.
    EXPECT_NEAR(t.current, 1 - std::pow(0.998, 1000), 1e-5);
    // The first sample already carries the first step.
    EXPECT_FLOAT_EQ(y[0], 0.002f * x[0]);
    float g = 0;
    for (int i = 0; i < 1000; ++i) {
        // The gain steps before it multiplies: 0.002 for the first sample, 0.003996 for the
        // second.
        g = 0.002f + 0.998f * g;
        ASSERT_FLOAT_EQ(y[i], g * x[i]) << i;
    }

    float s = 2;
    applySmoothedGain(t, &s, &s, 0);
    EXPECT_EQ(s, 2.0f);

    // The kind goes back to 0 too, so an owner must choose its taper again after clearing.
    t.clear();
    EXPECT_EQ(t.target, 0.0f);
    EXPECT_EQ(t.current, 0.0f);
    EXPECT_EQ(t.kind, 0);
}
