/*
 * Tests a drive pedal from its clipping curve outward: single samples through the curve,
 * coefficients in blocks(), and whole buffers through the enabled pedal. The curve is called
 * directly with the pedal's own clipper settings, so its ceiling can be checked without the
 * filters around it. Filter checks either measure gain differences or design a reference filter
 * under the same sample rate, which the fixture holds at 44100 Hz unless a test opens a scope of
 * its own.
 */
#include "dsp/pedals/drive/fxKlonCentaur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/pedals/drive/DriveCurve.h"
#include "tests/dsp/pedals/drive/DriveRig.h"
#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::drive::make;
using zorv::test::drive::smallSignalGainDb;

namespace {

constexpr char kId[] = "VESK.KlonCentaur";

class Klon : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

}  // namespace

// The shared curve at input gain 2 and output gain 0.5: y = 0.5·f(2|x|),
// held at 0.5·f(3) from a = 3 on, short of the pole at a ≈ 3.1563.
TEST_F(Klon, ClipperPointsAndCeiling) {
    auto klon = make<fxKlonCentaur>(kId);
    const AudioNonLinearCurve& clip = klon->blocks().oversampled.clipper;
    EXPECT_EQ(clip.inGain, 2.0f);
    EXPECT_EQ(clip.outGain, 0.5f);
    // The pedal's own figures are the shared curve's floats.
    EXPECT_EQ(clip.c2, -0.14147711f);
    // The pole quoted above is where d0 + d1·a + d2·a² crosses zero: at a = 3.1563 the terms are
    // about 0.00119 + 0.82129 − 0.82248. At a = 3 the sum is still about 0.039, which is why the
    // hold begins there.
    EXPECT_EQ(clip.d0, 0.0011872788f);
    EXPECT_EQ(clip.d1, 0.2602066f);
    EXPECT_EQ(clip.d2, -0.0825595f);
    const auto at = [&](float x) {
        float y = 0.0f;
        processDriveCurve(clip, &x, &y, 1);
        return y;
    };
    // With the input gain of 2 these are a = 0.1 and a = 1: ten times the input adds only about
    // 0.08 to the output. The negative point shows that the sign is put back after the curve has
    // worked on |x|.
    EXPECT_NEAR(at(0.05f), 0.92f, 0.005f);
    EXPECT_NEAR(at(0.5f), 1.00f, 0.005f);
    EXPECT_NEAR(at(-0.5f), -1.00f, 0.005f);
    // In terms of a these are 3, 3.156 (just short of the pole), 3.2 (past it), 20 and 2e30. The
    // last would overflow a float if squared, so the limit has to act before the polynomial. Exact
    // equality with x = 1.5 shows a true hold, not merely a bounded value.
    for (float x : {1.5f, 1.578f, 1.6f, 10.0f, 1e30f}) {
        EXPECT_LE(std::abs(at(x)), 2.93f) << x;
        EXPECT_EQ(at(x), at(1.5f)) << x;
    }
}

// A full-scale input at high gain drives the clipper past the pole: the
// output stays finite and bounded.
TEST_F(Klon, HotInputStaysBounded) {
    auto klon = make<fxKlonCentaur>(kId, {{fxKlonCentaur::kGain, 1.0f}, {fxKlonCentaur::kOutput, 1.0f}});
    zorv::test::enable(*klon);
    const std::vector<float> out = renderMono(*klon, zorv::test::sine(2500.0, 44100.0, 20000, 2.0));
    for (float y : out)
        ASSERT_TRUE(std::isfinite(y));
    EXPECT_LT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 8.0);
}

// The treble shelf (16·v − 8 dB at 1000 Hz) measured against the flat one.
TEST_F(Klon, TrebleShelfMeasured) {
    const double freqs[] = {250.0, 1000.0, 4000.0};
    // The baseline sets the treble to 0.5 explicitly because the default knob is not flat here;
    // measuring against the defaults would put every difference 1.6 dB off at the top.
    std::vector<double> flat;
    for (double f : freqs)
        flat.push_back(smallSignalGainDb(kId, {{fxKlonCentaur::kTreble, 0.5f}}, f, 44100.0));
    // The knob values stand for −8, 16·0.6 − 8 = 1.6 and +8 dB, so both ends of the range and a
    // small lift are covered.
    for (float v : {0.0f, 0.6f, 1.0f}) {
        const auto design = zorv::test::eq::cookbook(zorv::test::eq::Shape::highShelf, 16.0f * v - 8.0f, 1000.0,
                                                     4.0, 44100.0);
        for (size_t k = 0; k < std::size(freqs); ++k)
            EXPECT_NEAR(smallSignalGainDb(kId, {{fxKlonCentaur::kTreble, v}}, freqs[k], 44100.0) - flat[k],
                        zorv::test::toDb(design.magnitude(freqs[k], 44100.0)), 0.1)
                << "treble " << v << " at " << freqs[k] << " Hz";
    }
    // At 0.5 the shelf is flat; at the default it lifts the top by 1.6 dB.
    auto klon = make<fxKlonCentaur>(kId, {{fxKlonCentaur::kTreble, 0.5f}});
    const FiltBiQuad& t = klon->blocks().trebleShelf;
    for (double f : {50.0, 1000.0, 15000.0})
        EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(t.b0, t.b1, t.b2, t.a1, t.a2, f, 44100.0)), 0.0,
                    1e-4);
    auto byDefault = make<fxKlonCentaur>(kId);
    const FiltBiQuad& d = byDefault->blocks().trebleShelf;
    EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(d.b0, d.b1, d.b2, d.a1, d.a2, 20000.0, 44100.0)), 1.6,
                0.01);
}

TEST_F(Klon, FixedStagesAndRateChange) {
    auto klon = make<fxKlonCentaur>(kId, {{fxKlonCentaur::kTreble, 0.8f}});
    // Read before the first sampleRateChanged() in this test, so the coefficient must already be
    // right when make returns.
    EXPECT_NEAR(klon->blocks().dcBlocker.dcCoeff, 0.997154534f, 1e-9f);
    for (float rate : {44100.0f, 96000.0f}) {
        SampleRateScope scope(rate);
        klon->sampleRateChanged();
        const fxKlonCentaur::Blocks& b = klon->blocks();
        FiltBiQuad highPass, lowCut, treble;
        highPass.setHighPass(0.0f, 150.0f, 0.7f);
        lowCut.setLowShelf(-8.0f, 1000.0f, 4.0f);
        // The stored 0.8 gives 16·0.8 − 8 = 4.8 dB. A rate change that redesigned the shelf from
        // the default knob would give 1.6 dB and fail.
        treble.setHighShelf(16.0f * 0.8f - 8.0f, 1000.0f, 4.0f);
        zorv::test::expectSameBiquad(b.inputHighPass, highPass, "input high-pass");
        zorv::test::expectSameBiquad(b.lowCut, lowCut, "low cut");
        zorv::test::expectSameBiquad(b.trebleShelf, treble, "treble from the stored knob");
        FiltOnePole lowPass;
        lowPass.setCutoff(1200.0f);
        EXPECT_EQ(b.outputLowPass.b0, lowPass.b0) << rate;
        // The DC blocker follows the rate, from about 0.99715 at 44100 Hz to about 0.99869 at
        // 96000 Hz. The exponential is taken in float, and the exact comparison depends on that
        // precision.
        EXPECT_EQ(b.dcBlocker.dcCoeff, std::exp(-125.66371f / rate)) << rate;
        EXPECT_EQ(b.oversampled.factor, 2);
    }
}

TEST_F(Klon, GainZeroIsSilent) {
    auto klon = make<fxKlonCentaur>(kId, {{fxKlonCentaur::kGain, 0.0f}});
    zorv::test::enable(*klon);
    const std::vector<float> out = renderMono(*klon, zorv::test::sine(440.0, 44100.0, 4410, 0.9));
    // Exact zero, not just a small value: with the gain knob down, no stage may leave an offset or
    // residue in the output.
    EXPECT_EQ(zorv::test::peak(out.data(), static_cast<int>(out.size())), 0.0);
}
