/*
 * Checks a second-order filter section: its coefficients against the design formulas rewritten in
 * double, its response against known magnitudes, and its sample loop against a reference filter.
 * The section keeps an active and a committed set of coefficients plus state words. A design fills
 * both sets and leaves the state alone, so a filter can be retuned in mid-signal; a refused design
 * returns false and changes nothing. The last two tests hold the multi-stage loops to the exact
 * results of single stages.
 */
#include "dsp/framework/FiltBiQuad.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::biquadMagnitude;
using zorv::test::RefBiquad;
using zorv::test::responseMagnitude;
using zorv::test::SampleRateScope;

namespace {

// The float value of 2π widened to double, about 1.7e-7 above the true one. Using it here keeps
// the constant's own rounding out of the coefficient differences.
constexpr double kTwoPi = static_cast<double>(6.2831855f);
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Coeffs = std::array<double, 5>;  // b0, b1, b2, a1, a2

// Widening float to double is exact, so EXPECT_EQ on two of these arrays compares the filters'
// coefficients exactly.
Coeffs coeffsOf(const FiltBiQuad& f) { return {f.b0, f.b1, f.b2, f.a1, f.a2}; }
Coeffs committedOf(const FiltBiQuad& f) {
    return {f.committedB0, f.committedB1, f.committedB2, f.committedA1, f.committedA2};
}

// The cookbook formulas again, in double, with the same float 2π.
enum class Kind { Peak, LowPass, HighPass, BandPass, LowShelf, HighShelf, ShelfFromGains };

// Returns coefficients already divided by a0. For the decibel kinds p1 is the gain and p3 the q or
// slope; for ShelfFromGains p1 and p3 are the linear gains below and above the transition.
Coeffs referenceDesign(Kind kind, double p1, double f, double p3, double fs) {
    if (kind == Kind::ShelfFromGains) {
        const double gL = p1, gH = p3;
        const double g = std::sqrt(gL * gH);
        // Equals (gH - gL) squared, so it is 0 for equal gains, where the division below must be
        // skipped and h stays 0.
        const double den = gH * gH + gL * gL - 2 * g * g;
        double h = 0;
        if (den != 0) {
            // Of the two roots the smaller is taken, so |h| stays below 1 and, with |u| below 1,
            // the pole does too. Gains 0.5 and 2 give den 2.25, m 5/3, h 1/3, L -1/3 and M 1.
            const double m = (gH * gH - gL * gL) / den;
            h = m - (m > 0 ? 1 : (m < 0 ? -1 : 0)) * std::sqrt(m * m - 1);
        }
        const double L = (h * (gL + gH) + (gL - gH)) / 2, M = (gL + gH + h * (gL - gH)) / 2;
        // Half the usual angle, so the response passes the geometric mean of the two gains at f /
        // 2: a 1000 Hz design from 0.5 to 2 has gain 1 at 500 Hz.
        const double phi = std::numbers::pi * f / fs / 2;
        const double u = std::sin(phi - std::numbers::pi / 4) / std::sin(phi + std::numbers::pi / 4);
        const double D = u * h + 1;
        return {(u * L + M) / D, (u * M + L) / D, 0, (u + h) / D, 0};
    }
    // A is the square root of the linear gain, since the decibels are divided by 40. Peak and
    // shelves reach A squared, 1.995 at 6 dB, whereas low-pass, high-pass and band-pass use A
    // once, which gives 1.413.
    const double A = std::pow(10.0, p1 / 40), w = kTwoPi * f / fs, cw = std::cos(w), q = p3;
    double al = std::sin(w) / (2 * q), n = 1 + al;
    switch (kind) {
        case Kind::Peak:
            n = 1 + al / A;
            return {(1 + al * A) / n, -2 * cw / n, (1 - al * A) / n, -2 * cw / n, (1 - al / A) / n};
        case Kind::LowPass:
            return {A * (1 - cw) / 2 / n, A * (1 - cw) / n, A * (1 - cw) / 2 / n, -2 * cw / n, (1 - al) / n};
        case Kind::HighPass:
            return {A * (1 + cw) / 2 / n, -A * (1 + cw) / n, A * (1 + cw) / 2 / n, -2 * cw / n, (1 - al) / n};
        case Kind::BandPass:
            return {A * al / n, 0, -A * al / n, -2 * cw / n, (1 - al) / n};
        default: break;
    }
    // A slope argument of 4 gives S = 1, which removes the gain term under the root and leaves
    // alpha as sin(w) / 2 times the square root of 2.
    const double S = p3 * 0.25;
    al = std::sin(w) / 2 * std::sqrt((1 / S - 1) * (A + 1 / A) + 2);
    const double k = 2 * std::sqrt(A) * al;
    if (kind == Kind::LowShelf) {
        n = (A + 1) + (A - 1) * cw + k;
        return {A * ((A + 1) - (A - 1) * cw + k) / n, 2 * A * ((A - 1) - (A + 1) * cw) / n,
                A * ((A + 1) - (A - 1) * cw - k) / n, -2 * ((A - 1) + (A + 1) * cw) / n, ((A + 1) + (A - 1) * cw - k) / n};
    }
    n = (A + 1) - (A - 1) * cw + k;
    return {A * ((A + 1) + (A - 1) * cw + k) / n, -2 * A * ((A - 1) + (A + 1) * cw) / n,
            A * ((A + 1) + (A - 1) * cw - k) / n, 2 * ((A - 1) - (A + 1) * cw) / n, ((A + 1) - (A - 1) * cw - k) / n};
}

// Maps the neutral p1, freq and p3 to the setters. setShelfFromGains takes both gains before the
// frequency, so its arguments change places.
bool design(FiltBiQuad& f, Kind kind, float p1, float freq, float p3) {
    switch (kind) {
        case Kind::Peak: return f.setPeak(p1, freq, p3);
        case Kind::LowPass: return f.setLowPass(p1, freq, p3);
        case Kind::HighPass: return f.setHighPass(p1, freq, p3);
        case Kind::BandPass: return f.setBandPass(p1, freq, p3);
        case Kind::LowShelf: return f.setLowShelf(p1, freq, p3);
        case Kind::HighShelf: return f.setHighShelf(p1, freq, p3);
        case Kind::ShelfFromGains: return f.setShelfFromGains(p1, p3, freq);
    }
    return false;
}

// Measured magnitude: the filter's own impulse response, long enough to have died out.
double measuredMagnitude(FiltBiQuad f, double freq, double fs) {
    // f is a copy, so the caller's filter stays as it was. The old state has to go, or its ringing
    // would add to the impulse response.
    f.clearState();
    std::vector<float> h = zorv::test::impulse(8192);
    f.process(h.data(), h.data(), static_cast<int>(h.size()));
    return responseMagnitude(h, freq, fs);
}

constexpr double kNyquist = -1.0;  // a check frequency meaning fs/2

struct DesignCase {
    const char* name;
    Kind kind;
    float p1, freq, p3;                               // gain (or low gain), frequency, q / slope / high gain
    std::vector<std::pair<double, double>> expected;  // frequency (or kNyquist), linear magnitude
};

}  // namespace

TEST(FiltBiQuad, DesignsMatchTheirFormulasAndResponses) {
    const double g6 = std::pow(10.0, 6.0 / 20);
    const std::vector<DesignCase> cases = {
        {"peak 0 dB", Kind::Peak, 0, 1000, 0.7f, {{0, 1}, {300, 1}, {1000, 1}, {5000, 1}, {kNyquist, 1}}},
        {"peak +6 dB", Kind::Peak, 6, 1000, 1.0f, {{1000, g6}, {0, 1}}},
        {"low-pass +6 dB", Kind::LowPass, 6, 1000, 0.707f, {{0, std::pow(10.0, 6.0 / 40)}, {kNyquist, 0}}},
        {"high-pass 0 dB", Kind::HighPass, 0, 1000, 0.707f, {{kNyquist, 1}, {0, 0}}},
        {"band-pass 0 dB", Kind::BandPass, 0, 1000, 2.0f, {{1000, 1}, {0, 0}, {kNyquist, 0}}},
        {"low shelf 0 dB", Kind::LowShelf, 0, 1000, 4, {{0, 1}, {700, 1}, {1000, 1}, {4000, 1}, {kNyquist, 1}}},
        {"low shelf +6 dB", Kind::LowShelf, 6, 1000, 4, {{0, g6}, {kNyquist, 1}}},
        {"high shelf +6 dB", Kind::HighShelf, 6, 1000, 4, {{kNyquist, g6}, {0, 1}}},
        {"shelf from equal gains", Kind::ShelfFromGains, 0.7f, 1000, 0.7f, {{0, 0.7}, {1000, 0.7}, {kNyquist, 0.7}}},
        {"shelf 0.5 to 2", Kind::ShelfFromGains, 0.5f, 1000, 2.0f, {{0, 0.5}, {500, 1.0}, {kNyquist, 2.0}}},
    };
    for (float rate : {32000.0f, 44100.0f, 96000.0f}) {
        SampleRateScope scope(rate);
        for (const DesignCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            FiltBiQuad f;
            ASSERT_TRUE(design(f, c.kind, c.p1, c.freq, c.p3));
            const Coeffs want = referenceDesign(c.kind, c.p1, c.freq, c.p3, rate);
            const Coeffs got = coeffsOf(f);
            // The allowance is 2e-6 up to magnitude 1 and grows with the value above it, as float
            // rounding does: a coefficient of -1.9 may be off by 3.8e-6.
            for (int i = 0; i < 5; ++i)
                EXPECT_NEAR(got[i], want[i], 2e-6 * std::max(1.0, std::abs(want[i]))) << "coefficient " << i;
            EXPECT_EQ(committedOf(f), got);
            EXPECT_EQ(f.a0, 1.0f);
            for (auto [freq, gain] : c.expected) {
                const double at = freq == kNyquist ? rate / 2.0 : freq;
                // Float coefficients: within about 0.001 dB of the design.
                const double tolerance = 1e-4 * (1 + gain);
                EXPECT_NEAR(biquadMagnitude(f.b0, f.b1, f.b2, f.a1, f.a2, at, rate), gain, tolerance) << at << " Hz";
                EXPECT_NEAR(measuredMagnitude(f, at, rate), gain, 2 * tolerance) << at << " Hz measured";
            }
        }
    }
}

// At 0 dB A is 1, so the numerator and denominator of the peak come from equal terms and match
// exactly. A shelf from gains is first order, so b2 and a2 stay 0.
TEST(FiltBiQuad, SpecialShapesOfTheDesigns) {
    FiltBiQuad peak;
    peak.setPeak(0, 1234, 0.9f);
    EXPECT_EQ(peak.b0, 1.0f);
    EXPECT_EQ(peak.b1, peak.a1);
    EXPECT_EQ(peak.b2, peak.a2);

    FiltBiQuad shelf;
    shelf.setShelfFromGains(0.5, 2.0, 1000);
    EXPECT_EQ(shelf.b2, 0.0f);
    EXPECT_EQ(shelf.a2, 0.0f);

    // Equal gains: den is exactly 0, h = 0, so a1 = u and the section is flat.
    FiltBiQuad flat;
    flat.setShelfFromGains(1.5, 1.5, 3000);
    // With h = 0, L is 0 and M is 1.5, so b0 = 1.5 and b1 = 1.5 * u. The check is the DC gain
    // multiplied out: 1.5 * (1 + u).
    EXPECT_FLOAT_EQ(flat.b0 + flat.b1, 1.5f * (1.0f + flat.a1));
}

TEST(FiltBiQuad, IdentityWhenNewAfterResetAndBeforePreparePeak) {
    const std::vector<float> x = zorv::test::noise(257, 7);
    auto passesExactly = [&](FiltBiQuad& f) {
        std::vector<float> y(x.size());
        f.process(x.data(), y.data(), static_cast<int>(x.size()));
        return y == x;
    };
    FiltBiQuad fresh;
    EXPECT_TRUE(passesExactly(fresh));
    EXPECT_EQ(fresh.s1, 0.0);
    EXPECT_EQ(fresh.s2, 0.0);

    FiltBiQuad used;
    used.setPeak(9, 800, 0.5f);
    used.process(x.data(), std::vector<float>(x.size()).data(), static_cast<int>(x.size()));
    used.reset();
    EXPECT_EQ(coeffsOf(used), (Coeffs{1, 0, 0, 0, 0}));
    EXPECT_EQ(committedOf(used), (Coeffs{1, 0, 0, 0, 0}));
    EXPECT_EQ(used.s1, 0.0);
    EXPECT_EQ(used.s2, 0.0);
    EXPECT_TRUE(passesExactly(used));

    // Without prepared terms the smoothed peak is (1, 0, 1) over (1, 0, 1): y = x exactly.
    FiltBiQuad smoothed;
    for (int i = 0; i < 50; ++i)
        smoothed.setPeakSmoothed(12);
    // b2 and a2 of 1 put poles on the unit circle, so the exact pass-through below holds only from
    // zero state; anything left in it would ring on without decay.
    EXPECT_EQ(coeffsOf(smoothed), (Coeffs{1, 0, 1, 0, 1}));
    EXPECT_TRUE(passesExactly(smoothed));
}

// preparePeak stores the frequency and q terms without touching the coefficients; setPeakSmoothed
// then combines them with a gain that moves towards the target on each call.
TEST(FiltBiQuad, PreparePeakAndTheSmoothedGlide) {
    SampleRateScope scope(48000);
    FiltBiQuad f;
    f.setLowPass(0, 500, 0.7f);
    const Coeffs before = coeffsOf(f);
    f.preparePeak(2000, 1.5f);
    EXPECT_EQ(coeffsOf(f), before);
    const double w = kTwoPi * 2000 / 48000;
    EXPECT_NEAR(f.w0, w, 1e-6);
    EXPECT_NEAR(f.alpha, std::sin(w) / 3.0, 1e-6);
    EXPECT_NEAR(f.cosW0, std::cos(w), 1e-6);

    const float target = 9.0f;
    int calls = 0;
    // Each call closes 1% of the remaining gap, from a start of 0 dB: towards 9 dB the gain is
    // 0.09 after 1 call, 0.861 after 10, 5.706 after 100 and 8.838 after 400.
    for (int k : {1, 10, 100, 400}) {
        while (calls < k) {
            f.setPeakSmoothed(target);
            ++calls;
        }
        EXPECT_NEAR(f.currentPeakGainDb, target * (1 - std::pow(0.99, k)), 1e-4) << k;
        // The same coefficients as a direct peak at the glided gain.
        FiltBiQuad direct;
        direct.setPeak(f.currentPeakGainDb, 2000, 1.5f);
        EXPECT_EQ(coeffsOf(f), coeffsOf(direct)) << k;
    }
}

// Runs the same peak through process, processBlock in place and single steps, in block lengths 1
// to 9 to cover short and odd sizes. process and step must agree to the bit, processBlock within
// rounding.
TEST(FiltBiQuad, ProcessProcessBlockAndStepAgreeWithTheReference) {
    SampleRateScope scope(44100);
    const std::vector<float> x = zorv::test::noise(400, 3);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        FiltBiQuad a, b, c;
        for (FiltBiQuad* f : {&a, &b, &c})
            f->setPeak(8, 1500, 0.8f);
        RefBiquad ref{a.b0, a.b1, a.b2, a.a1, a.a2};
        std::vector<float> ya(x.size()), yb(x.size()), yc(x.size());
        // Runs whole blocks and drops the rest: at n = 7 that is 57 blocks, so done is 399 and the
        // 400th sample stays out of the comparison.
        for (size_t pos = 0; pos + n <= x.size(); pos += n) {
            a.process(x.data() + pos, ya.data() + pos, n);
            std::copy_n(x.begin() + pos, n, yb.begin() + pos);
            b.processBlock(yb.data() + pos, yb.data() + pos, n);  // in place
            for (int i = 0; i < n; ++i)
                yc[pos + i] = c.step(x[pos + i]);
        }
        const int done = static_cast<int>(x.size()) / n * n;
        const std::vector<double> yr = ref.run(std::vector<float>(x.begin(), x.begin() + done));
        for (int i = 0; i < done; ++i) {
            EXPECT_NEAR(ya[i], yb[i], 1e-6 * (1 + std::abs(ya[i])));
            EXPECT_EQ(ya[i], yc[i]);
            EXPECT_NEAR(ya[i], yr[i], 1e-5 * (1 + std::abs(yr[i])));
        }
    }
}

TEST(FiltBiQuad, StateSurvivesRedesignAndClearStateKeepsCoefficients) {
    const std::vector<float> x = zorv::test::noise(600, 11);
    FiltBiQuad f;
    f.setLowPass(0, 800, 0.7f);
    RefBiquad ref{f.b0, f.b1, f.b2, f.a1, f.a2};
    std::vector<float> y(x.size());
    f.process(x.data(), y.data(), 300);
    ref.run(std::vector<float>(x.begin(), x.begin() + 300));

    const double s1 = f.s1, s2 = f.s2;
    f.setLowPass(0, 3000, 0.7f);  // retuned mid-signal
    EXPECT_EQ(f.s1, s1);
    EXPECT_EQ(f.s2, s2);
    // Copies the coefficients and leaves the reference's own state, so both filters cross the
    // retune with the history of the first 300 samples.
    ref.b0 = f.b0, ref.b1 = f.b1, ref.b2 = f.b2, ref.a1 = f.a1, ref.a2 = f.a2;
    f.process(x.data() + 300, y.data() + 300, 300);
    const std::vector<double> yr = ref.run(std::vector<float>(x.begin() + 300, x.end()));
    for (int i = 0; i < 300; ++i)
        EXPECT_NEAR(y[300 + i], yr[i], 1e-5);

    // Active writes by an owner reach the committed copy only on commit.
    f.b0 = 0.25f;
    f.a2 = 0.125f;
    EXPECT_NE(f.committedB0, 0.25f);
    f.commitCoefficients();
    EXPECT_EQ(committedOf(f), coeffsOf(f));

    const Coeffs kept = coeffsOf(f);
    f.state0 = 3;
    f.clearState();
    EXPECT_EQ(f.state0, 0.0);
    EXPECT_EQ(f.s1, 0.0);
    EXPECT_EQ(f.s2, 0.0);
    EXPECT_EQ(coeffsOf(f), kept);
}

TEST(FiltBiQuad, DesignFrequenciesStayBelowNyquist) {
    const std::vector<float> x = zorv::test::noise(4096, 5);
    {
        // 32 kHz: the 16 kHz shelves, 20 kHz high cut and 22 kHz low-pass that effects design.
        SampleRateScope scope(32000);
        const std::vector<std::function<void(FiltBiQuad&)>> designs = {
            [](FiltBiQuad& f) { f.setHighShelf(6, 16000, 4); },
            [](FiltBiQuad& f) { f.setLowShelf(-6, 16000, 4); },
            [](FiltBiQuad& f) { f.setLowPass(0, 20000, 0.707f); },
            [](FiltBiQuad& f) { f.setLowPass(0, 22000, 0.707f); },
            [](FiltBiQuad& f) { f.setHighPass(0, 1e9f, 0.707f); },
            [](FiltBiQuad& f) { f.setBandPass(0, 16000, 1); },
            [](FiltBiQuad& f) { f.setPeak(6, 20000, 1); },
            [](FiltBiQuad& f) { f.setShelfFromGains(0.5, 2.0, 30000); },
            [](FiltBiQuad& f) { f.preparePeak(25000, 1); f.setPeakSmoothed(12); },
        };
        for (size_t i = 0; i < designs.size(); ++i) {
            SCOPED_TRACE(i);
            FiltBiQuad f;
            designs[i](f);
            for (float c : coeffsOf(f))
                ASSERT_TRUE(std::isfinite(c));
            // Poles inside the unit circle.
            EXPECT_LT(std::abs(f.a2), 1.0f);
            // Together with |a2| < 1 this is the stability condition for a second-order section,
            // for real and complex poles alike. For the shelf from gains a2 is 0, and it comes
            // down to |a1| < 1.
            EXPECT_LT(std::abs(f.a1), 1.0f + f.a2);
            std::vector<float> y(x.size());
            f.process(x.data(), y.data(), static_cast<int>(x.size()));
            EXPECT_LT(zorv::test::peak(y.data(), static_cast<int>(y.size())), 10.0);
        }
        FiltBiQuad atLimit, above;
        atLimit.setLowPass(0, 0.499f * 32000, 0.707f);
        above.setLowPass(0, 22000, 0.707f);
        EXPECT_EQ(coeffsOf(atLimit), coeffsOf(above));
        FiltBiQuad negative, zero;
        negative.setPeak(6, -50, 1);
        zero.setPeak(6, 0, 1);
        EXPECT_EQ(coeffsOf(negative), coeffsOf(zero));
    }
    {
        // At 44.1 kHz the limit is 22005.9 Hz: a 22 kHz design is left as it is.
        SampleRateScope scope(44100);
        FiltBiQuad at22k, atLimit;
        at22k.setLowPass(0, 22000, 0.707f);
        atLimit.setLowPass(0, 0.499f * 44100, 0.707f);
        EXPECT_NE(coeffsOf(at22k), coeffsOf(atLimit));
    }
}

// Refusal has to be complete: both coefficient sets, the state, the prepared peak terms and the
// glided gain stay as they were. The exact compares also catch a stored NaN, because NaN is
// unequal to itself.
TEST(FiltBiQuad, RefusedDesignsKeepCoefficientsAndState) {
    // Some rows are finite but fail inside the formula: 3e38 dB overflows A, slope -4 gives S = -1
    // and a negative value under the root, and gains -1 and 2 have the product -2. An infinite
    // frequency is refused, although a finite one such as 1e9 is limited.
    const std::vector<std::pair<const char*, std::function<bool(FiltBiQuad&)>>> bad = {
        {"q = 0", [](FiltBiQuad& f) { return f.setPeak(6, 1000, 0); }},
        {"q < 0", [](FiltBiQuad& f) { return f.setLowPass(0, 1000, -1); }},
        {"NaN q", [](FiltBiQuad& f) { return f.setHighPass(0, 1000, kNaN); }},
        {"NaN frequency", [](FiltBiQuad& f) { return f.setBandPass(0, kNaN, 1); }},
        {"infinite frequency", [](FiltBiQuad& f) { return f.setPeak(0, kInf, 1); }},
        {"infinite gain", [](FiltBiQuad& f) { return f.setLowShelf(kInf, 1000, 4); }},
        {"gain overflowing A", [](FiltBiQuad& f) { return f.setPeak(3e38f, 1000, 1); }},
        {"slope 0", [](FiltBiQuad& f) { return f.setHighShelf(6, 1000, 0); }},
        {"negative root", [](FiltBiQuad& f) { return f.setLowShelf(6, 1000, -4); }},
        {"negative gains", [](FiltBiQuad& f) { return f.setShelfFromGains(-1, 2, 1000); }},
        {"NaN shelf gain", [](FiltBiQuad& f) { return f.setShelfFromGains(kNaN, 2, 1000); }},
        {"preparePeak q = 0", [](FiltBiQuad& f) { return f.preparePeak(1000, 0); }},
        {"NaN peak target", [](FiltBiQuad& f) { return f.setPeakSmoothed(kNaN); }},
        {"infinite peak target", [](FiltBiQuad& f) { return f.setPeakSmoothed(-kInf); }},
        {"NaN coefficient", [](FiltBiQuad& f) { return f.setCoefficients(1, kNaN, 0, 0, 0); }},
        {"infinite coefficient", [](FiltBiQuad& f) { return f.setCoefficients(1, 0, 0, 0, kInf); }},
    };
    const std::vector<float> x = zorv::test::noise(256, 9);
    for (const auto& [name, apply] : bad) {
        SCOPED_TRACE(name);
        FiltBiQuad f;
        // Gives the filter prepared terms, a part-way gain and a used state, so that a change to
        // one of them would be seen.
        f.preparePeak(700, 0.8f);
        f.setPeakSmoothed(6);
        std::vector<float> y(x.size());
        f.process(x.data(), y.data(), 128);
        const Coeffs active = coeffsOf(f), committed = committedOf(f);
        const double s1 = f.s1, s2 = f.s2;
        const float w0 = f.w0, alpha = f.alpha, cw = f.cosW0, gain = f.currentPeakGainDb;

        EXPECT_FALSE(apply(f));
        EXPECT_EQ(coeffsOf(f), active);
        EXPECT_EQ(committedOf(f), committed);
        EXPECT_EQ(f.s1, s1);
        EXPECT_EQ(f.s2, s2);
        EXPECT_EQ(f.w0, w0);
        EXPECT_EQ(f.alpha, alpha);
        EXPECT_EQ(f.cosW0, cw);
        EXPECT_EQ(f.currentPeakGainDb, gain);
        f.process(x.data() + 128, y.data() + 128, 128);
        for (float v : y)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(FiltBiQuad, BufferEdgesAndNoAllocation) {
    FiltBiQuad f;
    f.setPeak(6, 1000, 1);
    float sample = 0.5f;
    f.process(&sample, &sample, 0);
    f.processBlock(&sample, &sample, -3);
    EXPECT_EQ(sample, 0.5f);
    EXPECT_EQ(f.s1, 0.0);

    std::vector<float> buf = zorv::test::noise(4096, 2);
    // Starts after the noise buffer is built, so it covers just the two sample loops, a redesign
    // and the two clearing calls.
    zorv::test::AllocationGuard guard;
    f.process(buf.data(), buf.data(), 4096);
    f.setLowShelf(3, 200, 4);
    f.processBlock(buf.data(), buf.data(), 4096);
    f.reset();
    f.clearState();
}

namespace {

// The cascade takes a block through three stages in one call and must equal three separate process
// calls exactly, state words included.
TEST(FiltBiQuad, CascadeGivesTheResultsOfStagesRunInTurn) {
    SampleRateScope rate(48000.0f);
    const std::vector<float> x = zorv::test::noise(3000, 11, 0.8);
    const auto design = [](std::array<FiltBiQuad, 3>& f) {
        f[0].setHighShelf(-1.44f, 2000.0f, 2.0f);
        f[1].setPeak(7.0f, 58.0f, 6.0f);
        f[2].setPeak(8.5f, 100.0f, 1.0f);
    };
    std::array<FiltBiQuad, 3> apart, together;
    design(apart);
    design(together);
    std::vector<float> a(x.size()), b(x);
    // Uneven blocks, the cascade in place: the state words carry across calls.
    for (size_t pos = 0; pos < x.size();) {
        // The length is 1 where pos is a multiple of 7 and otherwise 333, cut at the end. The 3000
        // samples run as 1, five times 333, 1, four times 333 and a last 1.
        const int n = static_cast<int>(std::min<size_t>(pos % 7 == 0 ? 1 : 333, x.size() - pos));
        apart[0].process(x.data() + pos, a.data() + pos, n);
        apart[1].process(a.data() + pos, a.data() + pos, n);
        apart[2].process(a.data() + pos, a.data() + pos, n);
        processBiquadCascade<3>({&together[0], &together[1], &together[2]}, b.data() + pos, b.data() + pos, n);
        pos += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(apart[k].s1, together[k].s1);
        EXPECT_EQ(apart[k].s2, together[k].s2);
    }
}

// Three independent stages run in one call, each with its own input and output. Stages 0 and 1
// both read the left signal, so sharing an input must not disturb either result.
TEST(FiltBiQuad, SideBySideGivesTheResultsOfStagesRunApart) {
    SampleRateScope rate(44100.0f);
    const std::vector<float> left = zorv::test::noise(3000, 5, 0.8);
    const std::vector<float> right = zorv::test::noise(3000, 6, 0.8);
    const auto design = [](std::array<FiltBiQuad, 3>& f) {
        f[0].setHighPass(0.0f, 700.0f, 4.0f);
        f[1].setLowPass(0.0f, 700.0f, 4.0f);
        f[2].setPeak(6.0f, 3000.0f, 2.0f);
    };
    std::array<FiltBiQuad, 3> apart, together;
    design(apart);
    design(together);
    std::vector<std::vector<float>> a(3, std::vector<float>(left.size())), b = a;
    for (size_t pos = 0; pos < left.size();) {
        const int n = static_cast<int>(std::min<size_t>(pos % 7 == 0 ? 1 : 333, left.size() - pos));
        apart[0].process(left.data() + pos, a[0].data() + pos, n);
        apart[1].process(left.data() + pos, a[1].data() + pos, n);
        apart[2].process(right.data() + pos, a[2].data() + pos, n);
        processBiquadsSideBySide<3>({&together[0], &together[1], &together[2]},
                                    {left.data() + pos, left.data() + pos, right.data() + pos},
                                    {b[0].data() + pos, b[1].data() + pos, b[2].data() + pos}, n);
        pos += static_cast<size_t>(n);
    }
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(a[k], b[k]) << "stage " << k;
        EXPECT_EQ(apart[k].s1, together[k].s1);
        EXPECT_EQ(apart[k].s2, together[k].s2);
    }
}

}  // namespace
