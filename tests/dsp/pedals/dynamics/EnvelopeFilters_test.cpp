/*
 * Checks two filters whose frequency follows the input level, by rendering signals through them
 * and reading back their envelope, frequency and output. Each case sets its knobs on a new
 * instance before anything is rendered, so no state carries over from the case before. Silence and
 * impulses show where a filter rests and what it does there, compared with a double-precision
 * design. A long DC shows how far the level moves it, and a loud step shows that the frequency
 * keeps to its limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/pedals/dynamics/FxBassEnvelopeFilter.h"
#include "dsp/pedals/dynamics/FxQtron.h"
#include "tests/dsp/pedals/dynamics/SweptFilterRig.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::SampleRateScope;
namespace swept = zorv::test::swept;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kFs = 44100.0;

// Takes the filter by value, so the run works on its own copy. The result is the wet response
// alone; callers scale it and add the dry part themselves.
std::vector<double> referenceOf(zorv::test::RefBiquad ref, int frames) { return ref.run(zorv::test::impulse(frames)); }

// Two seconds of a DC input: the follower settles at dc·c/(c + r − c·r).
template <class Fx>
void driveWithDc(Fx& fx, float dc) {
    // With the release coefficient checked below, 0.000283 per sample, 88200 samples are about 25
    // time constants, so what is left of the start is far below the tolerances.
    zorv::test::enable(fx);
    zorv::test::renderMono(fx, std::vector<float>(88200, dc), 512);
}

// A step of 4.0 and back: every frequency stays in range, the output finite.
template <class Fx>
void expectLoudStepHeld(Fx& fx, float lowest, float highest) {
    // A failed ASSERT leaves only this helper, so the caller's loops still go on to their
    // remaining knob settings.
    zorv::test::enable(fx);
    std::vector<float> in(20000, 4.0f);
    std::fill(in.begin() + 10000, in.end(), 0.0f);
    float* samples = in.data();
    float out[100], third[100];
    for (int pos = 0; pos < 20000; pos += 100) {
        // The effect gets writable pointers, so each block works on copies and the source signal
        // stays as it was built.
        float input[100];
        std::copy_n(samples + pos, 100, input);
        std::copy_n(samples + pos, 100, third);
        float* inputs[] = {input};
        float* outputs[] = {out};
        float* aux[] = {third};
        fx.processBlock(FxBlock{1, 100, inputs, outputs, aux});
        // The frequency is read once per block of 100 samples, the output at each sample.
        ASSERT_GE(fx.frequency(), lowest) << pos;
        ASSERT_LE(fx.frequency(), highest) << pos;
        for (float y : out)
            ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 1000.0f) << pos;
        // This is the last block of the loud half, samples 9900 to 9999. An envelope above 1
        // proves that the step really drove the follower past its normal span; without that, the
        // range checks would show little.
        if (pos == 9900) {
            EXPECT_GT(fx.envelope(), 1.0f);
        }
    }
}

}  // namespace

// Codes int(v·10) in float after the limit, and the texts they read.
TEST(FxBassEnvelopeFilter, CodesAndTexts) {
    SampleRateScope scope(44100.0f);
    const struct {
        int32_t index;
        float v;
        const wchar_t* text;
    } cases[] = {{1, 0.3f, L"LP"},    {1, 0.4f, L"BP"},    {1, 0.6f, L"HP"},   {1, 0.7f, L"MIX"},  {1, 0.1f, L"MIX"},
                 {1, 0.9f, L"MIX"},   {1, kNaN, L"MIX"},   {1, 1e9f, L"MIX"},  {2, 0.4f, L"UP"},   {2, 0.5f, L"DOWN"},
                 {3, 0.4f, L"HI"},    {3, 0.5f, L"LO"},    {6, 0.6f, L"ON"},   {6, 0.4f, L"OFF"},  {6, 0.7f, L"OFF"},
                 {0, 0.5f, L"5.0"},   {4, 1.0f, L"10.0"}, {-1, 0.3f, L"0.0"}, {7, 0.3f, L"0.0"}};
    // A new instance for each row keeps one row's knob from changing the next. Indices −1 and 7
    // lie outside the knobs and must read as 0.0.
    for (const auto& c : cases) {
        FxBassEnvelopeFilter fx;
        fx.setParameter(c.index, c.v);
        EXPECT_EQ(fx.getParameterText(c.index), c.text) << c.index << " " << c.v;
    }
    // Only a float product gives 7 here: 0.7f is 0.69999999, and ten times that rounds to exactly
    // 7.0 in float, while in double it stays below 7 and would be cut to 6. The same goes for 0.9f
    // and 9.
    EXPECT_EQ(knobCode(0.7f), 7);
    EXPECT_EQ(knobCode(0.9f), 9);
    EXPECT_EQ(knobCode(kNaN), 0);
    EXPECT_EQ(knobCode(1e9f), 10);

    FxBassEnvelopeFilter fx;
    EXPECT_FLOAT_EQ(fx.settings().resonance, 2.0005f);
    EXPECT_EQ(fx.settings().sensitivity, 1.0f);
    // These two coefficients set the fixed point used further down: 0.5 · 0.002265 / (0.002265 +
    // 0.000283 − their product) gives 0.4445. The tolerance is relative, as the values are so
    // small.
    EXPECT_NEAR(fx.attackCoef(), 0.0022650047, 1e-5 * 0.0022650047);
    EXPECT_NEAR(fx.releaseCoef(), 0.00028340655, 1e-5 * 0.00028340655);
}

// Where the filter rests, and its measured response there against the same
// design in double: every filter kind, and the two output rules.
TEST(FxBassEnvelopeFilter, RestResponse) {
    SampleRateScope scope(44100.0f);
    enum Kind { low, band, high };
    const struct {
        float type, direction, range, sensitivity, mix;
        double f;
        Kind kind;
        // Types 0.1 and 0.9 read as MIX in the texts but play as the plain high-pass. Of the codes
        // listed here, only 7 adds the band-pass to the input.
        bool added;
    } cases[] = {{0.3f, 0.4f, 0.4f, 0.5f, 1.0f, 2000.0, low, false},  {0.3f, 0.4f, 0.5f, 0.5f, 1.0f, 1600.0, low, false},
                 {0.3f, 0.4f, 0.4f, 1.0f, 1.0f, 3200.0, low, false},  {0.3f, 0.5f, 0.4f, 0.5f, 1.0f, 200.0, low, false},
                 {0.4f, 0.4f, 0.4f, 0.5f, 0.5f, 2000.0, band, false}, {0.6f, 0.4f, 0.4f, 0.5f, 0.5f, 2000.0, high, false},
                 {0.1f, 0.4f, 0.4f, 0.5f, 0.5f, 2000.0, high, false}, {0.9f, 0.4f, 0.4f, 0.5f, 1.0f, 2000.0, high, false},
                 {0.7f, 0.4f, 0.4f, 0.5f, 0.5f, 2000.0, band, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.direction << " " << c.range << " " << c.sensitivity);
        FxBassEnvelopeFilter fx;
        fx.setParameter(FxBassEnvelopeFilter::kType, c.type);
        fx.setParameter(FxBassEnvelopeFilter::kDirection, c.direction);
        fx.setParameter(FxBassEnvelopeFilter::kRange, c.range);
        fx.setParameter(FxBassEnvelopeFilter::kSensitivity, c.sensitivity);
        fx.setParameter(FxBassEnvelopeFilter::kMix, c.mix);
        const std::vector<float> h = swept::restResponse(fx, 32768);
        // The envelope must have died away before the frequency means the resting one: 1e-5 of
        // even the widest span, 200 to 3200 Hz, is 0.03 Hz, inside the tolerance below.
        EXPECT_LT(fx.envelope(), 1e-5f);
        EXPECT_NEAR(fx.frequency(), c.f, 0.05);
        const double q = 2.0005;
        std::vector<double> ref = referenceOf(c.kind == low    ? swept::lowPass(c.f, q, kFs)
                                              : c.kind == band ? swept::bandPass(c.f, q, kFs)
                                                               : swept::highPass(c.f, q, kFs),
                                              32768);
        for (double& y : ref)
            y *= c.mix;
        // The input is an impulse, so the dry signal touches sample 0 alone. The usual rule is a
        // crossfade, which adds 1 − mix; the added band-pass keeps the input whole. At mix 0.5
        // that is 0.5 against 1.0.
        ref[0] += c.added ? 1.0 : 1.0 - c.mix;
        swept::expectResponseMatches(h, ref, kFs);
        // A low-pass of this design has a gain of Q at its own frequency, and 2.0005 is 6.02 dB.
        // With any dry signal mixed in, the figure would no longer hold.
        if (c.kind == low && c.mix == 1.0f) {
            EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h, c.f, kFs)), 6.02, 0.1);
        }
    }
}

// A DC input of 0.5 settles the follower at 0.44450: "DOWN" then sits at
// 1000.1 Hz and "UP" at 1199.9 Hz. A loud step passes 1 and stays in range.
TEST(FxBassEnvelopeFilter, TrackingAndLoudInput) {
    SampleRateScope scope(44100.0f);
    for (float direction : {0.5f, 0.4f}) {
        FxBassEnvelopeFilter fx;
        fx.setParameter(FxBassEnvelopeFilter::kDirection, direction);
        driveWithDc(fx, 0.5f);
        EXPECT_NEAR(fx.envelope(), 0.44450, 1e-4);
        // The two directions mirror each other between 200 and 2000 Hz: 200 + 0.4445 · 1800 =
        // 1000.1 going up from the bottom, and 2000 − 0.4445 · 1800 = 1199.9 coming down from the
        // top.
        EXPECT_NEAR(fx.frequency(), direction == 0.5f ? 1000.1 : 1199.9, 0.15);
    }
    for (float sensitivity : {0.5f, 1.0f, 7.0f}) {
        for (float direction : {0.4f, 0.5f}) {
            FxBassEnvelopeFilter fx;
            fx.setParameter(FxBassEnvelopeFilter::kSensitivity, sensitivity);
            fx.setParameter(FxBassEnvelopeFilter::kDirection, direction);
            fx.setParameter(FxBassEnvelopeFilter::kBoost, 0.6f);
            // One pair of limits serves all six settings. The upper one is the resting frequency
            // at full sensitivity; at 0.5 the top is lower. Sensitivity 7.0 lies outside the knob
            // and must still keep to them.
            expectLoudStepHeld(fx, 200.0f, 3200.0f);
        }
    }
}

// Mix 0 gives the input bit for bit, with the added band-pass (type 7) too.
TEST(FxBassEnvelopeFilter, MixZeroIsDry) {
    SampleRateScope scope(44100.0f);
    const std::vector<float> in = zorv::test::noise(8000, 11, 0.7);
    for (float type : {0.3f, 0.7f}) {
        FxBassEnvelopeFilter fx;
        fx.setParameter(FxBassEnvelopeFilter::kType, type);
        fx.setParameter(FxBassEnvelopeFilter::kMix, 0.0f);
        zorv::test::enable(fx);
        const std::vector<float> out = zorv::test::renderMono(fx, in, 333);
        // Comparing the bits is stricter than comparing floats, which would take −0.0 and 0.0 as
        // equal.
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(in[i])) << type << " " << i;
    }
}

// Modes compare the stored float in double (NaN as 0); texts and the knobs'
// maps.
TEST(FxQtron, ModesTextsAndMaps) {
    SampleRateScope scope(44100.0f);
    // As floats, 0.35, 0.45 and 0.65 lie just below their decimal values, so a comparison in
    // double puts them in the lower mode: LP, BP and HP.
    const struct {
        int32_t index;
        float v;
        const wchar_t* text;
    } cases[] = {{0, 0.3f, L"LP"},  {0, 0.4f, L"BP"},  {0, 0.5f, L"HP"},   {0, 0.9f, L"MIX"},  {0, 0.35f, L"LP"},
                 {0, 0.45f, L"BP"}, {0, 0.65f, L"HP"}, {0, kNaN, L"LP"},   {0, 5.0f, L"MIX"},  {1, 0.4f, L"UP"},
                 {1, 0.5f, L"DOWN"}, {1, kNaN, L"UP"}, {2, 0.4f, L"HI"},   {2, 0.5f, L"LO"},   {3, 0.5f, L"5.0"},
                 {5, 0.4f, L"4.0"}, {-1, 0.9f, L"0.0"}};
    for (const auto& c : cases) {
        FxQtron fx;
        fx.setParameter(c.index, c.v);
        EXPECT_EQ(fx.getParameterText(c.index), c.text) << c.index << " " << c.v;
    }
    const struct {
        float v, drive, resonance;
    } maps[] = {{0.0f, 0.2511886f, 0.7f}, {0.5f, 1.4125375f, 4.35f}, {1.0f, 7.943282f, 8.0f}, {kNaN, 0.2511886f, 0.7f}};
    for (const auto& m : maps) {
        FxQtron fx;
        fx.setParameter(FxQtron::kDrive, m.v);
        fx.setParameter(FxQtron::kResonance, m.v);
        EXPECT_NEAR(fx.settings().drive, m.drive, 1e-5 * m.drive);
        EXPECT_NEAR(fx.settings().resonance, m.resonance, 1e-5 * m.resonance);
    }
    FxQtron fx;
    fx.setParameter(FxQtron::kSpare, 0.7f);
    EXPECT_EQ(fx.spare(), 7);
}

// At rest "UP" sits at the bottom, "DOWN" at the top; the response there
// matches the double design: the resonant peak reads +18 dB at f and −18 dB
// far from it, "MIX" adds the dry half.
TEST(FxQtron, RestResponse) {
    SampleRateScope scope(44100.0f);
    enum Kind { low, peak, high };
    const struct {
        float mode, direction, range;
        double f;
        Kind kind;
        bool mixed;
    } cases[] = {{0.4f, 0.4f, 0.4f, 400.0, peak, false}, {0.4f, 0.6f, 0.4f, 2200.0, peak, false},
                 {0.4f, 0.4f, 0.6f, 300.0, peak, false}, {0.4f, 0.6f, 0.6f, 1400.0, peak, false},
                 {0.3f, 0.6f, 0.4f, 2200.0, low, false}, {0.5f, 0.6f, 0.4f, 2200.0, high, false},
                 {0.9f, 0.6f, 0.4f, 2200.0, peak, true}};
    // 10^0.9 is a gain of 18 dB, and its inverse −18 dB. The Q is the resonance that a knob at 0.5
    // gives; the peak design takes half of it.
    const double a = std::pow(10.0, 0.9), q = 4.35;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.direction << " " << c.range);
        FxQtron fx;
        fx.setParameter(FxQtron::kMode, c.mode);
        fx.setParameter(FxQtron::kDirection, c.direction);
        fx.setParameter(FxQtron::kRange, c.range);
        const std::vector<float> h = swept::restResponse(fx, 32768);
        EXPECT_NEAR(fx.frequency(), c.f, 0.05);
        std::vector<double> ref = referenceOf(c.kind == low    ? swept::lowPass(c.f, q, kFs)
                                              : c.kind == high ? swept::highPass(c.f, q, kFs)
                                                               : swept::peak(c.f, q / 2.0, a, 1.0 / a, kFs),
                                              32768);
        if (c.mixed) {
            for (double& y : ref)
                y *= 0.5;
            ref[0] += 0.5;
        }
        swept::expectResponseMatches(h, ref, kFs);
        // The mixed case is left out because its dry half changes both levels: 0.5 · 7.94 + 0.5 is
        // only about 13 dB at the peak, and far away the sum stays near −5 dB.
        if (c.kind == peak && !c.mixed) {
            EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h, c.f, kFs)), 18.0, 0.2);
            EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h, 18000.0, kFs)), -18.0, 0.2);
        }
    }
}

// A DC input of 0.5 settles the follower at 0.62510 (1525.2 Hz); a loud step
// never leaves the range, either way round.
TEST(FxQtron, TrackingAndLoudInput) {
    SampleRateScope scope(44100.0f);
    {
        FxQtron fx;
        driveWithDc(fx, 0.5f);
        EXPECT_NEAR(fx.envelope(), 0.62510, 1e-4);
        // The follower moves the frequency up from its resting place: 400 + 0.6251 · 1800 =
        // 1525.2.
        EXPECT_NEAR(fx.frequency(), 1525.2, 0.15);
    }
    for (float range : {0.4f, 0.6f}) {
        for (float direction : {0.4f, 0.6f}) {
            FxQtron fx;
            fx.setParameter(FxQtron::kRange, range);
            fx.setParameter(FxQtron::kDirection, direction);
            fx.setParameter(FxQtron::kDrive, 1.0f);
            // The limits are the resting frequencies of the two directions in each range, so
            // neither the loud half nor the fall back to silence may overshoot them.
            expectLoudStepHeld(fx, range < 0.5f ? 400.0f : 300.0f, range < 0.5f ? 2200.0f : 1400.0f);
        }
    }
}
