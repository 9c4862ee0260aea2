#include "dsp/designer/zorvTonestackReorderParameter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class Reorder : public testing::Test {
private:
    zorv::test::SampleRateScope rate_{44100.0f};
};

void runOneBlock(IFxCommon& fx) { zorv::test::renderMono(fx, std::vector<float>(64, 0.0f), 64); }

// The stage's parameter behind each outer index 1..count.
std::vector<int32_t> exposed(zorvTonestackReorderParameter& fx) {
    std::vector<int32_t> inner;
    for (int32_t outer = 1; outer < fx.getNumParameters(); ++outer)
        inner.push_back(fx.innerIndex(outer));
    return inner;
}

TEST_F(Reorder, TheTypeValuePicksTheRowOfTheNearestWholeType) {
    const std::vector<int32_t> tone{1, 2, 3};
    struct Case {
        float value;
        std::vector<int32_t> inner;  // empty: the row stays
    };
    const std::vector<Case> cases = {
        {0.0f, tone},
        {0.0144f, {4, 5, 6, 7, 10, 11}},  // type 14
        {0.009f, {4, 6, 8, 10}},
        {0.010f, {4, 7, 6, 10}},
        {0.012f, {4, 6, 10}},
        {0.0126f, {4, 6, 10}},            // 13 rounds to row 1 as well
        {0.015f, tone},                   // the equaliser runs, the tone knobs show
        {0.0154f, tone},
        {-0.0014f, tone},                 // x = −0.9 truncates to type 0
        {0.0156f, {}},                    // 16: the row stays
        {-0.0016f, {}},
        {0.5f, {}},
        {1e9f, {}},                       // far past an int: no conversion at all
        {-1e9f, {}},
        {kInf, {}},
        {-kInf, {}},
        {kNaN, tone},                     // NaN reads as type 0
    };
    for (const Case& c : cases) {
        zorvTonestackReorderParameter fx;
        fx.setParameter(0, 0.014f);  // row 4, so a kept row shows
        fx.setParameter(0, c.value);
        const std::vector<int32_t> expected = c.inner.empty() ? std::vector<int32_t>{4, 5, 6, 7, 10, 11} : c.inner;
        EXPECT_EQ(exposed(fx), expected) << c.value;
        EXPECT_EQ(fx.getNumParameters(), static_cast<int32_t>(expected.size()) + 1) << c.value;
        // The stage gets the value as given.
        const float stored = fx.stage().getParameter(zorvTonestack::kType);
        EXPECT_TRUE(stored == c.value || (std::isnan(stored) && std::isnan(c.value))) << c.value;
        EXPECT_EQ(std::isnan(fx.getParameter(0)), std::isnan(stored)) << c.value;
        if (!std::isnan(stored)) {
            EXPECT_EQ(fx.getParameter(0), stored) << c.value;
        }
    }
}

TEST_F(Reorder, OuterIndicesReachTheirInnerParameters) {
    zorvTonestackReorderParameter fx;
    EXPECT_EQ(fx.currentRow(), 0);
    EXPECT_EQ(fx.getNumParameters(), 4);
    // Row 0: outer 2 is the middle knob.
    fx.setParameter(2, 0.8f);
    EXPECT_EQ(fx.stage().getParameter(2), 0.8f);
    EXPECT_EQ(fx.getParameter(2), 0.8f);
    EXPECT_EQ(fx.getParameterText(2), L"8.0");

    // Type 9: outer 1..4 are the four gains.
    fx.setParameter(0, 0.009f);
    for (int32_t outer = 1; outer <= 4; ++outer)
        fx.setParameter(outer, 0.25f * static_cast<float>(outer));
    for (const int32_t inner : {4, 6, 8, 10})
        EXPECT_EQ(fx.stage().getParameter(inner), 0.25f * static_cast<float>(inner / 2 - 1)) << inner;
    EXPECT_EQ(fx.getParameterText(4), L"12.0dB");
    // Names forward unchanged: they name the outer index.
    EXPECT_EQ(fx.getParameterName(3), fx.stage().getParameterName(3));

    // Type 14 shows the equaliser knobs, while the stage plays the Bassman
    // circuit for 0.0144, which is no type value of its own.
    fx.setParameter(0, 0.0144f);
    EXPECT_EQ(fx.getNumParameters(), 7);
    runOneBlock(fx);
    EXPECT_EQ(fx.stage().blocks().mode, zorvTonestack::kToneStackMode);
    EXPECT_EQ(fx.stage().blocks().toneStack.model, 0);

    // Type 15 shows the tone knobs while the stage runs the equaliser.
    fx.setParameter(0, 0.015f);
    runOneBlock(fx);
    EXPECT_EQ(exposed(fx), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(fx.stage().blocks().mode, zorvTonestack::kEqualiserMode);
}

TEST_F(Reorder, IndicesPastTheRowAreRefused) {
    zorvTonestackReorderParameter fx;
    fx.setParameter(0, 0.002f);
    const float before[] = {fx.stage().getParameter(0), fx.stage().getParameter(1), fx.stage().getParameter(4)};
    // Row 0 has three knobs: 4..6 would read the row's padding (the type), 7 and more past the row.
    for (const int32_t outer : {4, 5, 6, 7, 12, -1, INT_MIN, INT_MAX}) {
        fx.setParameter(outer, 0.9f);
        EXPECT_EQ(fx.getParameter(outer), 0.0f) << outer;
        EXPECT_EQ(fx.getParameterText(outer), L"0.0") << outer;
    }
    EXPECT_EQ(fx.stage().getParameter(0), before[0]);
    EXPECT_EQ(fx.stage().getParameter(1), before[1]);
    EXPECT_EQ(fx.stage().getParameter(4), before[2]);
    EXPECT_EQ(fx.stage().pendingMask(), uint64_t{1});  // only the type set
    EXPECT_EQ(fx.innerIndex(0), -1);
}

}  // namespace
