/*
 * Checks the stage zorvCab against values worked out on the test side: filter designs, glide
 * curves, level ratios and a reference rendering. A test writes parameters, has the stage take
 * them in through applyNow, settle or a rendered block, and then either reads the inner state
 * through blocks() or compares the audio. No test relies on a bare parameter write having reached
 * the model, so that middle step must stay. Filter designs depend on the sample rate in force, so
 * the rate is set before an expected filter is built. The table kSets and the helper designed()
 * serve both the coefficient test and the reference cascade of the last test.
 */
#include "dsp/designer/zorvCab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/dsp/designer/CabinetReference.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::CabinetReference;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::applyNow;
using zorv::test::expectSameBiquad;
using zorv::test::settle;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Cab : public testing::Test {
private:
    // A fixture member is constructed before the test body runs, so stages start at 44100 Hz
    // unless the test opens a scope of its own or changes the rate.
    SampleRateScope rate_{44100.0f};
};


// The position gains of a distance as the stage computes them.
float distanceOf(double x, double y) {
    // The centre gives 0 and a corner gives 0.7071 · 1.3333334 = 0.9428. The sum is worked out in
    // double and rounded to float once at the end; the exact comparisons in PositionPeaks depend
    // on this rounding.
    return static_cast<float>(std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)) * 1.3333334f);
}

// Amplitude of a sine of frequency f in x[from..], over whole periods.
double amplitudeAt(const std::vector<float>& x, size_t from, double f, double rate) {
    // Whole periods keep the sine and cosine sums free of a leftover part. With 22050 samples left
    // at 44100 Hz, 6000 Hz gives 3000 periods and 110 Hz gives 55, and both fill the range
    // exactly. At least one period must fit, or the range is empty and the final division is 0/0.
    const size_t periods = static_cast<size_t>(std::floor(static_cast<double>(x.size() - from) * f / rate));
    const size_t to = from + static_cast<size_t>(std::round(static_cast<double>(periods) * rate / f));
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < to; ++i) {
        // Correlating with both sine and cosine makes the result independent of the phase the
        // stage adds.
        const double w = 2.0 * std::numbers::pi * f * static_cast<double>(i) / rate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    // Over whole periods the squared sine sums to half the sample count N, so a sine of amplitude
    // A leaves a sum of A·N/2, and 2/N turns that back into A.
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(to - from);
}

TEST_F(Cab, ANewStage) {
    zorvCab cab;
    const CabinetModel& m = cab.blocks().model;
    EXPECT_EQ(cab.getNumParameters(), 6);
    // Mode 1 with level 1.0 and the response off is the same state that code 0 selects in
    // CabinetCodes.
    EXPECT_EQ(m.mode, 1.0f);
    EXPECT_EQ(m.level, 1.0f);
    EXPECT_EQ(cab.blocks().cabinet.cabinetIndex(), 0);
    EXPECT_FALSE(cab.blocks().cabinet.enabled());
    EXPECT_EQ(m.mic.micIndex(), 6);
    EXPECT_EQ(m.mic.getLabel(), L"SM57");
    EXPECT_EQ(m.gainTarget, 1.0f);
    EXPECT_EQ(m.blendTarget, 1.0f);
    // Both values are those of a corner, where the distance is 0.9428: 12 - 24 · 0.9428 = -10.63
    // and 3 - 6 · 0.9428 = -2.66.
    EXPECT_NEAR(m.highPositionDb, -10.63, 0.005);
    EXPECT_NEAR(m.lowPositionDb, -2.66, 0.005);
    // A b0 of 0.05 means a smoother covers 5 % of the remaining way at each step, which the glide
    // test counts on with its powers of 0.95.
    EXPECT_EQ(m.gainSmoother.b0, 0.05f);
    EXPECT_EQ(m.blendSmoother.b0, 0.05f);
    EXPECT_EQ(cab.getParameter(2), 0.5f);
    EXPECT_EQ(cab.pendingMask(), 0u);
    // The base's texts and names; index 6 and above are ignored.
    EXPECT_EQ(cab.getParameterText(2), L"5.0");
    EXPECT_EQ(cab.getParameterName(4), L"4");
    // Index 6 is the first one past the six parameters. The write must neither be stored nor set a
    // pending bit.
    cab.setParameter(6, 0.7f);
    EXPECT_EQ(cab.getParameter(6), 0.0f);
    EXPECT_EQ(cab.pendingMask(), 0u);
}

TEST_F(Cab, CabinetCodes) {
    enum Mode { slot, set };
    struct Case {
        float code;
        Mode mode;
        int target;  // CabSim slot or filter set
    };
    // Codes are steps of a thousandth. 0.015 to 0.020 choose filter sets 0 to 5 in order, while
    // the slot numbers follow no order and have to be listed one by one.
    const Case cases[] = {
        {0.001f, slot, 33}, {0.002f, slot, 27}, {0.003f, slot, 38}, {0.004f, slot, 23}, {0.005f, slot, 30},
        {0.006f, slot, 18}, {0.007f, slot, 15}, {0.008f, slot, 34}, {0.009f, slot, 25}, {0.010f, slot, 9},
        {0.011f, slot, 6},  {0.012f, slot, 39}, {0.013f, slot, 12}, {0.014f, slot, 32}, {0.015f, set, 0},
        {0.016f, set, 1},   {0.017f, set, 2},   {0.018f, set, 3},   {0.019f, set, 4},   {0.020f, set, 5},
        {0.021f, slot, 46}, {0.022f, slot, 40}, {0.023f, slot, 47}, {0.024f, slot, 42}, {0.025f, slot, 48},
        {0.026f, slot, 43}, {0.027f, slot, 44}, {0.028f, slot, 45}, {0.029f, slot, 41},
    };
    for (const Case& c : cases) {
        // A fresh stage for each code keeps a mode or level left by the previous code from hiding
        // a code that is not recognised.
        zorvCab cab;
        cab.setParameter(zorvCab::kCabinet, c.code);
        applyNow(cab);
        const CabinetModel& m = cab.blocks().model;
        const CabSim& sim = cab.blocks().cabinet;
        if (c.mode == slot) {
            // A slot runs with mode 1 and level 0.2, a filter set with mode 0 and level 1.0 and
            // the response switched off.
            EXPECT_EQ(m.mode, 1.0f) << c.code;
            EXPECT_EQ(m.level, 0.2f) << c.code;
            EXPECT_EQ(sim.cabinetIndex(), c.target) << c.code;
            EXPECT_TRUE(sim.enabled()) << c.code;
        } else {
            EXPECT_EQ(m.mode, 0.0f) << c.code;
            EXPECT_EQ(m.level, 1.0f) << c.code;
            EXPECT_EQ(sim.cabinetIndex(), 0) << c.code;
            EXPECT_FALSE(sim.enabled()) << c.code;
        }
        // codeOf is asked directly as well, so the classification is checked apart from the state
        // the stage builds from it.
        EXPECT_EQ(CabinetModel::codeOf(c.code).kind,
                  c.mode == slot ? CabinetModel::Code::Kind::slot : CabinetModel::Code::Kind::filterSet);
    }

    // Code 0 and NaN: no cabinet at level 1.0; a value that is no code keeps
    // mode and level and turns the response off.
    struct Step {
        float code;
        float mode, level;
        int slot;
    };
    // Each row depends on the ones before it. 0.0155 follows slot 9, so mode 1 and level 0.2 stay
    // while the slot drops to 0; 0.3 follows set 1 and so keeps mode 0 and level 1.0. The last
    // row, 0.0100001, shows that a value this close to 0.010 is still no code.
    const std::vector<Step> sequence = {
        {0.010f, 1.0f, 0.2f, 9}, {0.0155f, 1.0f, 0.2f, 0}, {kNaN, 1.0f, 1.0f, 0},  {0.016f, 0.0f, 1.0f, 0},
        {0.3f, 0.0f, 1.0f, 0},   {0.025f, 1.0f, 0.2f, 48}, {0.0f, 1.0f, 1.0f, 0},  {0.0100001f, 1.0f, 1.0f, 0},
    };
    // One stage goes through the whole sequence, since what a non-code keeps can only be seen with
    // a history behind it.
    zorvCab cab;
    for (const Step& s : sequence) {
        cab.setParameter(zorvCab::kCabinet, s.code);
        applyNow(cab);
        EXPECT_EQ(cab.blocks().model.mode, s.mode) << s.code;
        EXPECT_EQ(cab.blocks().model.level, s.level) << s.code;
        EXPECT_EQ(cab.blocks().cabinet.cabinetIndex(), s.slot) << s.code;
        EXPECT_EQ(cab.blocks().cabinet.enabled(), s.slot != 0) << s.code;
    }
}

// Filters 1 to 8 of each set: the setter, gain, frequency and Q (shelf argument).
using Setter = bool (FiltBiQuad::*)(float, float, float);
// One filter of a set as data: a pointer to the design method and its three arguments. The setters
// share one signature, so low-pass and high-pass rows carry a gain too, given as 0.
struct F {
    Setter kind;
    float db, hz, q;
};
const Setter LP = &FiltBiQuad::setLowPass, HP = &FiltBiQuad::setHighPass, PK = &FiltBiQuad::setPeak,
             LS = &FiltBiQuad::setLowShelf, HS = &FiltBiQuad::setHighShelf;
// A row's position is its filter set number and must match kSetCodes. A column is the filter's
// place in the stage, so the order within a row is checked too and must not be sorted or tidied.
const F kSets[6][8] = {
    {{HP, 0, 90.7f, 1.18f}, {PK, -3, 495, 1.52f}, {PK, -0.92f, 1550, 0.71f}, {PK, 3.5f, 100, 1.0f},
     {PK, 2, 6620, 0.71f}, {PK, -0.1f, 1550, 0.71f}, {PK, -0.1f, 495, 1.52f}, {PK, 0.1f, 6620, 0.71f}},
    {{LS, -3, 1840, 2.0f}, {PK, 2, 230, 2.25f}, {PK, -2.5f, 630, 2.0f}, {PK, -4, 1950, 0.44f},
     {PK, 2, 3600, 0.25f}, {PK, -0.1f, 495, 1.52f}, {PK, -0.1f, 1550, 0.71f}, {HS, 0.1f, 6020, 2.0f}},
    {{PK, -6, 150, 3}, {PK, -3, 73, 2}, {PK, -6, 500, 1}, {PK, 4, 1300, 2}, {LP, 0, 7170, 0.7f},
     {PK, -10, 3690, 3}, {PK, 3, 2700, 4}, {HP, 0, 80.7f, 0.71f}},
    {{HP, 0, 80.7f, 0.7f}, {PK, -5, 63, 2}, {PK, -2, 165, 2}, {PK, -3, 857, 1}, {PK, -8, 514, 2},
     {PK, -8, 298, 1}, {LP, 0, 6180, 0.7f}, {PK, 3, 2340, 0.7f}},
    {{PK, 3, 88.7f, 2}, {PK, -5, 120, 4}, {HS, 1, 1000, 4}, {PK, -12, 410, 0.78f}, {PK, -5, 1880, 2},
     {PK, 3, 5000, 1}, {LP, 0, 3070, 1}, {HP, 0, 81, 1.08f}},
    {{PK, 3, 1040, 3}, {PK, 3, 125, 2}, {HP, 0, 60, 0.707f}, {PK, -8, 205, 2}, {PK, -12, 533, 1},
     {PK, 9, 2410, 0.5f}, {PK, -6, 4480, 3}, {HS, -15, 8650, 3}},
};
// Indexed by set: kSetCodes[5], 0.020, selects the last row of kSets.
const float kSetCodes[6] = {0.015f, 0.016f, 0.017f, 0.018f, 0.019f, 0.020f};

FiltBiQuad designed(const F& f) {
    // The setter takes no sample rate, so the result depends on the rate in force at the time of
    // the call. Call this after the rate is set, not ahead of time.
    FiltBiQuad q;
    (q.*f.kind)(f.db, f.hz, f.q);
    return q;
}

TEST_F(Cab, FilterSetsAreTheNamedDesignsAtEveryRate) {
    for (const float rate : {44100.0f, 96000.0f}) {
        for (int set = 0; set < 6; ++set) {
            zorvCab cab;
            cab.setParameter(zorvCab::kCabinet, kSetCodes[set]);
            applyNow(cab);
            // A rate change designs the set again for the new rate.
            cab.setSampleRate(rate);
            // The new rate has to be in place before this call, which redesigns the filters from
            // it. The expected filters are built afterwards for the same reason.
            cab.sampleRateChanged();
            for (int k = 0; k < 8; ++k)
                expectSameBiquad(cab.blocks().model.filters[static_cast<size_t>(k)], designed(kSets[set][k]),
                                 ("rate " + std::to_string(rate) + ", set " + std::to_string(set) + ", filter " +
                                  std::to_string(k + 1))
                                     .c_str());
        }
    }
}

TEST_F(Cab, Microphones) {
    struct Case {
        float value;
        int model;
        const wchar_t* label;
    };
    // 0 and NaN select model 6, while 0.5 and 1.0 both select model 1.
    const Case cases[] = {{0.0f, 6, L"SM57"}, {kNaN, 6, L"SM57"}, {0.5f, 1, L"C 414B"}, {1.0f, 1, L"C 414B"}};
    for (const Case& c : cases) {
        zorvCab cab;
        // Model 6 is also what a new stage has, so the stage is first moved to model 1. Without
        // this step the cases for 0 and NaN would pass even if the write did nothing.
        cab.setParameter(zorvCab::kMic, 0.5f);
        applyNow(cab);
        cab.setParameter(zorvCab::kMic, c.value);
        applyNow(cab);
        const MicSim& mic = cab.blocks().model.mic;
        // A separate MicSim set to the expected model supplies the stages to compare with, so no
        // coefficients are written out here.
        MicSim expected;
        expected.setMic(c.model);
        EXPECT_EQ(mic.getLabel(), c.label) << c.value;
        EXPECT_EQ(mic.activeStageCount(), expected.activeStageCount()) << c.value;
        for (int s = 0; s < expected.activeStageCount(); ++s)
            expectSameBiquad(mic.stage(s), expected.stage(s), ("stage " + std::to_string(s)).c_str());
    }
}

TEST_F(Cab, GainBlendAndPositionGlideOncePerBlockWhateverItsLength) {
    zorvCab cab;
    // The centre and the upper ends of gain and blend put every target away from the value its
    // glide starts from.
    cab.setParameter(zorvCab::kPositionX, 0.5f);
    cab.setParameter(zorvCab::kPositionY, 0.5f);
    cab.setParameter(zorvCab::kGain, 1.0f);
    cab.setParameter(zorvCab::kBlend, 1.0f);
    cab.setEnabled(true);
    // Past the switch point: parameters applied, the chain not yet run.
    renderMono(cab, std::vector<float>(300, 0.0f), 300);
    ASSERT_FALSE(cab.isBypassed());
    const CabinetModel& m = cab.blocks().model;
    // The block counting below needs a glide that has not begun. If the chain had already run, k
    // would be off and the curves would not fit.
    ASSERT_EQ(m.gainSmoother.y1, 0.0f);
    EXPECT_EQ(m.highPositionDb, 12.0f);
    EXPECT_EQ(m.lowPositionDb, 3.0f);
    // The blend target falls from 1 at blend 0 to 0.25 at blend 1, that is 1 - 0.75 · blend.
    EXPECT_EQ(m.blendTarget, 0.25f);
    // Full gain is +15 dB, and 10^(15/20) = 10^0.75, about 5.62.
    EXPECT_NEAR(m.gainTarget, std::pow(10.0, 0.75), 1e-6);
    int k = 0;
    // The lengths run from 1 to 4096 in mixed order. A glide that advanced per sample would leave
    // the curve at the first longer block.
    for (const int frames : {1, 17, 64, 4096, 5, 512, 3}) {
        renderMono(cab, std::vector<float>(static_cast<size_t>(frames), 0.0f), frames);
        ++k;
        // After k blocks 0.95^k of the way is left. At k = 2 that is 0.9025, so the gain stands at
        // 0.0975 of its target and the blend at 0.25 · 0.0975 = 0.0244.
        EXPECT_NEAR(m.gainSmoother.y1, m.gainTarget * (1.0 - std::pow(0.95, k)), 1e-5);
        EXPECT_NEAR(m.blendSmoother.y1, 0.25 * (1.0 - std::pow(0.95, k)), 1e-6);
        // The peak gains start at 0 dB and move 1 % per block, slower than gain and blend: the
        // first block brings the high peak to 0.12 dB and the low one to 0.03 dB.
        EXPECT_NEAR(m.highPosition.currentPeakGainDb, 12.0 * (1.0 - std::pow(0.99, k)), 1e-5);
        EXPECT_NEAR(m.lowPosition.currentPeakGainDb, 3.0 * (1.0 - std::pow(0.99, k)), 1e-5);
    }
}

TEST_F(Cab, PositionPeaks) {
    struct Case {
        float rate;
        float x, y;
    };
    // The last case covers bad positions: NaN counts as 0 and 2.0 as 1, which together name a
    // corner.
    const Case cases[] = {{44100.0f, 0.5f, 0.5f}, {96000.0f, 0.5f, 0.5f}, {44100.0f, 0.0f, 0.0f}, {48000.0f, 1.0f, 0.0f},
                          {44100.0f, 0.2f, 0.9f}, {44100.0f, kNaN, 2.0f}};
    for (const Case& c : cases) {
        // The scope has to come before the stage, so that the stage is built and its terms are
        // computed at the rate of the case.
        SampleRateScope scope(c.rate);
        zorvCab cab;
        cab.setParameter(zorvCab::kPositionX, c.x);
        cab.setParameter(zorvCab::kPositionY, c.y);
        applyNow(cab);
        const CabinetModel& m = cab.blocks().model;
        // The terms prepare writes: 2π·6000 with Q 1.5, 2π·110 with Q 1.
        const float wh = 37699.113f / c.rate, wl = 691.1504f / c.rate;
        // These comparisons are exact, so the expected terms must use the same float constants and
        // operations. The divisors come from alpha = sin(w0) / (2Q), giving 3 for Q 1.5 and a
        // factor 0.5 for Q 1.
        EXPECT_EQ(m.highPosition.w0, wh);
        EXPECT_EQ(m.highPosition.alpha, std::sin(wh) / 3.0f);
        EXPECT_EQ(m.highPosition.cosW0, std::cos(wh));
        EXPECT_EQ(m.lowPosition.w0, wl);
        EXPECT_EQ(m.lowPosition.alpha, std::sin(wl) * 0.5f);
        EXPECT_EQ(m.lowPosition.cosW0, std::cos(wl));
        // std::clamp hands a NaN back unchanged, because its comparisons are false, so NaN is
        // mapped to 0 before it.
        const float x = std::isnan(c.x) ? 0.0f : std::clamp(c.x, 0.0f, 1.0f);
        const float y = std::isnan(c.y) ? 0.0f : std::clamp(c.y, 0.0f, 1.0f);
        const float d = distanceOf(x, y);
        // For x 0.2 and y 0.9 the distance is 0.5 · 1.3333 = 0.6667, which makes the high peak -4
        // dB and the low one -1 dB.
        EXPECT_EQ(m.highPositionDb, 12.0f - 24.0f * d);
        EXPECT_EQ(m.lowPositionDb, 3.0f - 6.0f * d);
    }
    // The centre is +12 dB at 6000 Hz and +3 dB at 110 Hz once 1000 blocks of 64 have glided there.
    zorvCab cab;
    cab.setParameter(zorvCab::kPositionX, 0.5f);
    cab.setParameter(zorvCab::kPositionY, 0.5f);
    zorv::test::enable(cab);
    // Silence is enough, as the glide moves with blocks and not with the signal. After 1000 blocks
    // 0.99^1000, about 4e-5, of the way is left: some 0.0005 dB of 12, well inside the tolerance.
    renderMono(cab, std::vector<float>(64 * 1000, 0.0f), 64);
    const FiltBiQuad& high = cab.blocks().model.highPosition;
    const FiltBiQuad& low = cab.blocks().model.lowPosition;
    using zorv::test::biquadMagnitude;
    using zorv::test::toDb;
    EXPECT_NEAR(toDb(biquadMagnitude(high.b0, high.b1, high.b2, high.a1, high.a2, 6000.0, 44100.0)), 12.0, 0.01);
    EXPECT_NEAR(toDb(biquadMagnitude(low.b0, low.b1, low.b2, low.a1, low.a2, 110.0, 44100.0)), 3.0, 0.01);
}

TEST_F(Cab, MeasuredPositionAgainstAFlatReference) {
    struct Case {
        float x;
        double hz, db;
    };
    // x serves for both axes, so 0.5 is the centre and 0.0 a corner. Each place is measured at the
    // centre frequency of both peaks.
    const Case cases[] = {{0.5f, 6000.0, 12.0}, {0.5f, 110.0, 3.0}, {0.0f, 6000.0, -10.63}, {0.0f, 110.0, -2.66}};
    for (const Case& c : cases) {
        zorvCab cab;
        cab.setParameter(zorvCab::kPositionX, c.x);
        cab.setParameter(zorvCab::kPositionY, c.x);
        // The reference works with fixed gains, so the glides must have arrived before the tone is
        // played.
        settle(cab);
        const std::vector<float> x = zorv::test::sine(c.hz, 44100.0, 44100, 0.25);
        CabinetReference flat;
        // With the peaks off, the reference keeps the rest of the chain. Dividing by its output
        // cancels that rest and leaves the effect of the position peaks.
        flat.positionPeaks = false;
        const std::vector<float> y = renderMono(cab, x, 64);
        const std::vector<float> r = flat.run(x);
        // Measuring starts half a second in, to leave out the onset of the tone in both signals.
        const double db = zorv::test::toDb(amplitudeAt(y, 22050, c.hz, 44100.0) / amplitudeAt(r, 22050, c.hz, 44100.0));
        // The other peak's skirt adds a few hundredths of a dB.
        EXPECT_NEAR(db, c.db, 0.05) << c.hz << " Hz at " << c.x;
    }
}

TEST_F(Cab, GainIsPlusMinus15DbAroundTheMiddle) {
    const std::vector<float> x = zorv::test::noise(8192, 7, 0.25);
    std::vector<double> levels;
    // The order matters below, where levels[1] is the middle setting that both ends are compared
    // with. Using a ratio on the same noise cancels whatever else the chain does to the level.
    for (const float gain : {0.0f, 0.5f, 1.0f}) {
        zorvCab cab;
        cab.setParameter(zorvCab::kGain, gain);
        settle(cab);
        const std::vector<float> y = renderMono(cab, x, 64);
        levels.push_back(zorv::test::rms(y.data(), static_cast<int>(y.size())));
    }
    EXPECT_NEAR(zorv::test::toDb(levels[0] / levels[1]), -15.0, 1e-3);
    EXPECT_NEAR(zorv::test::toDb(levels[2] / levels[1]), 15.0, 1e-3);
}

// The whole block against the steps run by the test, glides arrived: the
// cabinet, microphone, brightness blend with gain and level, and position.
TEST_F(Cab, PlaysTheStepsOfTheBlock) {
    // The parameters given to the stage stand beside the reference that must produce the same
    // sound. A changed parameter therefore needs its matching reference value changed too.
    struct Case {
        const char* what;
        float rate;
        float code, mic, gain, blend, x, y;
        CabinetReference reference;
    };
    // Maps the gain parameter to a factor: 0.8 gives +9 dB or 2.82, 0.3 gives -6 dB or 0.50, and
    // 0.5 gives exactly 0 dB.
    const auto gainOf = [](double v) { return static_cast<float>(std::pow(10.0, (30.0 * v - 15.0) / 20.0)); };
    const float corner = 12.0f - 24.0f * distanceOf(0.0, 0.0), cornerLow = 3.0f - 6.0f * distanceOf(0.0, 0.0);
    // The distance is 0.3606 · 1.3333 = 0.4807, so the high peak is about +0.46 dB and the low one
    // about +0.12 dB.
    const float offHigh = 12.0f - 24.0f * distanceOf(0.3f, 0.8f), offLow = 3.0f - 6.0f * distanceOf(0.3f, 0.8f);
    // Slot 9's first 512 stored taps at 48000 Hz, the length a slot plays there.
    const CabinetEntry slot9 = cabinetEntry(48000.0f, 9);
    // ASSERT and not EXPECT, because the next line reads 512 values through the pointer and must
    // not run on a shorter entry.
    ASSERT_GE(slot9.length, 512);
    const std::vector<float> h9(slot9.impulse, slot9.impulse + 512);
    // Holds h9 by reference, so h9 has to outlive each call made through the cases.
    const auto convolve9 = [&](const std::vector<float>& x) {
        const std::vector<double> y = zorv::test::referenceConvolution(x, h9);
        return std::vector<float>(y.begin(), y.end());
    };
    const auto cascadeF = [](const std::vector<float>& x) {
        std::vector<float> y = x;
        for (int k = 0; k < 8; ++k) {
            // Each filter is made fresh with empty state and at the rate in force when the
            // reference runs. It works in place, so its output is the input of the next one, in
            // table order.
            FiltBiQuad f = designed(kSets[5][k]);
            f.process(y.data(), y.data(), static_cast<int>(y.size()));
        }
        return y;
    };
    // In each reference the blend value is 1 - 0.75 · blend, so blend 0.4 becomes 0.7, and a slot
    // carries level 0.2 where the other cases have 1.0.
    const std::vector<Case> cases = {
        {"blend 0: the direct signal alone", 44100.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
         {nullptr, 6, 1.0f, 1.0f, 1.0f, true, corner, cornerLow}},
        {"blend 1, gain 0.5", 44100.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f,
         {nullptr, 6, 1.0f, 1.0f, 0.25f, true, corner, cornerLow}},
        {"blend 1, gain 0.8", 44100.0f, 0.0f, 1.0f, 0.8f, 1.0f, 0.3f, 0.8f,
         {nullptr, 1, 1.0f, gainOf(0.8f), 0.25f, true, offHigh, offLow}},
        {"filter set F, blend 0.4", 44100.0f, 0.020f, 0.0f, 0.3f, 0.4f, 0.0f, 0.0f,
         {cascadeF, 6, 1.0f, gainOf(0.3f), 0.7f, true, corner, cornerLow}},
        {"slot 9 at 48000 Hz", 48000.0f, 0.010f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f,
         {convolve9, 6, 0.2f, 1.0f, 1.0f, true, corner, cornerLow}},
    };
    for (const Case& c : cases) {
        // Stage, test signal and reference are all made inside this scope, so they share the rate
        // of the case.
        SampleRateScope scope(c.rate);
        zorvCab cab;
        cab.setParameter(zorvCab::kCabinet, c.code);
        cab.setParameter(zorvCab::kMic, c.mic);
        cab.setParameter(zorvCab::kGain, c.gain);
        cab.setParameter(zorvCab::kBlend, c.blend);
        cab.setParameter(zorvCab::kPositionX, c.x);
        cab.setParameter(zorvCab::kPositionY, c.y);
        settle(cab);
        const std::vector<float> x = zorv::test::pluck(110.0, c.rate, 6000, 0.5, 3);
        // The reference gets the signal in one run while the stage gets it in 60 blocks of 100, so
        // state lost between blocks would show up as error.
        const std::vector<float> y = renderMono(cab, x, 100);
        const std::vector<float> r = c.reference.run(x);
        const std::vector<double> expected(r.begin(), r.end());
        EXPECT_LE(zorv::test::relativeError(y, expected), 1e-4) << c.what;
    }
}

}  // namespace
