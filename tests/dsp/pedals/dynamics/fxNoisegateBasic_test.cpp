/*
 * Checks a three-band noise gate at two levels: the detector alone, with coefficients given by
 * hand, and the whole effect, where knobs and sample rate set the detectors' fields. A detector
 * moves its gain toward 1 when the sample's magnitude reaches the threshold and toward its floor
 * otherwise. Gains and filter states carry over between renders, and several tests rely on that by
 * opening the gate with a pluck first.
 */
#include "dsp/pedals/dynamics/fxNoisegateBasic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/dsp/pedals/dynamics/GateSignals.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::bandCoefficient;
using zorv::test::enable;
using zorv::test::largestDifference;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

double peakOf(const std::vector<float>& x) { return zorv::test::peak(x.data(), static_cast<int>(x.size())); }

class NoisegateBasic : public testing::Test {
private:
    // Built before the test body, so an effect constructed there already computes its coefficients
    // for 44100 Hz.
    SampleRateScope rate_{44100.0f};
};

TEST_F(NoisegateBasic, DefaultsGiveTheThresholdSpeedsAndFloor) {
    fxNoisegateBasic gate;
    EXPECT_NEAR(gate.thresholdLinear(), 0.00010911, 5e-9);
    // Attack at 106, 56 and 16 Hz; release at 106 Hz in every band.
    const struct {
        // A reference into the gate, so a row reads the live detector, not a copy.
        const GateDetectorFloor& d;
        double attack;
    } bands[] = {{gate.detectHigh(), 0.014989}, {gate.detectMid(), 0.0079469}, {gate.detectLow(), 0.0022770}};
    for (const auto& band : bands) {
        EXPECT_NEAR(band.d.attackCoef, band.attack, 5e-5 * band.attack);
        EXPECT_NEAR(band.d.releaseCoef, 0.014989, 5e-7);
        EXPECT_EQ(band.d.threshold, gate.thresholdLinear());
        // A floor of 0 means the default mode is mute, and a gain of 0 means a new gate starts
        // closed.
        EXPECT_EQ(band.d.floor, 0.0f);
        EXPECT_EQ(band.d.gain, 0.0);
    }
    // Knobs are limited at use and stored as given: below 0 the release is
    // that of 0 (15 Hz), not a negative coefficient.
    gate.setParameter(fxNoisegateBasic::kRelease, -3.0f);
    EXPECT_FLOAT_EQ(gate.detectLow().releaseCoef, bandCoefficient(15.0, 44100.0));
    EXPECT_EQ(gate.getParameter(fxNoisegateBasic::kRelease), -3.0f);
    // NaN counts as 0, which for the low band means an attack at 2 Hz.
    gate.setParameter(fxNoisegateBasic::kAttack, kNaN);
    EXPECT_FLOAT_EQ(gate.detectLow().attackCoef, bandCoefficient(2.0, 44100.0));
}

TEST_F(NoisegateBasic, ModeMutesAboveOneHalfAndReducesOtherwise) {
    const struct {
        float v;
        const wchar_t* text;
        float floor;
    } rows[] = {{1.0f, L"MUTE", 0.0f},   {0.51f, L"MUTE", 0.0f}, {0.5f, L"REDUC", 0.1f},
                {0.0f, L"REDUC", 0.1f}, {kNaN, L"REDUC", 0.1f}};
    // The comparison is strict, so exactly 0.5 still reduces, and NaN, for which every such
    // comparison is false, reduces too. The reduce floor of 0.1 is −20 dB.
    for (const auto& row : rows) {
        fxNoisegateBasic gate;
        gate.setParameter(fxNoisegateBasic::kMode, row.v);
        EXPECT_EQ(gate.getParameterText(fxNoisegateBasic::kMode), row.text) << row.v;
        for (const GateDetectorFloor* d : {&gate.detectHigh(), &gate.detectMid(), &gate.detectLow()})
            EXPECT_EQ(d->floor, row.floor) << row.v;
    }
    fxNoisegateBasic gate;
    EXPECT_EQ(gate.getParameterText(fxNoisegateBasic::kAttack), L"7.0");
    EXPECT_EQ(gate.getParameterText(fxNoisegateBasic::kThreshold), L"0.1");
}

TEST(GateDetectorFloor, OpensWithAttackAndClosesWithRelease) {
    const float t = 0.00010911f;
    const float release = 0.014989f;
    // 441 samples (10 ms) above the threshold from 0: 1 − (1 − attack)^441.
    const struct {
        float attack;
        double opened;
    } bands[] = {{0.014989f, 0.9987}, {0.0079469f, 0.970}, {0.0022770f, 0.634}};
    const std::vector<float> loud(441, 0.5f), quiet(882, 0.5f * t);
    std::vector<float> out(882);
    for (const auto& band : bands) {
        // Fields go in the order threshold, attack, gain, release, floor. The gain sits between
        // the two coefficients, so swapped values would still compile.
        GateDetectorFloor d{t, band.attack, 0.0, release, 0.0f};
        // For the slowest band (1 − 0.002277)^441 is about 0.366, so it has opened to only 0.634
        // while the fastest is nearly at 1.
        d.process(loud.data(), out.data(), 441);
        EXPECT_NEAR(out[440], band.opened, 5e-4) << band.attack;
        // 882 samples below it from 1: (1 − release)^882 in every band.
        d.gain = 1.0;
        d.process(quiet.data(), out.data(), 882);
        EXPECT_NEAR(out[881], 1.6e-6, 0.05e-6) << band.attack;
    }
    // A sample exactly at the threshold opens; a reduce floor is approached
    // with the release; a floor above 0.5 would close with the attack.
    const struct {
        float x;
        float floor;
        double gain;
    } steps[] = {{t, 0.0f, 0.25}, {-t, 0.0f, 0.25}, {std::nextafter(t, 0.0f), 0.0f, 0.0},
                 {0.0f, 0.1f, 0.1 * 0.125}, {0.0f, 0.6f, 0.6 * 0.25}};
    // One step from gain 0 moves by coefficient × target. The target, not the direction, picks the
    // coefficient: a floor of 0.1 is below 0.5 and uses the release (0.1 × 0.125 = 0.0125)
    // although the gain rises, while 0.6 uses the attack (0.6 × 0.25 = 0.15).
    for (const auto& step : steps) {
        GateDetectorFloor d{t, 0.25f, 0.0, 0.125f, step.floor};
        // No step gives −1, so an output left unwritten would fail the check.
        float gain = -1.0f;
        d.process(&step.x, &gain, 1);
        EXPECT_FLOAT_EQ(gain, static_cast<float>(step.gain)) << step.x << " " << step.floor;
    }
}

TEST_F(NoisegateBasic, ReduceSettlesAtATenthOfTheInputFromAbove) {
    fxNoisegateBasic gate;
    gate.setParameter(fxNoisegateBasic::kMode, 0.0f);
    enable(gate);
    renderMono(gate, zorv::test::pluck(110.0, 44100.0, 22050, 0.5));
    ASSERT_GT(gate.detectLow().gain, 0.9);
    // Noise far below the threshold: each band falls to 0.1 and stays above it.
    const std::vector<float> hiss = zorv::test::noise(44100, 5, 2e-5);
    std::vector<float> out;
    double last[] = {1.0, 1.0, 1.0};
    // 44100 is exactly 100 pieces of 441; a length that is no multiple would run the iterators
    // past the end of hiss.
    for (size_t pos = 0; pos < hiss.size(); pos += 441) {
        const std::vector<float> piece(hiss.begin() + static_cast<std::ptrdiff_t>(pos),
                                       hiss.begin() + static_cast<std::ptrdiff_t>(pos + 441));
        const std::vector<float> y = renderMono(gate, piece);
        out.insert(out.end(), y.begin(), y.end());
        const GateDetectorFloor* d[] = {&gate.detectHigh(), &gate.detectMid(), &gate.detectLow()};
        for (size_t b = 0; b < 3; ++b) {
            EXPECT_LE(d[b]->gain, last[b]);
            // The gain is a double and the floor a float, so the comparison is made in float,
            // where a rounding error far below float precision does not count.
            EXPECT_GE(static_cast<float>(d[b]->gain), 0.1f);
            last[b] = d[b]->gain;
        }
    }
    // Once the three gains are at 0.1, the bands add up to a tenth of the input, with no trace of
    // the split.
    std::vector<float> tenth(hiss.size());
    std::transform(hiss.begin(), hiss.end(), tenth.begin(), [](float v) { return 0.1f * v; });
    EXPECT_LE(largestDifference(out, tenth, 22050), 1e-6 * peakOf(hiss));
}

TEST_F(NoisegateBasic, OpenGatePassesItsInput) {
    // A tone at Nyquist holds every band of its own split above the
    // threshold at every sample (the low band at about 2e-4).
    fxNoisegateBasic gate;
    enable(gate);
    // At Nyquist a one-pole low-pass has gain b0 / (2 − b0). At 300 Hz b0 is 0.0418, so the low
    // band holds 0.01 × 0.0214 = 2.1e-4, about twice the threshold of 1.09e-4.
    const std::vector<float> x = zorv::test::nyquistTone(44100, 0.01f);
    EXPECT_LE(largestDifference(renderMono(gate, x), x, 22050), 1e-6 * 0.01);
}

TEST_F(NoisegateBasic, NewRateMovesSplitAndSpeedsAndKeepsStatesAndGains) {
    fxNoisegateBasic gate;
    enable(gate);
    renderMono(gate, zorv::test::pluck(110.0, 44100.0, 4410, 0.5));
    const float state = gate.splitLow().y1;
    const double gain = gate.detectMid().gain;
    // A state of 0 would make the later equality check pass even if the rate change cleared the
    // filters.
    ASSERT_NE(state, 0.0f);

    // The shared rate must change first, since sampleRateChanged redesigns for the new rate.
    LibCommon::setSharedSampleRate(96000.0f);
    gate.sampleRateChanged();
    // The split's filters sit at 1000 and 300 Hz: here b0 = 1 − exp(−2π·1000/96000), about 0.0633.
    EXPECT_FLOAT_EQ(gate.splitHigh().b0, static_cast<float>(1.0 - std::exp(-6.2831855 * 1000.0 / 96000.0)));
    EXPECT_FLOAT_EQ(gate.splitLow().b0, static_cast<float>(1.0 - std::exp(-6.2831855 * 300.0 / 96000.0)));
    EXPECT_FLOAT_EQ(gate.detectMid().attackCoef, bandCoefficient(56.0, 96000.0));
    EXPECT_FLOAT_EQ(gate.detectLow().releaseCoef, bandCoefficient(106.0, 96000.0));
    EXPECT_EQ(gate.detectLow().floor, 0.0f);
    // State and gain must match exactly: a rate change replaces coefficients only, so a sounding
    // note goes on without a jump to silence.
    EXPECT_EQ(gate.splitLow().y1, state);
    EXPECT_EQ(gate.detectMid().gain, gain);
}

}  // namespace
