/*
 * Checks four graphic equalisers, VESK.EQ4, EQ6, EQ10 and BassEQ, in two ways. Tests that go by id
 * take an impulse response and compare its gain in dB with a filter design or a fixed figure.
 * Tests that build FxEQ6 or FxEQ10 directly read back the level, the corner filters and the band
 * coefficients, and some also render noise to show that the output stays bounded. In both ways the
 * sample rate is set by a SampleRateScope before the effect exists, because the coefficients
 * depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "dsp/pedals/dynamics/FxBassEQ.h"
#include "dsp/pedals/dynamics/FxEQ10.h"
#include "dsp/pedals/dynamics/FxEQ4.h"
#include "dsp/pedals/dynamics/FxEQ6.h"
#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::eq;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class GraphicEQTest : public testing::Test {
private:
    // Built with the fixture, before the test body runs, so effects made in the body start at
    // 44100 Hz. Tests at another rate use plain TEST and hold their own scope.
    SampleRateScope rate_{44100.0f};
};

struct Band {
    Shape shape;
    double frequency;
    // Q for a peak, slope for a shelf.
    double qOrSlope;
};

// Every band at +15 dB (v = 1) and −15 dB (v = 0) changes the response by
// its design alone, whatever the output stages around it.
void expectBands(const std::string& id, const std::vector<Band>& bands) {
    // The position in the list is the parameter index, so the bands must be listed in parameter
    // order.
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        const int32_t index = static_cast<int32_t>(i);
        expectBandMatchesDesign(id, {{{index, 1.0f}}, b.shape, b.frequency, b.qOrSlope, 15.0}, 44100.0);
        expectBandMatchesDesign(id, {{{index, 0.0f}}, b.shape, b.frequency, b.qOrSlope, -15.0}, 44100.0);
    }
}

TEST_F(GraphicEQTest, EQ4BandsMatchTheirDesigns) {
    expectBands("VESK.EQ4", {{Shape::lowShelf, 150, 0.7},
                             {Shape::peak, 400, 0.7},
                             {Shape::peak, 1500, 0.7},
                             {Shape::highShelf, 3000, 0.7}});
}

TEST_F(GraphicEQTest, EQ6BandsMatchTheirDesigns) {
    expectBands("VESK.EQ6", {{Shape::peak, 100, 0.7},
                             {Shape::peak, 200, 0.7},
                             {Shape::peak, 400, 0.7},
                             {Shape::peak, 800, 0.7},
                             {Shape::peak, 1600, 0.7},
                             {Shape::peak, 3200, 0.7}});
}

TEST_F(GraphicEQTest, EQ10BandsMatchTheirDesigns) {
    expectBands("VESK.EQ10", {{Shape::lowShelf, 30, 0.7},
                              {Shape::peak, 60, 0.7},
                              {Shape::peak, 120, 0.7},
                              {Shape::peak, 250, 0.7},
                              {Shape::peak, 500, 0.7},
                              {Shape::peak, 1000, 0.7},
                              {Shape::peak, 2000, 0.7},
                              {Shape::peak, 4000, 0.7},
                              {Shape::peak, 8000, 0.7},
                              {Shape::highShelf, 16000, 0.7}});
}

TEST_F(GraphicEQTest, BassEQBandsMatchTheirDesigns) {
    expectBands("VESK.BassEQ", {{Shape::lowShelf, 50, 4},
                                {Shape::peak, 120, 0.7},
                                {Shape::peak, 400, 0.7},
                                {Shape::peak, 500, 0.7},
                                {Shape::peak, 800, 0.7},
                                {Shape::peak, 4500, 0.7},
                                {Shape::highShelf, 10000, 4}});
    // Parameter 2 between the ends moves the 400 Hz peak alone: 0.8 is +9 dB.
    expectBandMatchesDesign("VESK.BassEQ", {{{2, 0.8f}}, Shape::peak, 400, 0.7, 9.0}, 44100.0);
}

// The shelves' figures: both slope arguments reach half the dB at the corner.
TEST_F(GraphicEQTest, ShelfFigures) {
    // With a full boost of 15 dB the corner reads about 7.5 dB. Slope 4 is much steeper than 0.7:
    // the BassEQ low shelf has 0.09 dB left two octaves above its 50 Hz corner, while that of EQ4
    // still has 1.80 dB at 1000 Hz, over two octaves above 150 Hz.
    const struct {
        const char* id;
        int32_t index;
        double frequency;
        double db;
    } rows[] = {
        {"VESK.EQ4", 0, 20, 13.49},      {"VESK.EQ4", 0, 150, 7.50},     {"VESK.EQ4", 0, 1000, 1.80},
        {"VESK.EQ4", 3, 3000, 7.50},     {"VESK.EQ4", 3, 10000, 11.55}, {"VESK.EQ4", 3, 20000, 14.89},
        {"VESK.BassEQ", 0, 10, 14.93},   {"VESK.BassEQ", 0, 50, 7.52},  {"VESK.BassEQ", 0, 200, 0.09},
        {"VESK.BassEQ", 6, 2000, 0.02},  {"VESK.BassEQ", 6, 10000, 7.50}, {"VESK.EQ10", 0, 30, 7.50},
        {"VESK.EQ10", 9, 16000, 7.50},
    };
    for (const auto& row : rows) {
        // Stages in series add in dB, so subtracting the untouched effect's response leaves only
        // what this one band contributes.
        const double measured = gainDb(impulseResponse(row.id, {{row.index, 1.0f}}), row.frequency, 44100.0) -
                                gainDb(impulseResponse(row.id), row.frequency, 44100.0);
        EXPECT_NEAR(measured, row.db, 0.05) << row.id << " parameter " << row.index << " at " << row.frequency << " Hz";
    }
}

// A new "VESK.EQ10" shows its 6.98 Hz high-pass and 29750 Hz low-pass.
TEST(GraphicEQ, NewEQ10ShowsItsCornerFilters) {
    // The loss at 20 Hz is the high-pass: 1/sqrt(1 + (6.98/20)²) is about −0.50 dB at either rate.
    // The loss at 10 kHz is the low-pass, and it does depend on the rate.
    const struct {
        float rate;
        double at20, at100, at1k, at10k;
    } rows[] = {{44100.0f, -0.50, -0.025, -0.006, -0.11}, {48000.0f, -0.50, -0.025, -0.006, -0.14}};
    for (const auto& row : rows) {
        SampleRateScope scope(row.rate);
        const std::vector<float> h = impulseResponse("VESK.EQ10");
        EXPECT_NEAR(gainDb(h, 20, row.rate), row.at20, 0.01) << row.rate;
        EXPECT_NEAR(gainDb(h, 100, row.rate), row.at100, 0.01) << row.rate;
        EXPECT_NEAR(gainDb(h, 1000, row.rate), row.at1k, 0.01) << row.rate;
        EXPECT_NEAR(gainDb(h, 10000, row.rate), row.at10k, 0.01) << row.rate;
    }
}

TEST_F(GraphicEQTest, OutputLevels) {
    FxEQ6 eq6;
    FxEQ10 eq10;
    // The level parameter follows directly after the bands, which start at 0.
    EXPECT_EQ(eq6.levelIndex(), 6);
    EXPECT_EQ(eq10.levelIndex(), 10);
    EXPECT_EQ(eq6.level(), 1.0f);
    EXPECT_EQ(eq10.level(), 1.0f);
    // The knob is linear in dB: 0.25 gives −15 + 0.25·30 = −7.5 dB on EQ6 and −12 + 0.25·24 = −6
    // dB on EQ10. NaN counts as the low end.
    const struct {
        float v;
        double eq6Db, eq10Db;
    } rows[] = {{0.0f, -15.0, -12.0}, {1.0f, 15.0, 12.0}, {0.25f, -7.5, -6.0},
                // Limited at use.
                {-3.0f, -15.0, -12.0}, {7.0f, 15.0, 12.0}, {kNaN, -15.0, -12.0}};
    for (const auto& row : rows) {
        eq6.setParameter(6, row.v);
        eq10.setParameter(10, row.v);
        EXPECT_NEAR(toDb(eq6.level()), row.eq6Db, 1e-5) << row.v;
        EXPECT_NEAR(toDb(eq10.level()), row.eq10Db, 1e-5) << row.v;
    }
    // Measured: the level scales the whole response.
    const std::vector<float> flat = impulseResponse("VESK.EQ6");
    const std::vector<float> down = impulseResponse("VESK.EQ6", {{6, 0.0f}});
    // The same −15 dB at three distant frequencies tells a plain gain from a band, which would
    // fade away from its centre.
    for (double f : {50.0, 1000.0, 15000.0})
        EXPECT_NEAR(gainDb(down, f, 44100.0) - gainDb(flat, f, 44100.0), -15.0, 1e-4) << f;
}

TEST_F(GraphicEQTest, EQ10CornerFilters) {
    FxEQ10 eq;
    // exp(−6.2831855·6.98/44100), in double, stored as float.
    EXPECT_NEAR(eq.highPass().hpCoeff, 0.999006033, 1e-9);
    // This lies above Nyquist (22050 Hz) and is kept as it is: the exponential mapping still gives
    // a factor of exp(−4.24), about 0.014, between 0 and 1.
    EXPECT_FLOAT_EQ(eq.lowPass().cutoffHz, 29750.0f);
    // Both knobs are linear in Hz: 0.2 gives 2 + 0.2·498 = 101.6 Hz and 5000 + 0.2·25000 = 10000
    // Hz.
    const struct {
        float v;
        float highPassHz, lowPassHz;
    } rows[] = {{0.0f, 2.0f, 5000.0f}, {1.0f, 500.0f, 30000.0f}, {0.2f, 101.6f, 10000.0f}};
    for (const auto& row : rows) {
        eq.setParameter(11, row.v);
        eq.setParameter(12, row.v);
        EXPECT_NEAR(eq.highPass().hpCoeff, std::exp(-6.2831855 * row.highPassHz / 44100.0), 1e-7) << row.v;
        EXPECT_FLOAT_EQ(eq.lowPass().cutoffHz, row.lowPassHz) << row.v;
        EXPECT_NEAR(eq.lowPass().b0, 1.0 - std::exp(-6.2831855 * row.lowPassHz / 44100.0), 1e-6) << row.v;
    }
}

// The factor is written straight from the knob: unlimited, −1 would make it
// 1.073 and the high-pass would grow without bound.
TEST_F(GraphicEQTest, EQ10HighPassFactorStaysBelowOneForAnyKnob) {
    // The expected corner is that of the nearest knob end. Unlimited, −1 would mean 2 − 498 = −496
    // Hz, hence a positive exponent and a factor above 1.
    const struct {
        float v;
        float hz;
    } rows[] = {{-1.0f, 2.0f}, {2.0f, 500.0f}, {kNaN, 2.0f}, {1e9f, 500.0f}};
    for (const auto& row : rows) {
        FxEQ10 eq;
        eq.setParameter(11, row.v);
        const float stored = eq.getParameter(11);
        // The limit applies at use, so the knob reads back as given. NaN never equals itself and
        // needs its own test.
        EXPECT_TRUE(stored == row.v || (std::isnan(stored) && std::isnan(row.v))) << row.v;
        EXPECT_LT(eq.highPass().hpCoeff, 1.0f) << row.v;
        EXPECT_NEAR(eq.highPass().hpCoeff, std::exp(-6.2831855 * row.hz / 44100.0), 1e-7) << row.v;
        // A second of noise with a DC offset stays within the input's range.
        enable(eq);
        // A factor of 1.073 would multiply the filter's state more than a million times within 200
        // samples, so one second is ample to expose growth.
        std::vector<float> x = noise(44100, 5, 0.5);
        for (float& s : x)
            s += 0.5f;
        const std::vector<float> y = renderMono(eq, x);
        EXPECT_LE(peak(y.data(), static_cast<int>(y.size())), 1.5) << row.v;
    }
}

// The poles are the roots of z² + a1·z + a2. The complex square root covers conjugate pairs, where
// the discriminant is negative. For example, a1 = −1.8 and a2 = 0.81 give a double pole of radius
// 0.9.
double largestPoleRadius(const FiltBiQuad& b) {
    const std::complex<double> d = std::sqrt(std::complex<double>(double(b.a1) * b.a1 - 4.0 * double(b.a2)));
    return std::max(std::abs((-double(b.a1) + d) / 2.0), std::abs((-double(b.a1) - d) / 2.0));
}

// At 32 kHz the 16 kHz shelf would sit at Nyquist, where the float 2π puts
// its double pole just outside the unit circle. The design guard moves it to
// 0.499·fs, safely inside.
TEST(GraphicEQ, EQ10TopShelfStaysStableAt32kHz) {
    SampleRateScope scope(32000.0f);
    FxEQ10 eq;
    for (float v : {0.0f, 1.0f}) {
        eq.setParameter(9, v);
        // At a radius of 0.9995 a ringing mode falls to 1/e in about 2000 samples, a sixteenth of
        // a second here.
        EXPECT_LE(largestPoleRadius(eq.band(9)), 0.9995) << v;
    }
    for (float v : {0.0f, 1.0f}) {
        FxEQ10 all;
        for (int32_t i = 0; i < 10; ++i)
            all.setParameter(i, v);
        enable(all);
        // Samples per second, which must match the rate of the scope above.
        const int second = 32000;
        const std::vector<float> y = renderMono(all, noise(10 * second, 11, 0.1), 4096);
        // The first second is left out as settling time. The second and the tenth are then
        // compared: a slowly growing pole would raise the later level, while steady noise keeps
        // both within 2 %.
        const double early = rms(y.data() + second, second);
        const double late = rms(y.data() + 9 * second, second);
        EXPECT_TRUE(std::isfinite(late)) << v;
        EXPECT_NEAR(late, early, 0.02 * early) << v;
    }
}

}  // namespace
