/*
 * Covers a drive pedal whose knobs accept out-of-range values and whose clipping stage has a
 * non-zero resting output. One group of checks compares the knob laws and filter coefficients with
 * computed values, also after a rate change; the other renders silence and an extreme sine to see
 * the offset removed and the output bounded.
 */
#include "dsp/pedals/drive/fxVoxV810ValveTone.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/pedals/drive/DriveCurve.h"
#include "tests/dsp/pedals/drive/DriveRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::drive::make;
using Valve = fxVoxV810ValveTone;

namespace {

constexpr char kId[] = "VESK.VoxV810";
// A NaN never equals itself, so the stored knob has to be compared by its bits.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ValveTone : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

}  // namespace

TEST_F(ValveTone, LevelAndToneLaws) {
    // The level is 10^((24·v − 12)/20) and the tone 1500 + 8500·v Hz: v = 0.4 gives −2.4 dB, or
    // 0.7586, and 4900 Hz. For these laws 1e9 counts as 1 and NaN as 0, while getParameter still
    // returns the raw value. The zero tolerance at 0.5 demands a factor of exactly 1.
    const struct {
        float v, level, levelTolerance, toneHz;
    } cases[] = {{0.0f, 0.2512f, 1e-4f, 1500.0f}, {0.4f, 0.7586f, 1e-4f, 4900.0f}, {0.5f, 1.0f, 0.0f, 5750.0f},
                 {1.0f, 3.981f, 1e-3f, 10000.0f}, {1e9f, 3.981f, 1e-3f, 10000.0f}, {kNaN, 0.2512f, 1e-4f, 1500.0f}};
    for (const auto& c : cases) {
        auto valve = make<Valve>(kId, {{Valve::kLevel, c.v}, {Valve::kTone, c.v}});
        EXPECT_NEAR(valve->levelFactor(), c.level, c.levelTolerance) << c.v;
        EXPECT_EQ(valve->toneHz(), c.toneHz) << c.v;
        FiltOnePole lowPass;
        lowPass.setCutoff(c.toneHz);
        EXPECT_EQ(valve->blocks().toneLowPass.b0, lowPass.b0) << c.v;
        EXPECT_EQ(valve->blocks().toneLowPass.a1, lowPass.a1) << c.v;
        // Stored as given, NaN too.
        EXPECT_EQ(std::bit_cast<uint32_t>(valve->getParameter(Valve::kTone)), std::bit_cast<uint32_t>(c.v));
    }
    EXPECT_EQ(Valve::levelFactorOf(0.5f), 1.0f);
    // In float throughout: 10^x with a float exponent and a float power.
    EXPECT_EQ(Valve::levelFactorOf(0.7f), std::pow(10.0f, (24.0f * 0.7f - 12.0f) / 20.0f));
}

TEST_F(ValveTone, StageAndRateChange) {
    auto valve = make<Valve>(kId, {{Valve::kTone, 1.0f}});
    EXPECT_EQ(valve->blocks().stage.inGain, 1.9952623f);
    EXPECT_EQ(valve->blocks().stage.d2, kValveToneCurve.d2);
    for (float rate : {44100.0f, 96000.0f}) {
        SampleRateScope scope(rate);
        valve->sampleRateChanged();
        const Valve::Blocks& b = valve->blocks();
        EXPECT_EQ(b.inputHighPass.hpCoeff, static_cast<float>(std::exp(-942.47782230377197 / rate))) << rate;
        // Both DC blockers keep one coefficient at either rate, while the high-pass above is
        // recomputed from it.
        EXPECT_EQ(b.firstDcBlocker.dcCoeff, 0.997f);
        EXPECT_EQ(b.secondDcBlocker.dcCoeff, 0.997f);
        FiltOnePole lowPass;
        lowPass.setCutoff(10000.0f);
        EXPECT_EQ(b.toneLowPass.b0, lowPass.b0) << rate;
    }
}

// The stage rests at 0.0549; the second DC blocker takes it away.
TEST_F(ValveTone, SilenceSettlesToSilence) {
    auto valve = make<Valve>(kId, {{Valve::kLevel, 1.0f}});
    valve->setEnabled(true);
    const std::vector<float> out = renderMono(*valve, std::vector<float>(13230, 0.0f));
    // The first 8820 samples, 0.2 s, are left for the blockers to settle: 0.997^8820 is about
    // 3e-12, far below the 1e-6 allowed even with the level at its maximum of 3.981.
    for (size_t i = 8820; i < out.size(); ++i)
        ASSERT_LT(std::abs(out[i]), 1e-6f) << i;
}

// A hot drive saturates the stage at its limits: the output swings between
// the level times (0.966342 − 0.0549) and (−0.999996 − 0.0549) after the
// DC blockers, a little less through the tone low-pass.
TEST_F(ValveTone, HotDriveSaturatesAtTheStageLimits) {
    // The level of 1e9 is limited to the same 3.981 as a knob at 1, so the bound below can use
    // that figure.
    auto valve = make<Valve>(kId, {{Valve::kDrive, 1.0f}, {Valve::kTone, 1.0f}, {Valve::kLevel, 1e9f}});
    zorv::test::enable(*valve);
    const std::vector<float> out = renderMono(*valve, zorv::test::sine(220.0, 44100.0, 22050, 1e6));
    for (float y : out)
        ASSERT_TRUE(std::isfinite(y));
    // The bound of 7.962 covers the stage's full swing, (0.966342 + 0.999996)·3.981 ≈ 7.83, not
    // just the settled peak of about 4.20. That leaves room for the start, before the DC blockers
    // have centred the signal.
    EXPECT_LT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 3.981 * 2.0);
}
