/*
 * Runs eight phaser and vibe effects through their public interface and compares sound, knob
 * read-backs and internal state with expected values. A test creates an effect by id or concrete
 * type, sets its knobs, enables it and then renders; tests that re-prepare also call
 * sampleRateChanged. Where two runs must agree, outputs are compared bit for bit, so a fresh
 * effect is built for each run to keep filter state and sweep position from leaking between them.
 * The template helpers hold checks shared by several classes and read state through accessors such
 * as coefficient, lastOutput and loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/pedals/modulation/FxMicroVibe.h"
#include "dsp/pedals/modulation/FxOrangePhaser.h"
#include "dsp/pedals/modulation/FxPhaser.h"
#include "dsp/pedals/modulation/FxPhaserPro.h"
#include "dsp/pedals/modulation/FxUnivoxUniVibe.h"
#include "dsp/pedals/modulation/FxVoodooMicroVibe.h"
#include "dsp/pedals/modulation/fxMoogMF103Phaser.h"
#include "dsp/pedals/modulation/fxMutronPhaserII.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::sameBits;
using zorv::test::StereoSignal;
using zorv::test::utf8;

namespace {

// Given to knobs as the hardest input: each ordered comparison with NaN is false, so the tests pin
// which side of a switch it falls on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// For loops that treat the effects only as IFxCommon. The ids do not mirror the class names:
// "MiniVibe" creates FxMicroVibe, while "VESK.MicroVibe" creates FxVoodooMicroVibe.
const char* const kIds[] = {"Phaser",   "VESK.MutronPhaserII", "VESK.OrangePhaser", "VESK.PhaserPro",
                            "VESK.MoogMF103Phaser", "MiniVibe", "VESK.MicroVibe",   "VESK.UniVibe"};

class Phasers : public testing::Test {
private:
    // GoogleTest builds a new fixture for each test, so this member sets the shared rate before
    // the test body creates any effect and outlives the effects created there. Expected values
    // that contain 44100 depend on it.
    zorv::test::SampleRateScope rate_{44100.0f};
};

int32_t modeOf(IFxCommon& fx) {
    // Starts at 1, so an effect that leaves the reference untouched counts as mono.
    int32_t mode = 1;
    fx.getNumOutputChannels(mode);
    return mode;
}

// Renders on as many channels as the effect writes; a mono one gets the left signal.
StereoSignal render(IFxCommon& fx, const std::vector<float>& left, const std::vector<float>& right,
                    int32_t block = 256) {
    // For a mono effect the right input is ignored and the returned right vector is empty, so a
    // loop over it runs zero times and a comparison on it would prove nothing.
    if (modeOf(fx) == 2)
        return renderStereo(fx, left, right, block);
    return {renderMono(fx, left, block), {}};
}

// The lowest and highest coefficient of channel 0 over `frames` single-sample blocks.
template <class T>
std::pair<float, float> sweepSpan(T& fx, int frames) {
    // Both start at the wrong end of [-1, 1], so the first coefficient read replaces them both.
    float lowest = 1.0f, highest = -1.0f;
    const std::vector<float> x{0.1f};
    for (int i = 0; i < frames; ++i) {
        // Blocks of one sample let the coefficient be read after each step; a longer block would
        // show only its value at the end.
        render(fx, x, x, 1);
        lowest = std::min(lowest, fx.coefficient(0));
        highest = std::max(highest, fx.coefficient(0));
    }
    return {lowest, highest};
}

// Effective values rather than knob positions: rate is in Hz, and depth is a signed distance added
// to offset to reach the far end of the sweep. The initialisers in the tests are positional, so
// the field order matters.
struct Defaults {
    float feedback, rate, depth, offset;
};

template <class T>
void expectDefaults(const char* id, const Defaults& d) {
    auto fx = makeAs<T>(id);
    // A fatal assertion returns from this helper only, which is why the helper is void; the
    // calling test goes on with the next effect.
    ASSERT_TRUE(fx) << id;
    EXPECT_FLOAT_EQ(fx->feedback(), d.feedback) << id;
    EXPECT_NEAR(fx->rate(), d.rate, 5e-6) << id;  // the rates as printed to five digits
    EXPECT_FLOAT_EQ(fx->depth(), d.depth) << id;
    EXPECT_FLOAT_EQ(fx->offset(), d.offset) << id;
    // One LFO period at 44100 Hz (no re-map) sweeps the coefficient from
    // the offset down to offset + depth (up, for a positive depth).
    enable(*fx);
    // The cast drops the fraction of the period and the two extra frames make up for it: at 1.57
    // Hz a period is 28089.17 samples, so 28091 are run.
    const auto [lowest, highest] = sweepSpan(*fx, static_cast<int>(44100.0f / d.rate) + 2);
    // Taking min and max of both ends covers either sign of depth. "Phaser" goes from -0.6 to -0.6
    // - 0.35 = -0.95, while "VESK.UniVibe" rises from -0.4 to -0.4 + 0.25 = -0.15.
    EXPECT_NEAR(std::min(lowest, highest), std::min(d.offset, d.offset + d.depth), 1e-5) << id;
    EXPECT_NEAR(std::max(lowest, highest), std::max(d.offset, d.offset + d.depth), 1e-5) << id;
}

// The loop's last output once a constant 1.0 has run for a second.
template <class T>
float settledDc(T& fx) {
    enable(fx);
    // 44100 frames make one second only at the fixture's rate. The feedback loop approaches its
    // limit gradually, so a much shorter run would miss the 1e-4 tolerance of the callers.
    const std::vector<float> one = zorv::test::constant(44100, 1.0f);
    render(fx, one, one);
    return fx.lastOutput(0);
}

}  // namespace

TEST_F(Phasers, Defaults) {
    expectDefaults<FxPhaser>("Phaser", {0.61f, 1.57f, -0.35f, -0.6f});
    expectDefaults<fxMutronPhaserII>("VESK.MutronPhaserII", {0.61f, 1.57f, -0.25f, -0.6f});
    expectDefaults<FxOrangePhaser>("VESK.OrangePhaser", {0.6f, 1.57f, -0.3247006f, -0.6f});
    expectDefaults<FxPhaserPro>("VESK.PhaserPro", {0.61f, 1.3151f, -0.25f, -0.6f});
    expectDefaults<fxMoogMF103Phaser>("VESK.MoogMF103Phaser", {0.61f, 0.9886812f, -0.225f, -0.52f});
    expectDefaults<FxMicroVibe>("MiniVibe", {0.61f, 0.6724188f, -0.25f, -0.6f});
    expectDefaults<FxVoodooMicroVibe>("VESK.MicroVibe", {0.46f, 0.938496172f, -0.25f, -0.4f});
    expectDefaults<FxUnivoxUniVibe>("VESK.UniVibe", {0.46f, 4.6f, 0.25f, -0.4f});

    auto phaser = makeAs<FxPhaser>("Phaser");
    EXPECT_EQ(phaser->getParameter(FxPhaser::kSpare), 0.5f);
    auto pro = makeAs<FxPhaserPro>("VESK.PhaserPro");
    EXPECT_EQ(pro->lfoMode(), 1);
    EXPECT_EQ(pro->feedbackFactor(), 1.0f);
    auto voodoo = makeAs<FxVoodooMicroVibe>("VESK.MicroVibe");
    EXPECT_FLOAT_EQ(voodoo->intensity(), 0.6f);
    auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
    EXPECT_FLOAT_EQ(uni->intensity(), 0.6f);
    EXPECT_EQ(uni->getParameter(FxUnivoxUniVibe::kMode), 0.0f);
    EXPECT_EQ(utf8(uni->getParameterText(FxUnivoxUniVibe::kMode)), "VIBRATO");
    auto moog = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    EXPECT_FLOAT_EQ(moog->inputLevel(), 0.5623413f);
    EXPECT_FLOAT_EQ(moog->inputGain(), 1.0f);
    EXPECT_EQ(moog->activeStages(), 6);
    EXPECT_FLOAT_EQ(moog->highPass().hpCoeff, static_cast<float>(std::exp(-125.66370964050293 / 44100.0)));
    const AudioNonLinearCurve& curve = moog->curve();
    EXPECT_EQ(curve.c0, 0.0f);
    EXPECT_EQ(curve.c4, 2.166f);
    EXPECT_EQ(curve.inGain, 0.5f);
    EXPECT_EQ(curve.outGain, 2.0f);
    EXPECT_EQ(curve.lo, -0.4534f);
    EXPECT_EQ(curve.hi, 0.4966f);
    for (const char* id : kIds) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        // The std::string makes == compare the text; two plain const char pointers would compare
        // addresses.
        const bool stereo = std::string(id) == "VESK.OrangePhaser" || std::string(id) == "VESK.PhaserPro" ||
                            std::string(id) == "VESK.UniVibe";
        EXPECT_EQ(modeOf(*fx), stereo ? 2 : 1) << id;
    }
}

// A first-order all-pass passes DC at unity for any coefficient, so DC
// settles at gain/(1 − factor·feedback) whatever the sweep does.
TEST_F(Phasers, DcSettlesAtTheLoopGain) {
    auto phaser = makeAs<FxPhaser>("Phaser");
    EXPECT_NEAR(settledDc(*phaser), 1.0 / (1.0 - 0.61), 1e-4);
    auto orange = makeAs<FxOrangePhaser>("VESK.OrangePhaser");
    EXPECT_NEAR(settledDc(*orange), 2.5, 1e-4);
    // Intensity 0: a steady input level of 1.6 and feedback 0.25 (the loop
    // before the voicing, whose high-pass takes the DC out).
    auto voodoo = makeAs<FxVoodooMicroVibe>("VESK.MicroVibe");
    voodoo->setParameter(FxVoodooMicroVibe::kIntensity, 0.0f);
    EXPECT_NEAR(settledDc(*voodoo), 1.6 / 0.75, 1e-4);
    // With a feedback of 0.61, the first mode settles at 1/(1 - 0.61) = 2.5641. The other three
    // multiply the feedback by 1.15, giving 0.7015 and 1/(1 - 0.7015) = 3.3501. The knob values
    // lie inside the four mode bands, away from their edges.
    const struct {
        float mode;
        double settles;
    } modes[] = {{0.3f, 2.5641}, {0.45f, 3.3501}, {0.55f, 3.3501}, {0.7f, 3.3501}};
    for (const auto& m : modes) {
        auto pro = makeAs<FxPhaserPro>("VESK.PhaserPro");
        pro->setParameter(FxPhaserPro::kMode, m.mode);
        EXPECT_NEAR(settledDc(*pro), m.settles, 1e-4) << m.mode;
        // Both channels were fed the same constant, so the second loop has to reach the same level
        // through its own state.
        EXPECT_NEAR(pro->lastOutput(1), m.settles, 1e-4) << m.mode;
    }
}

TEST_F(Phasers, ProModes) {
    // The bands start at 0.4, 0.5 and 0.6 inclusive, and 0.39 is still NORM. The mode numbers do
    // not follow the knob: going up it they run 1, 3, 2, 4, since RISE is 3 and FALL is 2. Values
    // below the range and NaN land on NORM.
    const struct {
        float value;
        const char* text;
        int32_t mode;
        PhaserLfo shape;
        float factor;
    } cases[] = {
        {0.39f, "NORM", 1, PhaserLfo::sine, 1.0f},       {0.4f, "RISE", 3, PhaserLfo::fastRise, 1.15f},
        {0.5f, "FALL", 2, PhaserLfo::slowRise, 1.15f},   {0.6f, "STEP", 4, PhaserLfo::staircase, 1.15f},
        {0.0f, "NORM", 1, PhaserLfo::sine, 1.0f},        {1.0f, "STEP", 4, PhaserLfo::staircase, 1.15f},
        {kNaN, "NORM", 1, PhaserLfo::sine, 1.0f},        {-3.0f, "NORM", 1, PhaserLfo::sine, 1.0f},
    };
    // One object goes through all the cases, so the step from 0.6 to 0.0 also checks that leaving
    // STEP brings the feedback factor back from 1.15 to 1.0.
    auto pro = makeAs<FxPhaserPro>("VESK.PhaserPro");
    for (const auto& c : cases) {
        pro->setParameter(FxPhaserPro::kMode, c.value);
        EXPECT_EQ(utf8(pro->getParameterText(FxPhaserPro::kMode)), c.text) << c.value;
        EXPECT_EQ(pro->lfoMode(), c.mode) << c.value;
        EXPECT_EQ(pro->lfoShape(), c.shape) << c.value;
        EXPECT_EQ(pro->feedbackFactor(), c.factor) << c.value;
        // Compared as bits because NaN is not equal to itself. It also shows that the knob is
        // stored as given: -3.0 reads back as -3.0 although it selects NORM.
        EXPECT_EQ(std::bit_cast<uint32_t>(pro->getParameter(FxPhaserPro::kMode)), std::bit_cast<uint32_t>(c.value));
    }
}

// Knobs that are stored and read back but drive nothing.
TEST_F(Phasers, SpareKnobsChangeNothing) {
    const struct {
        const char* id;
        int32_t index;
    } cases[] = {{"Phaser", FxPhaser::kSpare}, {"MiniVibe", FxMicroVibe::kSpare},
                 {"VESK.MicroVibe", FxVoodooMicroVibe::kSpare}};
    const std::vector<float> x = zorv::test::noise(6000, 5, 0.5);
    for (const auto& c : cases) {
        std::vector<float> outputs[2];
        // k is both the run number and the knob value, so the two runs sit at the two ends of the
        // knob.
        for (int k = 0; k < 2; ++k) {
            std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
            fx->setParameter(c.index, static_cast<float>(k));
            EXPECT_EQ(fx->getParameter(c.index), static_cast<float>(k));
            // Prepares after the knob is set, so a value derived from it during preparation would
            // also show up in the output.
            fx->sampleRateChanged();
            enable(*fx);
            outputs[k] = renderMono(*fx, x);
        }
        EXPECT_TRUE(sameBits(outputs[0], outputs[1])) << c.id;
    }
}

TEST_F(Phasers, MoogStageSwitch) {
    const std::vector<float> x = zorv::test::noise(6000, 7, 0.5);
    // Builds a fresh effect per call, so two results can differ only through the stage knob.
    auto run = [&](float stages) {
        auto fx = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
        fx->setParameter(fxMoogMF103Phaser::kStageCount, stages);
        enable(*fx);
        return renderMono(*fx, x);
    };
    auto moog = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    // The label and the chain switch at different points. The text reads "12-Stage" from 0.5
    // upwards, while twelve sections run only above 0.5, so at exactly 0.5 the label says twelve
    // and six are active. The renders below confirm this in sound: 0.5 matches 0.0 bit for bit and
    // 0.51 does not.
    const struct {
        float value;
        const char* text;
        int32_t stages;
    } cases[] = {{0.0f, "6-Stage", 6}, {0.5f, "12-Stage", 6}, {0.51f, "12-Stage", 12}, {kNaN, "6-Stage", 6}};
    for (const auto& c : cases) {
        moog->setParameter(fxMoogMF103Phaser::kStageCount, c.value);
        EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kStageCount)), c.text) << c.value;
        EXPECT_EQ(moog->activeStages(), c.stages) << c.value;
    }
    const std::vector<float> six = run(0.0f);
    EXPECT_TRUE(sameBits(run(0.5f), six));
    EXPECT_FALSE(sameBits(run(0.51f), six));

    // Back at six sections, the last six keep their state but take the coefficient.
    moog->setParameter(fxMoogMF103Phaser::kStageCount, 1.0f);
    enable(*moog);
    // Rendering with twelve sections gives the last six some state; without it the comparison
    // below would only see sections at rest.
    renderMono(*moog, x);
    moog->setParameter(fxMoogMF103Phaser::kStageCount, 0.0f);
    // A copy, taken before the next render, because loop() gives access to the live channel that
    // the render goes on changing.
    const PhaserChannel<12> kept = moog->loop(0);
    renderMono(*moog, x);
    const PhaserChannel<12>& now = moog->loop(0);
    for (size_t k = 6; k < 12; ++k) {
        EXPECT_EQ(now.stages[k].x1, kept.stages[k].x1) << k;
        EXPECT_EQ(now.stages[k].y1, kept.stages[k].y1) << k;
        EXPECT_EQ(now.stages[k].a, static_cast<double>(moog->coefficient(0))) << k;
    }
    // Section 5 is the last active one; its change proves that the render really ran the chain, so
    // the unchanged sections after it mean something.
    EXPECT_NE(now.stages[5].y1, kept.stages[5].y1);
}

TEST_F(Phasers, MoogRateRangeAndTexts) {
    auto moog = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kRange)), "LO");
    EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kRate)), "0.99Hz");
    moog->setParameter(fxMoogMF103Phaser::kRange, 1.0f);
    // The knob stays at 0.6 and only its scale changes. LO maps the tapered position t to 0.01 +
    // 2.49·t and HI to 1 + 249·t, a hundred times as much: with t about 0.393, the default of
    // 0.9887 Hz becomes 98.87 Hz.
    EXPECT_FLOAT_EQ(moog->rate(), 98.868103f);
    EXPECT_EQ(moog->getParameter(fxMoogMF103Phaser::kRate), 0.6f);
    EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kRange)), "HI");
    EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kRate)), "98.9Hz");
    moog->setParameter(fxMoogMF103Phaser::kRate, 1.0f);
    EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kRate)), "250Hz");
    // The switch compares at 0.5, NaN as "LO".
    for (float range : {0.5f, 0.49f, kNaN}) {
        moog->setParameter(fxMoogMF103Phaser::kRange, range);
        const bool high = range == 0.5f;
        EXPECT_EQ(utf8(moog->getParameterText(fxMoogMF103Phaser::kRange)), high ? "HI" : "LO") << range;
        // The rate knob is still at 1.0 from above, where the taper ends at 0.998811 rather than
        // 1. HI therefore gives about 249.70 Hz, which the text rounds to "250Hz", and LO about
        // 2.497 Hz.
        EXPECT_FLOAT_EQ(moog->rate(), high ? 1.0f + 249.0f * 0.998811f : 0.01f + 2.49f * 0.998811f) << range;
    }
    // The number of decimals follows the value before rounding: two below 10, one below 100, none
    // from 100 on. So 99.96 still gets one decimal and prints as "100.0Hz", while 100 prints as
    // "100Hz".
    const struct {
        float hz;
        const char* text;
    } texts[] = {{9.99f, "9.99Hz"}, {10.0f, "10.0Hz"}, {99.96f, "100.0Hz"}, {100.0f, "100Hz"}, {0.01f, "0.01Hz"}};
    for (const auto& t : texts)
        EXPECT_EQ(utf8(fxMoogMF103Phaser::rateText(t.hz)), t.text) << t.hz;
}

// Silence stays silence through the drive (c0 is 0); a small signal sees
// the gain at the chain input and again at the output: +12 dB at the knob
// is +24 dB overall.
TEST_F(Phasers, MoogDriveAndGain) {
    auto quiet = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    enable(*quiet);
    const std::vector<float> silent = renderMono(*quiet, std::vector<float>(8000, 0.0f));
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));

    // An amplitude of 0.001 keeps the signal in the nearly straight part of the drive curve; a
    // louder one would be bent and the ratio below would no longer follow the gain alone.
    const std::vector<float> x = zorv::test::sine(440.0, 44100.0, 20000, 0.001);
    std::vector<float> outputs[2];
    const float gains[] = {0.5f, 1.0f};
    for (int k = 0; k < 2; ++k) {
        auto fx = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
        fx->setParameter(fxMoogMF103Phaser::kGain, gains[k]);
        enable(*fx);
        outputs[k] = renderMono(*fx, x);
    }
    // Skips the first 4000 of 20000 samples, about 91 ms, so start-up does not count. Both runs
    // share the same sweep, which cancels in the ratio, leaving 24 dB, or 10^(24/20) = 15.85.
    const double louder = zorv::test::rms(outputs[1].data() + 4000, 16000);
    EXPECT_NEAR(louder / zorv::test::rms(outputs[0].data() + 4000, 16000), 15.85, 0.05);
}

// Which channels each class runs for records of one, two and three
// channels; every other channel comes back as its input.
TEST_F(Phasers, ChannelsRunAndCopied) {
    const struct {
        const char* id;
        // Indexed by channel count minus one. A second channel runs in a record of exactly two for
        // "VESK.OrangePhaser" and "VESK.PhaserPro", but also in a record of three for
        // "VESK.UniVibe".
        int32_t runs[3];  // channels run for records of 1, 2 and 3 channels
    } cases[] = {
        {"VESK.MutronPhaserII", {1, 1, 1}}, {"VESK.MoogMF103Phaser", {1, 1, 1}}, {"VESK.OrangePhaser", {1, 2, 1}},
        {"VESK.PhaserPro", {1, 2, 1}},      {"VESK.UniVibe", {1, 2, 2}},
    };
    const std::vector<std::vector<float>> in = {zorv::test::noise(3000, 1, 0.5), zorv::test::noise(3000, 2, 0.5),
                                                zorv::test::noise(3000, 3, 0.5)};
    for (const auto& c : cases) {
        std::vector<float> alone;
        // The one-channel pass has to come first, since it fills the reference that the wider
        // records are compared with.
        for (int32_t channels = 1; channels <= 3; ++channels) {
            std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
            fx->setEnabled(true);
            // The silent lead-in has the same length for each channel count, so the sweep stands
            // at the same point when the noise starts and channel 0 can match bit for bit.
            renderWide(*fx, std::vector<std::vector<float>>(3, std::vector<float>(2048, 0.0f)), channels);
            const std::vector<std::vector<float>> record(in.begin(), in.begin() + channels);
            const auto out = renderWide(*fx, record, channels, 256, kNaN);
            if (channels == 1)
                alone = out[0];
            // Channel 0 does not depend on the others (the chorus is off).
            EXPECT_TRUE(sameBits(out[0], alone)) << c.id << " with " << channels;
            for (int32_t ch = 0; ch < channels; ++ch) {
                const bool copied = sameBits(out[static_cast<size_t>(ch)], in[static_cast<size_t>(ch)]);
                // Checks both directions: a channel that runs must differ from its input, and one
                // that does not must equal it. "VESK.OrangePhaser" with three channels has runs[2]
                // = 1, so channel 0 is processed and channels 1 and 2 are copies.
                EXPECT_EQ(copied, ch >= c.runs[channels - 1]) << c.id << " channel " << ch << " of " << channels;
            }
        }
    }
}

namespace {

// The two channels of a stereo class run alike from one signal, each with
// its own state; a one-channel record leaves the second channel's state alone.
template <class T>
void expectChannelsOfTheirOwn(const char* id) {
    const std::vector<float> x = zorv::test::noise(5000, 11, 0.5);
    auto fx = makeAs<T>(id);
    enable(*fx);
    const StereoSignal both = renderStereo(*fx, x, x);
    EXPECT_TRUE(sameBits(both.left, both.right)) << id;
    // Copied by value, so it still holds the second channel as it was before the mono render
    // below.
    const PhaserChannel<4> right = fx->loop(1);
    const int32_t leftCounter = fx->lfoCounter(0);
    renderMono(*fx, x);
    EXPECT_EQ(fx->lfoCounter(1), right.counter) << id;
    EXPECT_EQ(fx->lastOutput(1), right.y) << id;
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(fx->loop(1).stages[k].x1, right.stages[k].x1) << id;
        EXPECT_EQ(fx->loop(1).stages[k].y1, right.stages[k].y1) << id;
    }
    // Shows that the mono render did advance the first channel; otherwise the unchanged second one
    // would prove nothing.
    EXPECT_NE(fx->lfoCounter(0), leftCounter) << id;
}

}  // namespace

TEST_F(Phasers, StereoChannelsKeepTheirOwnState) {
    expectChannelsOfTheirOwn<FxOrangePhaser>("VESK.OrangePhaser");
    expectChannelsOfTheirOwn<FxPhaserPro>("VESK.PhaserPro");
}

namespace {

// refresh (and a prepare, which calls it) silences the sections but keeps
// the last output: the first sample after it still carries feedback·y,
// through four sections that start from rest.
template <class T>
void expectRefreshKeepsTheFeedback(const char* id, bool byPrepare) {
    auto fx = makeAs<T>(id);
    enable(*fx);
    render(*fx, zorv::test::noise(3000, 13, 0.9), zorv::test::noise(3000, 14, 0.9));
    const float y = fx->lastOutput(0);
    // With a last output of zero there would be no feedback to carry over, and the checks below
    // would pass without testing it.
    ASSERT_NE(y, 0.0f);
    if (byPrepare)
        fx->sampleRateChanged();
    else
        fx->refresh();
    for (const AllPassStage& stage : fx->loop(0).stages)
        ASSERT_TRUE(stage.x1 == 0.0 && stage.y1 == 0.0) << id;
    EXPECT_EQ(fx->lastOutput(0), y) << id;

    // One frame of silence, so all that enters the sections is the feedback from the kept output.
    const StereoSignal out = render(*fx, {0.0f}, {0.0f}, 1);
    std::array<AllPassStage, 4> rest{};
    // Rebuilds the expected sample by hand. The plain feedback is enough because the default
    // feedback factor of FxPhaserPro is 1.0; in its other modes the factor of 1.15 would have to
    // be included. Keeping v in float rounds after each section, which the exact comparison below
    // relies on.
    float v = fx->feedback() * y;
    for (AllPassStage& stage : rest) {
        // Read after the render, so this is the coefficient that the single frame used.
        stage.a = fx->coefficient(0);
        v = stage.process(v);
    }
    EXPECT_EQ(out.left[0], v) << id;
    EXPECT_NE(v, 0.0f);
}

template <class T>
void expectSectionsKept(const char* id) {
    auto fx = makeAs<T>(id);
    enable(*fx);
    render(*fx, zorv::test::noise(3000, 13, 0.9), zorv::test::noise(3000, 14, 0.9));
    // The copy must precede both calls below, since it is the reference for what they leave alone.
    const PhaserChannel<4> before = fx->loop(0);
    fx->refresh();
    fx->sampleRateChanged();
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(fx->loop(0).stages[k].x1, before.stages[k].x1) << id << " " << k;
        EXPECT_EQ(fx->loop(0).stages[k].y1, before.stages[k].y1) << id << " " << k;
    }
}

}  // namespace

TEST_F(Phasers, RefreshClearsTheSectionsAndKeepsTheFeedback) {
    for (bool byPrepare : {false, true}) {
        expectRefreshKeepsTheFeedback<fxMutronPhaserII>("VESK.MutronPhaserII", byPrepare);
        expectRefreshKeepsTheFeedback<FxOrangePhaser>("VESK.OrangePhaser", byPrepare);
        expectRefreshKeepsTheFeedback<FxPhaserPro>("VESK.PhaserPro", byPrepare);
    }
    // The basic phaser's and the vibes' refresh and prepare leave the sections alone.
    expectSectionsKept<FxPhaser>("Phaser");
    expectSectionsKept<FxMicroVibe>("MiniVibe");
    expectSectionsKept<FxVoodooMicroVibe>("VESK.MicroVibe");
    expectSectionsKept<FxUnivoxUniVibe>("VESK.UniVibe");

    // The six/twelve-stage phaser clears all twelve and designs its high-pass for the rate.
    auto moog = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    // Twelve stages are selected before the noise so that the last six sections hold state too;
    // with six active, their being cleared would go unproven.
    moog->setParameter(fxMoogMF103Phaser::kStageCount, 1.0f);
    enable(*moog);
    renderMono(*moog, zorv::test::noise(3000, 13, 0.9));
    const float y = moog->lastOutput(0);
    // Hides the fixture's 44100 until the end of the test. It has to stand before
    // sampleRateChanged, which is what picks up the new rate.
    zorv::test::SampleRateScope rate(48000.0f);
    moog->sampleRateChanged();
    for (const AllPassStage& stage : moog->loop(0).stages)
        EXPECT_TRUE(stage.x1 == 0.0 && stage.y1 == 0.0);
    EXPECT_EQ(moog->lastOutput(0), y);
    // Exact, and distinct from the coefficient at the old rate: about 0.99739 at 48000 against
    // 0.99715 at 44100, so a high-pass that was not redesigned would fail.
    EXPECT_EQ(moog->highPass().hpCoeff, static_cast<float>(std::exp(-125.66370964050293 / 48000.0)));
}

// Texts of the switches at their edges; NaN reads as 0, as processing does.
TEST_F(Phasers, SwitchTexts) {
    // The vibe's mode switches at 0.5 inclusive, and a value far past the end, 7.0, stays on the
    // upper label. Plain knobs print ten times their value, so 0.4 reads "4.0".
    const struct {
        const char* id;
        int32_t index;
        float value;
        const char* text;
    } cases[] = {
        {"VESK.PhaserPro", FxPhaserPro::kMode, kNaN, "NORM"},
        {"VESK.MoogMF103Phaser", fxMoogMF103Phaser::kRange, kNaN, "LO"},
        {"VESK.MoogMF103Phaser", fxMoogMF103Phaser::kStageCount, kNaN, "6-Stage"},
        {"VESK.UniVibe", FxUnivoxUniVibe::kMode, kNaN, "VIBRATO"},
        {"VESK.UniVibe", FxUnivoxUniVibe::kMode, 0.49f, "VIBRATO"},
        {"VESK.UniVibe", FxUnivoxUniVibe::kMode, 0.5f, "CHORUS"},
        {"VESK.UniVibe", FxUnivoxUniVibe::kMode, 7.0f, "CHORUS"},
        {"VESK.UniVibe", FxUnivoxUniVibe::kRate, 0.4f, "4.0"},
        {"Phaser", FxPhaser::kSpare, 0.5f, "5.0"},
        {"VESK.MoogMF103Phaser", fxMoogMF103Phaser::kGain, 0.5f, "5.0"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
        fx->setParameter(c.index, c.value);
        EXPECT_EQ(utf8(fx->getParameterText(c.index)), c.text) << c.id << " " << c.index << " at " << c.value;
        EXPECT_EQ(std::bit_cast<uint32_t>(fx->getParameter(c.index)), std::bit_cast<uint32_t>(c.value));
    }
}

// Every knob at once at 1e9, −1e9 or NaN is limited where it is used: the
// feedback stays at or below 0.85 and every coefficient inside
// [−0.95, −0.15], the output finite; the defaults restored play again. The
// getters keep what was given.
TEST_F(Phasers, KnobsOutOfRangeAtOnce) {
    const std::vector<float> x = zorv::test::noise(4000, 17, 0.9);
    for (const char* id : kIds) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        fx->sampleRateChanged();
        // Taken from the new effect before any bad value is written, because the getters later
        // return the bad values themselves.
        std::vector<float> defaults;
        for (int32_t i = 0; i < fx->getNumParameters(); ++i)
            defaults.push_back(fx->getParameter(i));
        enable(*fx);
        for (float bad : {1e9f, -1e9f, kNaN}) {
            // All knobs are written before any is read back, so a knob whose setter disturbed
            // another one would be caught.
            for (int32_t i = 0; i < fx->getNumParameters(); ++i)
                fx->setParameter(i, bad);
            for (int32_t i = 0; i < fx->getNumParameters(); ++i)
                EXPECT_EQ(std::bit_cast<uint32_t>(fx->getParameter(i)), std::bit_cast<uint32_t>(bad)) << id;
            // The same effect carries on through the three bad values without a reset, so a
            // non-finite number left in a filter or feedback path would surface in a later render
            // or after the defaults are restored.
            const StereoSignal out = render(*fx, x, x);
            for (const std::vector<float>* channel : {&out.left, &out.right})
                for (float v : *channel)
                    ASSERT_TRUE(std::isfinite(v)) << id << " at " << bad;
        }
        for (int32_t i = 0; i < fx->getNumParameters(); ++i)
            fx->setParameter(i, defaults[static_cast<size_t>(i)]);
        const StereoSignal out = render(*fx, x, x);
        for (float v : out.left)
            ASSERT_TRUE(std::isfinite(v)) << id << " restored";
    }
    // The limits themselves, on the class with the most knobs and the widest sweep.
    auto moog = makeAs<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    for (float bad : {1e9f, -1e9f, kNaN}) {
        for (int32_t i = 0; i < moog->getNumParameters(); ++i)
            moog->setParameter(i, bad);
        // The small margins here and below allow for float rounding when the limited values are
        // computed. The far end of the sweep is offset + depth, since depth is negative on this
        // class.
        EXPECT_LE(moog->feedback(), 0.85f + 1e-7f);
        EXPECT_GE(moog->offset() + moog->depth(), -0.95f - 1e-6f);
        EXPECT_LE(moog->offset(), -0.4f + 1e-6f);
        EXPECT_TRUE(std::isfinite(moog->rate()) && std::isfinite(moog->inputLevel()));
        EXPECT_TRUE(std::isfinite(moog->inputGain()));
    }
}

// A record of 0 frames changes nothing.
TEST_F(Phasers, EmptyBlocksChangeNothing) {
    const std::vector<float> x = zorv::test::noise(3000, 19, 0.5);
    for (const char* id : kIds) {
        std::vector<float> outputs[2];
        // Both runs render the same signal twice; the second run puts a block of zero frames in
        // between. The second render continues from the state of the first, so a sweep step or
        // filter change caused by the empty block would alter its bits.
        for (int k = 0; k < 2; ++k) {
            std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
            fx->sampleRateChanged();
            enable(*fx);
            render(*fx, x, x);
            if (k == 1)
                zorv::test::processEmptyBlock(*fx);
            outputs[k] = render(*fx, x, x).left;
        }
        EXPECT_TRUE(sameBits(outputs[0], outputs[1])) << id;
    }
}
