/*
 * Renders a test signal together with a separate key, then compares the samples or reads the three
 * detectors. The gate splits the key into bands; each detector holds its band against the
 * threshold and moves a gain toward 1 or 0, and these gains scale the matching bands of the input
 * before they are summed. Filter states and gains carry over from one render to the next, so
 * several tests open the gate with one call and watch it close in the following one.
 */
#include "dsp/pedals/dynamics/fxNoisegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderKeyed;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The share of the remaining distance that a gain covers in one sample. After n samples exp(-2 pi
// hz n / rate) of the distance is left, which gives the decay figures expected further down.
double coefficient(double hz, double rate) { return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate); }

// Starts at index from, so a test can leave out the stretch where the gate still settles. An empty
// range gives 0.
double peakOf(const std::vector<float>& x, size_t from = 0) {
    double peak = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<double>(x[i])));
    return peak;
}

// A key that holds every band open: a tone at Nyquist (±0.01), whose bands
// alternate at constant levels, all at least twice the default threshold, so
// no sample reads as closed. Its filter tails are short: a band it leaves
// closes within about 16 samples.
std::vector<float> openingKey(int frames) {
    std::vector<float> key(static_cast<size_t>(frames));
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = i % 2 ? -0.01f : 0.01f;
    return key;
}

class Noisegate : public testing::Test {
private:
    // Built before the test body runs, so a gate made there computes its coefficients for 44100
    // Hz.
    SampleRateScope rate_{44100.0f};
};

TEST_F(Noisegate, BothIdsMakeTheMonoThreeParameterGate) {
    for (const char* id : {"Noisegate", "zorv.noisegate"}) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        // Has to stop the test on failure, because the next checks go through the pointer.
        ASSERT_NE(dynamic_cast<fxNoisegate*>(fx.get()), nullptr) << id;
        EXPECT_EQ(fx->getNumParameters(), 3) << id;
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << id;
        EXPECT_EQ(fx->getParameter(0), 0.01f) << id;
        EXPECT_EQ(fx->getParameter(1), 0.01f) << id;
        EXPECT_EQ(fx->getParameter(2), 0.0f) << id;
    }
}

// The threshold rises from 0.0001 (-80 dB) at 0 to 0.0024971 (about -52 dB) at 1. Values outside
// that range act as the nearer end, and NaN acts as 0.
TEST_F(Noisegate, ThresholdCurve) {
    const struct {
        float v;
        double linear;
    } rows[] = {{0.0f, 0.0001}, {0.01f, 0.00010911}, {0.5f, 0.00081098}, {1.0f, 0.0024971},
                // Limited at use, stored as given.
                {-1.0f, 0.0001}, {2.0f, 0.0024971}, {kNaN, 0.0001}};
    for (const auto& row : rows) {
        fxNoisegate gate;
        gate.setParameter(fxNoisegate::kThreshold, row.v);
        EXPECT_NEAR(gate.thresholdLinear(), row.linear, 5e-5 * row.linear) << row.v;
        for (const GateDetector* d : {&gate.detectHigh(), &gate.detectMid(), &gate.detectLow()})
            EXPECT_EQ(d->threshold, gate.thresholdLinear()) << row.v;
        const float stored = gate.getParameter(fxNoisegate::kThreshold);
        // NaN is not equal to itself, so the row that stores it needs the second condition.
        EXPECT_TRUE(stored == row.v || (std::isnan(stored) && std::isnan(row.v))) << row.v;
    }
}

// The expected speeds lie on straight lines from 15 to 145, 7 to 77 and 2 to 22 Hz. At 0.01 the
// high band gets 15 + 0.01 * 130 = 16.3 Hz.
TEST_F(Noisegate, SpeedSetsTheBandCoefficients) {
    fxNoisegate gate;
    // 16.3, 7.7 and 2.2 Hz at the default 0.01.
    EXPECT_NEAR(gate.detectHigh().coef, 0.0023197, 1e-7);
    EXPECT_NEAR(gate.detectMid().coef, 0.0010965, 1e-7);
    EXPECT_NEAR(gate.detectLow().coef, 0.00031340, 1e-8);
    gate.setParameter(fxNoisegate::kSpeed, 1.0f);
    EXPECT_NEAR(gate.detectHigh().coef, 0.020447, 1e-6);
    EXPECT_FLOAT_EQ(gate.detectHigh().coef, static_cast<float>(coefficient(145.0, 44100.0)));
    EXPECT_FLOAT_EQ(gate.detectMid().coef, static_cast<float>(coefficient(77.0, 44100.0)));
    EXPECT_FLOAT_EQ(gate.detectLow().coef, static_cast<float>(coefficient(22.0, 44100.0)));
    // Below 0 would make a coefficient negative and the gains diverge.
    gate.setParameter(fxNoisegate::kSpeed, -5.0f);
    EXPECT_FLOAT_EQ(gate.detectHigh().coef, static_cast<float>(coefficient(15.0, 44100.0)));
    EXPECT_EQ(gate.getParameter(fxNoisegate::kSpeed), -5.0f);
}

// An open sample moves the gain from 0 to 0 + 0.25 * (1 - 0) = 0.25, a closed one leaves it at 0.
// The comparison uses the magnitude and includes equality, so t and -t open while the next float
// below t does not. Coefficients that are powers of two keep the results exact.
TEST(GateDetector, KeyExactlyAtTheThresholdOpens) {
    const float t = 0.00081098f;
    const struct {
        float x;
        float gain;
    } rows[] = {{t, 0.25f}, {-t, 0.25f}, {std::nextafter(t, 0.0f), 0.0f}, {0.0f, 0.0f}};
    for (const auto& row : rows) {
        GateDetector d{t, 0.25f, 0.0};
        float out = -1.0f;
        d.process(&row.x, &out, 1);
        EXPECT_EQ(out, row.gain) << row.x;
        EXPECT_EQ(d.gain, row.gain) << row.x;
        // The gate's three-band pass does the same for each band.
        GateDetector h{t, 0.25f, 0.0}, m{t, 0.5f, 0.0}, l{t, 0.125f, 0.0};
        // The call replaces the key samples with the gains in place. Three different coefficients
        // make a mix-up between bands visible.
        float bands[] = {row.x, row.x, row.x};
        detectGateBands(h, m, l, &bands[0], &bands[1], &bands[2], 1);
        EXPECT_EQ(bands[0], row.gain) << row.x;
        EXPECT_EQ(bands[1], 2.0f * row.gain) << row.x;
        EXPECT_EQ(bands[2], 0.5f * row.gain) << row.x;
    }
}

TEST_F(Noisegate, OpenGatePassesTheInputAndTheHighBandClosesFirst) {
    fxNoisegate gate;
    enable(gate);
    const int second = 44100;
    const std::vector<float> input = zorv::test::pluck(110.0, 44100.0, 2 * second, 0.5);
    const std::vector<float> out = renderKeyed(gate, input, openingKey(2 * second));
    for (const GateDetector* d : {&gate.detectHigh(), &gate.detectMid(), &gate.detectLow()})
        EXPECT_GT(d->gain, 1.0 - 1e-7);
    // The three bands add up to the input again.
    double worst = 0.0;
    // The first second is left out because the low band opens slowest: at 2.2 Hz exp(-13.8), about
    // 1e-6, of its gain is still missing after one second.
    for (size_t i = static_cast<size_t>(second); i < input.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(out[i]) - input[i]));
    EXPECT_LE(worst, 1e-6 * peakOf(input, static_cast<size_t>(second)));

    // 50 ms of silent key: each band decays by its own speed.
    renderKeyed(gate, std::vector<float>(2205, 0.1f), std::vector<float>(2205, 0.0f));
    // What is left after 0.05 s is exp(-2 pi hz 0.05): exp(-5.12) at 16.3 Hz, exp(-2.42) at 7.7 Hz
    // and exp(-0.69) at 2.2 Hz. The 5 percent covers the key filter tails, as 16 samples more of
    // open gate change the high band by about 4 percent.
    EXPECT_NEAR(gate.detectHigh().gain, 0.0060, 0.0060 * 0.05);
    EXPECT_NEAR(gate.detectMid().gain, 0.089, 0.089 * 0.05);
    EXPECT_NEAR(gate.detectLow().gain, 0.50, 0.50 * 0.05);
}

TEST_F(Noisegate, TheKeyDecidesNotTheInput) {
    fxNoisegate gate;
    enable(gate);
    const int n = 66150;
    const std::vector<float> loud = zorv::test::pluck(82.41, 44100.0, n, 0.8);
    const std::vector<float> silence(static_cast<size_t>(n), 0.0f);

    // A loud key over a silent input: exact silence.
    const std::vector<float> quiet = renderKeyed(gate, silence, openingKey(n));
    EXPECT_EQ(peakOf(quiet), 0.0);
    // The gate is open now; a silent key closes it on a loud input: the
    // slowest band is down by 10^-6 after a second.
    const std::vector<float> closing = renderKeyed(gate, loud, silence);
    // After 10 ms the low band still has about 0.87 of its gain, so the gate must fade rather than
    // cut.
    EXPECT_GT(peakOf(std::vector<float>(closing.begin(), closing.begin() + 441)), 0.1);
    // Both peaks start at the same sample, so the natural decay of the pluck does not pass for
    // closing.
    EXPECT_LT(peakOf(closing, 44100), 1e-5 * peakOf(loud, 44100));
}

TEST_F(Noisegate, WithoutAKeyItKeysOnTheInput) {
    fxNoisegate keyed, unkeyed;
    enable(keyed);
    enable(unkeyed);
    const std::vector<float> x = zorv::test::pluck(196.0, 44100.0, 8192, 0.5);
    std::vector<float> key = x, in1 = x, in2 = x, out1(x.size()), out2(x.size());
    float* i1[] = {in1.data()};
    float* o1[] = {out1.data()};
    float* k1[] = {key.data()};
    float* i2[] = {in2.data()};
    float* o2[] = {out2.data()};
    // A missing key comes in two forms: an array holding a null channel here, and no array at all
    // in the second block.
    float* k2[] = {nullptr};
    keyed.processBlock(FxBlock{1, 8192, i1, o1, k1});
    unkeyed.processBlock(FxBlock{1, 4096, i2, o2, k2});
    float* i3[] = {in2.data() + 4096};
    float* o3[] = {out2.data() + 4096};
    unkeyed.processBlock(FxBlock{1, 4096, i3, o3, nullptr});
    // Exact equality also requires that cutting the signal into two blocks leaves no trace.
    EXPECT_EQ(out1, out2);
    EXPECT_GT(peakOf(out1), 0.1);
}

TEST_F(Noisegate, LongBlocksRunInPieces) {
    fxNoisegate whole, pieces;
    enable(whole);
    enable(pieces);
    const int n = 10000;
    const std::vector<float> x = zorv::test::pluck(146.8, 44100.0, n, 0.5);
    const std::vector<float> key = openingKey(n);
    // 10000 is no multiple of 512, so the second render ends on a short block of 272 frames.
    EXPECT_EQ(renderKeyed(whole, x, key, n), renderKeyed(pieces, x, key, 512));
}

TEST_F(Noisegate, EmptyBlocksAndParameterTwoChangeNothing) {
    fxNoisegate plain, touched;
    enable(plain);
    enable(touched);
    const int n = 22050;
    const std::vector<float> x = zorv::test::pluck(110.0, 44100.0, n, 0.5);
    const std::vector<float> key = zorv::test::pluck(110.0, 44100.0, n, 0.01, 3);
    const std::vector<float> a = renderKeyed(plain, x, key);

    touched.setParameter(2, 0.9f);
    EXPECT_EQ(touched.getParameter(2), 0.9f);
    float sample = 0.5f, result = 7.0f;
    float* in[] = {&sample};
    float* out[] = {&result};
    float* aux[] = {&sample};
    // With zero frames the output must keep its 7, and the identical render afterwards shows that
    // no filter state or gain moved either.
    touched.processBlock(FxBlock{1, 0, in, out, aux});
    EXPECT_EQ(result, 7.0f);
    EXPECT_EQ(renderKeyed(touched, x, key), a);
}

TEST_F(Noisegate, NewRateMovesCutoffsAndKeepsStatesAndGains) {
    fxNoisegate gate;
    enable(gate);
    const int n = 4410;
    renderKeyed(gate, zorv::test::pluck(110.0, 44100.0, n, 0.5), openingKey(n));
    const float state = gate.keySplitHigh().y1;
    const double gains[] = {gate.detectHigh().gain, gate.detectMid().gain, gate.detectLow().gain};
    // A state of 0 would let the later check pass even if the rate change cleared the filters.
    ASSERT_NE(state, 0.0f);

    // The shared rate has to change first, since the gate is told of a new rate without being
    // given it. The high coefficient then falls from 0.0023197 to about 0.001066.
    LibCommon::setSharedSampleRate(96000.0f);
    gate.sampleRateChanged();
    EXPECT_FLOAT_EQ(gate.keySplitHigh().b0, static_cast<float>(1.0 - std::exp(-6.2831855 * 1000.0 / 96000.0)));
    EXPECT_FLOAT_EQ(gate.keySplitLow().b0, static_cast<float>(1.0 - std::exp(-6.2831855 * 300.0 / 96000.0)));
    EXPECT_FLOAT_EQ(gate.detectHigh().coef, static_cast<float>(coefficient(16.3, 96000.0)));
    EXPECT_FLOAT_EQ(gate.detectLow().coef, static_cast<float>(coefficient(2.2, 96000.0)));
    EXPECT_EQ(gate.keySplitHigh().y1, state);
    EXPECT_EQ(gate.detectHigh().gain, gains[0]);
    EXPECT_EQ(gate.detectMid().gain, gains[1]);
    EXPECT_EQ(gate.detectLow().gain, gains[2]);
}

}  // namespace
