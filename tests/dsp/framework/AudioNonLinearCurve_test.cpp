/*
 * Checks a waveshaper that offers several curve forms over one shared set of coefficients, gains,
 * offset and clamp limits. Setters and built-in records fill those fields, and a process function
 * then reads the ones its form needs. Since the fields are shared, loading one form can leave
 * values of another in place, and several tests hold exactly which fields change. The order
 * matters for the offset: it moves the zero point when a polynomial curve is loaded after it, not
 * when it is set on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/framework/AudioNonLinearCurve.h"

namespace {

using Curve = AudioNonLinearCurve;

// Runs one sample through whichever process form is passed in, so the tests can treat the forms
// alike.
float run(void (Curve::*form)(const float*, float*, int) const noexcept, const Curve& c, float x) {
    float y = 0.0f;
    (c.*form)(&x, &y, 1);
    return y;
}
float poly(const Curve& c, float x) { return run(&Curve::processPolynomial, c, x); }

// Every field a setter may touch, for "nothing changed" checks.
std::vector<double> fields(const Curve& c) {
    // Pointers are converted to numbers so that a single vector comparison also covers the
    // selected records.
    return {c.c0, c.c1, c.c2, c.c3, c.c4, c.d0, c.d1, c.d2, c.d3, c.inGain, c.offset, c.outGain, c.lo, c.hi,
            c.zeroShift, static_cast<double>(c.mode),
            static_cast<double>(reinterpret_cast<std::uintptr_t>(c.curveRecord)),
            static_cast<double>(reinterpret_cast<std::uintptr_t>(c.rationalRecord))};
}

// The polynomial of the 12AX7 record at u, in double.
double ax7(double u) {
    // The first five entries of a record are the coefficients in rising powers; the last two are
    // the clamp limits lo and hi.
    const float* r = Curve::kCurves[0];
    return r[0] + r[1] * u + r[2] * u * u + r[3] * u * u * u + r[4] * u * u * u * u;
}

}  // namespace

TEST(AudioNonLinearCurve, BuiltInRecords) {
    const float curves[3][7] = {
        {0.479884f, -1.74585f, -1.463262f, 0.824146f, 1.066263f, -0.61768f, 0.83328f},
        {0.4f, -1.5f, -1.2f, 0.884f, 1.066f, -0.6325f, 0.7511f},
        {0.35f, -1.3f, -1.1f, 1.8f, 2.166f, -0.4534f, 0.4966f},
    };
    const float rational[4][7] = {
        {0.492f, -2.2f, 1.0f, -0.6479f, 1.662f, -1.0f, 1.0f},
        {0.492064f, -2.206259f, 1.0f, -0.647866f, 1.362062f, -0.60028f, 1.0f},
        {0.492f, -2.2f, 1.0f, -0.6479f, 1.962f, -1.0f, 1.0f},
        {0.492f, -2.2f, 1.0f, -0.6479f, 3.162f, -1.0f, 1.0f},
    };
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Curve::kCurves[i][k], curves[i][k]) << i << "," << k;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Curve::kRationalCurves[i][k], rational[i][k]) << i << "," << k;

    // Loading takes the record's fields; the rational one leaves c2..c4 and d3.
    Curve c;
    c.selectCurve(2);
    EXPECT_EQ(c.curveRecord, Curve::kCurves[2]);
    EXPECT_EQ(c.c4, 2.166f);
    EXPECT_EQ(c.lo, -0.4534f);
    EXPECT_EQ(c.hi, 0.4966f);
    // Set by hand to a value the rational record does not hold, so an overwrite would show below.
    c.d3 = 0.5f;
    c.selectRationalCurve(1);
    EXPECT_EQ(c.rationalRecord, Curve::kRationalCurves[1]);
    EXPECT_EQ(c.c0, 0.492064f);
    EXPECT_EQ(c.c1, -2.206259f);
    EXPECT_EQ(c.d2, 1.362062f);
    EXPECT_EQ(c.lo, -0.60028f);
    // Still the value from polynomial record 2, as is c4 below.
    EXPECT_EQ(c.c2, -1.1f);
    EXPECT_EQ(c.c4, 2.166f);
    EXPECT_EQ(c.d3, 0.5f);
}

// The curve is shifted by its own value at the offset, so silence in gives silence out. For an
// offset of 0.123 the polynomial without its constant is -0.2351, and c0 becomes 0.2351.
TEST(AudioNonLinearCurve, RezeroingPutsTheOperatingPointAtZero) {
    const struct {
        float offset;
        double c0;
    } cases[] = {{0.0f, 0.0}, {0.123f, 0.2350995}, {0.12328f, 0.23567654}, {0.53f, 1.1295009}, {-0.2f, -0.2857523}};
    const float* r = Curve::kCurves[0];
    for (const auto& k : cases) {
        SCOPED_TRACE("offset " + std::to_string(k.offset));
        Curve selected;
        // The offset has to come before selectCurve, which uses it to find the shift.
        selected.setOffset(k.offset);
        selected.selectCurve(0);
        Curve set;
        set.setCurve(1.0f, 1.0f, k.offset, r[5], r[6], r[0], r[1], r[2], r[3], r[4]);
        for (const Curve* c : {&selected, &set}) {
            EXPECT_NEAR(c->c0, k.c0, 1e-6);
            EXPECT_NEAR(c->zeroShift, -ax7(k.offset), 1e-6);
            EXPECT_NEAR(poly(*c, 0.0f), 0.0, 1e-6);
            // Without an offset the constant is subtracted from itself, so the result is exactly 0
            // and not merely close.
            if (k.offset == 0.0f) {
                EXPECT_EQ(c->c0, 0.0f);
                EXPECT_EQ(poly(*c, 0.0f), 0.0f);
            }
        }
    }
}

TEST(AudioNonLinearCurve, OnlyTheRezeroingSettersMoveC0) {
    Curve c;
    c.selectCurve(0);
    c.setOffset(0.3f);  // no re-zeroing
    EXPECT_EQ(c.c0, 0.0f);
    EXPECT_EQ(c.offset, 0.3f);

    // Gives the same c0 as an offset of -0.2 does in the test above, even though the stored offset
    // stays 0.3.
    c.rezeroAt(-0.2f);  // at v, offset untouched
    EXPECT_NEAR(c.c0, -0.2857523, 1e-6);
    EXPECT_EQ(c.offset, 0.3f);

    // The cubic and rational setters store c0 as given, so silence may come out as a constant
    // level.
    c.setCubic(2.0f, 3.0f, 0.1f, -0.5f, 0.5f, 0.7f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(c.c0, 0.7f);
    EXPECT_EQ(c.inGain, 2.0f);
    EXPECT_EQ(c.outGain, 3.0f);
    c.setRational(1.0f, 1.0f, 0.25f, -1.0f, 1.0f, 0.9f, 0.1f, 1.0f, 0.2f, 0.3f);
    EXPECT_EQ(c.c0, 0.9f);
    c.selectRationalCurve(0);
    EXPECT_EQ(c.c0, 0.492f);

    // Non-zero values in the two coefficients that clearing leaves alone.
    c.c4 = 4.0f;
    c.d3 = 5.0f;
    c.clearCoefficients();
    for (float v : {c.c0, c.c1, c.c2, c.c3, c.d0, c.d1, c.d2})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(c.c4, 4.0f);
    EXPECT_EQ(c.d3, 5.0f);
}

// There are three polynomial and four rational records, so 3 and 4 are the first indices past the
// end.
TEST(AudioNonLinearCurve, SelectOutsideTheRecordsIsIgnored) {
    Curve c;
    c.setOffset(0.2f);
    c.selectCurve(1);
    c.selectRationalCurve(3);
    const auto before = fields(c);
    for (int i : {-1, 3, 1000})
        c.selectCurve(i);
    for (int i : {-1, 4, 1000})
        c.selectRationalCurve(i);
    EXPECT_EQ(fields(c), before);
}

TEST(AudioNonLinearCurve, ClampLimitsTheShiftedInput) {
    Curve c;
    c.selectCurve(0);  // offset 0, gains 1
    // With gain 1 and offset 0 the first input is the upper limit itself, so every larger one must
    // give the same result.
    for (float x : {0.83328f, 0.9f, 1.0f, 50.0f, std::numeric_limits<float>::infinity()})
        EXPECT_NEAR(poly(c, x), -1.4798844, 1e-6) << x;
    for (float x : {-0.61768f, -0.7f, -1.0f, -50.0f, -std::numeric_limits<float>::infinity()})
        EXPECT_NEAR(poly(c, x), 0.4810896, 1e-6) << x;
    // Inside the clamp the polynomial is the record's, re-zeroed.
    EXPECT_NEAR(poly(c, 0.4f), ax7(0.4) - ax7(0.0), 1e-6);
    // A NaN sample meets the clamp and comes out as the value at lo.
    EXPECT_EQ(poly(c, std::numeric_limits<float>::quiet_NaN()), poly(c, -1.0f));

    // lo > hi: lo wins for every input.
    c.lo = 0.5f;
    c.hi = -0.5f;
    const float atLo = static_cast<float>(ax7(0.5) - ax7(0.0));
    for (float x : {-10.0f, -0.5f, 0.0f, 0.5f, 10.0f}) {
        EXPECT_NEAR(poly(c, x), atLo, 1e-6) << x;
        // The cubic form stops at the third power, and c0 is 0 after re-zeroing, so neither c0 nor
        // c4 appears in the expected value.
        EXPECT_NEAR(run(&Curve::processCubic, c, x), c.c1 * 0.5 + c.c2 * 0.25 + c.c3 * 0.125, 1e-6) << x;
    }
}

TEST(AudioNonLinearCurve, RationalIgnoresD0AndDividesInDouble) {
    Curve c;
    c.setRational(1.3f, 0.7f, 0.1f, -1.0f, 1.0f, 0.492f, -2.2f, 0.0f, -0.6479f, 1.662f);
    Curve five = c;
    five.d0 = 5.0f;
    for (float x : {-2.0f, -0.6f, -0.1f, 0.0f, 0.05f, 0.3f, 0.8f, 2.0f}) {
        const float y = run(&Curve::processRational, c, x);
        EXPECT_EQ(y, run(&Curve::processRational, five, x)) << x;
        // Gain and offset are applied before the clamp, so the limits refer to the shifted input.
        const double u = std::max(-1.0f, std::min(x * 1.3f + 0.1f, 1.0f));
        // The denominator's constant is a fixed 1.0 although d0 was set to 0. For x = 0, u is 0.1
        // and the result is 0.272/0.95183·0.7 = 0.200.
        const float q = static_cast<float>((-2.2f * u + 0.492f) / (1.662f * u * u + -0.6479f * u + 1.0));
        EXPECT_FLOAT_EQ(y, q * 0.7f) << x;
    }
    // Every input at or beyond a limit gives the limit's value.
    EXPECT_EQ(run(&Curve::processRational, c, 5.0f), run(&Curve::processRational, c, 100.0f));
}

TEST(AudioNonLinearCurve, SymmetricFormsAreOdd) {
    // The drive clipping set many pedals share, and a cubic one.
    Curve quad;
    // The arguments are input gain, output gain, c0 to c2 and d0 to d2; the cubic call below adds
    // c3 and d3.
    quad.setSymmetricQuadratic(1.5f, 0.8f, 0.0f, 0.5f, -0.141477108f, 0.00118727877f, 0.26020661f, -0.0825595036f);
    Curve cubic;
    cubic.setSymmetricCubic(2.0f, 1.1f, 0.02f, 1.0f, 0.3f, 0.1f, 1.0f, 0.4f, 0.2f, 0.05f);
    // The offset and the clamp are not read.
    for (Curve* c : {&quad, &cubic}) {
        // With lo above hi a clamp would force one output for every input, so any use of these
        // fields would show.
        c->offset = 0.4f;
        c->lo = 0.3f;
        c->hi = -0.3f;
    }
    const auto sym = &Curve::processRationalSymmetric;
    const auto cub = &Curve::processSymmetricCubic;
    for (float x : {1e-6f, 0.01f, 0.2f, 0.5f, 0.9f, 1.7f}) {
        // The curve is computed on the magnitude and the sign put back afterwards, so mirrored
        // inputs match exactly.
        EXPECT_EQ(run(sym, quad, -x), -run(sym, quad, x)) << x;
        EXPECT_EQ(run(cub, cubic, -x), -run(cub, cubic, x)) << x;
    }
    // The magnitude after the input gain, 0.75, which gives about 1.577 at the output.
    const float a = 0.5f * 1.5f;
    EXPECT_FLOAT_EQ(run(sym, quad, 0.5f),
                    (0.5f * a - 0.141477108f * a * a) / (0.00118727877f + 0.26020661f * a - 0.0825595036f * a * a) * 0.8f);
    const float b = 0.5f * 2.0f;
    EXPECT_FLOAT_EQ(run(cub, cubic, -0.5f), -(0.02f + b + 0.3f * b * b + 0.1f * b * b * b) /
                                                (1.0f + 0.4f * b + 0.2f * b * b + 0.05f * b * b * b) * 1.1f);
    // Both zeros take the sign +1: y = c0/d0·outGain.
    for (float zero : {0.0f, -0.0f}) {
        // A c0 other than 0 makes a step at zero: zero itself gives +0.022, while tiny negative
        // inputs give about -0.022.
        EXPECT_EQ(run(cub, cubic, zero), 0.02f / 1.0f * 1.1f);
        EXPECT_EQ(run(sym, quad, zero), 0.0f);
        // An input of -0.0 must not carry its sign to the output.
        EXPECT_FALSE(std::signbit(run(sym, quad, zero)));
    }
    // No clamp: NaN passes on.
    EXPECT_TRUE(std::isnan(run(sym, quad, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(run(cub, cubic, std::numeric_limits<float>::quiet_NaN())));
}

TEST(AudioNonLinearCurve, PiecewiseChoosesOneSegmentByItsBounds) {
    // Segment s gives y = s, except segments 0 and 7, which give x + s so
    // that the clamp of the input to ±1 shows.
    float segments[32] = {};
    // Each segment takes four entries: the constant is the fourth and the linear term the third.
    for (int s = 0; s < 8; ++s)
        segments[4 * s + 3] = static_cast<float>(s);
    segments[4 * 0 + 2] = 1.0f;
    segments[4 * 7 + 2] = 1.0f;
    // A bound belongs to the segment below it, so 0.25 gives 4 and anything just above it gives 5.
    const float bounds[7] = {-0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f};
    Curve c;
    c.setPiecewise(segments, bounds);
    c.inGain = 3.0f;  // the gains and the offset are not read
    c.offset = 0.2f;
    c.outGain = 2.0f;
    const struct {
        float x;
        float y;
    } cases[] = {
        {-0.8f, -0.8f},   // below b0
        {-0.75f, -0.75f}, // on b0: the lower segment
        {-0.6f, 1.0f},    {-0.5f, 1.0f}, {-0.3f, 2.0f},   {0.0f, 3.0f},   {-0.0f, 3.0f}, {0.1f, 4.0f},
        {0.25f, 4.0f},    {0.5f, 5.0f},  {0.7f, 6.0f},    {0.75f, 6.0f},  {0.76f, 7.76f},
        {5.0f, 8.0f},     // clamped to 1 first
        {-5.0f, -1.0f},   // clamped to -1
    };
    for (const auto& k : cases)
        EXPECT_EQ(run(&Curve::processPiecewise, c, k.x), k.y) << k.x;

    // Bounds that do not ascend still pick exactly one segment.
    const float shuffled[7] = {0.5f, -0.5f, 0.75f, -0.75f, 0.0f, 0.25f, -0.25f};
    c.setPiecewise(segments, shuffled);
    // Steps of 0.125 are exact in binary, so the loop reaches 1 and the comparisons need no
    // tolerance.
    for (float x = -1.0f; x <= 1.0f; x += 0.125f) {
        const float y = run(&Curve::processPiecewise, c, x);
        bool oneOf = false;
        for (int s = 1; s < 7; ++s)
            oneOf = oneOf || y == static_cast<float>(s);
        // The first form is segment 0 and the second segment 7, which both add the input to their
        // number.
        oneOf = oneOf || y == x || y == x + 7.0f;
        EXPECT_TRUE(oneOf) << x << " -> " << y;
    }

    // Without the tables the input passes unchanged.
    Curve empty;
    // Two values lie outside ±1, which shows that the clamp is skipped as well.
    const float in[3] = {0.3f, -2.0f, 7.0f};
    float out[3] = {};
    empty.processPiecewise(in, out, 3);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(in, in + 3));
    // Having one of the two tables counts as having none.
    empty.setPiecewise(segments, nullptr);
    empty.processPiecewise(in, out, 3);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(in, in + 3));
}

TEST(AudioNonLinearCurve, EveryFormWorksInPlaceAndTheAltFormMatches) {
    float segments[32] = {};
    for (int k = 0; k < 32; ++k)
        segments[k] = 0.01f * static_cast<float>(k % 7) - 0.02f;
    const float bounds[7] = {-0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f};
    Curve c;
    // Gain, offset and curve are set in this order so that the selected curve is re-zeroed at the
    // offset.
    c.setInputGain(1.7f);
    c.setOffset(0.12328f);
    c.setOutputGain(0.9f);
    c.selectCurve(0);
    // Positive values keep the denominators away from 0; an infinity or NaN would upset the vector
    // comparisons.
    c.d0 = 1.0f;
    c.d1 = 0.3f;
    c.d2 = 0.2f;
    c.d3 = 0.1f;
    c.setPiecewise(segments, bounds);
    std::vector<float> x;
    // After the gain of 1.7 the peaks reach about 2.2, so both clamp limits are met. The 203
    // samples are no multiple of 4 or 8, which leaves a remainder if samples are handled in
    // groups.
    for (int i = 0; i < 203; ++i)
        x.push_back(std::sin(0.37f * static_cast<float>(i)) * 1.3f);
    const int n = static_cast<int>(x.size());

    using Form = void (Curve::*)(const float*, float*, int) const noexcept;
    for (Form form : {&Curve::processPolynomial, &Curve::processPolynomialAlt, &Curve::processCubic,
                      &Curve::processRational, &Curve::processRationalSymmetric, &Curve::processSymmetricCubic,
                      &Curve::processPiecewise}) {
        std::vector<float> apart(x.size());
        (c.*form)(x.data(), apart.data(), n);
        // Input and output are the same buffer here, so a form that read a sample again after
        // writing it would differ from the separate run.
        std::vector<float> inPlace = x;
        (c.*form)(inPlace.data(), inPlace.data(), n);
        EXPECT_EQ(inPlace, apart);
        std::vector<float> single(x.size());
        for (int i = 0; i < n; ++i)
            (c.*form)(&x[i], &single[i], 1);
        EXPECT_EQ(single, apart);  // no dependence on the block
    }
    std::vector<float> a(x.size()), b(x.size());
    c.processPolynomial(x.data(), a.data(), n);
    c.processPolynomialAlt(x.data(), b.data(), n);
    // Exact equality, so the two polynomial forms may not round differently.
    EXPECT_EQ(a, b);
}
