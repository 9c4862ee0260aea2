/*
 * Checks a transform that turns an FIR kernel into its minimum-phase form in place, and two
 * helpers that measure a kernel's response and group delay at one frequency. Short kernels with
 * answers worked out by hand pin down the transform, and designed linear-phase kernels are then
 * judged by magnitude, energy and delay. The group-delay helper also serves in that second check,
 * while its own correctness is tested further down against known delays. Failure counts as
 * behaviour here too: a refused kernel comes back zeroed, and a refused measurement clears its
 * outputs.
 */
#include "dsp/pedals/delay/MinimumPhase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/dsp/pedals/delay/FirTestCurves.h"
#include "tests/support/Signals.h"

namespace {

using fir_test::radians;

// The functions under test take a bare pointer and no length, so every buffer handed to them must
// hold this many taps.
constexpr int kTaps = kMinimumPhaseTaps;
constexpr double kPi = std::numbers::pi;

// Fills up with zeros to the full length; an empty list gives the all-zero kernel. The argument is
// a copy, so the caller's list is left alone.
std::vector<double> padded(std::vector<double> taps) {
    taps.resize(kTaps, 0.0);
    return taps;
}

struct MinimumPhaseCase {
    std::string name;
    std::vector<double> input;
    std::vector<double> expected;
    // Largest error allowed on each tap; 0.0 asks for an exact match.
    double tolerance;
};

std::vector<MinimumPhaseCase> minimumPhaseCases() {
    // Powers of 0.9 are the response of a single pole inside the unit circle, which is minimum
    // phase already. The series has shrunk far below 1e-9 long before the last tap, so cutting it
    // off there does not show.
    std::vector<double> decay(kTaps);
    for (int k = 0; k < kTaps; ++k)
        decay[static_cast<size_t>(k)] = std::pow(0.9, k);
    // A pair {a, b} has its zero at -b/a, so {1, -0.5} has it at 1/2, inside the unit circle, and
    // must come back unchanged. In the last row the zero at 2 moves to 1/2 with a gain of 2: 2(1 -
    // 0.5/z)(1 - 0.5/z) gives {2, -2, 0.5}. The energy stays at 8.25.
    return {
        {"zeros", padded({}), padded({}), 0.0},
        {"already minimum phase", padded({1.0, -0.5}), padded({1.0, -0.5}), 1e-9},
        {"one pole at 0.9", decay, decay, 1e-9},
        // The zero at 2 moves to 1/2; with the sign of the DC value kept
        // (−0.5) the result would carry a ripple of 7.3e-4 on every tap.
        {"maximum phase", padded({-0.5, 1.0}), padded({1.0, -0.5}), 1e-9},
        // Zeros at 2 and 1/2: DC is −0.5 here too.
        {"one zero inside, one outside", padded({1.0, -2.5, 1.0}), padded({2.0, -2.0, 0.5}), 1e-9},
    };
}

TEST(MinimumPhase, KnownKernelsComeBackAsTheirMinimumPhaseForm) {
    for (const MinimumPhaseCase& c : minimumPhaseCases()) {
        // The transform overwrites its argument, so it works on a copy and the case stays intact.
        std::vector<double> kernel = c.input;
        ASSERT_TRUE(makeMinimumPhase(kernel.data())) << c.name;
        for (int k = 0; k < kTaps; ++k)
            ASSERT_NEAR(kernel[static_cast<size_t>(k)], c.expected[static_cast<size_t>(k)], c.tolerance)
                << c.name << " tap " << k;
    }
}

// The parameter is the height of the bump in dB.
class MinimumPhaseOfDesign : public ::testing::TestWithParam<double> {};

// A designed linear-phase bump keeps its magnitude, loses its delay and
// gathers its energy at the start.
TEST_P(MinimumPhaseOfDesign, KeepsTheMagnitudeAndMovesTheEnergyToTheStart) {
    const std::vector<double> linear = fir_test::designKernel(fir_test::bumpCurve(GetParam()));
    // Checked before any raw pointer is passed on, since the transform reads and writes the full
    // length whatever the vector holds.
    ASSERT_EQ(linear.size(), static_cast<size_t>(kTaps));
    std::vector<double> minimum = linear;
    ASSERT_TRUE(makeMinimumPhase(minimum.data()));

    for (int i = 0; i < 50; ++i) {
        // Fifty points from 0 to 0.9 inclusive; the band above that is not compared.
        const double w = radians(0.9 * i / 49.0);
        ASSERT_NEAR(fir_test::magnitudeDb(minimum, w), fir_test::magnitudeDb(linear, w), 0.05) << "w " << w;
    }

    // The first 205 taps, about a tenth of the kernel, must carry 99 % of the energy. A symmetric
    // kernel has only half of its energy in its whole first half and would fail.
    double total = 0.0;
    double early = 0.0;
    for (int k = 0; k < kTaps; ++k) {
        const double e = minimum[static_cast<size_t>(k)] * minimum[static_cast<size_t>(k)];
        total += e;
        if (k < 205)
            early += e;
    }
    EXPECT_GE(early, 0.99 * total);

    // 1 kHz as radians per sample at the design rate.
    const double w1k = 2.0 * kPi * 1000.0 / fir_test::kRate;
    double re = 0.0, im = 0.0, before = 0.0, after = 0.0;
    ASSERT_TRUE(firGroupDelayAt(linear.data(), w1k, re, im, before));
    ASSERT_TRUE(firGroupDelayAt(minimum.data(), w1k, re, im, after));
    // A symmetric kernel delays by half its length less one: (2048 - 1) / 2 = 1023.5 samples.
    EXPECT_NEAR(before, 1023.5, 1e-2);
    EXPECT_LT(std::abs(after), 50.0);

    // The same input gives the same bits.
    std::vector<double> again = linear;
    ASSERT_TRUE(makeMinimumPhase(again.data()));
    EXPECT_EQ(again, minimum);
}

// One boost and one cut of equal size.
INSTANTIATE_TEST_SUITE_P(BumpDb, MinimumPhaseOfDesign, ::testing::Values(12.0, -12.0));

TEST(MinimumPhase, RefusesKernelsThatAreNotFinite) {
    EXPECT_FALSE(makeMinimumPhase(nullptr));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        std::vector<double> kernel = padded({1.0, 0.5});
        // The bad value sits deep in the padding, so a check of the leading taps alone would miss
        // it.
        kernel[700] = bad;
        EXPECT_FALSE(makeMinimumPhase(kernel.data())) << bad;
        // The whole kernel is cleared, including its good taps 1.0 and 0.5, so a caller that
        // ignores the result is left with zeros and not with NaN.
        EXPECT_EQ(kernel, padded({})) << bad;
    }
    // Finite but so large that the spectrum overflows.
    std::vector<double> huge(kTaps, std::numeric_limits<double>::max());
    // Each tap passes a test for finite values, but adding up two or more of them already gives
    // infinity. The transform has to notice this after it has started.
    EXPECT_FALSE(makeMinimumPhase(huge.data()));
    EXPECT_EQ(huge, padded({}));
}

TEST(FirResponse, MatchesADirectSum) {
    zorv::test::TestRandom random(7);
    std::vector<double> h(kTaps);
    for (double& v : h)
        v = 2.0 * random.uniform() - 1.0;
    // Both ends of the frequency range and one point between them.
    for (double w : {0.0, kPi / 3.0, kPi}) {
        double re = 0.0, im = 0.0;
        ASSERT_TRUE(firResponseAt(h.data(), w, re, im));
        double directRe = 0.0, directIm = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            directRe += h[static_cast<size_t>(k)] * std::cos(k * w);
            // The minus sign fixes the convention: the response is the sum of h[k] times e to the
            // -jkw.
            directIm += h[static_cast<size_t>(k)] * std::sin(-k * w);
        }
        // Scaled by the magnitude and not by each part, because the imaginary part is about zero
        // at 0 and at π and would leave no tolerance at all.
        const double tolerance = 1e-9 * std::hypot(directRe, directIm);
        EXPECT_NEAR(re, directRe, tolerance) << w;
        EXPECT_NEAR(im, directIm, tolerance) << w;
    }
}

TEST(FirGroupDelay, MeasuresKnownDelays) {
    // A lone 1 at tap 5 delays by 5 samples at every frequency. At w = 0.7 its phase is -3.5,
    // hence cos 3.5 and -sin 3.5 below.
    const std::vector<double> impulse = padded({0, 0, 0, 0, 0, 1.0});
    double re = 0.0, im = 0.0, delay = 0.0;
    ASSERT_TRUE(firGroupDelayAt(impulse.data(), 0.7, re, im, delay));
    EXPECT_NEAR(delay, 5.0, 1e-6);
    EXPECT_NEAR(re, std::cos(3.5), 1e-12);
    EXPECT_NEAR(im, -std::sin(3.5), 1e-12);

    const fir_test::Curve flat{{0.0f, 1.0f}, {1.0f, 1.0f}};
    const std::vector<double> linear = fir_test::designKernel(flat);
    ASSERT_EQ(linear.size(), static_cast<size_t>(kTaps));
    // w = 0 takes its lower point at 0 itself.
    for (double w : {0.0, 0.3, 1.5, 2.5}) {
        ASSERT_TRUE(firGroupDelayAt(linear.data(), w, re, im, delay)) << w;
        EXPECT_NEAR(delay, 1023.5, 1e-3) << w;
    }
}

TEST(FirGroupDelay, LimitsTheFrequencyAndRefusesNaN) {
    const std::vector<double> impulse = padded({0, 0, 0, 0, 0, 1.0});
    double re = 1.0, im = 1.0, delay = 1.0;
    // Past π both points would land on π: the frequency is limited first.
    for (double w : {kPi, kPi + 1e-10, 4.0, std::numeric_limits<double>::infinity()}) {
        ASSERT_TRUE(firGroupDelayAt(impulse.data(), w, re, im, delay)) << w;
        EXPECT_NEAR(delay, 5.0, 1e-6) << w;
    }
    // A negative frequency is accepted as well. The impulse has the same delay everywhere, so 5 is
    // right wherever the limit puts w.
    ASSERT_TRUE(firGroupDelayAt(impulse.data(), -3.0, re, im, delay));
    EXPECT_NEAR(delay, 5.0, 1e-6);

    // NaN cannot be limited to a range, so it is refused. The delay still held about 5 from the
    // call before, so the zero below shows that a refusal writes its outputs.
    EXPECT_FALSE(firGroupDelayAt(impulse.data(), std::numeric_limits<double>::quiet_NaN(), re, im, delay));
    EXPECT_EQ(re, 0.0);
    EXPECT_EQ(im, 0.0);
    EXPECT_EQ(delay, 0.0);
    EXPECT_FALSE(firGroupDelayAt(nullptr, 0.5, re, im, delay));
    EXPECT_FALSE(firResponseAt(impulse.data(), std::numeric_limits<double>::quiet_NaN(), re, im));
    EXPECT_FALSE(firResponseAt(nullptr, 0.5, re, im));
}

}  // namespace
