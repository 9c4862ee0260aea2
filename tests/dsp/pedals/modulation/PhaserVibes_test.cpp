/*
 * Checks three vibes built on the phaser loop, each followed by a body voicing of four biquads.
 * The small vibe is compared with the plain phaser, the throbbing one with a closed formula, and
 * the Uni-Vibe through its chorus engine's settings and state. The voicing and the chorus delays
 * depend on the sample rate in force, so the order of rate scope, construction and
 * sampleRateChanged() matters throughout. Exact bit comparison is used where two paths must do the
 * same arithmetic, a tolerance where the reference is computed in double.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/pedals/modulation/FxMicroVibe.h"
#include "dsp/pedals/modulation/FxPhaser.h"
#include "dsp/pedals/modulation/FxUnivoxUniVibe.h"
#include "dsp/pedals/modulation/FxVoodooMicroVibe.h"
#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::sameBits;
using zorv::test::StereoSignal;

namespace {

class PhaserVibes : public testing::Test {
private:
    zorv::test::SampleRateScope rate_{44100.0f};
};

// Designs a fresh voicing as the reference. designBodyVoicing() takes no rate argument, so the
// caller's rate scope must still be open when this runs.
void expectDesignedVoicing(const BodyVoicing& voicing, const char* what) {
    BodyVoicing designed;
    designBodyVoicing(designed);
    for (size_t k = 0; k < 4; ++k)
        zorv::test::expectSameBiquad(voicing[k], designed[k], what);
}

}  // namespace

// The small vibe runs the basic phaser's loop (at rate knob 0 both sweep at
// 0.1 Hz with the same feedback, depth and offset) and then the body
// voicing, which passes the signal until its first prepare.
TEST_F(PhaserVibes, MiniVibeIsThePhaserLoopThenTheVoicing) {
    const std::vector<float> x = zorv::test::noise(8000, 23, 0.5);
    auto phaser = makeAs<FxPhaser>("Phaser");
    phaser->setParameter(FxPhaser::kRate, 0.0f);
    // Only the phaser needs its depth set; the vibe keeps its own default, which has to match 0.6
    // for the outputs to agree.
    phaser->setParameter(FxPhaser::kDepth, 0.6f);
    enable(*phaser);
    const std::vector<float> phased = renderMono(*phaser, x);

    auto unprepared = makeAs<FxMicroVibe>("MiniVibe");
    unprepared->setParameter(FxMicroVibe::kRate, 0.0f);
    // Stops the test early on unequal rates, since the two sweeps would drift apart and the bit
    // comparison below would say nothing about the voicing.
    ASSERT_EQ(unprepared->rate(), phaser->rate());
    // b0 = 1 with the other coefficients 0 gives y = x, so the output can be held to the phaser's
    // exact bits.
    for (const FiltBiQuad& f : unprepared->voicing())
        EXPECT_TRUE(f.b0 == 1.0f && f.b1 == 0.0f && f.b2 == 0.0f && f.a1 == 0.0f && f.a2 == 0.0f);
    enable(*unprepared);
    EXPECT_TRUE(sameBits(renderMono(*unprepared, x), phased));

    auto vibe = makeAs<FxMicroVibe>("MiniVibe");
    vibe->setParameter(FxMicroVibe::kRate, 0.0f);
    // The rate is still 44100 Hz; the call is needed because it replaces the pass-through filters
    // with the designed ones.
    vibe->sampleRateChanged();
    expectDesignedVoicing(vibe->voicing(), "MiniVibe");
    enable(*vibe);
    // The reference filters run in double, so only a small relative error can be asked for, not
    // equal bits.
    EXPECT_LT(zorv::test::relativeError(renderMono(*vibe, x), zorv::test::throughVoicing(phased, 44100.0)), 1e-4);
}

// The other two vibes design their voicing at construction and again for
// each rate.
TEST_F(PhaserVibes, VoicingDesignedAtConstructionAndForTheRate) {
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        // Opened before the effects are made, because their constructors design for the rate they
        // find.
        zorv::test::SampleRateScope rate(fs);
        auto voodoo = makeAs<FxVoodooMicroVibe>("VESK.MicroVibe");
        auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
        expectDesignedVoicing(voodoo->voicing(), "VESK.MicroVibe");
        expectDesignedVoicing(uni->voicing(0), "VESK.UniVibe left");
        expectDesignedVoicing(uni->voicing(1), "VESK.UniVibe right");
        EXPECT_EQ(uni->chorus().sampleRate, fs);
    }
    zorv::test::SampleRateScope from(44100.0f);
    auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
    // Opened after construction, so uni still holds its 44100 Hz design until sampleRateChanged()
    // is called.
    zorv::test::SampleRateScope to(48000.0f);
    uni->sampleRateChanged();
    expectDesignedVoicing(uni->voicing(1), "VESK.UniVibe after a rate change");
    // 48 samples, where the 44100 Hz design had 44.1: the chorus must follow the rate along with
    // the filters.
    EXPECT_FLOAT_EQ(uni->chorus().voiceA.depthTarget, 0.002f * 48000.0f * 0.5f);
}

// At full intensity and 0.1 Hz the throb is slow enough for the loop to
// follow it: the input level 0.6 + (w + 1)/2 with w the cosine of the same
// counter as the sweep, through feedback 0.6, gives (1.1 + 0.5·w)/0.4,
// between 1.5 and 4.0.
TEST_F(PhaserVibes, ThrobFollowsTheLfoCosine) {
    // All-pass stages pass a constant at gain 1, so the sweep drops out and only the throb and the
    // feedback shape the level. Settled, y = in + 0.6 * y, or y = in / 0.4: w = 1 gives 1.6 / 0.4
    // = 4.0, w = -1 gives 0.6 / 0.4 = 1.5.
    auto vibe = makeAs<FxVoodooMicroVibe>("VESK.MicroVibe");
    vibe->setParameter(FxVoodooMicroVibe::kRate, 0.0f);
    vibe->setParameter(FxVoodooMicroVibe::kIntensity, 1.0f);
    ASSERT_FLOAT_EQ(vibe->rate(), 0.1f);
    ASSERT_FLOAT_EQ(vibe->feedback(), 0.6f);
    enable(*vibe);
    const std::vector<float> one = zorv::test::constant(64, 1.0f);
    // A tenth of a second lets the feedback loop settle before any value is compared.
    renderMono(*vibe, zorv::test::constant(4410, 1.0f));
    double lowest = 10.0, highest = 0.0;
    // One cycle at 0.1 Hz is 441000 samples. The division rounds down to 6890 blocks, and the two
    // extra ones bring the run to 441088 samples, so both extremes are met wherever the sweep
    // starts.
    for (int block = 0; block < 441000 / 64 + 2; ++block) {
        renderMono(*vibe, one, 64);
        // The counter already points at the next sample, so the last output belongs to next - 1.
        // After a wrap to 0 that would be -1 instead of the end of the cycle, so the block is
        // skipped.
        const int32_t next = vibe->lfoCounter(0);
        if (next == 0)
            continue;
        const double w = std::cos(2.0 * 3.141592653589793 * 0.1 * (next - 1) / 44100.0);
        const double y = vibe->lastOutput(0);
        ASSERT_NEAR(y, (1.1 + 0.5 * w) / 0.4, 2e-3) << block;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    EXPECT_NEAR(lowest, 1.5, 2e-3);
    EXPECT_NEAR(highest, 4.0, 2e-3);
}

TEST_F(PhaserVibes, UniVibeChorusSettings) {
    auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
    const ChorusEngine& chorus = uni->chorus();
    EXPECT_EQ(chorus.voiceA.rateTarget, 4.0f);
    EXPECT_EQ(chorus.voiceB.rateTarget, 0.4f);
    for (const ChorusEngine::Voice* v : {&chorus.voiceA, &chorus.voiceB}) {
        EXPECT_EQ(v->depthKnob, 0.5f);
        // Half of 2 ms, 44.1 samples, for both voices.
        EXPECT_FLOAT_EQ(v->depthTarget, 0.002f * 44100.0f * 0.5f);
        EXPECT_EQ(v->shape, 0);
        EXPECT_EQ(v->taps, 2);
    }
    EXPECT_EQ(chorus.voiceA.delayKnob, 1.0f);
    EXPECT_EQ(chorus.voiceB.delayKnob, 0.5f);
    // Each voice's second tap lies 2 ms behind its first: 970.2 and 1058.4 samples for A, 551.25
    // and 639.45 for B.
    EXPECT_FLOAT_EQ(chorus.voiceA.tapDelay[0], 0.022f * 44100.0f);
    EXPECT_FLOAT_EQ(chorus.voiceA.tapDelay[1], 0.024f * 44100.0f);
    EXPECT_FLOAT_EQ(chorus.voiceB.tapDelay[0], 0.0125f * 44100.0f);
    EXPECT_FLOAT_EQ(chorus.voiceB.tapDelay[1], 0.0145f * 44100.0f);
    EXPECT_EQ(chorus.voiceA.pan, 0.75f);
    EXPECT_EQ(chorus.voiceB.pan, 0.25f);
    EXPECT_EQ(chorus.widthKnob, 0.4f);
    // Width 0.4 stands for 4.8 dB, added to the side and taken from the mid, so the two gains are
    // reciprocal: about 1.738 and 0.575.
    EXPECT_FLOAT_EQ(chorus.sideGain, std::pow(10.0f, 4.8f / 20.0f));
    EXPECT_FLOAT_EQ(chorus.midGain, std::pow(10.0f, -4.8f / 20.0f));
    EXPECT_EQ(chorus.mix, 1.0f);
}

// "CHORUS" reads from 0.5 on but runs only above it; it rewrites the phased
// channels before the voicing, in place, so the inputs come back as given.
TEST_F(PhaserVibes, UniVibeChorusSwitch) {
    const std::vector<float> left = zorv::test::noise(6000, 29, 0.5), right = zorv::test::noise(6000, 31, 0.5);
    // Builds a new vibe per mode, so no filter, sweep or delay state carries over and the mode is
    // the sole difference between the runs.
    auto run = [&](float mode) {
        auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
        uni->setParameter(FxUnivoxUniVibe::kMode, mode);
        enable(*uni);
        return renderStereo(*uni, left, right);
    };
    const StereoSignal vibrato = run(0.0f), edge = run(0.5f), chorus = run(0.51f);
    EXPECT_TRUE(sameBits(edge.left, vibrato.left) && sameBits(edge.right, vibrato.right));
    EXPECT_FALSE(sameBits(chorus.left, vibrato.left));
    EXPECT_FALSE(sameBits(chorus.right, vibrato.right));

    auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
    uni->setParameter(FxUnivoxUniVibe::kMode, 1.0f);
    enable(*uni);
    // Calls processBlock() directly to keep hold of the input buffers. Input, output and aux are
    // separate memory here, so a write to the inputs would show in the comparison with the source
    // noise.
    std::vector<float> inL(left.begin(), left.begin() + 512), inR(right.begin(), right.begin() + 512);
    std::vector<float> outL(512), outR(512), auxL = inL, auxR = inR;
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    float* aux[] = {auxL.data(), auxR.data()};
    uni->processBlock(FxBlock{2, 512, inputs, outputs, aux});
    EXPECT_TRUE(std::equal(inL.begin(), inL.end(), left.begin()));
    EXPECT_TRUE(std::equal(inR.begin(), inR.end(), right.begin()));
}

// A one-channel record phases and voices channel 0 alone, and the chorus
// runs its voice A alone; voice B stays where it was.
TEST_F(PhaserVibes, UniVibeOneChannel) {
    const std::vector<float> x = zorv::test::noise(6000, 37, 0.5);
    auto uni = makeAs<FxUnivoxUniVibe>("VESK.UniVibe");
    uni->setParameter(FxUnivoxUniVibe::kMode, 1.0f);
    enable(*uni);
    // Taken after enabling, so that just the one-channel render can move these positions.
    const int32_t phaseB = uni->chorus().voiceB.phase, writeB = uni->chorus().voiceB.writeIndex;
    const int32_t phaseA = uni->chorus().voiceA.phase;
    // The outputs start as NaN: a sample left unwritten in channel 0 fails the finite check, and a
    // write of a number to channel 1 fails the NaN check.
    const auto out = renderWide(*uni, {x, x}, 1, 256, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return std::isfinite(v); }));
    EXPECT_TRUE(std::all_of(out[1].begin(), out[1].end(), [](float v) { return std::isnan(v); }));
    EXPECT_EQ(uni->chorus().voiceB.phase, phaseB);
    EXPECT_EQ(uni->chorus().voiceB.writeIndex, writeB);
    EXPECT_NE(uni->chorus().voiceA.phase, phaseA);
}
