// The up/down sampler and the oversampled chain its owners build:
// up, anti-aliasing FIR, stage, anti-aliasing FIR, down.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FiltAliasing.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::SampleRateScope;

// Up repeats each sample `factor` times and down keeps one per group, so up followed by down gives
// the input back. The count n is in low-rate samples for both calls.
TEST(AudioUpDn, RepeatsAndPicksTheLastOfEachGroup) {
    struct Case {
        std::vector<float> in;
        int factor;
        std::vector<float> up;
    };
    const Case cases[] = {
        {{1, 2, 3}, 2, {1, 1, 2, 2, 3, 3}},
        {{1, 2, 3}, 3, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {{1, 2, 3}, 1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("factor " + std::to_string(c.factor));
        const int n = static_cast<int>(c.in.size());
        std::vector<float> up(c.up.size(), -9.0f);
        AudioUpDn::interleaveUp(c.in.data(), up.data(), c.factor, n);
        EXPECT_EQ(up, c.up);
        std::vector<float> down(c.in.size(), -9.0f);
        AudioUpDn::interleaveDown(up.data(), down.data(), c.factor, n);
        EXPECT_EQ(down, c.in);

        // In place, both ways.
        std::vector<float> buffer(c.up.size(), -9.0f);
        // The buffer has room for factor * n samples with the input in its first n. Up must not
        // overwrite input it has yet to read: with factor 2, writing the second 1 to slot 1 too
        // early would destroy the 2.
        std::copy(c.in.begin(), c.in.end(), buffer.begin());
        AudioUpDn::interleaveUp(buffer.data(), buffer.data(), c.factor, n);
        EXPECT_EQ(buffer, c.up);
        AudioUpDn::interleaveDown(buffer.data(), buffer.data(), c.factor, n);
        // Only the first n samples are the result; what lies behind them is not checked.
        EXPECT_EQ(std::vector<float>(buffer.begin(), buffer.begin() + n), c.in);
    }
    // Down keeps the last sample of each group.
    const std::vector<float> six = {1, 2, 3, 4, 5, 6};
    std::vector<float> three(3);
    AudioUpDn::interleaveDown(six.data(), three.data(), 2, 3);
    EXPECT_EQ(three, (std::vector<float>{2, 4, 6}));
}

TEST(AudioUpDn, WritesNothingForNoSamplesOrNoFactor) {
    const float in[3] = {1, 2, 3};
    for (auto [factor, n] : {std::pair{2, 0}, std::pair{2, -1}, std::pair{0, 3}, std::pair{-2, 3}}) {
        float out[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
        AudioUpDn::interleaveUp(in, out, factor, n);
        AudioUpDn::interleaveDown(in, out, factor, n);
        for (float v : out)
            EXPECT_EQ(v, -9.0f) << "factor " << factor << ", n " << n;
    }
}

namespace {

// A test-local owner chain, in the owners' order.
struct Chain {
    // Both the sample ratio and the type given to the two filters.
    int factor;
    AudioUpDn updn;
    FiltAliasing before, after;
    // Not owned; while null, the stage is skipped and only the filters act.
    AudioNonLinearCurve* curve = nullptr;
    std::vector<float> scratch;

    // Scratch holds 12288 samples, so factor * n must stay within that: up to 4096 input samples
    // per call at factor 3.
    explicit Chain(int f) : factor(f), scratch(static_cast<size_t>(3 * 4096)) {
        before.setType(f);
        after.setType(f);
    }
    void process(const float* in, float* out, int n) {
        float* s = scratch.data();
        updn.interleaveUp(in, s, factor, n);
        before.process(s, s, factor * n);
        if (curve)
            curve->processPolynomial(s, s, factor * n);
        after.process(s, s, factor * n);
        updn.interleaveDown(s, out, factor, n);
    }
};

// Magnitude of the DFT bin at frequency f over a window of whole periods.
double binMagnitude(const float* x, int n, double f, double rate) {
    std::complex<double> acc = 0.0;
    const double w = 2.0 * std::numbers::pi * f / rate;
    for (int i = 0; i < n; ++i)
        acc += static_cast<double>(x[i]) * std::polar(1.0, -w * i);
    // Scaled so that a sine gives its amplitude: 0.5 in, 0.5 out. With whole periods in the
    // window, other tones do not leak into the bin.
    return 2.0 * std::abs(acc) / n;
}

}  // namespace

// Repeating a constant leaves it constant, so each filter only multiplies it by the sum of its
// taps. Two passes at factor 2 give 1.0766 * 1.0766, about 1.1591.
TEST(OversampledChain, DcSettlesAtTheProductOfTheSums) {
    for (auto [factor, expected] : {std::pair{2, 1.0766 * 1.0766}, std::pair{3, 0.9943 * 0.9943}}) {
        SampleRateScope scope(44100.0f);
        Chain chain(factor);
        const std::vector<float> in = zorv::test::constant(256, 1.0f);
        std::vector<float> out(in.size());
        // Filter state carries over between calls, so the last sample is taken after 1024 inputs,
        // when the start-up has died away.
        for (int i = 0; i < 4; ++i)
            chain.process(in.data(), out.data(), 256);
        EXPECT_NEAR(out.back(), expected, 2e-5) << "factor " << factor;
    }
}

TEST(OversampledChain, TubeCurveHarmonicsDoNotFoldBack) {
    // 7 kHz at 44 100 Hz: its 4th harmonic (28 kHz) folds to 16.1 kHz. A
    // window of 4410 samples holds whole periods of both.
    const double rate = 44100.0, f0 = 7000.0, fold = 16100.0;
    // The first 4410 samples are left out of the measurement. The window then holds 700 periods of
    // 7 kHz and 1610 of 16.1 kHz.
    const int window = 4410, settle = 4410;
    SampleRateScope scope(static_cast<float>(rate));
    AudioNonLinearCurve curve;
    curve.setOffset(0.0f);
    curve.selectCurve(0);  // "12AX7"; amplitude 0.5 stays inside its clamp
    const std::vector<float> in = zorv::test::sine(f0, rate, settle + window, 0.5);

    std::vector<float> direct(in.size());
    curve.processPolynomial(in.data(), direct.data(), static_cast<int>(in.size()));
    // Relative to the fundamental, so a different overall gain in the chain does not affect the
    // comparison.
    const double directDb = zorv::test::toDb(binMagnitude(direct.data() + settle, window, fold, rate) /
                                             binMagnitude(direct.data() + settle, window, f0, rate));

    // At the doubled rate, 88.2 kHz, the 28 kHz harmonic lies below half the rate and does not
    // fold, so the second filter can remove it before down drops samples.
    Chain chain(2);
    chain.curve = &curve;
    std::vector<float> out(in.size());
    // Twenty blocks of 441, so the result also depends on filter state surviving between calls.
    for (int pos = 0; pos < settle + window; pos += 441)
        chain.process(in.data() + pos, out.data() + pos, 441);
    const double chainDb = zorv::test::toDb(binMagnitude(out.data() + settle, window, fold, rate) /
                                            binMagnitude(out.data() + settle, window, f0, rate));

    EXPECT_NEAR(directDb, -40.0, 3.0);  // the fold oversampling has to remove
    // With the direct fold at -40 dB, the chain has to reach -70 dB or lower.
    EXPECT_LE(chainDb, directDb - 30.0) << "direct " << directDb << " dB, chain " << chainDb << " dB";
}
