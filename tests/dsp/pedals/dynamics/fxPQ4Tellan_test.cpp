/*
 * Measures a four-band equalizer through its impulse response and compares each band with a
 * reference design: a low shelf, two sweepable peaks and a high shelf, followed by an output
 * level. Parameters are addressed by index, and those a test does not set stay at 0.5, where the
 * bands are flat, so one band can be measured alone.
 */
#include "dsp/pedals/dynamics/fxPQ4Tellan.h"

#include <gtest/gtest.h>

#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/SampleRateScope.h"

using namespace zorv::test;
using namespace zorv::test::eq;

namespace {

class PQ4Tellan : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// Construction ends with every value at 0.5 in index order: 0 dB, the
// default frequencies, unity level.
TEST_F(PQ4Tellan, NewInstanceIsAtItsDefaults) {
    fxPQ4Tellan eq;
    for (int32_t i = 0; i < fxPQ4Tellan::kParameterCount; ++i)
        EXPECT_EQ(eq.getParameter(i), 0.5f) << i;
    EXPECT_EQ(eq.lowGainDb(), 0.0f);
    EXPECT_EQ(eq.lowMiddle().gainDb(), 0.0f);
    EXPECT_EQ(eq.highMiddle().gainDb(), 0.0f);
    EXPECT_EQ(eq.highGainDb(), 0.0f);
    // Each default is the middle of its sweep: (100 + 1600) / 2 = 850 and (500 + 8000) / 2 = 4250.
    EXPECT_EQ(eq.lowMiddle().frequencyHz(), 850.0f);
    EXPECT_EQ(eq.highMiddle().frequencyHz(), 4250.0f);
    EXPECT_EQ(eq.level(), 1.0f);
}

TEST_F(PQ4Tellan, BandsMatchTheirDesigns) {
    for (float v : {0.0f, 1.0f}) {
        // The ends of a gain parameter are 18 dB down and 18 dB up.
        const double g = v > 0.5f ? 18.0 : -18.0;
        expectBandMatchesDesign("PQ4Tellan", {{{0, v}}, Shape::lowShelf, 135, 4, g}, 44100.0);
        expectBandMatchesDesign("PQ4Tellan", {{{1, v}}, Shape::peak, 850, 0.7, g}, 44100.0);
        expectBandMatchesDesign("PQ4Tellan", {{{3, v}}, Shape::peak, 4250, 0.7, g}, 44100.0);
        expectBandMatchesDesign("PQ4Tellan", {{{5, v}}, Shape::highShelf, 6500, 4, g}, 44100.0);
    }
}

// Both peaks sweep: 100..1600 Hz and 500..8000 Hz, each keeping its gain.
TEST_F(PQ4Tellan, PeaksSweep) {
    const struct {
        Settings settings;
        double frequency;
    } rows[] = {{{{1, 1.0f}, {2, 0.0f}}, 100},  {{{2, 1.0f}, {1, 1.0f}}, 1600},
                {{{3, 1.0f}, {4, 0.0f}}, 500},  {{{4, 1.0f}, {3, 1.0f}}, 8000}};
    for (const auto& row : rows) {
        // At its own centre a peak reaches its full gain, so this reading shows directly that the
        // sweep landed on the expected frequency.
        EXPECT_NEAR(gainDb(impulseResponse("PQ4Tellan", row.settings), row.frequency, 44100.0), 18.0, 0.05)
            << row.frequency;
        expectBandMatchesDesign("PQ4Tellan", {row.settings, Shape::peak, row.frequency, 0.7, 18.0}, 44100.0);
    }
}

TEST_F(PQ4Tellan, OutputLevel) {
    const std::vector<float> flat = impulseResponse("PQ4Tellan");
    for (const auto& [v, db] : {std::pair{0.0f, -18.0}, {1.0f, 18.0}, {0.25f, -9.0}}) {
        const std::vector<float> h = impulseResponse("PQ4Tellan", {{6, v}});
        // Subtracting the default response leaves the level alone, equal at every frequency. The
        // scale is linear in dB: 0.25 gives (0.25 - 0.5) * 36 = -9.
        for (double f : {50.0, 1000.0, 15000.0})
            EXPECT_NEAR(gainDb(h, f, 44100.0) - gainDb(flat, f, 44100.0), db, 1e-4) << v << " at " << f;
    }
}

}  // namespace
