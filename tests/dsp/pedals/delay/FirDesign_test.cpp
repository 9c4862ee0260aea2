/*
 * Checks the design of a FIR kernel from a gain curve given as frequency and gain points, with
 * frequency running from 0 to 1. The design is observed at two stages: the mesh of gains that
 * firDesignMesh fills from the points, and the taps that designFirFromCurve writes. Mesh tests pin
 * exact positions, counted from 1 through position(), while kernel tests look at symmetry, sum and
 * frequency response. Refused input must show at both stages, as an empty mesh and as a kernel of
 * zeros with a false result.
 */
#include "dsp/pedals/delay/FirDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/dsp/pedals/delay/FirTestCurves.h"
#include "tests/support/Signals.h"

namespace {

using fir_test::Curve;

constexpr int kTaps = kFirDesignTaps;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The count comes from the frequencies alone, so a curve needs at least as many gains. A refused
// curve gives an empty mesh, which is why callers check the size before they use position().
std::vector<double> meshOf(const Curve& c) {
    return firDesignMesh(static_cast<int>(c.f.size()), c.f.data(), c.g.data());
}

// Mesh positions as the design counts them, from 1.
double position(const std::vector<double>& mesh, int j) { return mesh[static_cast<size_t>(j - 1)]; }

TEST(FirDesign, FlatCurveGivesASymmetricKernelCentredBetweenTaps1023And1024) {
    const Curve flat{{0.0f, 1.0f}, {1.0f, 1.0f}};
    std::vector<float> h(kTaps);
    ASSERT_TRUE(designFirFromCurve(2, flat.f.data(), flat.g.data(), h.data()));

    // Tap t is paired with its mirror image, so the innermost pair is 1023 and 1024.
    for (int t = 0; t < kTaps / 2; ++t)
        ASSERT_NEAR(h[static_cast<size_t>(t)], h[static_cast<size_t>(kTaps - 1 - t)], 1e-6) << "tap " << t;
    const auto largest = std::max_element(h.begin(), h.end()) - h.begin();
    // The two middle taps may differ by rounding, so either can be the largest.
    EXPECT_TRUE(largest == 1023 || largest == 1024) << largest;
    EXPECT_NEAR(h[1023], h[1024], 1e-6);
    // 2/π under a window of almost 1.
    EXPECT_NEAR(h[1023], 0.6366, 1e-4);
    // The sum of the taps is the gain at frequency 0, so it has to come out close to the curve's
    // 1.
    double sum = 0.0;
    for (float v : h)
        sum += v;
    EXPECT_NEAR(sum, 0.99998, 1e-5);
}

TEST(FirDesign, JumpSpreadsOverEightyTwoMeshPositions) {
    const std::vector<double> mesh = meshOf({{0.0f, 0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    ASSERT_EQ(mesh.size(), static_cast<size_t>(kFirDesignMeshBins));
    // 985 is the last position at full gain and 1066 the first at zero. That makes 82 positions
    // with both ends counted, and 81 steps between them.
    for (int j = 1; j <= 985; ++j)
        ASSERT_EQ(position(mesh, j), 1.0) << j;
    for (int j = 986; j < 1066; ++j) {
        ASSERT_LT(position(mesh, j), position(mesh, j - 1)) << j;
        ASSERT_GT(position(mesh, j), 0.0) << j;
    }
    for (int j = 1066; j <= kFirDesignMeshBins; ++j)
        ASSERT_EQ(position(mesh, j), 0.0) << j;
}

TEST(FirDesign, ToneMatchingPointsFillOneBinEach) {
    zorv::test::TestRandom random(3);
    Curve c;
    // Points lie 1/2048 apart, a spacing float holds exactly. The last one, at 2047/2048, is moved
    // to 1, so its segment covers two steps instead of one: position 2048 gets the mean of the
    // last two gains and 2049 the last gain.
    for (int k = 0; k < kTaps; ++k) {
        c.f.push_back(static_cast<float>(k / 2048.0));
        c.g.push_back(static_cast<float>(0.25 + 2.0 * random.uniform()));
    }
    const std::vector<double> mesh = meshOf(c);
    ASSERT_EQ(mesh.size(), static_cast<size_t>(kFirDesignMeshBins));
    for (int j = 1; j <= 2047; ++j)
        ASSERT_EQ(position(mesh, j), c.g[static_cast<size_t>(j - 1)]) << j;
    EXPECT_EQ(position(mesh, 2048), (static_cast<double>(c.g[2046]) + c.g[2047]) / 2.0);
    EXPECT_EQ(position(mesh, 2049), c.g[2047]);
}

// A jump at either end of the band keeps the slope of a full transition and
// stores only the part inside the mesh.
TEST(FirDesign, JumpsAtTheEndsOfTheBandStayInsideTheMesh) {
    // At 0: the transition runs over positions −39..42.
    const Curve atZero{{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    const std::vector<double> low = meshOf(atZero);
    ASSERT_EQ(low.size(), static_cast<size_t>(kFirDesignMeshBins));
    // Position 1 lies 40 steps after -39, so 40 of the 81 steps down are already done. A
    // transition squeezed into the mesh would start at 1 instead.
    EXPECT_DOUBLE_EQ(position(low, 1), 1.0 - 40.0 / 81.0);
    EXPECT_EQ(position(low, 42), 0.0);
    EXPECT_EQ(position(low, kFirDesignMeshBins), 0.0);
    // At 1: the transition runs over positions 2010..2091.
    const Curve atOne{{0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f}};
    const std::vector<double> high = meshOf(atOne);
    ASSERT_EQ(high.size(), static_cast<size_t>(kFirDesignMeshBins));
    EXPECT_EQ(position(high, 2009), 1.0);
    EXPECT_EQ(position(high, 2010), 1.0);
    // Position 2049 lies 39 steps after 2010, so the mesh ends partway down and never reaches the
    // curve's final 0.
    EXPECT_DOUBLE_EQ(position(high, kFirDesignMeshBins), 1.0 - 39.0 / 81.0);

    for (const Curve* c : {&atZero, &atOne}) {
        std::vector<float> h(kTaps);
        EXPECT_TRUE(designFirFromCurve(3, c->f.data(), c->g.data(), h.data()));
    }
}

// Frequencies outside 0..1 are limited, the first and last are 0 and 1.
TEST(FirDesign, FrequenciesAreLimitedToTheBand) {
    // A curve as given and the curve it must be treated as; both have to produce the identical
    // mesh. In the first row 0.3 and 0.7 are inside the band and are still replaced, because the
    // end points are 0 and 1 whatever was asked.
    struct Case {
        std::string name;
        Curve given;
        Curve same;
    };
    const std::vector<Case> cases = {
        {"ends moved", {{0.3f, 0.5f, 0.7f}, {1.0f, 1.0f, 0.0f}}, {{0.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.0f}}},
        {"ends out of range", {{-2.0f, 0.5f, 7.0f}, {1.0f, 2.0f, 0.5f}}, {{0.0f, 0.5f, 1.0f}, {1.0f, 2.0f, 0.5f}}},
        {"inner above 1", {{0.0f, 1e30f, 1.0f}, {1.0f, 1.0f, 0.0f}}, {{0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f}}},
        {"inner below 0", {{0.0f, -3.0f, 1.0f}, {1.0f, 0.5f, 0.5f}}, {{0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.5f}}},
    };
    for (const Case& c : cases) {
        const std::vector<double> given = meshOf(c.given);
        ASSERT_EQ(given.size(), static_cast<size_t>(kFirDesignMeshBins)) << c.name;
        EXPECT_EQ(given, meshOf(c.same)) << c.name;
        std::vector<float> h(kTaps);
        EXPECT_TRUE(designFirFromCurve(3, c.given.f.data(), c.given.g.data(), h.data())) << c.name;
    }
    // Frequencies that go back leave that segment empty; the next one
    // refills from where the backward one ended.
    const std::vector<double> back = meshOf({{0.0f, 0.8f, 0.3f, 1.0f}, {1.0f, 1.0f, 0.5f, 0.5f}});
    ASSERT_EQ(back.size(), static_cast<size_t>(kFirDesignMeshBins));
    // The first segment wrote 1 up to 0.8. The last one starts again at 0.3 and writes 0.5 over
    // that from position 615, so just the part below it keeps the 1.
    EXPECT_EQ(position(back, 614), 1.0);
    EXPECT_EQ(position(back, 615), 0.5);
    EXPECT_EQ(position(back, kFirDesignMeshBins), 0.5);
}

// The parameter is the height of the bump in dB; the suite runs a boost and a cut of 12.
class FirDesignBump : public ::testing::TestWithParam<double> {};

TEST_P(FirDesignBump, FollowsASmoothCurveUpToNineTenthsOfNyquist) {
    const double peakDb = GetParam();
    const Curve curve = fir_test::bumpCurve(peakDb);
    // Kept to show that the design leaves the caller's points as they were.
    const Curve copy = curve;
    const std::vector<double> h = fir_test::designKernel(curve);
    ASSERT_EQ(h.size(), static_cast<size_t>(kTaps));
    EXPECT_EQ(curve.f, copy.f);
    EXPECT_EQ(curve.g, copy.g);
    for (int i = 0; i < 50; ++i) {
        // 50 frequencies from 0 to 0.9 with both ends included: i = 49 gives exactly the upper
        // limit of the promise.
        const double f = 0.9 * i / 49.0;
        ASSERT_NEAR(fir_test::magnitudeDb(h, fir_test::radians(f)), fir_test::bumpDb(f, peakDb), 0.05) << "f " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(BumpDb, FirDesignBump, ::testing::Values(12.0, -12.0));

TEST(FirDesign, RefusedCurvesGiveAZeroKernel) {
    const std::vector<float> f{0.0f, 0.5f, 1.0f};
    const std::vector<float> g{1.0f, 2.0f, 1.0f};
    // The count is separate from the vectors, so a bad count can be tried with good points. The
    // null flags default to false, so rows without them pass real pointers.
    struct Case {
        std::string name;
        int count;
        std::vector<float> f;
        std::vector<float> g;
        bool nullF = false;
        bool nullG = false;
    };
    const std::vector<Case> cases = {
        {"no points", 0, f, g},
        {"one point", 1, f, g},
        {"negative count", -4, f, g},
        {"null frequencies", 3, f, g, true, false},
        {"null gains", 3, f, g, false, true},
        {"NaN frequency", 3, {0.0f, kNaN, 1.0f}, g},
        {"infinite first frequency", 3, {-kInf, 0.5f, 1.0f}, g},
        {"NaN gain", 3, f, {1.0f, 1.0f, kNaN}},
        {"infinite gain", 3, f, {kInf, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const float* fp = c.nullF ? nullptr : c.f.data();
        const float* gp = c.nullG ? nullptr : c.g.data();
        // Filled with 7 so that the zeros expected below must have been written by the refusing
        // call.
        std::vector<float> h(kTaps, 7.0f);
        EXPECT_FALSE(designFirFromCurve(c.count, fp, gp, h.data())) << c.name;
        EXPECT_EQ(h, std::vector<float>(kTaps, 0.0f)) << c.name;
        EXPECT_TRUE(firDesignMesh(c.count, fp, gp).empty()) << c.name;
    }
    // Without an output there is no kernel to clear, so the result alone reports the refusal.
    EXPECT_FALSE(designFirFromCurve(3, f.data(), g.data(), nullptr));
    // Gains so large that the transform overflows.
    const std::vector<float> huge{3e38f, 3e38f, 3e38f};
    // 3e38 is still a finite float, just below the largest of about 3.4e38, so these gains differ
    // from the infinite one in the table. The failure comes up during the calculation, and the
    // taps must still end as zeros, not half finished.
    std::vector<float> h(kTaps, 7.0f);
    EXPECT_FALSE(designFirFromCurve(3, f.data(), huge.data(), h.data()));
    EXPECT_EQ(h, std::vector<float>(kTaps, 0.0f));
}

}  // namespace
