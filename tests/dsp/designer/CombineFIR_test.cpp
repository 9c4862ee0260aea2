#include "dsp/designer/CombineFIR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "dsp/framework/CabSim.h"
#include "dsp/framework/MultiChannelFx.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/Signals.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool setResponse(IFxCommon& fx, int32_t kind, const std::vector<float>& h) {
    return fx.setIR(kind, reinterpret_cast<const uint8_t*>(h.data()), static_cast<int32_t>(h.size()));
}

// One block call (the result is computed there), then the result read out.
std::vector<float> combine(IFxCommon& fx) {
    zorv::test::renderStereo(fx, std::vector<float>(16, 0.0f), std::vector<float>(16, 0.0f), 16);
    std::vector<float> result(static_cast<size_t>(fx.getIRLength(0)));
    EXPECT_TRUE(fx.copyIR(0, reinterpret_cast<uint8_t*>(result.data()), static_cast<int32_t>(result.size())));
    return result;
}

// The first 471 taps of the cabinet "zorv.cab" plays at 44100 Hz for a slot.
std::vector<float> cabinetTaps(int slot) {
    const CabinetEntry entry = cabinetEntry(44100.0f, slot);
    return std::vector<float>(entry.impulse, entry.impulse + 471);
}

TEST(CombineFIR, Interface) {
    CombineFIR fx;
    EXPECT_EQ(fx.getNumParameters(), 0);
    int32_t mode = 0;
    fx.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(fx.getIRLength(0), 0);
    EXPECT_EQ(fx.mode(), 1.0f);
    EXPECT_EQ(fx.slot(), -1);
    EXPECT_FALSE(fx.combining());
    for (const int32_t index : {0, 1, 2})
        EXPECT_EQ(fx.getParameter(index), 0.0f);
}

// Index 0 takes the cabinet codes of "zorv.cab", index 1 the combine flag;
// nothing else acts.
TEST(CombineFIR, CodesAndFlag) {
    struct Step {
        int32_t index;
        float value;
        float mode;
        int slot;
        bool combine;
    };
    const Step steps[] = {
        {0, 0.010f, 1.0f, 9, false},  {0, 0.017f, 0.0f, 9, false},  {0, 0.0f, 1.0f, 9, false},
        {0, 0.029f, 1.0f, 41, false}, {0, 0.015f, 0.0f, 41, false}, {0, 0.77f, 0.0f, 41, false},
        {0, 0.0155f, 0.0f, 41, false}, {0, 0.001f, 1.0f, 33, false}, {0, 0.020f, 0.0f, 33, false},
        {0, kNaN, 1.0f, 33, false},   {1, 0.5f, 1.0f, 33, false},   {1, 0.51f, 1.0f, 33, true},
        {2, 0.010f, 1.0f, 33, true},  {-1, 0.0f, 1.0f, 33, true},   {1, kNaN, 1.0f, 33, false},
    };
    CombineFIR fx;
    for (const Step& s : steps) {
        fx.setParameter(s.index, s.value);
        EXPECT_EQ(fx.mode(), s.mode) << s.index << " = " << s.value;
        EXPECT_EQ(fx.slot(), s.slot) << s.index << " = " << s.value;
        EXPECT_EQ(fx.combining(), s.combine) << s.index << " = " << s.value;
        EXPECT_EQ(fx.getParameter(s.index), 0.0f);
    }
}

TEST(CombineFIR, WithoutTheFlagTheResultIsAsLongAsA) {
    const std::vector<float> a = zorv::test::decayingResponse(1000, 3);
    // A filter-set code copies A bit for bit; so does mode 1.0 before any slot code.
    for (const float code : {0.015f, 0.020f, 0.0f}) {
        CombineFIR fx;
        fx.setParameter(0, code);
        ASSERT_TRUE(setResponse(fx, 0, a));
        ASSERT_TRUE(setResponse(fx, 1, zorv::test::decayingResponse(3000, 4)));
        EXPECT_EQ(combine(fx), a) << code;
    }
    // A slot code convolves A with that cabinet's 471 taps: code 0.010 is slot 9.
    CombineFIR fx;
    fx.setParameter(0, 0.010f);
    ASSERT_TRUE(setResponse(fx, 0, a));
    const std::vector<float> withSlot9 = combine(fx);
    ASSERT_EQ(withSlot9.size(), a.size());
    EXPECT_LE(zorv::test::relativeError(withSlot9, zorv::test::referenceConvolution(a, cabinetTaps(9))), 1e-5);
    // A filter set, then code 0: back to the slot that was selected.
    fx.setParameter(0, 0.016f);
    EXPECT_EQ(combine(fx), a);
    fx.setParameter(0, 0.0f);
    EXPECT_EQ(combine(fx), withSlot9);
}

// With the flag the longer response is convolved with the shorter, one
// output for each sample of the longer.
TEST(CombineFIR, WithTheFlagTheLongerIsConvolvedWithTheShorter) {
    struct Case {
        int lengthA, lengthB;
    };
    for (const Case c : {Case{100, 300}, Case{300, 100}, Case{256, 256}, Case{5000, 2}}) {
        const std::vector<float> a = zorv::test::decayingResponse(c.lengthA, 11);
        const std::vector<float> b = zorv::test::decayingResponse(c.lengthB, 12);
        CombineFIR fx;
        fx.setParameter(0, 0.010f);  // no part in a combination
        fx.setParameter(1, 1.0f);
        ASSERT_TRUE(setResponse(fx, 0, a));
        ASSERT_TRUE(setResponse(fx, 1, b));
        const std::vector<float> result = combine(fx);
        const bool aLonger = c.lengthA >= c.lengthB;
        ASSERT_EQ(result.size(), static_cast<size_t>(std::max(c.lengthA, c.lengthB)));
        EXPECT_LE(zorv::test::relativeError(result, aLonger ? zorv::test::referenceConvolution(a, b) : zorv::test::referenceConvolution(b, a)), 1e-5)
            << c.lengthA << " and " << c.lengthB;
        // The same again, also after a computation of another kind: a fresh history each time.
        EXPECT_EQ(combine(fx), result);
        fx.setParameter(1, 0.0f);
        EXPECT_EQ(combine(fx).size(), static_cast<size_t>(c.lengthA));
        fx.setParameter(1, 1.0f);
        EXPECT_EQ(combine(fx), result);
    }
}

// The result is recomputed only from what changed, and a block call
// allocates nothing: every set reserved room for it.
TEST(CombineFIR, BlockCallsAllocateNothing) {
    CombineFIR fx;
    ASSERT_TRUE(setResponse(fx, 0, zorv::test::decayingResponse(3000, 1)));
    ASSERT_TRUE(setResponse(fx, 1, zorv::test::decayingResponse(700, 2)));
    std::vector<float> in(64), out(64), aux(64);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out.data(), out.data()};
    float* auxs[] = {aux.data(), aux.data()};
    const std::vector<std::pair<int32_t, float>> sets = {{0, 0.010f}, {1, 1.0f}, {0, 0.017f}, {1, 0.0f}, {0, 0.025f}};
    zorv::test::AllocationGuard guard;
    for (const auto& [index, value] : sets) {
        fx.setParameter(index, value);
        fx.processBlock(FxBlock{1, 64, ins, outs, auxs});
        fx.processBlock(FxBlock{1, 64, ins, outs, auxs});
    }
}

TEST(CombineFIR, DataBlockRefusals) {
    CombineFIR fx;
    const std::vector<float> a = {0.5f, -0.25f, 0.125f, 1.0f};
    ASSERT_TRUE(setResponse(fx, 0, a));
    const auto* src = reinterpret_cast<const uint8_t*>(a.data());
    // A null source, a count of 0 or less, or another kind: false, nothing changed.
    EXPECT_FALSE(fx.setIR(0, nullptr, 4));
    EXPECT_FALSE(fx.setIR(0, src, 0));
    EXPECT_FALSE(fx.setIR(1, src, -3));
    EXPECT_FALSE(fx.setIR(2, src, 4));
    EXPECT_FALSE(fx.setIR(-1, src, 4));
    fx.setParameter(0, 0.015f);
    ASSERT_EQ(combine(fx), a);
    // A copy past the result answers false and writes nothing; any kind reads the result.
    std::vector<float> out(8, 7.0f);
    auto* dest = reinterpret_cast<uint8_t*>(out.data());
    EXPECT_FALSE(fx.copyIR(0, dest, 5));
    EXPECT_FALSE(fx.copyIR(0, nullptr, 2));
    EXPECT_FALSE(fx.copyIR(0, dest, -1));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));
    EXPECT_EQ(fx.getIRLength(3), 4);
    EXPECT_TRUE(fx.copyIR(3, dest, 2));
    EXPECT_EQ(out, (std::vector<float>{0.5f, -0.25f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f}));
    EXPECT_TRUE(fx.copyIR(0, dest, 0));
}

// In a chain it passes its input on, off and on alike.
TEST(CombineFIR, TheBlockPassesItsInput) {
    CombineFIR fx;
    ASSERT_TRUE(setResponse(fx, 0, zorv::test::decayingResponse(500, 5)));
    fx.setParameter(0, 0.012f);
    const std::vector<float> left = zorv::test::noise(3000, 1, 0.5), right = zorv::test::noise(3000, 2, 0.5);
    zorv::test::StereoSignal y = zorv::test::renderStereo(fx, left, right, 100);
    EXPECT_EQ(y.left, left);
    EXPECT_EQ(y.right, right);
    zorv::test::enable(fx);
    y = zorv::test::renderStereo(fx, left, right, 100);
    EXPECT_EQ(y.left, left);
    EXPECT_EQ(y.right, right);
}

// Through the wrapper one instance takes the counts as given, in samples.
TEST(CombineFIR, ThroughTheWrapper) {
    DSPLib::MultiChannelFx fx("zorv.combineFIR");
    fx.setChannelCount(2);
    EXPECT_EQ(fx.getInstanceCount(), 1);
    const std::vector<float> a = zorv::test::decayingResponse(100, 6);
    const std::vector<float> b = zorv::test::decayingResponse(300, 7);
    ASSERT_TRUE(setResponse(fx, 0, a));
    ASSERT_TRUE(setResponse(fx, 1, b));
    fx.setParameter(1, 1.0f);
    const std::vector<float> result = combine(fx);
    ASSERT_EQ(result.size(), 300u);
    EXPECT_LE(zorv::test::relativeError(result, zorv::test::referenceConvolution(b, a)), 1e-5);
}

}  // namespace
