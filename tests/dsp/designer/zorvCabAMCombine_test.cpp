/*
 * Drives the stage through its public calls and compares what comes out with references worked out
 * in the tests. Parameter sets and new responses are handed over first and take effect when the
 * stage next processes a block, so the tests that look at blocks() call applyNow after setting,
 * and the rendering tests call enable or settle before they render. Derived values such as gains,
 * switches and filter coefficients are checked against formulas repeated here. Sound is checked
 * against a reference convolution, followed where needed by the same filters and blends. Two tests
 * also hold the audio path to making no allocation.
 */
#include "dsp/designer/zorvCabAMCombine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dsp/designer/zorvCab.h"
#include "dsp/framework/PotTaper.h"
#include "tests/dsp/designer/CabinetReference.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::applyNow;
using zorv::test::expectSameBiquad;
using zorv::test::settle;
using Blocks = zorvCabAMCombine::Blocks;
using Stage = zorvCabAMCombine;

namespace {

// Used both as a knob value and as a response sample. As a knob value it is expected to act like
// 0, the bottom of the range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The filter setters take only decibels, hertz and Q, so the rate has to come from elsewhere. The
// fixture fixes it at 44.1 kHz, so that filters designed in a test and those inside the stage are
// built for the same rate.
class Combine : public testing::Test {
private:
    // Built before the test body and destroyed after it, so the rate is in place for the whole
    // life of each stage a test creates.
    SampleRateScope rate_{44100.0f};
};


// Data kind 0 is the response. Its size is given in bytes, not samples: three floats are passed as
// 12. The result must be checked, since a refused block leaves the earlier response in place.
bool setResponse(Stage& stage, const std::vector<float>& h) {
    return stage.setIR(0, reinterpret_cast<const uint8_t*>(h.data()), static_cast<int32_t>(h.size() * sizeof(float)));
}

// The length comes back in bytes and is divided down to a count of floats. A failed copy is
// recorded but does not stop the test; the zero-filled vector is then returned.
std::vector<float> copyResponse(Stage& stage) {
    std::vector<float> h(static_cast<size_t>(stage.getIRLength(0)) / sizeof(float));
    EXPECT_TRUE(stage.copyIR(0, reinterpret_cast<uint8_t*>(h.data()), stage.getIRLength(0)));
    return h;
}

// Tone flat (0 dB), output blend 1 and output level 1, response alone at 0 dB
// with both cuts off: the stage is the bare convolution.
void setBareResponseRoute(Stage& stage) {
    // The values follow from the knob laws: tone and output level are 30v − 15 dB, so 0.5 gives 0
    // dB; the response level is 30v − 24 dB, so 0.8 gives 0 dB. The cuts switch off at opposite
    // ends, the low cut at 0 and the high cut at 1. A test that wants another output level must
    // set it after this call, or it is overwritten.
    for (const auto& [index, value] : std::vector<std::pair<int32_t, float>>{
             {Stage::kRoute, 1.0f}, {Stage::kResponseBlend, 1.0f}, {Stage::kResponseLevel, 0.8f},
             {Stage::kLowCut, 0.0f}, {Stage::kHighCut, 1.0f}, {Stage::kLowShelf, 0.5f}, {Stage::kPeak, 0.5f},
             {Stage::kHighShelf, 0.5f}, {Stage::kOutputBlend, 1.0f}, {Stage::kOutputLevel, 0.5f}})
        stage.setParameter(index, value);
}

// The reference convolution returns doubles, while FiltBiQuad works on float buffers in place.
std::vector<float> asFloats(const std::vector<double>& x) { return std::vector<float>(x.begin(), x.end()); }

TEST_F(Combine, ANewStage) {
    Stage stage;
    const Blocks& b = stage.blocks();
    EXPECT_EQ(stage.getNumParameters(), 19);
    // Raw knob values by index. Only 2, 6 and 15 start away from zero. The checks further down
    // show what they turn into: 0.4 at index 2 gives 30 · 0.4 − 15 = −3 dB, and the 0 at index 7
    // gives −15 dB, not unity.
    const float stored[19] = {0, 0, 0.4f, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 0, 0};
    for (int32_t i = 0; i < 19; ++i)
        EXPECT_EQ(stage.getParameter(i), stored[i]) << i;
    EXPECT_EQ(stage.getParameterText(6), L"10.0");
    EXPECT_EQ(b.model.mode, 1.0f);
    EXPECT_EQ(b.model.level, 1.0f);
    EXPECT_NEAR(b.model.gainTarget, std::pow(10.0, -3.0 / 20.0), 1e-7);
    EXPECT_TRUE(b.cabinetFirst);
    EXPECT_EQ(b.outputBlend, 1.0f);
    EXPECT_FALSE(b.lowCutOn);
    EXPECT_FALSE(b.highCutOn);
    EXPECT_NEAR(b.outputLevel, std::pow(10.0, -15.0 / 20.0), 1e-7);
    // Counted in bytes: 512 samples of 4 bytes. activeResponse() below counts samples instead.
    EXPECT_EQ(stage.getIRLength(0), 2048);
    const std::vector<float> h = copyResponse(stage);
    ASSERT_EQ(h.size(), 512u);
    EXPECT_EQ(h[0], 1.0f);
    EXPECT_TRUE(std::all_of(h.begin() + 1, h.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(stage.activeResponse().size(), 512);
    // The defaults are already applied after construction, so no set waits for a first block.
    EXPECT_EQ(stage.pendingMask(), 0u);
}

TEST_F(Combine, WhatEachSetApplies) {
    struct Case {
        int32_t index;
        float value;
        std::function<void(const Blocks&)> check;
    };
    // Takes a pointer to one of the FiltBiQuad setters, so that one helper designs all the shapes.
    // Peaks and shelves use the gain, while the cuts are given 0 dB.
    const auto design = [](auto setter, float db, float hz, float q) {
        FiltBiQuad f;
        (f.*setter)(db, hz, q);
        return f;
    };
    const auto taper = [](float v) { return PotTaper::law(0, v); };
    // Each row is one knob, one value and the state it must lead to. Out-of-range values are
    // clamped: 5.0 on the output level gives the same +15 dB as 1.0. The lambdas hold design and
    // taper by reference, so both must be declared before this array and outlive it.
    const Case cases[] = {
        {6, 0.3f, [](const Blocks& b) { EXPECT_EQ(b.outputBlend, 0.3f); }},
        {6, kNaN, [](const Blocks& b) { EXPECT_EQ(b.outputBlend, 0.0f); }},
        {7, 0.5f, [](const Blocks& b) { EXPECT_EQ(b.outputLevel, 1.0f); }},
        {7, 1.0f, [](const Blocks& b) { EXPECT_EQ(b.outputLevel, std::pow(10.0f, 15.0f / 20.0f)); }},
        {7, 5.0f, [](const Blocks& b) { EXPECT_EQ(b.outputLevel, std::pow(10.0f, 15.0f / 20.0f)); }},
        {8, 1.0f, [&](const Blocks& b) { expectSameBiquad(b.tone[0], design(&FiltBiQuad::setLowShelf, 15, 150, 0.7f), "low shelf"); }},
        {9, 0.2f, [&](const Blocks& b) { expectSameBiquad(b.tone[1], design(&FiltBiQuad::setPeak, 30 * 0.2f - 15, 2000, 0.7f), "peak"); }},
        {10, kNaN, [&](const Blocks& b) { expectSameBiquad(b.tone[2], design(&FiltBiQuad::setHighShelf, -15, 5000, 0.7f), "high shelf"); }},
        {11, 0.5f, [](const Blocks& b) { EXPECT_TRUE(b.cabinetFirst); }},
        {11, 0.50001f, [](const Blocks& b) { EXPECT_FALSE(b.cabinetFirst); }},
        {11, kNaN, [](const Blocks& b) { EXPECT_TRUE(b.cabinetFirst); }},
        {12, 0.25f, [](const Blocks& b) { EXPECT_EQ(b.responseBlend, 0.25f); }},
        {13, 0.0f, [&](const Blocks& b) {
             // Switched off, yet still designed: at 0 the coefficients are those of the 20 Hz end
             // of the range.
             EXPECT_FALSE(b.lowCutOn);
             expectSameBiquad(b.lowCut, design(&FiltBiQuad::setHighPass, 0, 20, 1.0f), "20 Hz");
         }},
        {13, kNaN, [](const Blocks& b) { EXPECT_FALSE(b.lowCutOn); }},
        {13, 1e-6f, [](const Blocks& b) { EXPECT_TRUE(b.lowCutOn); }},
        {13, 1.0f, [&](const Blocks& b) {
             // The top of the range is 20 + 680 = 700 Hz with the taper at its full value of 1.
             EXPECT_TRUE(b.lowCutOn);
             expectSameBiquad(b.lowCut, design(&FiltBiQuad::setHighPass, 0, 20 + 680 * taper(1.0f), 1.0f), "700 Hz");
         }},
        {15, 1.0f, [](const Blocks& b) { EXPECT_FALSE(b.highCutOn); }},
        {15, 0.9999999f, [](const Blocks& b) { EXPECT_TRUE(b.highCutOn); }},
        {15, kNaN, [&](const Blocks& b) {
             // Not a number counts as 0, and for this knob 0 is the lowest cutoff, not the off
             // position. Only a full 1.0 switches the high cut off; the row above shows that a
             // value just under it leaves the filter on.
             EXPECT_TRUE(b.highCutOn);
             expectSameBiquad(b.highCut, design(&FiltBiQuad::setLowPass, 0, 3000, 1.0f), "3 kHz");
         }},
        {15, 0.5f, [&](const Blocks& b) {
             expectSameBiquad(b.highCut, design(&FiltBiQuad::setLowPass, 0, 3000 + 11000 * taper(0.5f), 1.0f), "mid");
         }},
        {17, 0.8f, [](const Blocks& b) { EXPECT_EQ(b.responseLevel, 1.0f); }},
        {17, 0.0f, [](const Blocks& b) { EXPECT_NEAR(b.responseLevel, std::pow(10.0, -24.0 / 20.0), 1e-8); }},
        {2, -1.0f, [](const Blocks& b) { EXPECT_NEAR(b.model.gainTarget, std::pow(10.0, -15.0 / 20.0), 1e-8); }},
        {5, 1.0f, [](const Blocks& b) { EXPECT_EQ(b.model.blendTarget, 0.25f); }},
        {1, 1.0f, [](const Blocks& b) { EXPECT_EQ(b.model.mic.micIndex(), 1); }},
    };
    // A fresh stage per row keeps one row's set from hiding or causing the result of another.
    for (const Case& c : cases) {
        Stage stage;
        stage.setParameter(c.index, c.value);
        applyNow(stage);
        c.check(stage.blocks());
    }
}

TEST_F(Combine, CabinetCodesWithoutStoredResponses) {
    struct Step {
        float code;
        float mode, level;
    };
    // A value that is no code changes nothing at all.
    const Step steps[] = {{0.010f, 1.0f, 0.2f}, {0.0155f, 1.0f, 0.2f}, {0.017f, 0.0f, 1.0f}, {0.5f, 0.0f, 1.0f},
                          {0.029f, 1.0f, 0.2f}, {kNaN, 1.0f, 1.0f}};
    // One stage takes all the steps in turn, so their order matters: 0.5 is expected to show the
    // mode 0 and level 1 left by 0.017. The last step, not a number, must bring back the mode and
    // level of a new stage, whose stored code is 0.
    Stage stage;
    for (const Step& s : steps) {
        stage.setParameter(Stage::kCabinet, s.code);
        applyNow(stage);
        EXPECT_EQ(stage.blocks().model.mode, s.mode) << s.code;
        EXPECT_EQ(stage.blocks().model.level, s.level) << s.code;
    }
    // The filter set of 0.017 is still there after 0.5.
    Stage other;
    other.setParameter(Stage::kCabinet, 0.017f);
    applyNow(other);
    // A copy, not a reference. The filters are compared after the next set, and a reference would
    // compare them with themselves.
    const std::array<FiltBiQuad, 8> c = other.blocks().model.filters;
    other.setParameter(Stage::kCabinet, 0.5f);
    applyNow(other);
    for (size_t k = 0; k < 8; ++k)
        expectSameBiquad(other.blocks().model.filters[k], c[k], ("filter " + std::to_string(k + 1)).c_str());
}

TEST_F(Combine, DataBlockSizes) {
    struct Case {
        int32_t bytes;
        int32_t length;
    };
    // Sizes need not be a power of two or a multiple of four. Six bytes hold one whole sample, and
    // the two bytes left over are dropped.
    const Case cases[] = {{2048, 512}, {6, 1}, {4000, 1000}, {4, 1}, {16384, 4096}};
    for (const Case& c : cases) {
        Stage stage;
        std::vector<uint8_t> bytes(static_cast<size_t>(c.bytes));
        // Samples that are no number would be stored as zero and spoil the byte comparison. The
        // pattern repeats every 256 bytes, and its 127 and 255 fall at i = 18 and i = 146, both
        // the third byte of a sample. On a little-endian machine the sign and most of the exponent
        // sit in the fourth byte, so no exponent is all ones.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        ASSERT_TRUE(stage.setIR(0, bytes.data(), c.bytes)) << c.bytes;
        EXPECT_EQ(stage.getIRLength(0), c.length * 4) << c.bytes;
        // The whole samples read back byte for byte (none of these bytes make a NaN).
        std::vector<uint8_t> back(static_cast<size_t>(c.length * 4));
        ASSERT_TRUE(stage.copyIR(0, back.data(), c.length * 4));
        // Compares only the bytes that were kept, so the two dropped from the 6-byte block play no
        // part.
        EXPECT_EQ(std::memcmp(back.data(), bytes.data(), back.size()), 0) << c.bytes;
    }
}

TEST_F(Combine, DataBlockRefusals) {
    Stage stage;
    const std::vector<float> h = {0.5f, -0.25f, 0.125f};
    // A known response goes in first, so that the read-back after the refusals can show it
    // untouched.
    ASSERT_TRUE(setResponse(stage, h));
    const auto* src = reinterpret_cast<const uint8_t*>(h.data());
    // Nothing changes for a null source, another kind, or less than one sample.
    EXPECT_FALSE(stage.setIR(0, nullptr, 12));
    EXPECT_FALSE(stage.setIR(1, src, 12));
    EXPECT_FALSE(stage.setIR(-1, src, 12));
    // Three bytes are short of one sample; zero and negative sizes are refused in the same way.
    for (const int32_t size : {3, 0, -4})
        EXPECT_FALSE(stage.setIR(0, src, size)) << size;
    EXPECT_EQ(copyResponse(stage), h);
    // Kind 1 has no data.
    uint8_t byte = 0;
    EXPECT_EQ(stage.getIRLength(1), 0);
    EXPECT_FALSE(stage.copyIR(1, &byte, 1));
    EXPECT_FALSE(stage.copyIR(0, nullptr, 12));
    // A copy one byte short writes nothing; a larger one writes only the data.
    std::vector<uint8_t> out(32, 0xA5);
    // The data is 12 bytes long, so room for 11 is refused as a whole instead of being filled in
    // part. The 0xA5 pattern would reveal a single byte written.
    EXPECT_FALSE(stage.copyIR(0, out.data(), 11));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0xA5; }));
    EXPECT_TRUE(stage.copyIR(0, out.data(), 32));
    EXPECT_EQ(std::memcmp(out.data(), h.data(), 12), 0);
    EXPECT_TRUE(std::all_of(out.begin() + 12, out.end(), [](uint8_t v) { return v == 0xA5; }));
}

TEST_F(Combine, SamplesThatAreNoNumberAreStoredAsZero) {
    Stage stage;
    setBareResponseRoute(stage);
    const std::vector<float> h = {1.0f, kNaN, 0.5f, kInf, -kInf, 0.25f};
    ASSERT_TRUE(setResponse(stage, h));
    // The bad samples become zero but keep their places, so 0.5 and 0.25 still sound two and five
    // samples late.
    const std::vector<float> expected = {1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.25f};
    EXPECT_EQ(copyResponse(stage), expected);
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(2048, 5, 0.5);
    const std::vector<float> y = renderMono(stage, x, 64);
    // The reference uses the cleaned response. A single remaining NaN would spread through the
    // convolution into the output.
    EXPECT_LE(zorv::test::relativeError(y, zorv::test::referenceConvolution(x, expected)), 1e-5);
}

TEST_F(Combine, TheUnitImpulseIsTheIdentity) {
    Stage stage;
    setBareResponseRoute(stage);
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(4096, 9, 0.5);
    const std::vector<float> y = renderMono(stage, x, 100);
    // No response is set here: the impulse a new stage starts with is what plays. Comparing equal
    // indices also shows that the convolution adds no delay.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6) << i;
}

TEST_F(Combine, TheResponseAloneIsTheConvolutionAtTheOutputLevel) {
    Stage stage;
    setBareResponseRoute(stage);
    stage.setParameter(Stage::kOutputLevel, 0.7f);  // +6 dB
    const std::vector<float> h = zorv::test::decayingResponse(1500, 4);
    ASSERT_TRUE(setResponse(stage, h));
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(8000, 2, 0.5);
    const std::vector<float> y = renderMono(stage, x, 333);
    std::vector<double> ref = zorv::test::referenceConvolution(x, h);
    // 30 · 0.7 − 15 = 6 dB, a factor of about 1.995, applied to the reference after the
    // convolution.
    const float g = std::pow(10.0f, 6.0f / 20.0f);
    for (double& v : ref)
        v *= g;
    EXPECT_LE(zorv::test::relativeError(y, ref), 1e-5);
}

TEST_F(Combine, ANewResponseSoundsFromTheNextBlockWithAnEmptyHistory) {
    Stage stage;
    setBareResponseRoute(stage);
    zorv::test::enable(stage);
    const std::vector<float> first = zorv::test::decayingResponse(300, 1);
    const std::vector<float> second = zorv::test::decayingResponse(700, 2);
    ASSERT_TRUE(setResponse(stage, first));
    const std::vector<float> x = zorv::test::noise(3000, 8, 0.5);
    // The input is cut at sample 1000. The tail is later checked against a convolution that starts
    // from silence, so any ringing of the first response past the cut would fail.
    const std::vector<float> head(x.begin(), x.begin() + 1000), tail(x.begin() + 1000, x.end());
    const std::vector<float> y1 = renderMono(stage, head, 64);
    EXPECT_LE(zorv::test::relativeError(y1, zorv::test::referenceConvolution(head, first)), 1e-5);
    ASSERT_TRUE(setResponse(stage, second));
    // Until the next block the first response plays on; its store already reads the second.
    EXPECT_EQ(stage.activeResponse().size(), 300);
    EXPECT_EQ(copyResponse(stage), second);
    // Taking the new response allocates nothing on the audio thread.
    std::vector<float> y2(tail.size()), in(64), aux(64);
    // The buffers and pointer arrays are made before the guard's scope opens, so the test's own
    // allocations are not counted.
    float* ins[] = {in.data()};
    float* auxs[] = {aux.data()};
    {
        zorv::test::AllocationGuard guard;
        // The 2000 tail samples make 31 blocks of 64 and a last one of 16, so a short block is
        // covered too.
        for (size_t pos = 0; pos < tail.size(); pos += 64) {
            const int32_t n = static_cast<int32_t>(std::min<size_t>(64, tail.size() - pos));
            std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(pos), n, in.begin());
            float* outs[] = {y2.data() + pos};
            stage.processBlock(FxBlock{1, n, ins, outs, auxs});
        }
    }
    EXPECT_EQ(stage.activeResponse().size(), 700);
    EXPECT_LE(zorv::test::relativeError(y2, zorv::test::referenceConvolution(tail, second)), 1e-5);
}

TEST_F(Combine, ResponseRouteWithCutsBlendsAndTone) {
    Stage stage;
    // The route value lies above 0.5, which selects the response route. The other knobs avoid
    // their neutral positions, so leaving out a step or swapping a blend's two sides would show in
    // the output.
    const std::vector<std::pair<int32_t, float>> settings = {
        {Stage::kRoute, 0.7f},          {Stage::kResponseBlend, 0.6f}, {Stage::kResponseLevel, 0.7f},
        {Stage::kLowCut, 0.4f},         {Stage::kHighCut, 0.3f},       {Stage::kLowShelf, 0.7f},
        {Stage::kPeak, 0.4f},           {Stage::kHighShelf, 0.2f},     {Stage::kOutputBlend, 0.35f},
        {Stage::kOutputLevel, 0.6f},
    };
    for (const auto& [index, value] : settings)
        stage.setParameter(index, value);
    const std::vector<float> h = zorv::test::decayingResponse(600, 3);
    ASSERT_TRUE(setResponse(stage, h));
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(6000, 6, 0.5);
    const std::vector<float> y = renderMono(stage, x, 128);

    // The route's steps, run here.
    const auto knobDb = [](float v) { return 30.0f * v - 15.0f; };
    // The order is part of what is tested: convolution, both cuts, blend with the dry input,
    // response level, tone, output blend, output gain.
    std::vector<float> r = asFloats(zorv::test::referenceConvolution(x, h));
    const int n = static_cast<int>(r.size());
    FiltBiQuad lowCut, highCut, lowShelf, peak, highShelf;
    lowCut.setHighPass(0.0f, 20.0f + 680.0f * PotTaper::law(0, 0.4f), 1.0f);
    highCut.setLowPass(0.0f, 3000.0f + 11000.0f * PotTaper::law(0, 0.3f), 1.0f);
    lowCut.process(r.data(), r.data(), n);
    highCut.process(r.data(), r.data(), n);
    const float level = static_cast<float>(std::pow(10.0, (30.0 * 0.7 - 24.0) / 20.0));
    std::vector<float> pre(r.size());
    // The level, 30 · 0.7 − 24 = −3 dB, scales the dry part as well as the convolved one. pre
    // keeps this signal as it is before the tone filters, while r goes on through them.
    for (int i = 0; i < n; ++i)
        pre[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = (0.4f * x[static_cast<size_t>(i)] + 0.6f * r[static_cast<size_t>(i)]) * level;
    lowShelf.setLowShelf(knobDb(0.7f), 150.0f, 0.7f);
    peak.setPeak(knobDb(0.4f), 2000.0f, 0.7f);
    highShelf.setHighShelf(knobDb(0.2f), 5000.0f, 0.7f);
    for (FiltBiQuad* f : {&lowShelf, &peak, &highShelf})
        f->process(r.data(), r.data(), n);
    const float g = std::pow(10.0f, knobDb(0.6f) / 20.0f);
    std::vector<double> expected(r.size());
    // On this route the output blend weighs the signal before and after the tone filters: 0.35 of
    // the filtered signal and 0.65 of pre, then +3 dB of output gain.
    for (size_t i = 0; i < r.size(); ++i)
        expected[i] = (0.65f * pre[i] + 0.35f * r[i]) * g;
    // The convolution's own rounding (1e-5 of its peak) grows a little through the cuts.
    EXPECT_LE(zorv::test::relativeError(y, expected), 1e-4);
}

// On the cabinet route the stage is the cabinet model, then the response;
// the output blend mixes in the model's signal before the response.
TEST_F(Combine, CabinetRoutePlaysTheCabinetModelThenTheResponse) {
    // Indices 0 to 5 mean the same in both stages, so one list can set up the two models.
    const std::vector<std::pair<int32_t, float>> model = {
        {0, 0.018f}, {1, 1.0f}, {2, 0.6f}, {3, 0.2f}, {4, 0.7f}, {5, 0.3f},
    };
    const std::vector<float> h = zorv::test::decayingResponse(400, 9);
    const std::vector<float> x = zorv::test::pluck(82.4, 44100.0, 5000, 0.5, 2);
    // The same model in the cabinet stage, whose filter-set mode has no stored response.
    zorvCab cab;
    for (const auto& [index, value] : model)
        cab.setParameter(index, value);
    // Both stages are settled in the same way before they render, as a difference in their
    // starting state would show up in the comparison.
    settle(cab);
    const std::vector<float> cabinet = renderMono(cab, x, 64);
    const std::vector<double> convolved = zorv::test::referenceConvolution(cabinet, h);

    for (const float blend : {1.0f, 0.0f, 0.5f}) {
        Stage stage;
        for (const auto& [index, value] : model)
            stage.setParameter(index, value);
        // The route stays at its stored 0, which puts the cabinet first. The response blend and
        // response level also stay at 0, yet the full convolution is expected, so neither knob
        // acts on this route.
        for (const auto& [index, value] : std::vector<std::pair<int32_t, float>>{
                 {Stage::kLowShelf, 0.5f}, {Stage::kPeak, 0.5f}, {Stage::kHighShelf, 0.5f},
                 {Stage::kOutputBlend, blend}, {Stage::kOutputLevel, 0.5f}})
            stage.setParameter(index, value);
        ASSERT_TRUE(setResponse(stage, h));
        settle(stage);
        const std::vector<float> y = renderMono(stage, x, 64);
        std::vector<double> expected(y.size());
        // Blend 1 leaves only the convolved signal, 0 only the cabinet's, and 0.5 half of each.
        for (size_t i = 0; i < y.size(); ++i)
            expected[i] = (1.0f - blend) * cabinet[i] + blend * static_cast<float>(convolved[i]);
        EXPECT_LE(zorv::test::relativeError(y, expected), 1e-5) << blend;
    }
}

// Without a cascade the cabinet step is a copy: the output never keeps what
// the output buffer held before.
TEST_F(Combine, ModeOneWritesEveryOutputSample) {
    Stage stage;
    // This code selects mode 1, as the cabinet code test shows.
    stage.setParameter(Stage::kCabinet, 0.010f);
    zorv::test::enable(stage);
    std::vector<float> in(64, 0.0f), out(64, 0.0f), aux(64, 0.0f);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    for (int block = 0; block < 4; ++block) {
        // The input is silent, so the right output is exactly zero. Refilling the buffer before
        // each block means that a sample skipped, or added to instead of written, would keep its
        // 0.75.
        std::fill(out.begin(), out.end(), 0.75f);
        stage.processBlock(FxBlock{1, 64, ins, outs, auxs});
        for (float s : out)
            ASSERT_EQ(s, 0.0f) << block;
    }
}

// The audio thread applies every set at the next block, and allocates nothing
// doing it: cabinet slots, filter sets, microphones, tone and cuts.
TEST_F(Combine, ApplyingSetsOnTheAudioThreadAllocatesNothing) {
    zorvCab cab;
    Stage stage;
    zorv::test::enable(cab);
    zorv::test::enable(stage);
    std::vector<float> in = zorv::test::noise(256, 4, 0.5), out(256), aux(256);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    // Each value goes to all the parameters at once, so it serves as a cabinet code for one knob
    // and as a plain position for the others. Together they cover both routes and the cuts on and
    // off.
    const float values[] = {0.010f, 0.016f, 1.0f, 0.3f, 0.0f, 0.025f, 0.7f, kNaN};
    for (const float v : values) {
        for (int32_t i = 0; i < cab.getNumParameters(); ++i)
            cab.setParameter(i, v);
        for (int32_t i = 0; i < stage.getNumParameters(); ++i)
            stage.setParameter(i, v);
        // Opened only after the sets, so it covers just the two processBlock calls, where the
        // waiting changes are applied.
        zorv::test::AllocationGuard guard;
        cab.processBlock(FxBlock{1, 256, ins, outs, auxs});
        stage.processBlock(FxBlock{1, 256, ins, outs, auxs});
    }
    // Even the last round, with all parameters set to NaN, must leave no set waiting once its
    // block has run.
    EXPECT_EQ(cab.pendingMask(), 0u);
    EXPECT_EQ(stage.pendingMask(), 0u);
}

}  // namespace
