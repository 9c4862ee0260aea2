/*
 * Tests the Glassy, Crunch and Metal preamp stages through their parameters, their texts, the
 * state their blocks() expose and the sound they render. Parameter tests set a value, run a block
 * so the stage acts on it, and then read gains, curves and filters. Sound tests render a quiet
 * tone under two settings and compare the level change with one worked out from the coefficients.
 * Filter references are built with the same setters as the stage's own, so both sides must be made
 * at the same process-wide sample rate, which the fixture holds at 44100 Hz.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/designer/CrunchToneTables.h"
#include "dsp/designer/PreampToneTables.h"
#include "dsp/designer/zorvPreampCrunch.h"
#include "dsp/designer/zorvPreampGlassy.h"
#include "dsp/designer/zorvPreampMetal.h"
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
constexpr double kRate = 44100.0;

// Every test runs at 44100 Hz unless it moves the rate, and leaves the
// process-wide rate as it found it.
class PreampVariants : public testing::Test {
private:
    // As a member it is constructed before the test body and destroyed after it, so the rate is
    // put back even when an ASSERT leaves the body early.
    SampleRateScope rate_{44100.0f};
};

// A variant and its tube section, for the checks all three share.
struct Variant {
    // Owns the stage. The section below points into this object, so it may be used only while the
    // stage lives; moving the Variant moves just the pointer and leaves the section's address
    // valid.
    std::unique_ptr<DesignerStage> stage;
    const PreampTubeSection* section;
};
using Make = std::function<Variant()>;
template <class T>
Make maker() {
    return [] {
        auto p = std::make_unique<T>();
        // Taken before p is moved from. The braces below are evaluated left to right, so reading
        // p->blocks() after std::move(p) there would go through a null pointer.
        const PreampTubeSection* s = &p->blocks();
        return Variant{std::move(p), s};
    };
}

// Renders one block of silence as long as the call asks for, so that exactly one block passes
// through the stage.
void runOneBlock(IFxCommon& p, int frames = 16) {
    renderMono(p, std::vector<float>(static_cast<size_t>(frames), 0.0f), frames);
}

// Running a block after each set lets the stage act on one value before the next replaces it.
// Cases that set the same index twice, such as 0.002 and then 0.0012, depend on this.
void set(IFxCommon& p, int32_t index, float v) {
    p.setParameter(index, v);
    runOneBlock(p);
}

// Gets the expected coefficient from the filter's own cutoff setter, which allows exact comparison
// with a stage's DC blocker. The two agree only when both were set at the same sample rate.
float dcCoefficientAt(float hz) {
    FiltOnePole f;
    f.setDcBlockCutoff(hz);
    return f.dcCoeff;
}

double dbOf(double gain) { return 20.0 * std::log10(gain); }

// The targets are linear gains while the expected values are in dB. G0 feeds tube A and G3 leaves
// tube B, so −6 dB in the first place means a factor of about 0.501 into tube A.
void expectTargetsDb(const PreampTubeSection& s, const std::array<double, 4>& db, const std::string& what) {
    for (size_t g = 0; g < 4; ++g)
        EXPECT_NEAR(dbOf(s.targets[g]), db[g], 1e-4) << what << " G" << g;
}

// The arguments index kCurves: the cases in this document pair 0 with the text 12AX7, 1 with 12AT7
// and 2 with 12AU7.
void expectCurves(const PreampTubeSection& s, int a, int b, const std::string& what) {
    EXPECT_EQ(s.tubeA.curveRecord, AudioNonLinearCurve::kCurves[a]) << what << " tube A";
    EXPECT_EQ(s.tubeB.curveRecord, AudioNonLinearCurve::kCurves[b]) << what << " tube B";
}

// The stage's output for x after enabling it, with its stage gains settled.
std::vector<float> play(IFxCommon& p, const std::vector<float>& x) {
    enable(p, 16384);
    return renderMono(p, x, 64);
}

// Amplitude of the component at f over x[from..to), whole periods assumed.
double amplitudeAt(const std::vector<float>& x, size_t from, double f) {
    // Projects the signal on a sine and a cosine of f, so the phase the stage adds doesn't matter.
    // A sine of amplitude A sums to A·N/2 over N samples, which the factor 2/N at the end undoes.
    // Over whole periods, DC and harmonics below half the rate sum to zero.
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < x.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * f * static_cast<double>(i) / kRate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(x.size() - from);
}

// The change in dB at f that switching one setting makes, on a −80 dBFS
// tone, where the tubes are close to linear; one second measured after half
// a second of settling.
double changeDbAt(const Make& make, double f, const std::vector<std::pair<int32_t, float>>& common, int32_t index,
                  float from, float to) {
    // Half a second is 22050 samples, about 344 blocks of the 64 frames play() uses. Even a gain
    // that starts from 0 and moves only 0.05 of the way per block is then within 0.95^344, about
    // 2e-8, of its target.
    const int skip = static_cast<int>(0.5 * kRate);
    const std::vector<float> tone = zorv::test::sine(f, kRate, skip + static_cast<int>(kRate), 0.0001);
    const auto level = [&](float v) {
        // Each level comes from a new stage, so no filter state or smoothed gain carries over from
        // the other setting.
        Variant a = make();
        for (const auto& [i, value] : common)
            a.stage->setParameter(i, value);
        a.stage->setParameter(index, v);
        return amplitudeAt(play(*a.stage, tone), static_cast<size_t>(skip), f);
    };
    // The rest of the chain is the same in both renders, so it cancels in the ratio and only the
    // effect of the switched setting is left.
    return dbOf(level(to) / level(from));
}

// Works out the response from the coefficients at kRate, so it fits only filters that were
// designed at 44100 Hz.
double magnitudeDbAt(const FiltBiQuad& f, double hz) {
    return dbOf(zorv::test::biquadMagnitude(f.b0, f.b1, f.b2, f.a1, f.a2, hz, kRate));
}

// --- all three ----------------------------------------------------------------

TEST_F(PreampVariants, NewStagesPlay12AX7OnBothTubesWhileTheirValuesRead05) {
    // What a newly made stage must show before any parameter is set. The smoothing value is the
    // share of the remaining distance a stage gain covers in one block.
    struct Case {
        const char* name;
        Make make;
        int32_t count;
        int32_t tube1, tube2;
        float smoothing;
        std::array<double, 4> gainsDb;
        float lowCutHz;  // the first DC blocker; the raised one at half
        float range;
    };
    const Case cases[] = {
        {"glassy", maker<zorvPreampGlassy>(), 11, 2, 3, 0.5f, {-6.0, 0.0, 0.0, 16.5}, 77.5f, 145.0f},
        {"crunch", maker<zorvPreampCrunch>(), 17, 5, 6, 0.1f, {6.0, 9.0, 0.0, 2.0}, 30.0f, 145.0f},
        {"metal", maker<zorvPreampMetal>(), 12, 0, 1, 0.05f, {24.0, 27.0, 0.0, -5.0}, 30.0f, 145.0f},
    };
    for (const Case& c : cases) {
        Variant v = c.make();
        DesignerStage& p = *v.stage;
        const PreampTubeSection& s = *v.section;
        EXPECT_EQ(p.getNumParameters(), c.count) << c.name;
        // A value of 0.5 is none of the tube codes 0, 0.001 and 0.002, so the 12AX7 checked below
        // is the stage's own starting type and not one read from the parameter.
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(p.getParameter(i), 0.5f) << c.name << " " << i;
        EXPECT_EQ(p.pendingMask(), 0u) << c.name;
        expectCurves(s, 0, 0, c.name);
        EXPECT_EQ(p.getParameterText(c.tube1), L"Tube Type: 12AX7") << c.name;
        EXPECT_EQ(p.getParameterText(c.tube2), L"Tube Type: 12AX7") << c.name;
        expectTargetsDb(s, c.gainsDb, c.name);
        EXPECT_EQ(s.lowCutRange, c.range) << c.name;
        EXPECT_EQ(s.dcBlock1.dcCoeff, dcCoefficientAt(c.lowCutHz)) << c.name;
        // The second blocker sits at half the first one's cutoff, such as 38.75 Hz against 77.5 Hz
        // in the Glassy, while the third is at 30 Hz in all three stages.
        EXPECT_EQ(s.dcBlock2.dcCoeff, dcCoefficientAt(c.lowCutHz / 2.0f)) << c.name;
        EXPECT_EQ(s.dcBlock3.dcCoeff, dcCoefficientAt(30.0f)) << c.name;
        EXPECT_EQ(s.operatingPoint, 0.1f) << c.name;
        EXPECT_EQ(s.antiAlias1.tapCount(), 22) << c.name;
        // The index equal to the count is one past the last parameter and must still give a text.
        EXPECT_EQ(p.getParameterText(c.count), L"0.0") << c.name;

        // The stage gains start from 0 and move their share once per block,
        // whatever its length.
        p.setEnabled(true);
        renderMono(p, std::vector<float>(300, 0.0f), 300);
        // The formula below counts blocks from a gain of exactly 0. If the first render had
        // already moved it, each expected value after it would be off, so the test stops here.
        ASSERT_EQ(s.smoothers[0].y1, 0.0f) << c.name;
        int k = 0;
        for (const int frames : {1, 4096, 17}) {
            runOneBlock(p, frames);
            ++k;
            // After k blocks the gain is target · (1 − (1 − share)^k). After three blocks the
            // Glassy has reached 0.875 of its target, the Crunch 0.271 and the Metal about 0.143,
            // though the blocks were 1, 4096 and 17 frames long.
            for (size_t g = 0; g < 4; ++g)
                EXPECT_NEAR(s.smoothers[g].y1, s.targets[g] * (1.0 - std::pow(1.0 - c.smoothing, k)),
                            s.targets[g] * 1e-6)
                    << c.name << " G" << g;
        }
        // The curves must run with the smoothed gains and not with the targets, or a parameter
        // change would reach the sound as a jump.
        EXPECT_EQ(s.tubeA.inGain, s.smoothers[0].y1) << c.name;
        EXPECT_EQ(s.tubeB.outGain, s.smoothers[3].y1) << c.name;
    }
}

TEST_F(PreampVariants, SilenceStaysSilentForEveryTubeOperatingPointAndSetting) {
    // The four indices say where each stage keeps its two tube types, its operating point and a
    // further setting that is tried at both ends.
    struct Case {
        const char* name;
        Make make;
        int32_t tube1, tube2, point, setting;
        std::vector<float> settings;
        int32_t extra;  // a switch tried both ways (the Crunch's diode), or −1
    };
    const Case cases[] = {
        {"glassy", maker<zorvPreampGlassy>(), 2, 3, 8, 5, {0.0f, 1.0f}, zorvPreampGlassy::kBright},
        {"crunch", maker<zorvPreampCrunch>(), 5, 6, 12, 7, {0.0f, 1.0f}, zorvPreampCrunch::kDiode},
        {"metal", maker<zorvPreampMetal>(), 0, 1, 7, 5, {0.0f, 1.0f}, -1},
    };
    // The codes of the three tube types. With both tubes, two operating points, two settings and
    // the extra switch this makes 72 renders each for Glassy and Crunch and 36 for Metal.
    const float types[] = {0.0f, 0.001f, 0.002f};
    // The first 22050 samples are left out so that whatever starting up leaves in the filters can
    // die away; the remaining 4410 samples, a tenth of a second, are judged.
    const int settle = static_cast<int>(0.5 * kRate);
    const std::vector<float> silence(static_cast<size_t>(settle + 4410), 0.0f);
    for (const Case& c : cases)
        for (const float a : types)
            for (const float b : types)
                for (const float point : {0.0f, 1.0f})
                    for (const float setting : c.settings)
                        for (const float extra : {0.0f, 1.0f}) {
                            // Without an extra switch the second pass would only repeat the first.
                            if (c.extra < 0 && extra > 0.0f)
                                continue;
                            Variant v = c.make();
                            IFxCommon& p = *v.stage;
                            p.setParameter(c.tube1, a);
                            p.setParameter(c.tube2, b);
                            p.setParameter(c.point, point);
                            p.setParameter(c.setting, setting);
                            if (c.extra >= 0)
                                p.setParameter(c.extra, extra);
                            const std::vector<float> out = play(p, silence);
                            const double loudest =
                                zorv::test::peak(out.data() + settle, static_cast<int>(out.size()) - settle);
                            // 1e-6 of full scale is −120 dBFS, so a constant offset left by a
                            // tube's operating point would show up here as well as noise.
                            EXPECT_LT(loudest, 1e-6) << c.name << " " << a << " " << b << " " << point << " "
                                                     << setting << " " << extra;
                        }
}

TEST_F(PreampVariants, KnobsAreLimitedAtUseAndCodesReadNaNAsZero) {
    // Knobs are continuous values that get limited to 0..1. Codes pick a type or a switch position
    // and are tried with NaN only, because an out-of-range code need not act like the nearest
    // valid one.
    struct Case {
        const char* name;
        Make make;
        std::vector<int32_t> knobs;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"glassy", maker<zorvPreampGlassy>(), {1, 4, 6, 8, 9, 10}, {0, 2, 3, 5}},
        {"crunch", maker<zorvPreampCrunch>(), {1, 3, 4, 8, 11, 12, 14, 16}, {0, 5, 6, 7, 10, 13, 15}},
        {"metal", maker<zorvPreampMetal>(), {2, 3, 4, 6, 7, 8, 9, 10, 11}, {0, 1, 5}},
    };
    struct Pair {
        float given, equivalent;
    };
    // Each given value must sound exactly like its equivalent: above the range like 1, below it
    // like 0, and NaN like 0.
    const Pair knobPairs[] = {{2.0f, 1.0f}, {kInf, 1.0f}, {-1.0f, 0.0f}, {-kInf, 0.0f}, {kNaN, 0.0f}};
    const std::vector<float> tone = zorv::test::sine(220.0, kRate, 4096, 0.3);
    // Renders the tone through a new stage with one parameter set. The stored value is read back
    // only if the caller passes a place for it.
    const auto render = [&](const Make& make, int32_t index, float v, float* stored) {
        Variant a = make();
        a.stage->setParameter(index, v);
        const std::vector<float> out = play(*a.stage, tone);
        if (stored)
            *stored = a.stage->getParameter(index);
        return out;
    };
    for (const Case& c : cases) {
        const auto check = [&](int32_t index, const Pair& pair) {
            float stored = 0.0f;
            const std::vector<float> wild = render(c.make, index, pair.given, &stored);
            // The vectors are compared exactly. As NaN never equals itself, a single NaN in the
            // output fails this too.
            EXPECT_EQ(wild, render(c.make, index, pair.equivalent, nullptr)) << c.name << " " << index << " = "
                                                                            << pair.given;
            // The limit applies where the value is used, so the parameter must still read back as
            // it was given, 2.0 as 2.0. NaN needs its own test since it doesn't compare equal to
            // itself.
            EXPECT_TRUE(stored == pair.given || (std::isnan(stored) && std::isnan(pair.given))) << c.name;
        };
        for (const int32_t index : c.knobs)
            for (const Pair& pair : knobPairs)
                check(index, pair);
        for (const int32_t index : c.codes)
            check(index, {kNaN, 0.0f});
    }
}

TEST_F(PreampVariants, BlocksWithParameterChangesBetweenThemAllocateNothing) {
    for (const Make& make : {maker<zorvPreampGlassy>(), maker<zorvPreampCrunch>(), maker<zorvPreampMetal>()}) {
        Variant v = make();
        IFxCommon& p = *v.stage;
        enable(p);
        // The buffers are allocated before any guard exists and hold 4096 frames, the longest
        // block below.
        std::vector<float> in = zorv::test::sine(220.0, kRate, 4096, 0.3), out(4096), aux(4096);
        float* ins[] = {in.data()};
        float* outs[] = {out.data()};
        float* auxs[] = {aux.data()};
        const float values[] = {0.0f, 1.0f, 0.5f, 0.001f, 0.002f, 0.3f, kNaN, 2.0f};
        int k = 0;
        for (const int frames : {1, 64, 4096, 17, 512, 4096, 3, 1000}) {
            // Shifts the list by one place per block, so parameter 0 gets 0.0, then 1.0, then 0.5.
            // Over the eight blocks each parameter meets all eight values, including tube codes,
            // NaN and an out-of-range 2.0.
            for (int32_t i = 0; i < p.getNumParameters(); ++i)
                p.setParameter(i, values[(i + k) % 8]);
            ++k;
            // Created after the parameters are set and destroyed at the end of the pass, so it
            // watches just the processBlock call, in which the changes take effect.
            AllocationGuard guard;
            p.processBlock(FxBlock{1, frames, ins, outs, auxs});
        }
    }
}

TEST_F(PreampVariants, ThreeBandTablesFollowTheRate) {
    // The same three stages go through all the rates, so every step tests a change from an earlier
    // table and not just a first choice.
    zorvPreampGlassy glassy;
    zorvPreampCrunch crunch;
    zorvPreampMetal metal;
    // Row 3 of both Crunch controls: low-pass coefficients by rate.
    struct Case {
        float rate;
        float first3a, first3b, second3a, second3b;
    };
    // A low-pass coefficient has to shrink as the rate rises to keep its cutoff, here from
    // 0.0225383 at 44100 to 0.0104173 at 96000. A table left over from another rate would shift
    // the crossovers.
    const Case cases[] = {{44100.0f, 0.0225383f, 0.129077f, 0.0141466f, 0.154749f},
                          {48000.0f, 0.0207261f, 0.119242f, 0.0130047f, 0.143124f},
                          {88200.0f, 0.0113334f, 0.0667674f, 0.00709848f, 0.0806246f},
                          {96000.0f, 0.0104173f, 0.0615131f, 0.00652361f, 0.0743238f}};
    // Low, mid and high gain of each row. They don't depend on the rate, so one set is checked
    // against the tables of all four.
    const float firstGains[5][3] = {{0.004f, 0.00533409f, 0.004f},
                                    {0.101457f, 0.0587847f, 0.004f},
                                    {0.260554f, 0.153873f, 0.004f},
                                    {0.548361f, 0.351f, 0.004f},
                                    {0.950249f, 0.710215f, 0.004f}};
    const float secondGains[5][3] = {{0.004f, 0.004f, 0.0138397f},
                                     {0.0255115f, 0.10855f, 0.988553f},
                                     {0.0533279f, 0.288604f, 0.988553f},
                                     {0.182002f, 0.486477f, 0.988553f},
                                     {0.212814f, 0.641846f, 0.988553f}};
    for (const Case& c : cases) {
        // The shared rate must be set before sampleRateChanged(), which takes no argument and so
        // can't be told the new rate.
        LibCommon::setSharedSampleRate(c.rate);
        for (DesignerStage* p : std::initializer_list<DesignerStage*>{&glassy, &crunch, &metal})
            p->sampleRateChanged();
        // Glassy and Metal must both point at this very table; the comparison is of addresses, not
        // of contents.
        const float* own = preamp_tone::tableFor(c.rate, nullptr);
        EXPECT_EQ(glassy.blocks().level.toneTable, own) << c.rate;
        EXPECT_EQ(metal.blocks().level.toneTable, own) << c.rate;
        const float* first = crunch.blocks().firstLevel.toneTable;
        const float* second = crunch.blocks().secondLevel.toneTable;
        // Rows are five values long, so row 3 starts at 15, and its columns 3 and 4 hold the two
        // low-pass coefficients.
        EXPECT_EQ(first[15 + 3], c.first3a) << c.rate;
        EXPECT_EQ(first[15 + 4], c.first3b) << c.rate;
        EXPECT_EQ(second[15 + 3], c.second3a) << c.rate;
        EXPECT_EQ(second[15 + 4], c.second3b) << c.rate;
        for (int r = 0; r < 5; ++r)
            for (int g = 0; g < 3; ++g) {
                EXPECT_EQ(first[r * 5 + g], firstGains[r][g]) << c.rate;
                EXPECT_EQ(second[r * 5 + g], secondGains[r][g]) << c.rate;
            }
        // The knobs (0.5: row 2) are looked up again in the new tables.
        EXPECT_EQ(crunch.blocks().firstLevel.lowPass1.b0, first[10 + 3]) << c.rate;
        // Row 2 starts at 10. Column 3 goes to the first low-pass and column 4 to the second, so a
        // stage that only swapped the table pointer and kept its old coefficients would fail.
        EXPECT_EQ(crunch.blocks().secondLevel.lowPass2.b0, second[10 + 4]) << c.rate;

        // At 32000 the tables of the last rate stay.
        LibCommon::setSharedSampleRate(32000.0f);
        for (DesignerStage* p : std::initializer_list<DesignerStage*>{&glassy, &crunch, &metal})
            p->sampleRateChanged();
        // The rate has no table of its own, so the pointers read before the change must still be
        // in place.
        EXPECT_EQ(glassy.blocks().level.toneTable, own) << c.rate;
        EXPECT_EQ(crunch.blocks().firstLevel.toneTable, first) << c.rate;
        EXPECT_EQ(crunch.blocks().secondLevel.toneTable, second) << c.rate;
    }
    // Made and prepared only at 32000: the 44100 tables.
    LibCommon::setSharedSampleRate(32000.0f);
    // Unlike the stages above, this one has no earlier rate to keep a table from, so it has to
    // fall back on the first entry.
    zorvPreampCrunch fresh;
    EXPECT_EQ(fresh.blocks().firstLevel.toneTable, crunch_tone::kFirstRateTables[0].table->data());
    EXPECT_EQ(fresh.blocks().secondLevel.toneTable, crunch_tone::kSecondRateTables[0].table->data());
    EXPECT_EQ(crunch_tone::kFirstRateTables[0].rate, 44100.0f);
}

// --- Glassy -------------------------------------------------------------------

TEST_F(PreampVariants, GlassyParameters) {
    using G = zorvPreampGlassy;
    using Blocks = G::Blocks;
    // Each case applies its sets in order to a new stage, then checks the text at textIndex and
    // the blocks apart from each other, since a text and the value in use can differ.
    struct Case {
        std::vector<std::pair<int32_t, float>> sets;
        int32_t textIndex;
        const wchar_t* text;
        std::function<void(const Blocks&)> check;
    };
    // Reference filters made with the same setters: gain in dB, frequency in Hz and a shape
    // argument. They show what a knob at its end must produce.
    FiltBiQuad inShelf8, outLow15, outHighCut15;
    inShelf8.setHighShelf(8.0f, 3500.0f, 2.0f);
    outLow15.setLowShelf(15.0f, 150.0f, 4.0f);
    outHighCut15.setHighShelf(-15.0f, 3500.0f, 4.0f);
    // With drive at 0.5, Va is −3 dB and Vb is 3.5 dB. Tube stage 2 adds −3 and 13, giving the −6
    // and 16.5 of a new stage; tube stage 1 adds −15 and 21, giving −18 and 24.5. Drive at 1 moves
    // Va to −9 and Vb to 7, hence −12 and 20.
    const Case cases[] = {
        // The input shelf applies v × 8 dB while its text shows v × 30 − 15.
        {{{G::kBright, 0.6f}, {G::kInShelfGain, 1.0f}}, G::kInShelfGain, L"15.00dB",
         [&](const Blocks& b) {
             expectSameBiquad(b.inputShelf, inShelf8, "input shelf +8 dB");
             EXPECT_TRUE(b.brightOn);
         }},
        {{{G::kBright, 0.5f}}, G::kBright, L"Bright Off", [](const Blocks& b) { EXPECT_FALSE(b.brightOn); }},
        {{{G::kBright, 0.6f}}, G::kBright, L"Bright On", [](const Blocks& b) { EXPECT_TRUE(b.brightOn); }},
        // The second tube type sets both low cuts at half its range.
        {{{G::kStage2Tube, 0.001f}}, G::kStage2Tube, L"Tube Type: 12AT7",
         [](const Blocks& b) {
             EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(127.5f));
             EXPECT_EQ(b.dcBlock2.dcCoeff, dcCoefficientAt(63.75f));
             EXPECT_EQ(b.dcBlock3.dcCoeff, dcCoefficientAt(30.0f));
             expectCurves(b, 0, 1, "12AT7");
             EXPECT_EQ(b.terms.t2a, -3.0f);
             EXPECT_EQ(b.terms.t2b, 3.0f);
         }},
        {{{G::kStage2Tube, 0.002f}, {G::kStage2Tube, 0.0f}}, G::kStage2Tube, L"Tube Type: 12AX7",
         [](const Blocks& b) {
             // Going to another type and back must restore the cutoffs of a new stage, so a type
             // change may not build on the previous one.
             EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(77.5f));
             EXPECT_EQ(b.dcBlock2.dcCoeff, dcCoefficientAt(38.75f));
         }},
        // Exact codes: 0.0012 is no type; the text names the type in force.
        {{{G::kStage1Tube, 0.002f}, {G::kStage1Tube, 0.0012f}}, G::kStage1Tube, L"Tube Type: 12AU7",
         [](const Blocks& b) {
             expectCurves(b, 2, 0, "12AU7 kept");
             EXPECT_EQ(b.terms.t1a, -6.0f);
         }},
        {{{G::kTubeStage, 0.6f}}, G::kTubeStage, L"Tube Stage: 1",
         [](const Blocks& b) { expectTargetsDb(b, {-18.0, 0.0, 0.0, 24.5}, "setting 1"); }},
        {{{G::kTubeStage, 0.5f}}, G::kTubeStage, L"Tube Stage: 2",
         [](const Blocks& b) { expectTargetsDb(b, {-6.0, 0.0, 0.0, 16.5}, "setting 2"); }},
        // Drive and level: Va = (1 − v)·12 − 9 into tube A, Vb = 7v out of tube B.
        {{{G::kDrive, 1.0f}}, G::kDrive, L"10.0",
         [](const Blocks& b) { expectTargetsDb(b, {-12.0, 0.0, 0.0, 20.0}, "drive 1"); }},
        {{{G::kDrive, 0.0f}}, G::kDrive, L"1.0",
         [](const Blocks& b) { expectTargetsDb(b, {0.0, 0.0, 0.0, 13.0}, "drive 0"); }},
        {{{G::kLevel, 1.0f}}, G::kLevel, L"10.0", [](const Blocks& b) { EXPECT_EQ(b.level.knob, 1.0f); }},
        {{{G::kOperatingPoint, 1.0f}}, G::kOperatingPoint, L"10.0",
         [](const Blocks& b) { EXPECT_FLOAT_EQ(b.tubeB.offset, 0.35f); }},
        {{{G::kOutLowShelfGain, 1.0f}}, G::kOutLowShelfGain, L"15.00dB",
         [&](const Blocks& b) { expectSameBiquad(b.outputLowShelf, outLow15, "output low shelf"); }},
        // The output high shelf takes slope argument 4.
        {{{G::kOutHighShelfGain, 0.0f}}, G::kOutHighShelfGain, L"-15.00dB",
         [&](const Blocks& b) { expectSameBiquad(b.outputHighShelf, outHighCut15, "output high shelf"); }},
        {{{7, 0.42f}}, 7, L"4.2", [](const Blocks&) {}},
    };
    for (const Case& c : cases) {
        G p;
        for (const auto& [index, v] : c.sets)
            set(p, index, v);
        EXPECT_EQ(p.getParameterText(c.textIndex), c.text) << c.textIndex;
        c.check(p.blocks());
    }
}

TEST_F(PreampVariants, GlassyBrightRunsTheInputShelfAndSwapsTheBrightShelves) {
    const std::vector<std::pair<int32_t, float>> common{{zorvPreampGlassy::kInShelfGain, 1.0f}};
    // 0.4 and 0.6 lie on either side of the switch point. The input shelf gain is the same in both
    // renders, but the shelf counts only while Bright is on.
    const double change =
        changeDbAt(maker<zorvPreampGlassy>(), 6000.0, common, zorvPreampGlassy::kBright, 0.4f, 0.6f);
    // This stage renders only silence and serves to read the coefficients. It needs the same shelf
    // gain as the measured ones, or the expected change would be wrong.
    zorvPreampGlassy p;
    set(p, zorvPreampGlassy::kInShelfGain, 1.0f);
    const zorvPreampGlassy::Blocks& b = p.blocks();
    // Turning Bright on adds the input shelf and puts one bright shelf in place of the other, so
    // in dB the first two magnitudes count up and the replaced one counts down.
    const double expected =
        magnitudeDbAt(b.inputShelf, 6000.0) + magnitudeDbAt(b.brightOnShelf, 6000.0) - magnitudeDbAt(b.brightOffShelf, 6000.0);
    // Makes sure the predicted change is large; a switch without effect could otherwise pass
    // beside a prediction near 0 dB.
    EXPECT_GT(expected, 10.0);
    EXPECT_NEAR(change, expected, 0.05);
}

// --- Crunch -------------------------------------------------------------------

TEST_F(PreampVariants, CrunchParameters) {
    using C = zorvPreampCrunch;
    using Blocks = C::Blocks;
    // The text and the block state are checked side by side because they switch at different
    // points: the diode runs at 0.5 and stops at 0.4999, while its text says On only above 0.5.
    struct Case {
        std::vector<std::pair<int32_t, float>> sets;
        int32_t textIndex;
        const wchar_t* text;
        std::function<void(const Blocks&)> check;
    };
    // References for knobs at their ends: the high-pass frequency and depth gain at 1, the scoop
    // gain at 0. The zero gain passed to the high-pass goes with a filter that neither boosts nor
    // cuts its passband.
    FiltBiQuad highPass200, depth15, scoopCut15;
    highPass200.setHighPass(0.0f, 200.0f, 1.0f);
    depth15.setLowShelf(15.0f, 150.0f, 4.0f);
    scoopCut15.setPeak(-15.0f, 700.0f, 1.0f);
    const Case cases[] = {
        // A new stage: high-pass off, diode on at exactly 0.5 but reading
        // off, depth and scoop on at 0.5 but reading off.
        {{}, C::kHighPassOn, L"High Pass Off", [](const Blocks& b) { EXPECT_FALSE(b.inputHighPass.on); }},
        {{}, C::kDiode, L"Diode Off", [](const Blocks& b) { EXPECT_TRUE(b.diodeOn); }},
        {{}, C::kDepthOn, L"Depth Off", [](const Blocks& b) { EXPECT_TRUE(b.depth.on); }},
        {{}, C::kScoopOn, L"Mid Scoop Off", [](const Blocks& b) { EXPECT_TRUE(b.scoop.on); }},
        {{}, C::kStored2, L" Off", [](const Blocks&) {}},
        {{}, C::kDiodeGain, L"5.0", [](const Blocks& b) { EXPECT_NEAR(b.diode.inGain, 0.21820900, 1e-7); }},
        {{{C::kStored2, 0.6f}}, C::kStored2, L" On", [](const Blocks&) {}},
        {{{C::kDiode, 0.4999f}}, C::kDiode, L"Diode Off", [](const Blocks& b) { EXPECT_FALSE(b.diodeOn); }},
        {{{C::kDiode, 0.6f}}, C::kDiode, L"Diode On", [](const Blocks& b) { EXPECT_TRUE(b.diodeOn); }},
        {{{C::kDiodeGain, 1.0f}}, C::kDiodeGain, L"10.0",
         [](const Blocks& b) { EXPECT_NEAR(b.diode.inGain, 0.35452211, 1e-7); }},
        {{{C::kDepthOn, 0.0f}, {C::kScoopOn, 0.0f}}, C::kDepthOn, L"Depth Off",
         [](const Blocks& b) {
             // One case turns both switches off, because each of them is on in a new stage.
             EXPECT_FALSE(b.depth.on);
             EXPECT_FALSE(b.scoop.on);
         }},
        {{{C::kHighPassOn, 0.6f}, {C::kHighPassFrequency, 1.0f}}, C::kHighPassFrequency, L"200.00Hz",
         [&](const Blocks& b) {
             EXPECT_TRUE(b.inputHighPass.on);
             expectSameBiquad(b.inputHighPass.filter, highPass200, "high-pass 200 Hz");
         }},
        {{{C::kHighPassFrequency, 0.0f}}, C::kHighPassFrequency, L"50.00Hz", [](const Blocks&) {}},
        // Ranges: 0.0012 is 12AT7, 0.0025 no type (the text names the type in force).
        {{{C::kStage1Tube, 0.0012f}}, C::kStage1Tube, L"Tube Type: 12AT7",
         [](const Blocks& b) {
             // The same 0.0012 that names no type in the Glassy falls inside the 12AT7 range here,
             // so the two stages can't share one code lookup.
             expectCurves(b, 1, 0, "12AT7");
             EXPECT_EQ(b.terms.t1a, -3.0f);
         }},
        {{{C::kStage2Tube, 0.002f}, {C::kStage2Tube, 0.0025f}}, C::kStage2Tube, L"Tube Type: 12AU7",
         [](const Blocks& b) {
             // 0.0025 lies past the last range and must leave what 0.002 chose in place: the
             // curve, its low-cut range and the text.
             expectCurves(b, 0, 2, "12AU7 kept");
             EXPECT_EQ(b.lowCutRange, 345.0f);
             // The second type retunes no DC blocker here.
             EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(30.0f));
             EXPECT_EQ(b.dcBlock2.dcCoeff, dcCoefficientAt(15.0f));
         }},
        {{{C::kStage2Tube, -1.0f}}, C::kStage2Tube, L"Tube Type: 12AX7",
         [](const Blocks& b) { expectCurves(b, 0, 0, "below the first range"); }},
        // The five settings of the general preamp; drive into both tubes.
        {{{C::kTubeStage, 0.0f}}, C::kTubeStage, L"Tube Stage: 1",
         [](const Blocks& b) { expectTargetsDb(b, {-15.0, 0.0, 0.0, 21.0}, "setting 1"); }},
        {{{C::kTubeStage, 0.75f}, {C::kDrive, 1.0f}}, C::kTubeStage, L"Tube Stage: 5",
         [](const Blocks& b) { expectTargetsDb(b, {30.0, 33.0, 0.0, -5.0}, "setting 5, drive 1"); }},
        // The first control follows 4, the second 3.
        {{{C::kFirstLevel, 1.0f}, {C::kSecondLevel, 0.25f}}, C::kFirstLevel, L"11.0",
         [](const Blocks& b) {
             // Two different values are used so that crossed parameters would be noticed.
             EXPECT_EQ(b.firstLevel.knob, 1.0f);
             EXPECT_EQ(b.secondLevel.knob, 0.25f);
         }},
        {{{C::kDepthGain, 1.0f}, {C::kScoopGain, 0.0f}}, C::kScoopGain, L"-15.00dB",
         [&](const Blocks& b) {
             expectSameBiquad(b.depth.filter, depth15, "depth");
             expectSameBiquad(b.scoop.filter, scoopCut15, "scoop");
         }},
    };
    for (const Case& c : cases) {
        C p;
        for (const auto& [index, v] : c.sets)
            set(p, index, v);
        EXPECT_EQ(p.getParameterText(c.textIndex), c.text) << c.textIndex;
        c.check(p.blocks());
    }
    // The diode curve and the fixed input shelf.
    C p;
    // The diode's input gain is left out here because a parameter moves it, which the cases above
    // cover. The remaining constants shape the curve and are compared exactly.
    const AudioNonLinearCurve& d = p.blocks().diode;
    EXPECT_EQ(d.c0, 0.0f);
    EXPECT_EQ(d.c1, 0.25f);
    EXPECT_EQ(d.c2, -0.070738554f);
    EXPECT_EQ(d.d0, 0.00118727877f);
    EXPECT_EQ(d.d1, 0.26020661f);
    EXPECT_EQ(d.d2, -0.0825595036f);
    EXPECT_EQ(d.outGain, 1.0f);
    FiltBiQuad shelf;
    // A new stage must already hold this −7.5 dB shelf at 150 Hz, without any parameter having
    // been set.
    shelf.setLowShelf(-7.5f, 150.0f, 4.0f);
    expectSameBiquad(p.blocks().inputLowShelf, shelf, "fixed input shelf");
}

TEST_F(PreampVariants, CrunchInputHighPassCuts60HzByItsOwnMagnitude) {
    const std::vector<std::pair<int32_t, float>> common{{zorvPreampCrunch::kHighPassFrequency, 1.0f}};
    // The switch counts 0.5 as off and 0.6 as on. The frequency is at 200 Hz in both renders, so
    // the change is the filter's own response.
    const double change =
        changeDbAt(maker<zorvPreampCrunch>(), 60.0, common, zorvPreampCrunch::kHighPassOn, 0.5f, 0.6f);
    FiltBiQuad highPass;
    highPass.setHighPass(0.0f, 200.0f, 1.0f);
    const double expected = magnitudeDbAt(highPass, 60.0);
    // 60 Hz lies about 1.7 octaves below 200 Hz, and a second-order high-pass falls by about 12 dB
    // per octave, so roughly −21 dB is expected. The bound only makes sure that the cut is a clear
    // one.
    EXPECT_LT(expected, -15.0);
    EXPECT_NEAR(change, expected, 0.05);
}

TEST_F(PreampVariants, CrunchDiodeReplacesTheSecondTriodesSmallSignalGain) {
    // At 0 the second triode plays and at 1 the diode takes its place; all else is as in a new
    // stage.
    const double change = changeDbAt(maker<zorvPreampCrunch>(), 1000.0, {}, zorvPreampCrunch::kDiode, 0.0f, 1.0f);
    // Near silence each curve is its slope at rest: the triode's at its
    // operating point between the stage gains G1 and G3, the diode's c1/d0
    // times its input gain.
    zorvPreampCrunch p;
    const zorvPreampCrunch::Blocks& b = p.blocks();
    const AudioNonLinearCurve& t = b.tubeB;
    const double e = t.offset;
    // The derivative of the triode's polynomial at its operating point, which is the gain a very
    // small signal gets there.
    const double slope = t.c1 + 2.0 * t.c2 * e + 3.0 * t.c3 * e * e + 4.0 * t.c4 * e * e * e;
    // Only the size of the slope counts, since a measured amplitude says nothing about polarity.
    // The targets stand in for the smoothed gains, which have settled by the time the level is
    // measured.
    const double triode = std::abs(slope) * b.targets[1] * b.targets[3];
    // With c0 at 0 the curve's slope at rest is c1/d0, here 0.25 / 0.00118728 or about 210.6.
    // Times the new stage's input gain of 0.218209 that is about 45.9, or 33.2 dB.
    const double diode = static_cast<double>(b.diode.c1) / b.diode.d0 * b.diode.inGain;
    EXPECT_GT(dbOf(diode / triode), 10.0);
    EXPECT_NEAR(change, dbOf(diode / triode), 0.1);
}

// --- Metal --------------------------------------------------------------------

TEST_F(PreampVariants, ANewMetalStageIsFlatWithItsPeakAt750Hz) {
    zorvPreampMetal p;
    const zorvPreampMetal::Blocks& b = p.blocks();
    // The parameter reads 0.5 and must agree with the setting in force, although no parameter has
    // been set yet.
    EXPECT_EQ(zorvPreampMetal::tubeStageSettingOf(p.getParameter(zorvPreampMetal::kTubeStage)), 5);
    EXPECT_EQ(b.outputPeakHz, 750.0f);
    EXPECT_EQ(b.outputPeakDb, 0.0f);
    EXPECT_EQ(p.getParameterText(zorvPreampMetal::kOutPeakFrequency), L"750.00Hz");
    struct Flat {
        // Refers to a filter inside the stage, so the list is usable only while p lives.
        const FiltBiQuad& filter;
        const char* what;
    };
    for (const Flat& f : {Flat{b.midPeak, "mid"}, Flat{b.presenceShelf, "presence"}, Flat{b.outputLowShelf, "low"},
                          Flat{b.outputPeak, "peak"}, Flat{b.outputHighShelf, "high"}}) {
        // At 0 dB the numerator equals the denominator: b0 is 1, b1 equals a1 and b2 equals a2,
        // and the filter passes its input unchanged. Checking the coefficients catches a gain that
        // isn't 0 at the middle of a knob.
        EXPECT_FLOAT_EQ(f.filter.b0, 1.0f) << f.what;
        EXPECT_FLOAT_EQ(f.filter.b1, f.filter.a1) << f.what;
        EXPECT_FLOAT_EQ(f.filter.b2, f.filter.a2) << f.what;
    }
    // The fixed filters and the high-cut pair, designed in prepare.
    FiltBiQuad low, peak, high, fixed, lp1, lp2, outPeak;
    // Design values of the filters that must be in place before any parameter is set. The output
    // peak is among them even at 0 dB, since its frequency has to be ready when the gain is turned
    // up.
    low.setLowShelf(-12.0f, 150.0f, 4.0f);
    peak.setPeak(-6.5f, 350.0f, 1.0f);
    high.setHighShelf(-8.5f, 3500.0f, 2.0f);
    fixed.setHighShelf(-3.5f, 3184.0f, 2.0f);
    lp1.setLowPass(0.0f, 1154.0f, 0.7f);
    lp2.setLowPass(0.0f, 1275.0f, 0.7f);
    outPeak.setPeak(0.0f, 750.0f, 1.0f);
    expectSameBiquad(b.inputLowShelf, low, "input low shelf");
    expectSameBiquad(b.inputPeak, peak, "input peak");
    expectSameBiquad(b.inputHighShelf, high, "input high shelf");
    expectSameBiquad(b.fixedShelf, fixed, "fixed shelf");
    expectSameBiquad(b.lowPass1, lp1, "low-pass 1");
    expectSameBiquad(b.lowPass2, lp2, "low-pass 2");
    expectSameBiquad(b.outputPeak, outPeak, "output peak");
    // No parameter moves the high cut or the low cut.
    for (int32_t i = 0; i < p.getNumParameters(); ++i)
        p.setParameter(i, 0.002f);
    // The values take effect in this block. 0.002 is also the 12AU7 code for both tubes, and the
    // low cut must stay at 30 Hz all the same, unlike in the Glassy.
    runOneBlock(p);
    // b refers to the stage's live blocks, so this reads the coefficients as they are after the
    // block.
    expectSameBiquad(b.lowPass1, lp1, "low-pass 1 kept");
    EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(30.0f));
}

TEST_F(PreampVariants, MetalParameters) {
    using M = zorvPreampMetal;
    using Blocks = M::Blocks;
    struct Case {
        std::vector<std::pair<int32_t, float>> sets;
        int32_t textIndex;
        const wchar_t* text;
        std::function<void(const Blocks&)> check;
    };
    // The two peak references test that gain and frequency survive each other's changes. Setting
    // the frequency to 500 Hz after the gain must keep +15 dB, and setting the gain to −15 dB
    // after the frequency must keep 1000 Hz.
    FiltBiQuad mid15, presence15, peak15at500, peakCut15at1000, low15, high15;
    mid15.setPeak(15.0f, 450.0f, 1.6f);
    presence15.setHighShelf(15.0f, 2500.0f, 1.75f);
    peak15at500.setPeak(15.0f, 500.0f, 1.0f);
    peakCut15at1000.setPeak(-15.0f, 1000.0f, 1.0f);
    low15.setLowShelf(15.0f, 150.0f, 4.0f);
    high15.setHighShelf(15.0f, 3500.0f, 4.0f);
    // At tube stage 5 a new stage has 24 and 27 dB before the tubes. Drive at 0 takes 6 dB from
    // both, giving 18 and 21, and leaves the last gain at −5, while a tube type moves only the
    // gains around its own tube.
    const Case cases[] = {
        // v compared as a double: the float 0.4 is above 0.4, the float 0.6 below 0.6.
        {{{M::kTubeStage, 0.4f}}, M::kTubeStage, L"Tube Stage: 5",
         [](const Blocks& b) { expectTargetsDb(b, {24.0, 27.0, 0.0, -5.0}, "setting 5"); }},
        {{{M::kTubeStage, 0.39f}}, M::kTubeStage, L"Tube Stage: 4",
         [](const Blocks& b) { expectTargetsDb(b, {16.0, 19.0, 0.0, -2.0}, "setting 4"); }},
        {{{M::kTubeStage, 0.6f}}, M::kTubeStage, L"Tube Stage: 6",
         [](const Blocks& b) { expectTargetsDb(b, {30.0, 33.0, 0.0, -8.0}, "setting 6"); }},
        {{{M::kTubeStage, kNaN}}, M::kTubeStage, L"Tube Stage: 4",
         [](const Blocks& b) { expectTargetsDb(b, {16.0, 19.0, 0.0, -2.0}, "NaN"); }},
        // The peak and the shelf apply +15 dB while they read 11.0.
        {{{M::kMidGain, 1.0f}, {M::kPresenceGain, 1.0f}}, M::kMidGain, L"11.0",
         [&](const Blocks& b) {
             // A knob at 1 gives (1 − 0.5) · 30 = 15 dB, although its text runs on another scale
             // and shows 11.0.
             expectSameBiquad(b.midPeak, mid15, "mid +15 dB");
             expectSameBiquad(b.presenceShelf, presence15, "presence +15 dB");
         }},
        {{{M::kPresenceGain, 1.0f}}, M::kPresenceGain, L"11.0", [](const Blocks&) {}},
        {{{M::kDrive, 0.0f}}, M::kDrive, L"1.0",
         [](const Blocks& b) { expectTargetsDb(b, {18.0, 21.0, 0.0, -5.0}, "drive 0"); }},
        // Ranges: 0.002 is 12AU7, 0.0025 changes nothing.
        {{{M::kStage1Tube, 0.002f}}, M::kStage1Tube, L"Tube Type: 12AU7",
         [](const Blocks& b) {
             expectCurves(b, 2, 0, "12AU7");
             // The first tube's type takes 6 dB from the gain before it, 24 to 18, and leaves the
             // other three alone.
             expectTargetsDb(b, {18.0, 27.0, 0.0, -5.0}, "12AU7 first");
         }},
        {{{M::kStage1Tube, 0.0025f}}, M::kStage1Tube, L"Tube Type: 12AX7",
         [](const Blocks& b) {
             expectCurves(b, 0, 0, "nothing");
             // A code outside the ranges must leave the gains as well as the curves at the values
             // of a new stage.
             expectTargetsDb(b, {24.0, 27.0, 0.0, -5.0}, "nothing");
         }},
        {{{M::kStage2Tube, 0.001f}}, M::kStage2Tube, L"Tube Type: 12AT7",
         [](const Blocks& b) {
             expectCurves(b, 0, 1, "12AT7 second");
             // The second tube's type moves 6 dB from before the tube to after it: 27 falls to 21
             // and −5 rises to 1, so the sum of the gains is unchanged.
             expectTargetsDb(b, {24.0, 21.0, 0.0, 1.0}, "12AT7 second");
             EXPECT_EQ(b.dcBlock1.dcCoeff, dcCoefficientAt(30.0f));
         }},
        // Gain and frequency of the output peak keep each other.
        {{{M::kOutPeakGain, 1.0f}, {M::kOutPeakFrequency, 0.0f}}, M::kOutPeakFrequency, L"500.00Hz",
         [&](const Blocks& b) { expectSameBiquad(b.outputPeak, peak15at500, "10 after 9"); }},
        {{{M::kOutPeakFrequency, 1.0f}, {M::kOutPeakGain, 0.0f}}, M::kOutPeakGain, L"-15.00dB",
         [&](const Blocks& b) { expectSameBiquad(b.outputPeak, peakCut15at1000, "9 after 10"); }},
        {{{M::kOutLowShelfGain, 1.0f}, {M::kOutHighShelfGain, 1.0f}}, M::kOutHighShelfGain, L"15.00dB",
         [&](const Blocks& b) {
             expectSameBiquad(b.outputLowShelf, low15, "output low shelf");
             expectSameBiquad(b.outputHighShelf, high15, "output high shelf");
         }},
        {{{M::kOperatingPoint, 0.0f}}, M::kOperatingPoint, L"0.0",
         [](const Blocks& b) { EXPECT_FLOAT_EQ(b.tubeA.offset, -0.15f); }},
    };
    for (const Case& c : cases) {
        M p;
        // The order of the sets matters for the output peak, where the second change must use the
        // value the first one left.
        for (const auto& [index, v] : c.sets)
            set(p, index, v);
        EXPECT_EQ(p.getParameterText(c.textIndex), c.text) << c.textIndex;
        c.check(p.blocks());
    }
}

TEST_F(PreampVariants, MetalMidKnobRaises450HzBy15dB) {
    // A peak filter has its full gain at its centre, and 0.5 is the flat position, so measuring at
    // 450 Hz shows the whole 15 dB. Away from the centre the change would be smaller.
    const double change = changeDbAt(maker<zorvPreampMetal>(), 450.0, {}, zorvPreampMetal::kMidGain, 0.5f, 1.0f);
    EXPECT_NEAR(change, 15.0, 0.05);
}

}  // namespace
