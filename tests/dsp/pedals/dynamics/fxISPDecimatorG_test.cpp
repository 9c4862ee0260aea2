/*
 * Checks a three-band gate whose detectors share one threshold but move at different speeds. Tests
 * set the threshold knob, render a signal and then read the detectors' gains, which persist from
 * one render to the next. The fixture sets the shared sample rate before an effect is built.
 */
#include "dsp/pedals/dynamics/fxISPDecimatorG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ISPDecimator : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(ISPDecimator, ThresholdRunsInDecibels) {
    const struct {
        float v;
        double linear, db;
    } rows[] = {{0.0f, 1.0e-5, -100.0},        {0.01f, 1.0176e-5, -99.85},   {0.5f, 3.9128e-5, -88.15},
                {1.0f, 0.00099454, -60.05},    {2.0f, 0.00099454, -60.05},   {-1.0f, 1.0e-5, -100.0},
                {kNaN, 1.0e-5, -100.0}};
    // Knob values outside 0..1 act as the nearest end and NaN acts as 0, so 2.0 gives the same
    // −60.05 dB as 1.0.
    for (const auto& row : rows) {
        fxISPDecimatorG gate;
        gate.setParameter(fxISPDecimatorG::kThreshold, row.v);
        EXPECT_NEAR(gate.thresholdLinear(), row.linear, 5e-5 * row.linear) << row.v;
        EXPECT_NEAR(fxISPDecimatorG::thresholdDb(row.v), row.db, 0.005) << row.v;
        for (const GateDetector* d : {&gate.detectHigh(), &gate.detectMid(), &gate.detectLow()})
            EXPECT_EQ(d->threshold, gate.thresholdLinear()) << row.v;
        // The knob is stored as given, not limited. NaN never equals itself, so it needs the isnan
        // branch.
        const float stored = gate.getParameter(fxISPDecimatorG::kThreshold);
        EXPECT_TRUE(stored == row.v || (std::isnan(stored) && std::isnan(row.v))) << row.v;
    }
    EXPECT_EQ(fxISPDecimatorG().getParameter(fxISPDecimatorG::kThreshold), 0.01f);
}

TEST_F(ISPDecimator, BandSpeedsAreFixedAndFollowTheRate) {
    // 80, 42 and 12 Hz: time constants of 87.7, 167.1 and 584.9 samples at 44100 Hz.
    const struct {
        float rate;
        double high, mid, low;
    } rows[] = {{44100.0f, 0.011333, 0.0059661, 0.0017082}, {48000.0f, 0.010417, 0.0054827, 0.0015696}};
    fxISPDecimatorG gate;
    enable(gate);
    // The pluck moves the low gain off its starting value, so the check after a rate change can
    // tell a kept gain from a reset one.
    renderMono(gate, zorv::test::pluck(110.0, 44100.0, 4410, 0.5));
    const double gain = gate.detectLow().gain;
    for (const auto& row : rows) {
        // The new rate must be in place before sampleRateChanged, which takes no rate argument.
        SampleRateScope scope(row.rate);
        gate.sampleRateChanged();
        EXPECT_NEAR(gate.detectHigh().coef, row.high, 5e-5 * row.high) << row.rate;
        EXPECT_NEAR(gate.detectMid().coef, row.mid, 5e-5 * row.mid) << row.rate;
        EXPECT_NEAR(gate.detectLow().coef, row.low, 5e-5 * row.low) << row.rate;
        EXPECT_EQ(gate.detectLow().gain, gain) << row.rate;
        EXPECT_EQ(gate.getParameter(fxISPDecimatorG::kThreshold), 0.01f);
    }
    // Inverts coef = 1 − exp(−1/n) to get the time constant back in samples: 44100 / (2π·12) =
    // 584.9.
    EXPECT_NEAR(-1.0 / std::log(1.0 - static_cast<double>(fxISPDecimatorG::speedsAt(44100.0f).low)), 584.9, 0.1);
}

TEST_F(ISPDecimator, AtFullTurnADirectLevelOfOneThousandthOpensTheLowBand) {
    const struct {
        float level;
        double settled;
    } rows[] = {{0.001f, 0.001}, {0.00099f, 0.0}};
    for (const auto& row : rows) {
        fxISPDecimatorG gate;
        gate.setParameter(fxISPDecimatorG::kThreshold, 1.0f);
        enable(gate);
        // The threshold at full turn is 0.00099454, so 0.001 lies just above it and 0.00099 just
        // below. One second is about 75 time constants of the low band, enough for its gain to
        // settle.
        const std::vector<float> out = renderMono(gate, zorv::test::constant(44100, row.level));
        EXPECT_NEAR(out.back(), row.settled, 1e-5 * row.level) << row.level;
        EXPECT_NEAR(gate.detectLow().gain, row.settled > 0.0 ? 1.0 : 0.0, 1e-6) << row.level;
    }
}

TEST_F(ISPDecimator, SilenceClosesTheHighBandFirstAndTheLowBandLast) {
    fxISPDecimatorG gate;
    enable(gate);
    renderMono(gate, zorv::test::pluck(82.41, 44100.0, 22050, 0.5));
    for (const GateDetector* d : {&gate.detectHigh(), &gate.detectMid(), &gate.detectLow()})
        ASSERT_GT(d->gain, 0.99);
    // 10 ms of silence. The split's tails keep each band open for a few
    // milliseconds (the threshold is 1e-5); then each gain falls at its speed.
    renderMono(gate, std::vector<float>(441, 0.0f));
    EXPECT_LT(gate.detectHigh().gain, 0.05);
    EXPECT_LT(gate.detectHigh().gain, gate.detectMid().gain);
    EXPECT_LT(gate.detectMid().gain, gate.detectLow().gain);
    EXPECT_GT(gate.detectLow().gain, 0.5);
}

}  // namespace
