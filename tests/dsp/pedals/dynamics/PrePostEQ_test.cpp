/*
 * Checks that two equaliser classes behave as one design, that each band follows its reference
 * filter at the knob ends, and that the middle band's gain and frequency knobs don't disturb each
 * other. Most tests build effects by name and measure impulse responses; the last also reads a
 * live instance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dsp/pedals/dynamics/FxPostEQ.h"
#include "dsp/pedals/dynamics/FxPreEQ.h"
#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/SampleRateScope.h"

using namespace zorv::test;
using namespace zorv::test::eq;

namespace {

class PrePostEQTest : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(PrePostEQTest, TwoClassesOfOneDesign) {
    // The temporary from make() dies with this statement, so the cast pointer is only compared
    // with null.
    EXPECT_NE(dynamic_cast<FxPreEQ*>(make("PreEQ").get()), nullptr);
    EXPECT_NE(dynamic_cast<FxPostEQ*>(make("PostEQ").get()), nullptr);
    EXPECT_EQ(impulseResponse("PreEQ", {{0, 0.2f}, {1, 0.9f}, {2, 0.3f}, {3, 0.7f}}),
              impulseResponse("PostEQ", {{0, 0.2f}, {1, 0.9f}, {2, 0.3f}, {3, 0.7f}}));
}

TEST_F(PrePostEQTest, BandsMatchTheirDesigns) {
    for (const char* id : {"PreEQ", "PostEQ"})
        for (float v : {0.0f, 1.0f}) {
            // Knob ends mean ±15 dB. With knob 2 untouched the middle band sits at 500 + 7500·0.5
            // = 4250 Hz.
            const double g = v > 0.5f ? 15.0 : -15.0;
            expectBandMatchesDesign(id, {{{0, v}}, Shape::lowShelf, 100, 4, g}, 44100.0);
            expectBandMatchesDesign(id, {{{1, v}}, Shape::peak, 4250, 1, g}, 44100.0);
            expectBandMatchesDesign(id, {{{3, v}}, Shape::highShelf, 4000, 4, g}, 44100.0);
        }
    // The middle frequency's ends.
    expectBandMatchesDesign("PreEQ", {{{1, 1.0f}, {2, 0.0f}}, Shape::peak, 500, 1, 15.0}, 44100.0);
    expectBandMatchesDesign("PreEQ", {{{1, 0.0f}, {2, 1.0f}}, Shape::peak, 8000, 1, -15.0}, 44100.0);
}

// The middle band keeps its gain while its frequency moves, and its
// frequency while its gain moves, in either order of setting.
TEST_F(PrePostEQTest, MiddleGainAndFrequencyKeepEachOther) {
    const float to1k = 1.0f / 15.0f;  // 500 + 7500/15 Hz
    for (const Settings& order : {Settings{{1, 1.0f}, {2, to1k}}, Settings{{2, to1k}, {1, 1.0f}}}) {
        const std::vector<float> h = impulseResponse("PreEQ", order);
        EXPECT_NEAR(gainDb(h, 1000.0, 44100.0), 15.0, 0.01);
        expectBandMatchesDesign("PreEQ", {order, Shape::peak, 1000, 1, 15.0}, 44100.0);
    }
    FxPreEQ eq;
    eq.setParameter(1, 1.0f);
    eq.setParameter(2, to1k);
    EXPECT_FLOAT_EQ(eq.middle().gainDb(), 15.0f);
    EXPECT_NEAR(eq.middle().frequencyHz(), 1000.0f, 1e-3);
    // Moving the gain on a live instance must keep the frequency set earlier; 0.25 gives −15 +
    // 30·0.25 = −7.5 dB.
    eq.setParameter(1, 0.25f);
    EXPECT_NEAR(eq.middle().frequencyHz(), 1000.0f, 1e-3);
    EXPECT_FLOAT_EQ(eq.middle().gainDb(), -7.5f);
}

}  // namespace
