/*
 * Checks a first-order filter object that offers a low-pass, a high-pass and a DC blocker, each
 * with a coefficient of its own. Cutoffs become coefficients at the sample rate in force during
 * the call, so a change of rate needs a refresh. The tests compare the loops with hand-written
 * recurrences and take snapshots of the fields to show what a call changed or left alone.
 */
#include "dsp/framework/FiltOnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::SampleRateScope;

namespace {

constexpr double kTwoPi = static_cast<double>(6.2831855f);

// The defaulted comparison is exact on the seven floats, so a NaN in one of them makes a snapshot
// unequal even to itself.
struct Fields {
    float b0, a1, dcCoeff, hpCoeff, x1, y1, cutoffHz;
    bool operator==(const Fields&) const = default;
};
Fields fieldsOf(const FiltOnePole& f) { return {f.b0, f.a1, f.dcCoeff, f.hpCoeff, f.x1, f.y1, f.cutoffHz}; }

}  // namespace

TEST(FiltOnePole, CutoffDesignAtEveryRate) {
    // The rows are 1 - exp(-2π * 100 / rate): at 44100 the exponent is -0.0142476 and b0 is
    // 0.0141466.
    const struct {
        float rate;
        double b0;
    } rows[] = {{32000, 0.0194434}, {44100, 0.0141466}, {48000, 0.0130047}, {88200, 0.0070985}, {96000, 0.0065236}};
    for (const auto& row : rows) {
        SampleRateScope scope(row.rate);
        SCOPED_TRACE(row.rate);
        FiltOnePole f;
        f.setCutoff(100);
        EXPECT_NEAR(f.b0, row.b0, 5e-8);
        EXPECT_NEAR(f.a1, -(1.0 - row.b0), 1.5e-7);  // table rounding plus one float step
        EXPECT_EQ(f.cutoffHz, 100.0f);
        // A low-pass: unity at DC, -3 dB near the cutoff.
        const double dc = f.b0 / (1.0 + f.a1);
        // 1 + a1 is a small difference of near-equal numbers, 0.0065 at 96 kHz, so a rounding of
        // 3e-8 in a1 already moves the quotient by about 5e-6.
        EXPECT_NEAR(dc, 1.0, 1e-5);
        EXPECT_NEAR(zorv::test::biquadMagnitude(f.b0, 0, 0, f.a1, 0, 100, row.rate), std::sqrt(0.5), 2e-3);

        f.setHighPassCutoff(30);
        EXPECT_NEAR(f.hpCoeff, std::exp(-kTwoPi * 30 / row.rate), 1e-7);
        f.setDcBlockCutoff(10);
        EXPECT_NEAR(f.dcCoeff, std::exp(-kTwoPi * 10 / row.rate), 1e-6);
    }
    SampleRateScope scope(44100);
    FiltOnePole f;
    f.setCutoff(100);
    EXPECT_NEAR(-f.a1, 0.985853, 1e-6);
}

TEST(FiltOnePole, PolesAndTheirForms) {
    // b0 is 1 - |p|: the pole -0.5 gives 0.5, where 1 - p would give 1.5. With that pole the gain
    // of process at DC is 0.5 / 1.5, not 1.
    const struct {
        float p, a1, b0;
    } poles[] = {{-0.5f, 0.5f, 0.5f}, {0.3f, -0.3f, 0.7f}, {0.0f, 0.0f, 1.0f}};
    for (const auto& row : poles) {
        FiltOnePole f;
        f.setPole(row.p);
        EXPECT_FLOAT_EQ(f.a1, row.a1);
        EXPECT_FLOAT_EQ(f.b0, row.b0);
    }

    // process is y = b0·x − a1·y1; step is y1 + b0·(x − y1) and ignores a1.
    // With a negative pole they part ways, as designed.
    const std::vector<float> x = {1, 0.5f, -0.25f, 0, 2};
    FiltOnePole p, s;
    p.setPole(-0.5f);
    s.setPole(-0.5f);
    std::vector<float> y(x.size());
    p.process(x.data(), y.data(), static_cast<int>(x.size()));
    float yp = 0, ys = 0;
    // After a first output of 0.5 from both, the input 0.5 gives 0.25 - 0.25 = 0 from process and
    // 0.5 from step.
    for (size_t i = 0; i < x.size(); ++i) {
        yp = 0.5f * x[i] - 0.5f * yp;
        ys = ys + 0.5f * (x[i] - ys);
        EXPECT_FLOAT_EQ(y[i], yp) << i;
        EXPECT_FLOAT_EQ(s.step(x[i]), ys) << i;
    }
    EXPECT_EQ(p.y1, y.back());
}

TEST(FiltOnePole, HighPassAndDcBlockerRecurrences) {
    FiltOnePole dc;
    dc.setDcCoeff(0.995f);
    std::vector<float> ones(300, 1.0f), y(300);
    dc.processDcBlock(ones.data(), y.data(), 150);
    dc.processDcBlock(ones.data() + 150, y.data() + 150, 150);  // carries on across blocks
    // A constant 1 gives 1 first and then shrinks by 0.995 per sample, to about 0.223 at n = 299;
    // history lost at the block border would restart it at 1.
    for (int n = 0; n < 300; ++n)
        EXPECT_NEAR(y[n], std::pow(0.995, n), 2e-6) << n;

    FiltOnePole hp;
    hp.setHighPassCutoff(200);
    const std::vector<float> x = zorv::test::noise(200, 4);
    std::vector<float> out = x;
    hp.processHighPass(out.data(), out.data(), 200);  // in place
    double x1 = 0, y1 = 0;
    for (int i = 0; i < 200; ++i) {
        // The coefficient scales the whole sum here, whereas the DC blocker scales just the old
        // output.
        y1 = (x[i] - x1 + y1) * hp.hpCoeff;
        x1 = x[i];
        EXPECT_NEAR(out[i], y1, 1e-5) << i;
    }
    EXPECT_EQ(hp.x1, x.back());
}

TEST(FiltOnePole, NewResetAndRefresh) {
    const std::vector<float> x = zorv::test::noise(64, 8);
    std::vector<float> y(x.size());
    FiltOnePole f;
    f.process(x.data(), y.data(), 64);
    EXPECT_EQ(y, x);

    f.setCutoff(2500);
    f.setHighPassCutoff(40);
    f.setDcBlockCutoff(5);
    f.processHighPass(x.data(), y.data(), 64);
    f.reset();
    EXPECT_EQ(fieldsOf(f), fieldsOf(FiltOnePole()));
    EXPECT_EQ(f.cutoffHz, 100.0f);

    FiltOnePole r;
    {
        SampleRateScope scope(44100);
        r.setCutoff(1000);
    }
    SampleRateScope scope(96000);
    // Redoes the design from the recorded cutoff at the rate now in force, so the result matches
    // setCutoff(1000) made at 96 kHz.
    r.refresh();
    FiltOnePole direct;
    direct.setCutoff(1000);
    EXPECT_EQ(fieldsOf(r), fieldsOf(direct));
}

TEST(FiltOnePole, BadCutoffsAndBufferEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    FiltOnePole f;
    f.setCutoff(500);
    f.setHighPassCutoff(500);
    f.setDcBlockCutoff(500);
    const Fields before = fieldsOf(f);
    for (float bad : {nan, inf, -inf}) {
        f.setCutoff(bad);
        f.setHighPassCutoff(bad);
        f.setDcBlockCutoff(bad);
        EXPECT_EQ(fieldsOf(f), before);
    }

    // Negative: designed as 0 Hz, a low-pass that holds its last output.
    f.setState(0.75f);
    f.setCutoff(-20);
    // With b0 = 0 and a1 = -1 the recurrence is y = y1, so the noise has no effect on the held
    // 0.75.
    EXPECT_EQ(f.b0, 0.0f);
    EXPECT_EQ(f.a1, -1.0f);
    std::vector<float> x = zorv::test::noise(32, 1);
    f.process(x.data(), x.data(), 32);
    for (float v : x)
        EXPECT_EQ(v, 0.75f);
    f.setHighPassCutoff(-1);
    EXPECT_EQ(f.hpCoeff, 1.0f);

    // Above Nyquist the pole only tends to 0: kept, and harmless.
    f.setCutoff(1e6f);
    EXPECT_EQ(f.cutoffHz, 1e6f);
    EXPECT_NEAR(f.b0, 1.0f, 1e-6);

    const Fields kept = fieldsOf(f);
    float s = 3;
    f.process(&s, &s, 0);
    f.processHighPass(&s, &s, -1);
    f.processDcBlock(&s, &s, 0);
    EXPECT_EQ(s, 3.0f);
    EXPECT_EQ(fieldsOf(f), kept);
}
