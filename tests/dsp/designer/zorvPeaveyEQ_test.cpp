/*
 * Checks an equaliser stage from outside, by the gain it gives to sines and noise, and from
 * inside, by the filter coefficients and output gain that blocks() shows. A written knob takes
 * effect when the next block is processed, so the tests render right after writing. The fixture
 * sets the process-wide sample rate to 44100 before each test body, because the filters are
 * designed for that shared rate. A change of rate is the other way in: sampleRateChanged()
 * redesigns the bands without a block.
 */
#include "dsp/designer/zorvPeaveyEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::enable;
using zorv::test::expectSameBiquad;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class PeaveyEQ : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// The 16 silent frames form exactly one block, enough to bring the written value into the
// coefficients, so blocks() can be read straight afterwards.
void set(IFxCommon& fx, int32_t index, float v) {
    fx.setParameter(index, v);
    renderMono(fx, std::vector<float>(16, 0.0f), 16);
}

// The measured gain in dB of a sine at f through the stage, switched on.
double gainDbAt(IFxCommon& fx, double f) {
    enable(fx);
    return zorv::test::toDb(zorv::test::effectSineGain(fx, f, LibCommon::sharedSampleRate()));
}

TEST_F(PeaveyEQ, AllKnobsAtHalfLeaveTheSignalAlone) {
    zorvPeaveyEQ eq;
    EXPECT_EQ(eq.getNumParameters(), 9);
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(eq.getParameter(i), 0.5f);
        EXPECT_EQ(eq.getParameterText(i), L"0.0dB");
    }
    EXPECT_EQ(eq.blocks().outputGain, 1.0f);
    enable(eq);
    const std::vector<float> in = zorv::test::noise(8192, 7, 0.5);
    const std::vector<float> out = renderMono(eq, in, 100);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-6) << i;
}

TEST_F(PeaveyEQ, EachBandBoostsAndCutsItsFrequencyBy15dB) {
    for (int32_t band = 0; band < zorvPeaveyEQ::kBands; ++band) {
        const double hz = zorvPeaveyEQ::kBandHz[static_cast<size_t>(band)];
        for (const float v : {1.0f, 0.0f}) {
            zorvPeaveyEQ eq;
            set(eq, band, v);
            EXPECT_NEAR(gainDbAt(eq, hz), v > 0.5f ? 15.0 : -15.0, 0.1) << band;
            EXPECT_EQ(eq.getParameterText(band), v > 0.5f ? L"15.0dB" : L"-15.0dB");
            // The gain measured above has a tolerance of 0.1 dB; comparing with a filter designed
            // here also pins the exact coefficients, including the 0.7 that shapes the width.
            FiltBiQuad designed;
            designed.setPeak(v > 0.5f ? 15.0f : -15.0f, static_cast<float>(hz), 0.7f);
            expectSameBiquad(eq.blocks().bands[static_cast<size_t>(band)], designed, "band");
        }
    }
}

TEST_F(PeaveyEQ, LevelScalesTheOutput) {
    struct Case {
        float v;
        double gain;
        const wchar_t* text;
    };
    // The level follows (v - 0.5) * 30 dB: 0.75 gives 7.5 dB, a factor of 10^(7.5/20) = 2.3713737.
    // Infinity acts as 1 and NaN as 0.
    const Case cases[] = {{1.0f, 5.6234133, L"15.0dB"},
                          {0.0f, 0.17782794, L"-15.0dB"},
                          {0.75f, 2.3713737, L"7.5dB"},
                          {kInf, 5.6234133, L"15.0dB"},
                          {kNaN, 0.17782794, L"-15.0dB"}};
    const std::vector<float> in = zorv::test::noise(4096, 3, 0.1);
    for (const Case& c : cases) {
        zorvPeaveyEQ flat, eq;
        set(eq, zorvPeaveyEQ::kLevel, c.v);
        EXPECT_NEAR(eq.blocks().outputGain, c.gain, c.gain * 1e-7) << c.v;
        EXPECT_EQ(eq.getParameterText(zorvPeaveyEQ::kLevel), c.text) << c.v;
        enable(flat);
        enable(eq);
        // The reference is a stage with its level at half, not the raw input. Both outputs then
        // carry the same rounding from the bands, so the scaled samples can be compared exactly.
        const std::vector<float> reference = renderMono(flat, in, 64);
        const std::vector<float> out = renderMono(eq, in, 64);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], reference[i] * eq.blocks().outputGain) << c.v << " " << i;
    }
}

TEST_F(PeaveyEQ, KnobsAreLimitedAtUseAndStoredAsGiven) {
    struct Case {
        int32_t index;
        float given, equivalent;
    };
    const Case cases[] = {{0, 2.0f, 1.0f}, {3, kNaN, 0.0f}, {7, -1.0f, 0.0f}, {5, kInf, 1.0f}};
    for (const Case& c : cases) {
        zorvPeaveyEQ wild, tame;
        set(wild, c.index, c.given);
        set(tame, c.index, c.equivalent);
        expectSameBiquad(wild.blocks().bands[static_cast<size_t>(c.index)],
                         tame.blocks().bands[static_cast<size_t>(c.index)], "limited");
        EXPECT_EQ(wild.getParameterText(c.index), tame.getParameterText(c.index));
        const float stored = wild.getParameter(c.index);
        // NaN differs from itself, so a stored NaN needs the second half of this test.
        EXPECT_TRUE(stored == c.given || (std::isnan(stored) && std::isnan(c.given)));
    }
    // Indices outside 0..8 are ignored and read 0.
    zorvPeaveyEQ eq;
    eq.setParameter(9, 1.0f);
    eq.setParameter(-1, 1.0f);
    EXPECT_EQ(eq.pendingMask(), 0u);
    EXPECT_EQ(eq.getParameter(9), 0.0f);
    EXPECT_EQ(eq.getParameterText(9), L"0.0");
}

TEST_F(PeaveyEQ, ARateChangeRedesignsEveryBand) {
    zorvPeaveyEQ eq;
    // Six octaves apart, so neither band's skirt reaches the other's centre.
    set(eq, 0, 1.0f);
    set(eq, 7, 0.0f);
    LibCommon::setSharedSampleRate(96000.0f);
    eq.sampleRateChanged();
    // Nothing may be left for the next block: the redesign has to be complete when
    // sampleRateChanged() returns.
    EXPECT_EQ(eq.pendingMask(), 0u);
    EXPECT_NEAR(gainDbAt(eq, 100.0), 15.0, 0.1);
    EXPECT_NEAR(gainDbAt(eq, 6400.0), -15.0, 0.1);
}

TEST_F(PeaveyEQ, BlocksWithParameterChangesBetweenThemAllocateNothing) {
    zorvPeaveyEQ eq;
    enable(eq);
    std::vector<float> in = zorv::test::sine(220.0, 44100.0, 8192, 0.3), out(8192), aux(8192);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    const float values[] = {0.0f, 1.0f, 0.5f, kNaN, 2.0f, -1.0f};
    int k = 0;
    for (const int frames : {1, 64, 4096, 8192, 17, 3}) {
        // The values rotate by one place per block. With six blocks and six values, each parameter
        // receives each value once, NaN and the out-of-range ones included.
        for (int32_t i = 0; i < eq.getNumParameters(); ++i)
            eq.setParameter(i, values[(i + k) % 6]);
        ++k;
        // The guard starts after the parameter writes and the buffers, so it watches processBlock
        // alone, including the redesign that the new values cause there.
        AllocationGuard guard;
        eq.processBlock(FxBlock{1, frames, ins, outs, auxs});
    }
}

}  // namespace
