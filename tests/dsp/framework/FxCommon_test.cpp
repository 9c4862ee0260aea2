/*
 * Traces how the common effect base switches an effect on and off without clicks. A call to
 * setEnabled starts a ramp down to silence; at its end the new state is taken over and refresh
 * runs once, and the next block fades back in. A small effect that doubles its input makes the
 * state audible: with an input of constant 1.0, a steady 1.0 out means bypassed and 2.0 means
 * active. All of the ramp's progress lives in the effect, so results depend on the sequence of
 * blocks a test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::AllocationGuard;
using zorv::test::SampleRateScope;

namespace {

// A mono effect that doubles its input and counts refreshes.
class GainTwo : public FxCommon {
public:
    GainTwo() { values_.assign(4, 0.0f); }
    int32_t getNumParameters() override { return 4; }
    // An index out of range is dropped here and reads back as 0, which the default parameter text
    // then shows as "0.0".
    void setParameter(int32_t index, float value) override {
        if (isParameterIndex(index))
            values_[static_cast<size_t>(index)] = value;
    }
    float getParameter(int32_t index) override {
        return isParameterIndex(index) ? values_[static_cast<size_t>(index)] : 0.0f;
    }
    void refresh() override { ++refreshes; }
    void tempoChanged() override { ++tempoChanges; }
    void prepare() override { ++prepares; }
    void processChannels(float** in, float** out, int32_t frames) override {
        runProcess(in, out, frames, 1, [](float** i, float** o, int32_t n) {
            for (int32_t k = 0; k < n; ++k)
                o[0][k] = 2.0f * i[0][k];
        });
    }
    int refreshes = 0;
    int tempoChanges = 0;
    int prepares = 0;

private:
    std::vector<float> values_;
};

// Runs one block of constant 1.0 input and answers the output.
std::vector<float> runOnes(FxCommon& fx, int frames) {
    // The output starts at -9, a value no ramp can produce, so a sample left unwritten stands out.
    std::vector<float> in(static_cast<size_t>(frames), 1.0f), out(static_cast<size_t>(frames), -9.0f);
    float* ip = in.data();
    float* op = out.data();
    float* aux = in.data();
    fx.processBlock(FxBlock{1, frames, &ip, &op, &aux});
    return out;
}

}  // namespace

TEST(FxCommon, RampLengthPerRate) {
    struct Row { float rate; float length; };
    // The ramp lasts 3 ms, cut down to whole samples: 44100 gives 132.3 and so 132, 88200 gives
    // 264.6 and so 264, and 300 gives 0.9 and so 0.
    for (const Row row : {Row{44100, 132}, Row{48000, 144}, Row{32000, 96}, Row{88200, 264}, Row{96000, 288}, Row{300, 0}}) {
        SampleRateScope rate(row.rate);
        GainTwo fx;
        EXPECT_EQ(fx.getRampLength(), row.length) << row.rate;
    }
}

TEST(FxCommon, NewEffectIsBypassedAndPassesAudio) {
    SampleRateScope rate(44100);
    GainTwo fx;
    EXPECT_FALSE(fx.isEnabled());
    EXPECT_TRUE(fx.isBypassed());
    EXPECT_EQ(fx.getTempo(), 60.0f);
    int32_t mode = 0;
    fx.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
    for (float v : runOnes(fx, 512))
        ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(fx.refreshes, 0);
}

TEST(FxCommon, DefaultTextsAndIndexRule) {
    GainTwo fx;
    fx.setParameter(0, 0.45f);
    // The default text is the value times ten with one decimal.
    EXPECT_EQ(fx.getParameterText(0), L"4.5");
    EXPECT_EQ(fx.getParameterName(3), L"3");
    for (int32_t bad : {-1, 4, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        fx.setParameter(bad, 0.7f);
        EXPECT_EQ(fx.getParameter(bad), 0.0f);
        EXPECT_EQ(fx.getParameterText(bad), L"0.0");
    }
    EXPECT_EQ(fx.getParameter(0), 0.45f);
    EXPECT_EQ(fx.getMeterKind(0), 0);
    uint8_t byte = 0;
    EXPECT_FALSE(fx.getMeterValue(0, &byte, 1));
    EXPECT_FALSE(fx.getMeterValue(0, nullptr, 4));
    EXPECT_FALSE(fx.copyIR(0, &byte, 1));
    EXPECT_EQ(fx.getIRLength(0), 0);
    EXPECT_FALSE(fx.setIR(0, &byte, 1));
}

TEST(FxCommon, SwitchOnTrace) {
    SampleRateScope rate(44100);
    GainTwo fx;
    fx.setEnabled(true);
    const auto first = runOnes(fx, 512);
    // While the ramp runs down the effect is still bypassed, so this is the dry 1.0 fading:
    // 130/132 at the first sample, 0 at sample 130. The rest of the block stays silent even though
    // the switch has been made.
    for (int i = 0; i <= 130; ++i)
        ASSERT_FLOAT_EQ(first[static_cast<size_t>(i)], static_cast<float>(130 - i) / 132.0f) << i;
    EXPECT_EQ(first[130], 0.0f);
    for (int i = 131; i < 512; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_EQ(fx.refreshes, 1);
    EXPECT_FALSE(fx.isBypassed());

    const auto second = runOnes(fx, 512);
    for (int i = 0; i < 132; ++i) {
        const float r = static_cast<float>(i) / 132.0f;
        // Two fades multiply here, one on the input before processing and one on the output after
        // it. Halfway, at i = 66, r is 0.5 and the result is 2 · 0.25 = 0.5.
        ASSERT_FLOAT_EQ(second[static_cast<size_t>(i)], 2.0f * r * r) << i;
    }
    for (int i = 132; i < 512; ++i)
        ASSERT_EQ(second[static_cast<size_t>(i)], 2.0f) << i;
    EXPECT_EQ(fx.refreshes, 1);
    EXPECT_FALSE(fx.isSwitching());
}

TEST(FxCommon, SwitchOffTrace) {
    SampleRateScope rate(44100);
    GainTwo fx;
    fx.setEnabled(true);
    runOnes(fx, 512);
    runOnes(fx, 512);
    fx.setEnabled(false);
    const auto first = runOnes(fx, 512);
    for (int i = 0; i <= 130; ++i)
        ASSERT_FLOAT_EQ(first[static_cast<size_t>(i)], 2.0f * static_cast<float>(130 - i) / 132.0f) << i;
    for (int i = 131; i < 512; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)], 0.0f);
    // One refresh from switching on and one from switching off.
    EXPECT_EQ(fx.refreshes, 2);
    EXPECT_TRUE(fx.isBypassed());
    // The way back into bypass is a single straight ramp, not the squared one, as the dry signal
    // takes only the output fade.
    const auto second = runOnes(fx, 512);
    for (int i = 0; i < 132; ++i)
        ASSERT_FLOAT_EQ(second[static_cast<size_t>(i)], static_cast<float>(i) / 132.0f);
    for (int i = 132; i < 512; ++i)
        ASSERT_EQ(second[static_cast<size_t>(i)], 1.0f);
}

TEST(FxCommon, SameValueTwiceStillDipsAndRefreshes) {
    SampleRateScope rate(44100);
    GainTwo fx;
    fx.setEnabled(true);
    runOnes(fx, 512);
    runOnes(fx, 512);
    fx.setEnabled(true);
    const auto dip = runOnes(fx, 512);
    // Sample 200 lies well past the end of the ramp at 130, so silence here proves that the full
    // dip took place.
    EXPECT_EQ(dip[200], 0.0f);
    EXPECT_EQ(fx.refreshes, 2);
    const auto back = runOnes(fx, 512);
    EXPECT_EQ(back[511], 2.0f);
}

TEST(FxCommon, SmallBlocksCarryTheRampAndRefreshOnlyAtTheSwitchPoint) {
    SampleRateScope rate(44100);
    GainTwo whole, split;
    whole.setEnabled(true);
    split.setEnabled(true);
    std::vector<float> expected, got;
    for (int b = 0; b < 2; ++b) {
        const auto o = runOnes(whole, 512);
        expected.insert(expected.end(), o.begin(), o.end());
    }
    for (int b = 0; b < 16; ++b) {
        const auto o = runOnes(split, 64);
        // Two blocks of 64 cover 128 samples, so the last three of the ramp fall into block 2, and
        // refresh must not come before it.
        got.insert(got.end(), o.begin(), o.end());
        // 131 samples of ramp-down: the switch point lies in the third block.
        EXPECT_EQ(split.refreshes, b >= 2 ? 1 : 0) << b;
    }
    // The split run reaches the switch point at sample 131 and starts its
    // fade-in with the next block (at 192), the whole run with the next 512.
    for (int i = 0; i < 131; ++i)
        ASSERT_FLOAT_EQ(got[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]);
    for (int i = 131; i < 192; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], 0.0f);
    // The fade-in ends at 192 + 132 = 324. The two runs can't be compared sample by sample here,
    // since the whole run is silent until 512.
    for (int i = 0; i < 132; ++i) {
        const float r = static_cast<float>(i) / 132.0f;
        ASSERT_FLOAT_EQ(got[static_cast<size_t>(192 + i)], 2.0f * r * r);
    }
    EXPECT_EQ(got.back(), 2.0f);
}

TEST(FxCommon, RateChangeDuringRampEndsRampUpAndRestartsRampDown) {
    SampleRateScope rate(44100);
    GainTwo up;
    up.setEnabled(true);
    runOnes(up, 512);  // switch point
    runOnes(up, 10);   // ramp-up under way
    up.sampleRateChanged();
    EXPECT_EQ(up.prepares, 1);
    // The ramp-up ends at once; the input fade-in is still running its course.
    const auto after = runOnes(up, 512);
    for (int i = 0; i < 122; ++i) {
        // Ten samples of the input fade are already done, so it resumes at 10/132 and reaches full
        // level after 122 more. With the output ramp gone the result is 2r, no longer 2r².
        const float r = static_cast<float>(i + 10) / 132.0f;
        ASSERT_FLOAT_EQ(after[static_cast<size_t>(i)], 2.0f * r) << i;
    }
    EXPECT_EQ(after[300], 2.0f);

    GainTwo down;
    down.setEnabled(true);
    runOnes(down, 100);  // 100 samples into the ramp-down
    down.sampleRateChanged();
    const auto restart = runOnes(down, 512);
    // Going on from where it was would give about 30/132 here; the restart gives 131/132 and
    // reaches 0 at sample 131.
    EXPECT_FLOAT_EQ(restart[0], 131.0f / 132.0f);  // from the top
    EXPECT_EQ(restart[131], 0.0f);
    EXPECT_EQ(restart[132], 0.0f);
}

TEST(FxCommon, ZeroLengthRampSwitchesAtOnce) {
    SampleRateScope rate(300);
    GainTwo fx;
    // Without this precondition the test would run an ordinary ramp and say nothing about a length
    // of 0, where dividing by the length must not happen.
    ASSERT_EQ(fx.getRampLength(), 0.0f);
    fx.setEnabled(true);
    const auto first = runOnes(fx, 16);
    EXPECT_EQ(fx.refreshes, 1);
    EXPECT_EQ(first[0], 0.0f);
    const auto second = runOnes(fx, 16);
    for (float v : second)
        ASSERT_EQ(v, 2.0f);
    fx.setEnabled(false);
    runOnes(fx, 16);
    for (float v : runOnes(fx, 16))
        ASSERT_EQ(v, 1.0f);
}

TEST(FxCommon, TempoTakesOnlyPositiveFiniteValues) {
    GainTwo fx;
    for (float bad : {0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        fx.setTempo(bad);
        EXPECT_EQ(fx.getTempo(), 60.0f);
    }
    // A refused tempo must not reach tempoChanged either.
    EXPECT_EQ(fx.tempoChanges, 0);
    fx.setTempo(120.0f);
    EXPECT_EQ(fx.getTempo(), 120.0f);
    EXPECT_EQ(fx.tempoChanges, 1);
}

TEST(FxCommon, EmptyAndNegativeBlocksDoNothing) {
    SampleRateScope rate(44100);
    GainTwo fx;
    fx.setEnabled(true);
    float sample = 5.0f;
    float* p = &sample;
    // The pointers lead to a single float, so a block of 4 frames that was not turned away would
    // run past it.
    for (const FxBlock block : {FxBlock{1, 0, &p, &p, &p}, FxBlock{1, -3, &p, &p, &p}, FxBlock{-1, 4, &p, &p, &p},
                                FxBlock{1, 4, nullptr, &p, &p}, FxBlock{1, 4, &p, nullptr, &p}}) {
        fx.processBlock(block);
    }
    EXPECT_EQ(sample, 5.0f);
    EXPECT_TRUE(fx.isSwitching());  // nothing advanced
    EXPECT_EQ(fx.refreshes, 0);
}

TEST(FxCommon, ProcessingAllocatesNothingAcrossSwitches) {
    SampleRateScope rate(48000);
    GainTwo fx;
    std::vector<float> in(4096, 0.5f), out(4096);
    float* ip = in.data();
    float* op = out.data();
    AllocationGuard guard;
    for (int n : {64, 17, 1, 4096, 512}) {
        // Off only for the block length of 1. Four blocks of 17 are just 68 samples, less than the
        // 144 of a ramp, so the next setEnabled arrives while a switch is still under way, and
        // that path must not allocate either.
        fx.setEnabled(n != 1);
        for (int b = 0; b < 4; ++b)
            fx.processBlock(FxBlock{1, n, &ip, &op, &ip});
    }
}
