/*
 * Checks a tone-stack stage by setting parameters, rendering short blocks and reading the state
 * that blocks() exposes. A set stays pending until a block runs or sampleRateChanged() is called,
 * so the order of sets and blocks decides which design a check sees. Expected values come from
 * reference blocks built here with the same tone-stack and biquad classes, which lets many
 * comparisons be exact. The later tests render signals through the stage to check its output, the
 * equaliser's glide, its texts and its response to a new sample rate.
 */
#include "dsp/designer/zorvTonestack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/framework/FilterConstants.h"
#include "dsp/framework/Tonestack.h"
#include "dsp/framework/TonestackTables.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::expectSameBiquad;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Holds the shared sample rate at 44100 Hz as a member, so it is in place before a test body
// builds its stage; a new stage already carries a table for that rate.
class Tonestage : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// Sets take effect at the next block.
void runOneBlock(IFxCommon& fx, int frames = 64) { renderMono(fx, std::vector<float>(static_cast<size_t>(frames), 0.0f), frames); }

// Gives one set a block of its own. Several tests depend on this, because a type followed by a
// knob leaves a different state than the type alone.
void setAndApply(zorvTonestack& stage, int32_t index, float v) {
    stage.setParameter(index, v);
    runOneBlock(stage);
}

// Compares computed coefficients exactly and leaves out model and table. That lets a stage whose
// model reads 1 match a reference built from model 0.
void expectSameCoefficients(const Tonestack& actual, const Tonestack& expected, const char* what) {
    EXPECT_EQ(actual.gainLow, expected.gainLow) << what;
    EXPECT_EQ(actual.gainMid, expected.gainMid) << what;
    EXPECT_EQ(actual.gainHigh, expected.gainHigh) << what;
    EXPECT_EQ(actual.lowSplit.b0, expected.lowSplit.b0) << what;
    EXPECT_EQ(actual.highSplit.b0, expected.highSplit.b0) << what;
}

// The model goes in before the knobs, because the knob step computes the coefficients from the
// table already selected.
Tonestack toneStackAt(int32_t model, float k1, float k2, float k3) {
    Tonestack t;
    t.setModel(model);
    t.setKnobs(k1, k2, k3);
    return t;
}

FiltBiQuad peakAt(float db, float hz) {
    FiltBiQuad f;
    f.setPeak(db, hz, 1.0f);
    return f;
}

// Inverts w0 = 2π·f/rate, so the rate passed in must be the one the filter was designed at. At
// 44100, a w0 of about 0.0712 gives back 500 Hz.
double bandHz(const FiltBiQuad& peak, double rate) { return peak.w0 * rate / (2.0 * std::numbers::pi); }

TEST_F(Tonestage, TypeValuesSelectModeModelAndPostPeak) {
    // Negative, so it cannot be mistaken for a model number in the table, where 0 is a real model.
    constexpr int kEq = -1;  // equaliser mode: no model is chosen
    struct Case {
        float value;
        int model;
        int postPeak;
    };
    // A type's value is its number divided by 1000. Types 9, 10 and 12 to 15 run the equaliser,
    // and only 1 and 3 switch the post peak on.
    const Case cases[] = {
        {0.0f, 6, 0},    {0.001f, 5, 1},  {0.002f, 0, 0},   {0.003f, 4, 1},  {0.004f, 1, 0},   {0.005f, 8, 0},
        {0.006f, 12, 0}, {0.007f, 3, 0},  {0.008f, 2, 0},   {0.009f, kEq, 0}, {0.010f, kEq, 0}, {0.011f, 6, 0},
        {0.012f, kEq, 0}, {0.013f, kEq, 0}, {0.014f, kEq, 0}, {0.015f, kEq, 0},
        // Not exact values: the Bassman circuit; NaN reads as type 0.
        {0.0144f, 0, 0}, {0.5f, 0, 0},   {1.0f, 0, 0},     {0.0011f, 0, 0}, {-0.0f, 6, 0},   {kNaN, 6, 0},
    };
    for (const Case& c : cases) {
        zorvTonestack stage;
        // From type 4 (JCM800): an equaliser type leaves the block's model as it was.
        setAndApply(stage, zorvTonestack::kType, 0.004f);
        setAndApply(stage, zorvTonestack::kType, c.value);
        const zorvTonestack::Blocks& b = stage.blocks();
        if (c.model == kEq) {
            EXPECT_EQ(b.mode, zorvTonestack::kEqualiserMode) << c.value;
            EXPECT_EQ(b.toneStack.model, 1) << c.value;
        } else {
            EXPECT_EQ(b.mode, zorvTonestack::kToneStackMode) << c.value;
            EXPECT_EQ(b.toneStack.model, c.model) << c.value;
            // Compares table pointers, so a table of the right model but for another rate would
            // fail as well.
            EXPECT_EQ(b.toneStack.coeffTable, tonestackTable(c.model, 44100.0f)) << c.value;
        }
        EXPECT_EQ(b.postPeakOn, c.postPeak) << c.value;
    }
}

TEST_F(Tonestage, ANewStagePlaysTheBassmanCoefficientsOverTheJcm800Table) {
    zorvTonestack stage;
    // The type is among these twelve and also starts at 0.5. That is no exact type value, so the
    // next selection from it falls to model 0.
    for (int32_t i = 0; i < zorvTonestack::kParameterCount; ++i)
        EXPECT_EQ(stage.getParameter(i), 0.5f) << i;
    // This reference stays bound to the live state, so the checks after later sets read updated
    // values through it.
    const zorvTonestack::Blocks& b = stage.blocks();
    EXPECT_EQ(b.mode, zorvTonestack::kToneStackMode);
    EXPECT_EQ(b.postPeakOn, 0);
    EXPECT_EQ(b.toneStack.model, 1);
    EXPECT_EQ(b.toneStack.coeffTable, tonestackTable(1, 44100.0f));
    expectSameCoefficients(b.toneStack, toneStackAt(0, 0.5f, 0.5f, 0.5f), "new stage: Bassman at 0.5");
    expectSameBiquad(b.postPeak, peakAt(0.0f, 700.0f), "new stage: flat post peak");

    // The equaliser: targets 0 dB, bands at 130, 500, 1400 and 4000 Hz, and still flat filters.
    const double hz[] = {130.0, 500.0, 1400.0, 4000.0};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(b.gainTargetsDb[k], 0.0f) << k;
        EXPECT_NEAR(bandHz(b.peaks[k], 44100.0), hz[k], 1e-3) << k;
        // Peak alpha is sin(w0) / (2Q); the factor 0.5 therefore pins Q at 1.
        EXPECT_FLOAT_EQ(b.peaks[k].alpha, std::sin(b.peaks[k].w0) * 0.5f) << k;
        EXPECT_EQ(b.peaks[k].currentPeakGainDb, 0.0f) << k;
        EXPECT_EQ(b.peaks[k].b0, 1.0f) << k;
    }

    // The next knob computes with the JCM800 table; prepare selects from the type again.
    setAndApply(stage, zorvTonestack::kKnob1, 0.5f);
    expectSameCoefficients(b.toneStack, toneStackAt(1, 0.5f, 0.5f, 0.5f), "after a knob: JCM800");
    stage.sampleRateChanged();
    EXPECT_EQ(b.toneStack.model, 0);
    expectSameCoefficients(b.toneStack, toneStackAt(0, 0.5f, 0.5f, 0.5f), "after prepare: Bassman");
}

TEST_F(Tonestage, ThePostPeakWaitsForAKnobAndFollowsTheTypesKnob) {
    zorvTonestack stage;
    // The two knobs get opposite gains by 24·v − 12, so the peak's sign tells which knob it was
    // designed from.
    setAndApply(stage, zorvTonestack::kKnob1, 0.25f);  // −6 dB
    setAndApply(stage, zorvTonestack::kKnob2, 0.75f);  // +6 dB
    const zorvTonestack::Blocks& b = stage.blocks();

    // A type change keeps the last design: still the flat one of construction.
    setAndApply(stage, zorvTonestack::kType, 0.003f);
    EXPECT_EQ(b.postPeakOn, 1);
    expectSameBiquad(b.postPeak, peakAt(0.0f, 700.0f), "type 3 before a knob");
    // In type 3 any knob redesigns it from knob 2 at 700 Hz.
    setAndApply(stage, zorvTonestack::kKnob1, 0.25f);
    expectSameBiquad(b.postPeak, peakAt(6.0f, 700.0f), "type 3 after knob 1");

    setAndApply(stage, zorvTonestack::kType, 0.001f);
    // Type 1 has its own knob and frequency, yet the 700 Hz design from type 3 remains until a
    // knob is set.
    expectSameBiquad(b.postPeak, peakAt(6.0f, 700.0f), "type 1 before a knob");
    // Knob 3 merely triggers the redesign. The gain is read from knob 1, 24·0.25 − 12 = −6 dB, now
    // at 150 Hz.
    setAndApply(stage, zorvTonestack::kKnob3, 0.9f);
    expectSameBiquad(b.postPeak, peakAt(-6.0f, 150.0f), "type 1 after knob 3");

    // Knobs outside 0..1 limit the peak's gain at use; the stored value stays.
    setAndApply(stage, zorvTonestack::kKnob1, 7.0f);
    // Unlimited, knob 7 would ask for 24·7 − 12 = 156 dB; the limit holds it at 12. NaN below ends
    // at the lower limit, like a knob at 0.
    expectSameBiquad(b.postPeak, peakAt(12.0f, 150.0f), "knob 7");
    EXPECT_EQ(stage.getParameter(zorvTonestack::kKnob1), 7.0f);
    setAndApply(stage, zorvTonestack::kKnob1, kNaN);
    expectSameBiquad(b.postPeak, peakAt(-12.0f, 150.0f), "knob NaN");
    EXPECT_TRUE(std::isnan(stage.getParameter(zorvTonestack::kKnob1)));
}

TEST_F(Tonestage, ToneStackModeIsTheBlockAndThePeakBitForBit) {
    struct Case {
        float type;
        int model;
        bool peak;
    };
    // One type without the post peak and one with it, so both signal paths are compared.
    for (const Case c : {Case{0.007f, 3, false}, Case{0.003f, 4, true}}) {
        zorvTonestack stage;
        stage.setParameter(zorvTonestack::kType, c.type);
        stage.setParameter(zorvTonestack::kKnob1, 0.2f);
        stage.setParameter(zorvTonestack::kKnob2, 0.9f);
        stage.setParameter(zorvTonestack::kKnob3, 0.65f);
        // Silence past the switch leaves every state at zero.
        enable(stage);

        Tonestack reference = toneStackAt(c.model, 0.2f, 0.9f, 0.65f);
        // Knob 2 at 0.9 gives 9.6 dB. The formula stays in float arithmetic because the samples
        // are compared exactly, and a rounded literal could differ in the last bit.
        FiltBiQuad peak = peakAt(0.9f * 24.0f - 12.0f, 700.0f);
        const std::vector<float> in = zorv::test::pluck(110.0, 44100.0, 4000);
        std::vector<float> expected(in.size());
        reference.process(in.data(), expected.data(), static_cast<int>(in.size()));
        if (c.peak)
            peak.process(expected.data(), expected.data(), static_cast<int>(in.size()));

        // The stage renders in blocks of 100 while the reference took all 4000 samples in one
        // call, so equality also shows that filter state carries across block borders.
        const std::vector<float> out = renderMono(stage, in, 100);
        ASSERT_EQ(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << "type " << c.type << " sample " << i;
    }
}

TEST_F(Tonestage, EqualiserGainsGlideOnePercentPerBlock) {
    zorvTonestack stage;
    stage.setParameter(zorvTonestack::kType, 0.012f);
    // Switched on (a bypassed stage runs no chain); the 0 dB targets keep the gains at 0.
    enable(stage);
    // Set only after enabling, so that the glide starts from 0 dB at the next block and the block
    // count below is exact.
    stage.setParameter(zorvTonestack::kGain1, 1.0f);
    runOneBlock(stage);
    const FiltBiQuad& p1 = stage.blocks().peaks[0];
    // One block covers 1% of the distance to the target: 0.01 · 12 = 0.12 dB. After n blocks the
    // gain is 12·(1 − 0.99^n).
    EXPECT_NEAR(p1.currentPeakGainDb, 0.12, 1e-6);
    for (int block = 1; block < 100; ++block)
        runOneBlock(stage);
    EXPECT_NEAR(p1.currentPeakGainDb, 12.0 * (1.0 - std::pow(0.99, 100.0)), 1e-4);
    EXPECT_NEAR(p1.currentPeakGainDb, 7.61, 0.005);
    // The other bands stay at their 0 dB targets.
    EXPECT_EQ(stage.blocks().peaks[1].currentPeakGainDb, 0.0f);
}

TEST_F(Tonestage, TheEqualiserBoostsItsBandOnceSettled) {
    // Band 2 at 500 Hz with +12 dB; bands 1, 3 and 4 flat.
    zorvTonestack stage;
    stage.setParameter(zorvTonestack::kType, 0.013f);
    stage.setParameter(zorvTonestack::kGain2, 1.0f);
    stage.setParameter(zorvTonestack::kFreq2, 0.5f);
    enable(stage);
    // The glide needs this many blocks to settle: 0.99^1500 is about 3e-7, which leaves the gain
    // far closer to 12 dB than the 0.05 tolerance.
    for (int block = 0; block < 1500; ++block)
        runOneBlock(stage);
    // Measures on the one settled stage, so filter state from the previous tone is still there.
    // Dropping the first 4096 samples lets that and the onset die away before the levels are
    // compared.
    auto gainAt = [&](double hz) {
        const std::vector<float> in = zorv::test::sine(hz, 44100.0, 8192, 0.25);
        const std::vector<float> out = renderMono(stage, in, 64);
        return zorv::test::rms(out.data() + 4096, 4096) / zorv::test::rms(in.data() + 4096, 4096);
    };
    EXPECT_NEAR(zorv::test::toDb(gainAt(500.0)), 12.0, 0.05);
    // Two octaves away the Q-1 peak has fallen most of the way back.
    EXPECT_LT(zorv::test::toDb(gainAt(125.0)), 2.5);
    EXPECT_LT(zorv::test::toDb(gainAt(2000.0)), 2.5);
}

TEST_F(Tonestage, TextsFollowTheirTable) {
    zorvTonestack stage;
    struct Case {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    // Type text is the value times 1000, knob text times 10, gain text 24·v − 12 held to ±12.
    // Index 5 reads 140 + 60·v, so 0.5 gives 170, while its filter uses 60 + 140·v and runs at
    // 130.
    const Case cases[] = {
        {0, 0.004f, L"4.0"},       {0, 0.5f, L"500.0"},       {1, 0.5f, L"5.0"},        {3, 1.0f, L"10.0"},
        {4, 1.0f, L"12.0dB"},      {6, 0.0f, L"-12.0dB"},     {10, 0.5f, L"0.0dB"},     {8, 3.0f, L"12.0dB"},
        // 5 and 11 read offset and factor swapped against their filters.
        {5, 0.5f, L"170.0Hz"},     {11, 0.5f, L"3500.0Hz"},   {5, 1.0f, L"200.0Hz"},    {11, 1.0f, L"5000.0Hz"},
        {7, 0.5f, L"500.0Hz"},     {9, 0.5f, L"1400.0Hz"},    {7, kNaN, L"200.0Hz"},
    };
    for (const Case& c : cases) {
        // No block runs in this loop: the text follows the stored value at once, while the filters
        // wait.
        stage.setParameter(c.index, c.value);
        EXPECT_EQ(stage.getParameterText(c.index), c.text) << c.index << " at " << c.value;
    }
    // While the texts of 5 and 11 read 170 and 3500 Hz, the filters run at 130 and 4000 Hz.
    stage.setParameter(5, 0.5f);
    stage.setParameter(11, 0.5f);
    // Besides applying the two frequencies, this block clears the pending marks of every set
    // above; the zero mask expected at the end depends on it.
    runOneBlock(stage);
    EXPECT_NEAR(bandHz(stage.blocks().peaks[0], 44100.0), 130.0, 1e-3);
    EXPECT_NEAR(bandHz(stage.blocks().peaks[3], 44100.0), 4000.0, 1e-3);

    // Beyond the twelve: nothing is stored or marked.
    for (const int32_t index : {12, 13, 64, -1}) {
        // Indices 64 and −1 also lie outside the bit positions of a 64-bit pending mask, so they
        // must be refused before any shift by the index.
        stage.setParameter(index, 0.3f);
        EXPECT_EQ(stage.getParameter(index), 0.0f) << index;
        EXPECT_EQ(stage.getParameterText(index), L"0.0") << index;
    }
    EXPECT_EQ(stage.pendingMask(), 0u);
    EXPECT_EQ(stage.getNumParameters(), 12);
}

TEST_F(Tonestage, PrepareTakesTheNewRatesTableAndBandTerms) {
    zorvTonestack stage;
    setAndApply(stage, zorvTonestack::kType, 0.005f);  // AD30, model 8
    {
        SampleRateScope rate(48000.0f);
        stage.sampleRateChanged();
        const zorvTonestack::Blocks& b = stage.blocks();
        EXPECT_EQ(b.toneStack.coeffTable, tonestackTable(8, 48000.0f));
        EXPECT_NEAR(bandHz(b.peaks[1], 48000.0), 500.0, 1e-3);
        EXPECT_NEAR(bandHz(b.peaks[3], 48000.0), 4000.0, 1e-3);

        // A rate without tables keeps the table chosen last.
        LibCommon::setSharedSampleRate(50000.0f);
        stage.sampleRateChanged();
        // Table and band terms part ways here: the table is still the 48000 one, while the band
        // frequencies are computed for 50000.
        EXPECT_EQ(b.toneStack.coeffTable, tonestackTable(8, 48000.0f));
        EXPECT_NEAR(bandHz(b.peaks[1], 50000.0), 500.0, 1e-3);
    }

    // At 22050 Hz every tone-stack type has a table of its own model.
    SampleRateScope rate(22050.0f);
    const float toneTypes[] = {0.0f, 0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.006f, 0.007f, 0.008f, 0.011f};
    for (const float type : toneTypes) {
        stage.setParameter(zorvTonestack::kType, type);
        // Applies the pending type without rendering a block, and selects the table for the
        // current rate in the same call.
        stage.sampleRateChanged();
        const Tonestack& t = stage.blocks().toneStack;
        ASSERT_NE(tonestackTable(t.model, 22050.0f), nullptr) << type;
        // The expected table follows whichever model the stage chose; which type maps to which
        // model is checked in the type-value test.
        EXPECT_EQ(t.coeffTable, tonestackTable(t.model, 22050.0f)) << type;
    }
}

}  // namespace
