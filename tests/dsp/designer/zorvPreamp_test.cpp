/*
 * Checks a two-tube preamplifier stage through blocks(), the parameter texts and the rendered
 * sound. setParameter() only stores a value and marks it pending; the next block turns it into
 * filters, curves and gain terms, while the texts answer at once. Many tests therefore write, run
 * one silent block and compare. A fingerprint of the blocks shows whether two stages are in the
 * same state, or whether a write changed anything. The stage gains have targets that are set
 * directly and smoothers that follow them block by block once the stage is switched on, so tests
 * of the sound let them settle first. The fixture sets the shared rate to 44100 before each test
 * body.
 */
#include "dsp/designer/zorvPreamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/designer/PreampToneTables.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::expectSameBiquad;
using Blocks = zorvPreamp::Blocks;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Signals and measurements use this number while the stage uses the shared rate, so it has to
// agree with the rate the fixture sets.
constexpr double kRate = 44100.0;

// Every test runs at 44100 Hz unless it moves the rate, and leaves the
// process-wide rate as it found it.
class Preamp : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

void expectRelative(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-6) << what;
}

// The block size equals the signal length, so the stage sees one block and not several.
void runOneBlock(zorvPreamp& p, int frames = 16) {
    renderMono(p, std::vector<float>(static_cast<size_t>(frames), 0.0f), frames);
}

// The design uses the shared rate in force at the call, so a test that moves the rate must move it
// first and build its expected filter afterwards.
FiltBiQuad lowPassAt(float hz) {
    FiltBiQuad f;
    f.setLowPass(0.0f, hz, 0.7f);
    return f;
}

// The same coefficient also describes a filter running at twice the rate with twice the corner,
// which is why tests pass half the frequency for blocks in the raised-rate part.
float dcCoefficientAt(float hz) {
    FiltOnePole f;
    f.setDcBlockCutoff(hz);
    return f.dcCoeff;
}

// c0 of a built-in curve re-zeroed at e.
double rezeroedC0(int curve, double e) {
    // r[0] is missing on purpose: it cancels when the curve's value at e is subtracted from it,
    // and the other four terms remain.
    const float* r = AudioNonLinearCurve::kCurves[curve];
    return -(r[1] * e + r[2] * e * e + r[3] * e * e * e + r[4] * e * e * e * e);
}

// Everything a parameter can change, as one list of numbers: two stages
// whose fingerprints match play alike from here on.
std::vector<float> fingerprint(const Blocks& b) {
    // Callers compare these lists with ==, so the match is exact, and a single NaN would make a
    // list differ even from itself. A field that a new parameter changes has to be added here, or
    // the tests will not notice it. The curves' gains follow the smoothers once the chain runs, so
    // the comparisons use stages that were never switched on.
    std::vector<float> v;
    const auto biquad = [&](const FiltBiQuad& f) { v.insert(v.end(), {f.b0, f.b1, f.b2, f.a1, f.a2}); };
    const auto curve = [&](const AudioNonLinearCurve& c) {
        v.insert(v.end(), {c.c0, c.c1, c.c2, c.c3, c.c4, c.offset, c.lo, c.hi, c.inGain, c.outGain});
    };
    for (const auto* bands : {&b.inputEq, &b.outputEq})
        for (const zorvPreamp::EqBand& band : *bands) {
            biquad(band.filter);
            v.push_back(band.on ? 1.0f : 0.0f);
        }
    // The level control keeps its knob as given; what it looks up counts.
    v.insert(v.end(), {b.level.targetLow, b.level.targetMid, b.level.targetHigh, b.level.lowPass1.b0,
                       b.level.lowPass2.b0});
    v.insert(v.end(), {b.dcBlock1.dcCoeff, b.dcBlock2.dcCoeff, b.dcBlock3.dcCoeff, b.lowCutRange, b.operatingPoint});
    v.push_back(b.brightOn ? 1.0f : 0.0f);
    biquad(b.lowPass1);
    biquad(b.lowPass2);
    curve(b.tubeA);
    curve(b.tubeB);
    const zorvPreamp::GainTerms& t = b.terms;
    v.insert(v.end(), {t.s0, t.s1, t.s2, t.s3, t.va, t.vb, t.t1a, t.t1b, t.t2a, t.t2b});
    v.insert(v.end(), b.targets.begin(), b.targets.end());
    return v;
}

// The stage's output for x after enabling it, with its stage gains settled.
std::vector<float> play(zorvPreamp& p, const std::vector<float>& x) {
    enable(p);
    return renderMono(p, x, 64);
}

// Amplitude of the component at f over x[from..to), whole periods assumed.
double amplitudeAt(const std::vector<float>& x, size_t from, size_t to, double f) {
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double w = 2.0 * std::numbers::pi * f * static_cast<double>(i) / kRate;
        // Correlating with both sine and cosine makes the result independent of the phase shift
        // through the stage.
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    // A sine of amplitude A sums to A * N / 2 over N samples, hence the factor 2 / N.
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(to - from);
}

TEST_F(Preamp, ANewStageAt44100) {
    zorvPreamp p;
    const Blocks& b = p.blocks();
    expectRelative(b.dcBlock1.dcCoeff, 0.98901886, "low cut 77.5 Hz");
    // The second low cut works at the doubled rate, so its coefficient is that of 77.5 / 2 Hz at
    // 44100, the square root of the first one.
    expectRelative(b.dcBlock2.dcCoeff, 0.99449426, "low cut at the raised rate");
    expectRelative(b.dcBlock3.dcCoeff, 0.99573487, "30 Hz DC blocker");
    // The low cut lies at 5 + v * range Hz: with the knob at 0.5 this is 5 + 0.5 * 145 = 77.5 Hz.
    EXPECT_EQ(b.lowCutRange, 145.0f);
    for (const AudioNonLinearCurve* tube : {&b.tubeA, &b.tubeB}) {
        EXPECT_EQ(tube->curveRecord, AudioNonLinearCurve::kCurves[0]);
        EXPECT_EQ(tube->offset, 0.1f);
        expectRelative(tube->c0, rezeroedC0(0, 0.1f), "c0 re-zeroed at 0.1");
        EXPECT_NEAR(tube->c0, 0.1882868, 1e-6);
    }
    EXPECT_EQ(zorvPreamp::tubeStageSettingOf(p.getParameter(zorvPreamp::kTubeStage)), 1);
    for (const auto* bands : {&b.inputEq, &b.outputEq})
        for (const zorvPreamp::EqBand& band : *bands)
            EXPECT_FALSE(band.on);
    EXPECT_FALSE(b.brightOn);
    EXPECT_EQ(p.getParameterText(zorvPreamp::kHighCut), L"High Cutoff: 5409.9Hz");
    expectSameBiquad(b.lowPass1, lowPassAt(zorvPreamp::highCutHz(0.5f) / 2.0f), "high cut 1");
    expectSameBiquad(b.lowPass2, lowPassAt(zorvPreamp::highCutHz(0.5f) / 2.0f), "high cut 2");
    // The targets are dB sums of tube type, stage setting and drive. With two 12AX7, setting 1 and
    // no drive they are 0 - 15 = -15, 3 - 3 = 0, 0 and -3 + 24 = 21 dB.
    expectRelative(b.targets[0], 0.17782794, "G0 -15 dB");
    expectRelative(b.targets[1], 1.0, "G1 0 dB");
    expectRelative(b.targets[2], 1.0, "G2 0 dB");
    expectRelative(b.targets[3], 11.220185, "G3 +21 dB");
    // The targets are ready after construction, but the smoothers start at zero and move only when
    // the chain runs.
    for (const FiltOnePole& s : b.smoothers)
        EXPECT_EQ(s.y1, 0.0f);
    EXPECT_EQ(p.pendingMask(), 0u);
    EXPECT_EQ(p.getNumParameters(), 24);
}

TEST_F(Preamp, StageGainsMoveHalfwayOncePerBlockWhateverItsLength) {
    zorvPreamp p;
    const Blocks& b = p.blocks();
    p.setEnabled(true);
    // Past the switch point: the chain has not run yet.
    renderMono(p, std::vector<float>(300, 0.0f), 300);
    // Both checks secure the starting point: the stage is switched on, yet no smoothing step has
    // been taken. Otherwise the count k below would be off.
    ASSERT_FALSE(p.isBypassed());
    ASSERT_EQ(b.smoothers[0].y1, 0.0f);
    int k = 0;
    // After k blocks a gain has covered 1 - 0.5^k of its way: 50 % after the first, 75 % after the
    // second, about 99.2 % after the seventh. The mixed lengths show that blocks count, not
    // frames.
    for (const int frames : {1, 17, 64, 4096, 5, 512, 3}) {
        runOneBlock(p, frames);
        ++k;
        for (size_t g = 0; g < 4; ++g)
            expectRelative(b.smoothers[g].y1, b.targets[g] * (1.0 - std::pow(0.5, k)), "smoothed gain");
    }
    // Targets 0 and 1 drive the inputs of the two tubes, 2 and 3 their outputs.
    EXPECT_EQ(b.tubeA.inGain, b.smoothers[0].y1);
    EXPECT_EQ(b.tubeB.inGain, b.smoothers[1].y1);
    EXPECT_EQ(b.tubeA.outGain, b.smoothers[2].y1);
    EXPECT_EQ(b.tubeB.outGain, b.smoothers[3].y1);
}

TEST_F(Preamp, Texts) {
    struct Case {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    // The words on and off do not share a threshold with the switches themselves. A filter switch
    // at 0.3 reads Filter Off, while WhatEachSetApplies finds its band on, and bright at 0.45
    // reads Bright Off with brightOn set. The high cut runs downwards: raising the knob lowers the
    // frequency.
    const Case cases[] = {
        {0, 0.3f, L"Filter Off"},
        {0, 0.6f, L"Filter On"},
        {18, 0.5f, L"Filter Off"},
        {1, 1.0f, L"15.00dB"},
        {1, 0.0f, L"-15.00dB"},
        {23, 0.5f, L"0.00dB"},
        {9, 0.45f, L"Bright Off"},
        {9, 0.3f, L"Bright Off"},
        {9, 0.6f, L"Bright On"},
        {10, 0.1234f, L"0.123"},
        {11, 0.001f, L"Tube Type: 12AT7"},
        {11, 0.002f, L"Tube Type: 12AU7"},
        {11, 0.0f, L"Tube Type: 12AX7"},
        {12, kNaN, L"Tube Type: 12AX7"},
        {13, 0.5f, L"6.0"},
        {14, 0.3f, L"Tube Stage: 2"},
        {14, 0.7f, L"Tube Stage: 4"},
        {14, 0.75f, L"Tube Stage: 5"},
        {14, kNaN, L"Tube Stage: 1"},
        {15, 0.25f, L"2.5"},
        {6, 0.42f, L"4.2"},
        {16, 0.5f, L"Low Cutoff: 77.5Hz"},
        {17, 0.0f, L"High Cutoff: 15250.0Hz"},
        {17, 0.5f, L"High Cutoff: 5409.9Hz"},
        {17, 1.0f, L"High Cutoff: 1237.4Hz"},
    };
    for (const Case& c : cases) {
        zorvPreamp p;
        p.setParameter(c.index, c.value);
        // Texts answer at once, before the next block applies the value.
        EXPECT_EQ(p.getParameterText(c.index), c.text) << c.index << " = " << c.value;
    }
    zorvPreamp p;
    // 24 is the first index past the end; it and -1 give the plain zero text, whatever was
    // written.
    p.setParameter(24, 0.7f);
    EXPECT_EQ(p.getParameterText(24), L"0.0");
    EXPECT_EQ(p.getParameterText(-1), L"0.0");
    EXPECT_EQ(p.getParameterName(3), L"3");
}

TEST_F(Preamp, WhatEachSetApplies) {
    struct Case {
        int32_t index;
        float value;
        // Some checks capture the shelves below by reference, so the shelves have to be declared
        // before the table and outlive it.
        std::function<void(const Blocks&)> check;
    };
    FiltBiQuad shelfUp, shelfDown, brightOn, brightOff;
    shelfUp.setLowShelf(15.0f, 150.0f, 4.0f);
    shelfDown.setLowShelf(-15.0f, 150.0f, 4.0f);
    brightOn.setHighShelf(3.5f, 3184.0f, 2.0f);
    brightOff.setHighShelf(-3.5f, 3184.0f, 2.0f);
    // For the filter switches any value other than 0 turns the band on, even 1e-9, while bright is
    // off at 0.4 and on at 0.45. The row for parameter 10 checks nothing after the block; it is
    // there for the test that the write alone changes no state.
    const Case cases[] = {
        {0, 0.3f, [](const Blocks& b) { EXPECT_TRUE(b.inputEq[0].on); }},
        {0, 0.6f, [](const Blocks& b) { EXPECT_TRUE(b.inputEq[0].on); }},
        {22, 1e-9f, [](const Blocks& b) { EXPECT_TRUE(b.outputEq[2].on); }},
        {1, 1.0f, [&](const Blocks& b) { expectSameBiquad(b.inputEq[0].filter, shelfUp, "+15 dB"); }},
        {1, 0.0f, [&](const Blocks& b) { expectSameBiquad(b.inputEq[0].filter, shelfDown, "-15 dB"); }},
        {9, 0.45f, [](const Blocks& b) { EXPECT_TRUE(b.brightOn); }},
        {9, 0.4f, [](const Blocks& b) { EXPECT_FALSE(b.brightOn); }},
        {9, 0.6f, [](const Blocks& b) { EXPECT_TRUE(b.brightOn); }},
        {10, 0.1234f, [](const Blocks&) {}},
        {11, 0.001f, [](const Blocks& b) { EXPECT_EQ(b.tubeA.curveRecord, AudioNonLinearCurve::kCurves[1]); }},
        {11, 0.002f, [](const Blocks& b) { EXPECT_EQ(b.tubeA.curveRecord, AudioNonLinearCurve::kCurves[2]); }},
        {12, 0.001f, [](const Blocks& b) { EXPECT_EQ(b.tubeB.curveRecord, AudioNonLinearCurve::kCurves[1]); }},
        {13, 0.5f, [](const Blocks& b) { EXPECT_EQ(b.level.knob, 0.5f); }},
        {15, 0.25f, [](const Blocks& b) {
             // The drive adds the same share to both tubes: 0 dB at 0.5 and -3 dB at 0.25.
             EXPECT_EQ(b.terms.va, -3.0f);
             EXPECT_EQ(b.terms.vb, -3.0f);
         }},
        {16, 1.0f, [](const Blocks& b) { EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(150.0f)); }},
        {17, 1.0f, [](const Blocks& b) { expectSameBiquad(b.lowPass2, lowPassAt(zorvPreamp::highCutHz(1.0f) / 2.0f), "1237 Hz"); }},
    };
    for (const Case& c : cases) {
        zorvPreamp p;
        // Taken before the write, so the comparison below proves that setParameter() leaves the
        // blocks alone until a block runs.
        const std::vector<float> before = fingerprint(p.blocks());
        p.setParameter(c.index, c.value);
        EXPECT_EQ(fingerprint(p.blocks()), before) << "applied before the block: " << c.index;
        runOneBlock(p);
        c.check(p.blocks());
    }
    // The bright shelves themselves.
    zorvPreamp p;
    // Both shelves are designed at construction, so a stage without any write already has them.
    expectSameBiquad(p.blocks().brightOnShelf, brightOn, "bright on");
    expectSameBiquad(p.blocks().brightOffShelf, brightOff, "bright off");
}

TEST_F(Preamp, TubeStageSettings) {
    struct Case {
        float value;
        int setting;
        float s0, s1, s3;
    };
    // v compared as a double: the float 0.3 is above 0.3, the float 0.7 below 0.7.
    const Case cases[] = {
        {0.0f, 1, -15, -3, 24}, {0.29f, 1, -15, -3, 24}, {0.3f, 2, -3, -3, 16}, {0.35f, 2, -3, -3, 16},
        {0.5f, 3, 6, 6, 5},     {0.6f, 4, 16, 16, 1},    {0.7f, 4, 16, 16, 1},  {0.75f, 5, 24, 24, -2},
        {kNaN, 1, -15, -3, 24}, {-1.0f, 1, -15, -3, 24}, {1e9f, 5, 24, 24, -2}, {kInf, 5, 24, 24, -2},
    };
    // NaN and values below the range end in setting 1, values above it in setting 5. Higher
    // settings raise the gains ahead of the tubes and lower the last one, from 24 dB down to -2
    // dB.
    for (const Case& c : cases) {
        zorvPreamp p;
        p.setParameter(zorvPreamp::kTubeStage, c.value);
        runOneBlock(p);
        const zorvPreamp::GainTerms& t = p.blocks().terms;
        EXPECT_EQ(zorvPreamp::tubeStageSettingOf(c.value), c.setting) << c.value;
        EXPECT_EQ(t.s0, c.s0) << c.value;
        EXPECT_EQ(t.s1, c.s1) << c.value;
        EXPECT_EQ(t.s2, 0.0f) << c.value;
        EXPECT_EQ(t.s3, c.s3) << c.value;
        // Both tubes 12AX7 (T1a 0, T2a +3, T2b −3), drive 0.
        const auto& g = p.blocks().targets;
        // At 0.5, setting 3, the sums are 6 dB for G0, 3 + 6 = 9 dB for G1 and 5 - 3 = 2 dB for
        // G3, which makes factors of about 1.995, 2.818 and 1.259.
        expectRelative(g[0], std::pow(10.0, c.s0 / 20.0), "G0");
        expectRelative(g[1], std::pow(10.0, (3.0 + c.s1) / 20.0), "G1");
        expectRelative(g[2], 1.0, "G2");
        expectRelative(g[3], std::pow(10.0, (c.s3 - 3.0) / 20.0), "G3");
    }
}

TEST_F(Preamp, TubeTypesSelectCurvesAndGainTerms) {
    struct Case {
        int32_t index;
        float value;
        int curve;
        float termA, termB;
        float range;  // stage 2 only
    };
    const Case cases[] = {
        {11, 0.0f, 0, 0, 0, 145},     {11, 0.001f, 1, -3, 0, 145},  {11, 0.002f, 2, -6, 0, 145},
        {11, kNaN, 0, 0, 0, 145},     {12, 0.0f, 0, 3, -3, 145},    {12, 0.001f, 1, -3, 3, 245},
        {12, 0.002f, 2, -6, 3, 345},  {12, kNaN, 0, 3, -3, 145},
    };
    for (const Case& c : cases) {
        zorvPreamp p;
        // Start from another type, so that the set has something to change.
        p.setParameter(c.index, c.value == 0.001f ? 0.002f : 0.001f);
        // The point is moved away from its default so that a curve re-zeroed for the starting
        // point of 0.1 would fail the check on c0.
        p.setParameter(zorvPreamp::kOperatingPoint, 0.8f);
        runOneBlock(p);
        p.setParameter(c.index, c.value);
        runOneBlock(p);
        const Blocks& b = p.blocks();
        const AudioNonLinearCurve& tube = c.index == 11 ? b.tubeA : b.tubeB;
        EXPECT_EQ(tube.curveRecord, AudioNonLinearCurve::kCurves[c.curve]) << c.index << " = " << c.value;
        // Re-zeroed at the operating point in force: (0.8 − 0.5)·0.5 + 0.1.
        EXPECT_NEAR(tube.c0, rezeroedC0(c.curve, 0.25f), 1e-6);
        EXPECT_EQ(c.index == 11 ? b.terms.t1a : b.terms.t2a, c.termA);
        EXPECT_EQ(c.index == 11 ? b.terms.t1b : b.terms.t2b, c.termB);
        // The second tube sets the range: 145, 245 or 345. In the rows that end at 0 or NaN it has
        // first been 245, so this also shows that it comes back.
        EXPECT_EQ(b.lowCutRange, c.range);
        // G0 = T1a + S0 + Va, G1 = T2a + S1 + Vb, G3 = T2b + S3 with setting 1 and drive 0.
        const double t1a = b.terms.t1a, t2a = b.terms.t2a, t2b = b.terms.t2b;
        // For a 12AU7 in the first place G0 is -6 - 15 = -21 dB. For a 12AT7 in the second, G1 is
        // -3 - 3 = -6 dB and G3 is 3 + 24 = 27 dB.
        expectRelative(b.targets[0], std::pow(10.0, (t1a - 15.0) / 20.0), "G0");
        expectRelative(b.targets[1], std::pow(10.0, (t2a - 3.0) / 20.0), "G1");
        expectRelative(b.targets[3], std::pow(10.0, (t2b + 24.0) / 20.0), "G3");
    }
}

TEST_F(Preamp, AValueBetweenTheTypesChangesNothingAndNamesTheTypeInForce) {
    for (const int32_t index : {zorvPreamp::kStage1Tube, zorvPreamp::kStage2Tube}) {
        // 1e9 and -1 are here too because the codes are matched without limiting the value first:
        // -1 does not become 0 and so does not select the 12AX7.
        for (const float between : {0.0015f, 0.5f, 1e9f, -1.0f}) {
            zorvPreamp p;
            // Starting from the 12AT7 instead of the default separates keeping the type from
            // falling back to the default one.
            p.setParameter(index, 0.001f);
            runOneBlock(p);
            const std::vector<float> before = fingerprint(p.blocks());
            p.setParameter(index, between);
            runOneBlock(p);
            EXPECT_EQ(fingerprint(p.blocks()), before) << index << " = " << between;
            EXPECT_EQ(p.getParameter(index), between);
            // The stored number no longer tells which tube is playing, so the text has to come
            // from the type last selected.
            EXPECT_EQ(p.getParameterText(index), L"Tube Type: 12AT7") << index << " = " << between;
        }
    }
}

TEST_F(Preamp, TheSecondTubeTypeMovesTheLowCutWithItsRange) {
    zorvPreamp p;
    const Blocks& b = p.blocks();
    EXPECT_EQ(p.getParameterText(zorvPreamp::kLowCut), L"Low Cutoff: 77.5Hz");
    p.setParameter(zorvPreamp::kStage2Tube, 0.002f);
    // The text already uses the range of the tube just written, 5 + 0.5 * 345 = 177.5 Hz, although
    // the filters still have the old corner.
    EXPECT_EQ(p.getParameterText(zorvPreamp::kLowCut), L"Low Cutoff: 177.5Hz");
    // Applied only at the next block.
    EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(77.5f));
    runOneBlock(p);
    EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(177.5f));
    EXPECT_EQ(b.dcBlock2.dcCoeff, dcCoefficientAt(177.5f / 2.0f));
    // The 30 Hz blocker has a fixed corner and must not move with the low cut.
    EXPECT_EQ(b.dcBlock3.dcCoeff, dcCoefficientAt(30.0f));
    EXPECT_EQ(p.getParameter(zorvPreamp::kLowCut), 0.5f);
}

TEST_F(Preamp, ThreeBandTableFollowsTheRate) {
    struct Case {
        float rate;
        float row0First, row0Second, row3First, row3Second;
    };
    const Case cases[] = {{44100.0f, 0.0753701f, 0.450309f, 0.0113334f, 0.179664f},
                          {48000.0f, 0.0694643f, 0.422922f, 0.0104173f, 0.166357f},
                          {88200.0f, 0.0384232f, 0.258588f, 0.00568283f, 0.0942761f},
                          {96000.0f, 0.0353572f, 0.240344f, 0.0052223f, 0.0869597f}};
    // The first three columns are gains and are the same at each rate; columns 3 and 4 are the
    // filter values that depend on it.
    const float gains[5][3] = {{0.0f, 0.0f, 0.0084f},
                               {0.0096f, 0.0128f, 0.231984f},
                               {0.0550424f, 0.0774424f, 0.8f},
                               {0.31893f, 0.32293f, 1.0f},
                               {0.667965f, 0.647965f, 1.0f}};
    // One stage goes through all the rates, so each pass starts with the table left by the one
    // before.
    zorvPreamp moved;
    for (const Case& c : cases) {
        LibCommon::setSharedSampleRate(c.rate);
        moved.sampleRateChanged();
        const float* t = moved.blocks().level.toneTable;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t[3], c.row0First) << c.rate;
        EXPECT_EQ(t[4], c.row0Second) << c.rate;
        // A row has five floats, so row 3 starts at 15 and its two filter values are at 18 and 19.
        EXPECT_EQ(t[15 + 3], c.row3First) << c.rate;
        EXPECT_EQ(t[15 + 4], c.row3Second) << c.rate;
        for (int r = 0; r < 5; ++r)
            for (int g = 0; g < 3; ++g)
                EXPECT_EQ(t[r * 5 + g], gains[r][g]) << c.rate;
        // The knob is looked up again in the new table (0.5: row 2).
        EXPECT_EQ(moved.blocks().level.lowPass1.b0, t[10 + 3]);

        // At 32000 the table of the last rate stays.
        LibCommon::setSharedSampleRate(32000.0f);
        moved.sampleRateChanged();
        // Comparing pointers shows that the same table is still in use, not one with equal
        // contents.
        EXPECT_EQ(moved.blocks().level.toneTable, t) << c.rate;
    }
    // Made and prepared only at 32000: the 44100 table.
    LibCommon::setSharedSampleRate(32000.0f);
    zorvPreamp fresh;
    EXPECT_EQ(fresh.blocks().level.toneTable, preamp_tone::kRateTables[0].table->data());
    EXPECT_EQ(preamp_tone::kRateTables[0].rate, 44100.0f);
}

TEST_F(Preamp, PrepareLetsTheHighCutReplaceThePrepareCorners) {
    zorvPreamp p;
    LibCommon::setSharedSampleRate(48000.0f);
    p.sampleRateChanged();
    // Both high-cut low-passes at 5409.9 / 2 Hz designed at 48000, not 1154 and 1275 Hz.
    EXPECT_NEAR(zorvPreamp::highCutHz(0.5f), 5409.9, 0.05);
    // The expected filter is built after the move to 48000, because lowPassAt designs for the
    // shared rate. Half of 5409.9 Hz is used as the filters run at twice the rate.
    expectSameBiquad(p.blocks().lowPass1, lowPassAt(zorvPreamp::highCutHz(0.5f) / 2.0f), "low-pass 1");
    expectSameBiquad(p.blocks().lowPass2, lowPassAt(zorvPreamp::highCutHz(0.5f) / 2.0f), "low-pass 2");
    EXPECT_EQ(p.blocks().dcBlock3.dcCoeff, dcCoefficientAt(30.0f));
    EXPECT_EQ(p.blocks().dcBlock1.dcCoeff, dcCoefficientAt(77.5f));
    EXPECT_EQ(p.blocks().antiAlias1.tapCount(), 24);
    EXPECT_EQ(p.pendingMask(), 0u);
}

TEST_F(Preamp, KnobsOutOfRangeAreLimitedAtUseAndStoredAsGiven) {
    struct Case {
        int32_t index;
        float given;
        float equivalent;
    };
    const Case cases[] = {
        {1, 2.0f, 1.0f},       {1, -1.0f, 0.0f},      {1, kNaN, 0.0f},   {3, kInf, 1.0f},      {5, -kInf, 0.0f},
        {8, 1e9f, 1.0f},       {8, kNaN, 0.0f},       {13, 2.0f, 1.0f},  {13, kNaN, 0.0f},     {15, -1.0f, 0.0f},
        {15, kNaN, 0.0f},      {16, 2.0f, 1.0f},      {16, kNaN, 0.0f},  {17, kNaN, 0.0f},     {17, 5.0f, 1.0f},
        {19, 2.0f, 1.0f},      {21, -3.0f, 0.0f},     {23, kNaN, 0.0f},
        // Codes and switches: NaN reads 0 and is then compared exactly.
        {0, kNaN, 0.0f},       {9, kNaN, 0.0f},       {11, kNaN, 0.0f},  {12, kNaN, 0.0f},     {14, kNaN, 0.0f},
        {14, 1e9f, 1.0f},      {14, -1.0f, 0.0f},     {20, kNaN, 0.0f},
    };
    for (const Case& c : cases) {
        // One stage gets the odd value and the other the limited one. Equal fingerprints then show
        // that limiting happens wherever the value is used, without spelling out each result.
        zorvPreamp wild, tame;
        wild.setParameter(c.index, c.given);
        tame.setParameter(c.index, c.equivalent);
        runOneBlock(wild);
        runOneBlock(tame);
        EXPECT_EQ(fingerprint(wild.blocks()), fingerprint(tame.blocks())) << c.index << " = " << c.given;
        const float stored = wild.getParameter(c.index);
        // The value must be handed back as it was given, and a NaN can only be recognised with
        // isnan.
        EXPECT_TRUE(stored == c.given || (std::isnan(stored) && std::isnan(c.given))) << c.index;
    }
}

TEST_F(Preamp, BlocksWithParameterChangesBetweenThemAllocateNothing) {
    zorvPreamp p;
    enable(p);
    std::vector<float> in = zorv::test::sine(220.0, kRate, 4096, 0.3), out(4096), aux(4096);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    // Eight values rotate over eight blocks, so each parameter receives each value once, among
    // them the tube codes, NaN and 2.
    const float values[] = {0.0f, 1.0f, 0.5f, 0.001f, 0.002f, 0.3f, kNaN, 2.0f};
    int k = 0;
    for (const int frames : {1, 64, 4096, 17, 512, 4096, 3, 1000}) {
        for (int32_t i = 0; i < p.getNumParameters(); ++i)
            p.setParameter(i, values[(i + k) % 8]);
        ++k;
        // Created after the writes, so it covers processBlock with all the pending changes being
        // applied inside it.
        AllocationGuard guard;
        p.processBlock(FxBlock{1, frames, ins, outs, auxs});
    }
}

TEST_F(Preamp, SilenceStaysSilentForEveryTubeOperatingPointAndSetting) {
    const float types[] = {0.0f, 0.001f, 0.002f};
    // One value for each of the five stage settings.
    const float settings[] = {0.0f, 0.35f, 0.5f, 0.65f, 1.0f};
    const int settle = static_cast<int>(0.5 * kRate);
    // Half a second to settle, then 4410 samples, a tenth of a second, that are judged.
    const std::vector<float> silence(static_cast<size_t>(settle + 4410), 0.0f);
    for (const float a : types)
        for (const float bType : types)
            for (const float point : {0.0f, 0.5f, 1.0f})
                for (const float setting : settings) {
                    zorvPreamp p;
                    p.setParameter(zorvPreamp::kStage1Tube, a);
                    p.setParameter(zorvPreamp::kStage2Tube, bType);
                    p.setParameter(zorvPreamp::kOperatingPoint, point);
                    p.setParameter(zorvPreamp::kTubeStage, setting);
                    const std::vector<float> out = play(p, silence);
                    const double loudest = zorv::test::peak(out.data() + settle, static_cast<int>(out.size()) - settle);
                    EXPECT_LT(loudest, 1e-6) << a << " " << bType << " " << point << " " << setting;
                }
}

TEST_F(Preamp, LevelRisesWithTheThreeBandKnob) {
    const int frames = static_cast<int>(0.5 * kRate);
    const int skip = static_cast<int>(0.2 * kRate);
    const std::vector<float> tone = zorv::test::sine(1000.0, kRate, frames, 0.01);  // −40 dBFS
    // Starting at zero means the lowest knob position must already let some signal through.
    double previous = 0.0;
    for (const float knob : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        zorvPreamp p;
        p.setParameter(zorvPreamp::kLevel, knob);
        const std::vector<float> out = play(p, tone);
        const double level = zorv::test::rms(out.data() + skip, frames - skip);
        EXPECT_GT(level, previous) << knob;
        previous = level;
    }
    EXPECT_GT(previous, 0.0);
}

TEST_F(Preamp, InputLowShelfRaises60HzByItsOwnMagnitude) {
    const int frames = static_cast<int>(kRate);  // 60 whole periods
    const int skip = static_cast<int>(0.5 * kRate);
    // The tone is kept very quiet so that the tubes work on a nearly straight part of their
    // curves. At a high level they would compress the raised tone, and the measured boost would
    // fall short of the shelf's.
    const std::vector<float> tone = zorv::test::sine(60.0, kRate, frames + skip, 0.001);  // −60 dBFS
    const auto level = [&](bool on, FiltBiQuad* shelf) {
        zorvPreamp p;
        p.setParameter(zorvPreamp::kInLowShelfOn, on ? 1.0f : 0.0f);
        // Both runs get the +15 dB gain and differ in the switch alone, so their ratio shows the
        // shelf and nothing else.
        p.setParameter(zorvPreamp::kInLowShelfGain, 1.0f);
        const std::vector<float> out = play(p, tone);
        if (shelf)
            *shelf = p.blocks().inputEq[0].filter;
        return amplitudeAt(out, static_cast<size_t>(skip), out.size(), 60.0);
    };
    FiltBiQuad shelf;
    const double raised = zorv::test::toDb(level(true, &shelf) / level(false, nullptr));
    const double expected = zorv::test::toDb(
        zorv::test::biquadMagnitude(shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, 60.0, kRate));
    // Without this, a shelf that does nothing at 60 Hz would pass the comparison below.
    EXPECT_GT(expected, 10.0);
    EXPECT_NEAR(raised, expected, 0.2);
}

TEST_F(Preamp, TheTubesDistortALoudToneFarMoreThanAQuietOne) {
    const int frames = static_cast<int>(kRate);  // 110 whole periods
    const int skip = static_cast<int>(0.5 * kRate);
    const auto thirdRelativeDb = [&](double amplitude) {
        zorvPreamp p;
        // Setting 5 has the largest gains ahead of the tubes, +24 dB in both S0 and S1, so a loud
        // tone is driven far into the curves.
        p.setParameter(zorvPreamp::kTubeStage, 1.0f);  // setting 5
        const std::vector<float> out = play(p, zorv::test::sine(110.0, kRate, frames + skip, amplitude));
        const size_t from = static_cast<size_t>(skip);
        // Relating the third harmonic to the fundamental of the same run cancels the overall gain,
        // so runs 60 dB apart in level can be compared.
        return zorv::test::toDb(amplitudeAt(out, from, out.size(), 330.0) / amplitudeAt(out, from, out.size(), 110.0));
    };
    const double loud = thirdRelativeDb(1.0);
    const double quiet = thirdRelativeDb(0.001);
    std::cout << "third harmonic re fundamental, setting 5, 110 Hz: 0 dBFS " << loud << " dB, -60 dBFS " << quiet
              << " dB\n";
    // The figures also go into the test report, so a drift in the sound can be followed while the
    // test still passes.
    RecordProperty("third_0dBFS_dB", std::to_string(loud));
    RecordProperty("third_minus60dBFS_dB", std::to_string(quiet));
    EXPECT_GT(loud - quiet, 20.0);
}

}  // namespace
