#include "dsp/pedals/drive/DriveCurve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

float curveAt(float x, float inputGain) {
    AudioNonLinearCurve curve;
    setDriveCurve(curve, inputGain);
    float y = 0.0f;
    processDriveCurve(curve, &x, &y, 1);
    return y;
}

}  // namespace

TEST(DriveCurve, PointsOfTheKnee) {
    EXPECT_EQ(curveAt(0.0f, 1.0f), 0.0f);
    // Slopes measured at a = 1e-6, where the knee has barely begun.
    EXPECT_NEAR(curveAt(1e-6f, 1.0f) / 1e-6f, 421.04, 0.01);
    EXPECT_NEAR(curveAt(5e-7f, 2.0f) / 5e-7f, 842.1, 0.05);
    const struct {
        float a, y;
    } points[] = {{0.1f, 1.84f}, {1.0f, 2.00f}, {2.0f, 2.27f}, {3.0f, 5.85f}};
    for (const auto& p : points)
        EXPECT_NEAR(curveAt(p.a, 1.0f), p.y, 0.005) << "a = " << p.a;
}

TEST(DriveCurve, OddToTheBitAndRisingUpToItsCeiling) {
    float previous = 0.0f;
    for (float x = 0.001f; x < 4.0f; x *= 1.01f) {
        for (float g : {1.0f, 2.0f}) {
            const float y = curveAt(x, g);
            EXPECT_EQ(std::bit_cast<uint32_t>(curveAt(-x, g)), std::bit_cast<uint32_t>(-y)) << x << " " << g;
        }
        const float y = curveAt(x, 1.0f);
        EXPECT_GE(y, previous) << x;
        previous = y;
    }
}

// Below the ceiling the guarded curve is the general symmetric rational
// curve bit for bit; at and beyond the pole (a ≈ 3.1563) it holds f(3)
// instead of exploding or changing sign.
TEST(DriveCurve, GuardsOnlyTheSignalsNearThePole) {
    AudioNonLinearCurve curve;
    setDriveCurve(curve, 2.0f);
    std::vector<float> x;
    for (float v = -1.5f; v <= 1.5f; v += 0.00173f)
        x.push_back(v);
    std::vector<float> guarded(x.size()), plain(x.size());
    processDriveCurve(curve, x.data(), guarded.data(), static_cast<int>(x.size()));
    curve.processRationalSymmetric(x.data(), plain.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(guarded[i]), std::bit_cast<uint32_t>(plain[i])) << x[i];

    const float ceiling = curveAt(1.5f, 2.0f);
    for (float v : {1.57815f, 1.6f, 2.0f, 50.0f, 1e30f, INFINITY}) {
        EXPECT_EQ(curveAt(v, 2.0f), ceiling) << v;
        EXPECT_EQ(curveAt(-v, 2.0f), -ceiling) << v;
    }
    EXPECT_NEAR(ceiling, 5.85f, 0.005f);
}
