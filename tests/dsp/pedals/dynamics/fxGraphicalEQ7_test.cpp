/*
 * Measures the equaliser from outside, by its impulse response, and compares the gain at chosen
 * frequencies with a model built from one-pole low-passes. The fixture sets the shared rate to
 * 44100 Hz before a test body runs; kRate has to match it, because lowPass and gainDb both compute
 * with kRate. The last test drives processBlock directly, with buffers of its own, to watch for
 * allocations.
 */
#include "dsp/pedals/dynamics/fxGraphicalEQ7.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"

using namespace zorv::test;
using namespace zorv::test::eq;

namespace {

constexpr double kRate = 44100.0;

class GraphicalEQ7 : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// H of the one-pole low-pass y = (1 − p)·x + p·y1, p = exp(−2π·fc/fs).
std::complex<double> lowPass(double fc, double f) {
    const double p = std::exp(-2.0 * std::numbers::pi * fc / kRate);
    return (1.0 - p) / (1.0 - p * std::polar(1.0, -2.0 * std::numbers::pi * f / kRate));
}

// One band at +15 dB: H = 1 + (g − 1)·B, with B the band's share of the
// input between its crossovers.
TEST_F(GraphicalEQ7, EachBandWeightsItsShareOfTheInput) {
    const double g = std::pow(10.0, 15.0 / 20.0);
    for (int32_t band = 0; band < 4; ++band) {
        const std::vector<float> h = impulseResponse("GraphicalEQ7", {{band, 1.0f}});
        for (double f : {20.0, 100.0, 400.0, 700.0, 1000.0, 1600.0, 2500.0, 5000.0, 15000.0}) {
            const std::complex<double> l400 = lowPass(400, f), l1000 = lowPass(1000, f), l2500 = lowPass(2500, f);
            // The shares telescope to 1 at every frequency: l400 + (l1000 − l400) + (l2500 −
            // l1000) + (1 − l2500). Bands with equal gain therefore leave no ripple at the
            // crossovers.
            const std::complex<double> shares[] = {l400, l1000 - l400, l2500 - l1000, 1.0 - l2500};
            const double expected = toDb(std::abs(1.0 + (g - 1.0) * shares[band]));
            EXPECT_NEAR(gainDb(h, f, kRate), expected, 0.01) << "band " << band << " at " << f << " Hz";
        }
    }
}

TEST_F(GraphicalEQ7, BandsDownAndLevelAtHalfCutEverythingBy15dB) {
    const std::vector<float> h = impulseResponse("GraphicalEQ7", {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}});
    // With every band at g the model gives 1 + (g − 1)·1 = g, here 10^(−15/20) = 0.177828 at any
    // frequency.
    for (double f : {10.0, 100.0, 400.0, 1000.0, 2500.0, 8000.0, 20000.0})
        EXPECT_NEAR(gainDb(h, f, kRate), toDb(0.177828), 0.01) << f;
    fxGraphicalEQ7 eq;
    eq.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ(eq.gain(0), 0.17782794f);
    EXPECT_EQ(eq.gain(fxGraphicalEQ7::kLevel), 1.0f);
}

// Its six buffers are reserved at construction: no block length up to 4096
// allocates, in any order.
TEST_F(GraphicalEQ7, ChangingTheBlockLengthAllocatesNothing) {
    fxGraphicalEQ7 eq;
    enable(eq);
    std::vector<float> in(4096, 0.25f), out(4096), aux(4096);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    // The guard starts after the effect and the test's vectors exist, so their own allocations do
    // not count.
    AllocationGuard guard;
    for (int32_t n : {1, 4096, 17, 512, 4095, 64})
        eq.processBlock(FxBlock{1, n, ins, outs, auxs});
}

}  // namespace
