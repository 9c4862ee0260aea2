/*
 * Checks a drive pedal at three depths: measured small-signal gain, the coefficients inside its
 * blocks, and rendered audio. The shelf test compares gain differences with independently computed
 * shelf designs, while the coefficient tests read blocks() after a knob turn or rate change and
 * compare it with filters designed on the spot. The fixture sets 44100 Hz before each test body,
 * matching the rate passed to the signal and gain helpers.
 */
#include "dsp/pedals/drive/fxBKTubeDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
using zorv::test::eq::Shape;

namespace {

constexpr char kId[] = "VESK.BKTubeDriver";
using Tube = fxBKTubeDriver;

class TubeDriver : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

}  // namespace

// Both shelves measured against the defaults, where they are flat: −10, 0
// and +10 dB at 0, 0.5 and 1.
TEST_F(TubeDriver, ShelvesMeasured) {
    // The points lie below the bass corner, on it (150), between the corners, on the treble corner
    // (3500) and above it, so a shifted corner shows up as well as a wrong plateau.
    const double freqs[] = {40.0, 150.0, 600.0, 3500.0, 12000.0};
    std::vector<double> flat;
    for (double f : freqs)
        flat.push_back(smallSignalGainDb(kId, {}, f, 44100.0));
    const struct {
        float treble, bass;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.5f, 0.25f}};
    for (const auto& c : cases) {
        const auto treble = zorv::test::eq::cookbook(Shape::highShelf, 20.0f * c.treble - 10.0f, 3500.0, 4.0, 44100.0);
        const auto bass = zorv::test::eq::cookbook(Shape::lowShelf, 20.0f * c.bass - 10.0f, 150.0, 4.0, 44100.0);
        for (size_t k = 0; k < std::size(freqs); ++k) {
            const double f = freqs[k];
            const double expected = zorv::test::toDb(treble.magnitude(f, 44100.0) * bass.magnitude(f, 44100.0));
            // Subtracting the reading at the default knobs cancels the fixed stages, such as the
            // mid cut, and leaves the two shelves. In the last case they are 20·0.5 − 10 = 0 dB
            // and 20·0.25 − 10 = −5 dB.
            EXPECT_NEAR(smallSignalGainDb(kId, {{Tube::kTreble, c.treble}, {Tube::kBass, c.bass}}, f, 44100.0) -
                            flat[k],
                        expected, 0.1)
                << "treble " << c.treble << " bass " << c.bass << " at " << f << " Hz";
        }
    }
    // At the ends: the shelves' plateaus.
    EXPECT_NEAR(zorv::test::toDb(zorv::test::eq::cookbook(Shape::highShelf, 10.0, 3500.0, 4.0, 44100.0)
                                     .magnitude(20000.0, 44100.0)),
                10.0, 0.3);
}

// Each knob touches only its own shelf.
TEST_F(TubeDriver, OneShelfLeavesTheOther) {
    auto tube = make<Tube>(kId, {{Tube::kTreble, 0.9f}, {Tube::kBass, 0.1f}});
    // Copies, not references: a reference would follow the pedal's own filter and compare it with
    // itself.
    const FiltBiQuad treble = tube->blocks().trebleShelf, bass = tube->blocks().bassShelf;
    tube->setParameter(Tube::kTreble, 0.2f);
    zorv::test::expectSameBiquad(tube->blocks().bassShelf, bass, "bass after the treble");
    // The treble goes back to 0.9 because its snapshot was taken there; left at 0.2, the last
    // comparison would fail whatever the bass knob did.
    tube->setParameter(Tube::kTreble, 0.9f);
    tube->setParameter(Tube::kBass, 0.7f);
    zorv::test::expectSameBiquad(tube->blocks().trebleShelf, treble, "treble after the bass");
}

TEST_F(TubeDriver, FixedStagesAndRateChange) {
    auto tube = make<Tube>(kId, {{Tube::kTreble, 0.8f}, {Tube::kBass, 0.3f}});
    for (float rate : {44100.0f, 96000.0f}) {
        SampleRateScope scope(rate);
        tube->sampleRateChanged();
        const Tube::Blocks& b = tube->blocks();
        EXPECT_EQ(b.inputHighPass.hpCoeff, static_cast<float>(std::exp(-628.31854820251465 / rate))) << rate;
        EXPECT_EQ(b.dcBlocker.dcCoeff, 0.997f);
        EXPECT_EQ(b.oversampled.factor, 2);
        EXPECT_EQ(b.oversampled.clipper.inGain, 1.0f);
        EXPECT_EQ(b.oversampled.clipper.outGain, 1.0f);
        // The setters take no rate, so these references must be built while this pass's scope is
        // alive. The knobs are not set again after the rate change: the stored 0.8 must still give
        // 6 dB and the stored 0.3 −4 dB.
        FiltBiQuad mid, treble, bass;
        mid.setPeak(-6.0f, 500.0f, 1.0f);
        treble.setHighShelf(20.0f * 0.8f - 10.0f, 3500.0f, 4.0f);
        bass.setLowShelf(20.0f * 0.3f - 10.0f, 150.0f, 4.0f);
        zorv::test::expectSameBiquad(b.midCut, mid, "mid cut");
        zorv::test::expectSameBiquad(b.trebleShelf, treble, "treble from the stored knob");
        zorv::test::expectSameBiquad(b.bassShelf, bass, "bass from the stored knob");
    }
}

// Level 0 silences a loud input; a hot input behind a booster (+12 dB)
// drives the clipper past its pole and stays finite.
TEST_F(TubeDriver, LevelZeroAndHotInput) {
    auto quiet = make<Tube>(kId, {{Tube::kLevel, 0.0f}});
    zorv::test::enable(*quiet);
    const std::vector<float> silent = renderMono(*quiet, zorv::test::sine(440.0, 44100.0, 4410, 0.9));
    EXPECT_EQ(zorv::test::peak(silent.data(), static_cast<int>(silent.size())), 0.0);

    auto hot = make<Tube>(kId, {{Tube::kDrive, 1.0f}, {Tube::kLevel, 1.0f}});
    zorv::test::enable(*hot);
    const std::vector<float> out = renderMono(*hot, zorv::test::sine(700.0, 44100.0, 20000, 4.0));
    // Finiteness comes first and stops the test, since a NaN compares false with everything and a
    // search for the peak could pass over it.
    for (float y : out)
        ASSERT_TRUE(std::isfinite(y));
    EXPECT_LT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 10.0);
}
