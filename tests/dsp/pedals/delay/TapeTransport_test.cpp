/*
 * Checks the tape shaping curve against tabulated outputs, and the wobble formula together with
 * the seeded random source that feeds it.
 */
#include "dsp/pedals/delay/TapeTransport.h"

#include <gtest/gtest.h>

#include "dsp/framework/Random15.h"

namespace {

TEST(TapeTransport, TheTapeCurveInvertsAndFlattensAtItsTurningPoints) {
    AudioNonLinearCurve curve;
    setTapeCurve(curve);
    EXPECT_EQ(curve.c0, 0.0f);
    const struct {
        float x, y;
    } points[] = {{0.0f, 0.0f},         {0.1f, -0.1350229f},  {0.5f, -0.7143281f}, {-0.5f, 0.4731719f},
                  {0.9932f, -1.1293628f}, {5.0f, -1.1293628f}, {-0.9068f, 0.5741093f}, {-5.0f, 0.5741093f}};
    // Past a turning point the output holds its value: 5.0 gives the same −1.1293628 as 0.9932.
    for (const auto& p : points) {
        float y = 0.0f;
        curve.processPolynomialAlt(&p.x, &y, 1);
        EXPECT_NEAR(y, p.y, 1e-6f) << p.x;
    }
    // Small-signal gain −1.3.
    const float x = 1e-4f;
    float y = 0.0f;
    curve.processPolynomialAlt(&x, &y, 1);
    EXPECT_NEAR(y / x, -1.3f, 1e-3f);
}

TEST(TapeTransport, AWobbleSpansItsRangeFromASeededDraw) {
    EXPECT_EQ(tapeWobble(8.82f, 22.05f, 0), 8.82f);
    EXPECT_NEAR(tapeWobble(8.82f, 22.05f, 32767), 22.05f, 1e-3f);
    // Half of the 32768 steps lands halfway, 8.82 + 6.615 = 15.435. The top draw, 32767, stays one
    // step short of 22.05, hence the tolerance above.
    EXPECT_FLOAT_EQ(tapeWobble(8.82f, 22.05f, 16384), 8.82f + 13.23f * 0.5f);
    Random15 a, b;
    a.seed(7);
    b.seed(7);
    for (int i = 0; i < 100; ++i) {
        const int r = a.next();
        ASSERT_EQ(r, b.next());
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 32768);
    }
}

}  // namespace
