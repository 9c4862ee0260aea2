/*
 * Drives a zorvTransformer through its parameters and its audio path, and compares its internal
 * blocks, texts, output level and meter with figures worked out by hand. The parameter tests set a
 * value, render a short silence and read the blocks; the envelope and sine tests render a signal
 * and read the settled result. Small helpers restate the decibel, time and tube laws, so a changed
 * law in the effect has to be changed here too. Time coefficients depend on the sample rate, which
 * the fixture holds at 44100 Hz.
 */
#include "dsp/designer/zorvTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/PotTaper.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using T = zorvTransformer;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Must equal the rate in the fixture's scope, because the helpers turn seconds into samples with
// it.
constexpr double kRate = 44100.0;

// The scope is a member, so it is in place before a test body builds its effect and lasts until
// that test ends.
class Transformer : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// The tolerance is a share of the expected value: 1e-6 means one part in a million at any scale.
// An expected value of 0 would leave no tolerance.
void expectRelative(double actual, double expected, const std::string& what, double tolerance = 1e-6) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * tolerance) << what;
}

// Follows the parameter change with 16 samples of silence, so the values read afterwards have been
// through a processing call.
void set(IFxCommon& fx, int32_t index, float v) {
    fx.setParameter(index, v);
    renderMono(fx, std::vector<float>(16, 0.0f), 16);
}

// Exact comparison works because both filters are meant to come from the same setters with the
// same arguments.
void expectSameBiquad(const FiltBiQuad& a, const FiltBiQuad& b, const std::string& what) {
    EXPECT_EQ(a.b0, b.b0) << what;
    EXPECT_EQ(a.b1, b.b1) << what;
    EXPECT_EQ(a.b2, b.b2) << what;
    EXPECT_EQ(a.a1, b.a1) << what;
    EXPECT_EQ(a.a2, b.a2) << what;
}

// Builds the reference pair with the filter class's own setters, so it checks which figures the
// effect passes on, not the filter formulas.
void expectColour(const T& t, float peakDb, float peakHz, float q, float shelfDb, float shelfHz, float slope,
                  const std::string& what) {
    FiltBiQuad peak, shelf;
    peak.setPeak(peakDb, peakHz, q);
    shelf.setHighShelf(shelfDb, shelfHz, slope);
    expectSameBiquad(t.blocks().peak, peak, what + " peak");
    expectSameBiquad(t.blocks().shelf, shelf, what + " shelf");
}

// Share of the remaining distance a one-pole follower covers per sample so that 1/e of it is left
// after the given time. For 4.7365 ms, or 208.9 samples, that is about 0.004776.
double coefficient(double seconds) { return 1.0 - std::exp(-1.0 / (seconds * kRate)); }

// No block is rendered here, so the constructor alone must leave targets and coefficients ready.
TEST_F(Transformer, ANewStage) {
    T t;
    const T::Blocks& b = t.blocks();
    EXPECT_EQ(t.getNumParameters(), 9);
    expectRelative(b.attackTime, 0.0047365353, "attack");
    expectRelative(b.releaseTime, 0.090148546, "release");
    expectRelative(b.attack, coefficient(0.0047365353), "attack coefficient", 1e-5);
    expectRelative(b.release, coefficient(0.090148546), "release coefficient", 1e-5);
    expectRelative(b.ratio, std::pow(10.0, 0.4443632662296295), "ratio");
    EXPECT_FLOAT_EQ(b.thresholdDb, -15.5f);
    expectRelative(b.thresholdTarget, dbToGain(-15.5), "threshold");
    EXPECT_TRUE(b.solidState);
    EXPECT_EQ(b.knee, 0.7f);
    EXPECT_EQ(b.outputTarget, 1.0f);
    EXPECT_EQ(b.inputTarget, 1.0f);
    // Make-up: T^(1/R − 1), +9.9 dB.
    expectRelative(b.makeupTarget, std::pow(dbToGain(-15.5), 1.0 / std::pow(10.0, 0.4443632662296295) - 1.0),
                   "make-up", 1e-5);
    // With a ratio of 2.782 the exponent is -0.6406, and -15.5 dB times that is 9.93 dB, a gain of
    // 3.136. The literal holds the result apart from the formula.
    EXPECT_NEAR(b.makeupTarget, 3.136, 0.001);
    // The smoothed values start at 1.
    EXPECT_EQ(b.threshold, 1.0f);
    EXPECT_EQ(b.outputGain, 1.0f);
    expectColour(t, -2.5f, 450.0f, 0.6f, 2.5f, 2500.0f, 2.3f, "American");
    // The position in this list is the parameter index, so a changed parameter order fails here.
    const wchar_t* texts[] = {L"Rectifier Type: Solid State",
                              L"Rectifier Tube: GZ 34",
                              L"0.00dB",
                              L"2.782",
                              L"4.737ms",
                              L"90.149ms",
                              L"-15.50dB",
                              L"0.00dB",
                              L"Transformer Type: American"};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(t.getParameterText(i), texts[i]) << i;
}

TEST_F(Transformer, ParameterLawsAndTexts) {
    struct Case {
        int32_t index;
        float v;
        const wchar_t* text;
    };
    // Levels follow 24v - 12 dB, so 0.75 gives 6 dB; the threshold follows (1 - v)·19 - 25 dB,
    // from -6 down to -25. A value above 1 reads as 1, and NaN reads as 0.
    const Case cases[] = {
        {T::kOutputLevel, 1.0f, L"12.00dB"},  {T::kOutputLevel, 0.0f, L"-12.00dB"},
        {T::kOutputLevel, kNaN, L"-12.00dB"}, {T::kInputLevel, 0.75f, L"6.00dB"},
        {T::kSagDepth, 0.0f, L"1.000"},       {T::kSagDepth, 1.0f, L"31.493"},
        {T::kAttack, 0.0f, L"0.010ms"},       {T::kAttack, 1.0f, L"131.540ms"},
        {T::kRelease, 0.0f, L"10.138ms"},     {T::kRelease, 1.0f, L"350.369ms"},
        {T::kRelease, 3.0f, L"350.369ms"},    {T::kThreshold, 0.0f, L"-6.00dB"},
        {T::kThreshold, 1.0f, L"-25.00dB"},   {T::kThreshold, kNaN, L"-6.00dB"},
    };
    for (const Case& c : cases) {
        // A new effect for each case keeps one setting from reaching the next.
        T t;
        set(t, c.index, c.v);
        EXPECT_EQ(t.getParameterText(c.index), c.text) << c.index << " at " << c.v;
    }
    T t;
    const T::Blocks& b = t.blocks();
    set(t, T::kOutputLevel, 1.0f);
    expectRelative(b.outputTarget, dbToGain(12.0), "output level");
    set(t, T::kInputLevel, 0.0f);
    expectRelative(b.inputTarget, dbToGain(-12.0), "input level");
    set(t, T::kSagDepth, 1.0f);
    expectRelative(b.ratio, std::pow(10.0, 1.5 * PotTaper::law(0, 1.0f)), "ratio");
    set(t, T::kAttack, 1.0f);
    expectRelative(b.attack, coefficient(0.135 * PotTaper::law(1, 1.0f) + 0.00001), "attack", 1e-5);
    set(t, T::kRelease, 0.0f);
    // The release taper does not start at 0: its lowest value adds 0.000138 s to the 0.01 s base,
    // which is the 10.138 ms of the text.
    expectRelative(b.release, coefficient(0.00040519976 * 0.34 + 0.01), "release", 1e-5);
}

TEST_F(Transformer, TransformerTypes) {
    struct Case {
        float v;
        const wchar_t* text;
        float peakDb, peakHz, q, shelfDb, shelfHz, slope;
    };
    // The types sit at uneven places on the 0 to 1 range: 0 is American, 0.001 is British, and
    // 0.0011 is already Fat Style. NaN falls back to American.
    const Case cases[] = {
        {0.0f, L"Transformer Type: American", -2.5f, 450.0f, 0.6f, 2.5f, 2500.0f, 2.3f},
        {0.001f, L"Transformer Type: British", 3.5f, 92.0f, 0.7f, 4.0f, 2500.0f, 2.5f},
        {0.5f, L"Transformer Type: Fat Style", 1.5f, 102.0f, 1.0f, 3.1f, 3000.0f, 2.0f},
        {0.0011f, L"Transformer Type: Fat Style", 1.5f, 102.0f, 1.0f, 3.1f, 3000.0f, 2.0f},
        {kNaN, L"Transformer Type: American", -2.5f, 450.0f, 0.6f, 2.5f, 2500.0f, 2.3f},
    };
    for (const Case& c : cases) {
        // The effect starts as American, so it is first moved to Fat Style; otherwise the American
        // cases would pass without any change taking place.
        T t;
        set(t, T::kTransformerType, 0.5f);
        set(t, T::kTransformerType, c.v);
        EXPECT_EQ(t.getParameterText(T::kTransformerType), c.text);
        expectColour(t, c.peakDb, c.peakHz, c.q, c.shelfDb, c.shelfHz, c.slope, std::to_string(c.v));
    }
}

// One effect goes through the whole sequence, so each step relies on the state left by the one
// before it.
TEST_F(Transformer, RectifierSwitches) {
    T t;
    const T::Blocks& b = t.blocks();
    // Tube: the branch follows the text, and the chosen tube (GZ 34) moves the threshold.
    set(t, T::kRectifierType, 0.4f);
    EXPECT_EQ(t.getParameterText(T::kRectifierType), L"Rectifier Type: Tube");
    EXPECT_FALSE(b.solidState);
    EXPECT_EQ(b.knee, 1.0f);
    // The GZ 34 adds 3 dB to the set threshold: -15.5 + 3 = -12.5.
    EXPECT_FLOAT_EQ(b.thresholdDb, -12.5f);
    EXPECT_EQ(t.getParameterText(T::kThreshold), L"-12.50dB");
    set(t, T::kRectifierTube, 0.5f);
    EXPECT_EQ(t.getParameterText(T::kRectifierTube), L"Rectifier Tube: 5Y3GT");
    EXPECT_EQ(b.knee, 0.707f);
    // The 5Y3GT takes 3 dB away instead: -15.5 - 3 = -18.5.
    EXPECT_FLOAT_EQ(b.thresholdDb, -18.5f);
    EXPECT_EQ(t.getParameterText(T::kThreshold), L"-18.50dB");
    // The make-up follows the tube branch: 1 / g at full level.
    const double tt = dbToGain(-18.5), s = 1.0 / b.ratio - 1.0;
    // The threshold gain is 0.1189 and s is -0.6406, so the gain at full level is 0.4356 and the
    // make-up about 2.296.
    expectRelative(b.makeupTarget, 1.0 / ((1.0 - tt) * s + 1.0), "tube make-up", 1e-5);
    // Back to solid state: the threshold drops the tube's offset at once.
    set(t, T::kRectifierType, 0.6f);
    EXPECT_TRUE(b.solidState);
    EXPECT_FLOAT_EQ(b.thresholdDb, -15.5f);
    EXPECT_EQ(t.getParameterText(T::kThreshold), L"-15.50dB");
    // With a solid-state rectifier the tube choice changes only its text.
    set(t, T::kRectifierTube, 0.0f);
    EXPECT_EQ(t.getParameterText(T::kRectifierTube), L"Rectifier Tube: GZ 34");
    EXPECT_FLOAT_EQ(b.thresholdDb, -15.5f);
    // The knee still belongs to the 5Y3GT although GZ 34 is now selected, whose knee is 1.0; it is
    // not updated while the rectifier is solid state.
    EXPECT_EQ(b.knee, 0.707f);
    // Exactly 0.5 and NaN are a tube rectifier.
    for (const float v : {0.5f, kNaN}) {
        set(t, T::kRectifierType, v);
        EXPECT_FALSE(b.solidState) << v;
        EXPECT_EQ(t.getParameterText(T::kRectifierType), L"Rectifier Type: Tube");
    }
}

// The tube law written out: 1 below the knee, a line above it, and between
// them the quadratic that leaves 1 with slope 0 and meets the line.
double tubeLaw(double e, double threshold, double ratio, double knee) {
    // Levels above 1 count as 1. A ratio above 1 makes s negative, so the gain falls as the level
    // rises; a ratio of 4 gives s = -0.75.
    const double x = std::min(e, 1.0), s = 1.0 / ratio - 1.0;
    if (x <= threshold - knee / 2.0)
        return 1.0;
    if (x >= threshold + knee / 2.0)
        return (x - threshold) * s + 1.0;
    // At the upper edge this gives 1 + s·knee/2 with slope s, the same as the line. With threshold
    // 0.3, ratio 4 and knee 0.4, a level of 0.31 gives 1 - 0.75·0.21²/0.8 = 0.9587.
    return 1.0 + s * (x - threshold + knee / 2.0) * (x - threshold + knee / 2.0) / (2.0 * knee);
}

TEST_F(Transformer, TheSagGainIsContinuousThroughTheKnee) {
    // These put the knee between 0.1 and 0.5, well below the cap at 1, so both edges can be
    // approached from either side.
    const float threshold = 0.3f, ratio = 4.0f, knee = 0.4f;
    const double s = 1.0 / ratio - 1.0;
    // Value and slope agree on both sides of each edge of the knee.
    const double h = 1e-4;
    for (const double edge : {threshold - knee / 2.0, threshold + knee / 2.0}) {
        const auto g = [&](double e) { return static_cast<double>(T::tubeGain(static_cast<float>(e), threshold, ratio, knee)); };
        EXPECT_NEAR(g(edge - 1e-6), g(edge + 1e-6), 1e-5) << edge;
        // Float rounding divided by h disturbs a slope by roughly 0.001, which 0.01 allows for; a
        // hard corner would show a jump of 0.75.
        const double slopeBelow = (g(edge) - g(edge - h)) / h, slopeAbove = (g(edge + h) - g(edge)) / h;
        EXPECT_NEAR(slopeBelow, slopeAbove, 0.01) << edge;
    }
    EXPECT_NEAR((T::tubeGain(0.8f, threshold, ratio, knee) - T::tubeGain(0.7f, threshold, ratio, knee)) / 0.1, s, 1e-5);
    for (const float e : {0.05f, 0.2f, 0.31f, 0.45f, 0.8f})
        EXPECT_NEAR(T::tubeGain(e, threshold, ratio, knee), tubeLaw(e, threshold, ratio, knee), 1e-6) << e;
    // Above full level the tube branch holds its gain at e = 1.
    EXPECT_EQ(T::tubeGain(3.0f, threshold, ratio, knee), T::tubeGain(1.0f, threshold, ratio, knee));
    EXPECT_EQ(T::solidStateGain(threshold, threshold, ratio), 1.0f);
    // The level here is 3.0, so the solid-state gain keeps falling above full level, unlike the
    // tube's: 10^-0.75 = 0.178.
    EXPECT_NEAR(T::solidStateGain(10.0f * threshold, threshold, ratio), std::pow(10.0, s), 1e-6);
}

TEST_F(Transformer, TheEnvelopeFollowsTheAttackAndReleaseTimes) {
    // Defaults: attack 4.7 ms, release 90 ms. The release always acts, so a
    // steady level is followed to about 95 %.
    T t;
    enable(t);
    const T::Blocks& b = t.blocks();
    // 209 samples of attack and 3976 of release, after rounding.
    const int attack = static_cast<int>(std::lround(b.attackTime * kRate));
    const int release = static_cast<int>(std::lround(b.releaseTime * kRate));
    renderMono(t, std::vector<float>(static_cast<size_t>(attack), 0.5f), 64);
    const float early = b.envelope;
    renderMono(t, std::vector<float>(static_cast<size_t>(20 * attack), 0.5f), 64);
    const float settled = b.envelope;
    // Fixed point of one sample step, e = (1 - attack)(1 - release)·e + attack·0.5. With the
    // default times this settles at about 0.475.
    EXPECT_NEAR(settled, 0.5 * b.attack / (1.0 - (1.0 - b.attack) * (1.0 - b.release)), 1e-4);
    EXPECT_GT(settled, 0.94f * 0.5f);
    // Both coefficients pull toward the settled level, so their rates add: after one attack time 1
    // - exp(-1.0525), or 65 %, is reached.
    EXPECT_NEAR(early / settled, 1.0 - std::exp(-1.0 - b.attackTime / b.releaseTime), 0.02);
    // Silence: down by e in one release time, never below the floor.
    renderMono(t, std::vector<float>(static_cast<size_t>(release), 0.0f), 64);
    EXPECT_NEAR(b.envelope / settled, std::exp(-1.0), 0.01);
    // Forty release times would shrink the level by a factor of about 4e-18, so the exact match
    // shows that the envelope stops at its floor.
    renderMono(t, std::vector<float>(static_cast<size_t>(40 * release), 0.0f), 64);
    EXPECT_EQ(b.envelope, T::kEnvelopeFloor);
}

// Level ratio of the 1 kHz fundamental out / in, with the transformer's filters divided out.
double sagLevel(T& t, double amplitude) {
    enable(t);
    const int n = static_cast<int>(1.2 * kRate);
    const std::vector<float> in = zorv::test::sine(1000.0, kRate, n, amplitude);
    const std::vector<float> out = renderMono(t, in, 64);
    // The last 0.2 s: 200 whole periods.
    const int from = n - 8820;
    // Correlating with both sine and cosine gives the amplitude whatever phase shift the filters
    // add, and whole periods cancel DC and harmonics. The first second is left for the envelope
    // and the smoothed gains to settle.
    double s = 0.0, c = 0.0;
    for (int i = from; i < n; ++i) {
        const double w = 2.0 * std::numbers::pi * 1000.0 * i / kRate;
        s += out[static_cast<size_t>(i)] * std::sin(w);
        c += out[static_cast<size_t>(i)] * std::cos(w);
    }
    const double fundamental = 2.0 * std::sqrt(s * s + c * c) / 8820.0;
    const FiltBiQuad& p = t.blocks().peak;
    const FiltBiQuad& h = t.blocks().shelf;
    // The filters are linear, so their gain at 1 kHz can be divided out, leaving input gain, sag,
    // make-up and output gain.
    const double filters = zorv::test::biquadMagnitude(p.b0, p.b1, p.b2, p.a1, p.a2, 1000.0, kRate) *
                           zorv::test::biquadMagnitude(h.b0, h.b1, h.b2, h.a1, h.a2, 1000.0, kRate);
    return fundamental / amplitude / filters;
}

TEST_F(Transformer, ASteadySineSettlesToTheSagGain) {
    struct Case {
        const char* name;
        bool solid;
        // These are parameter positions from 0 to 1, not decibels or ratios; the laws in the loop
        // convert them.
        float tube, threshold, ratio, input, output;
        double aboveThresholdDb;  // the sine's amplitude after the input gain, relative to T
        bool belowKnee;
    };
    // The attack at its fastest (10 us) and the release at its slowest (350 ms),
    // so the envelope holds the sine's peak within a fraction of a percent.
    const Case cases[] = {
        {"solid, 20 dB over", true, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 20.0, false},
        {"solid, gains, steep", true, 0.0f, 0.3f, 0.8f, 0.75f, 0.25f, 20.0, false},
        {"solid, under", true, 0.0f, 0.5f, 0.5f, 0.5f, 0.7f, -9.5, true},
        {"5Y3GT, 20 dB over", false, 0.5f, 0.8f, 0.5f, 0.5f, 0.5f, 20.0, false},
        {"GZ 34, 20 dB over", false, 0.0f, 0.9f, 0.6f, 0.6f, 0.5f, 20.0, false},
        {"GZ 34, under the knee", false, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, -17.0, true},
    };
    for (const Case& c : cases) {
        T t;
        t.setParameter(T::kRectifierType, c.solid ? 1.0f : 0.0f);
        t.setParameter(T::kRectifierTube, c.tube);
        t.setParameter(T::kThreshold, c.threshold);
        t.setParameter(T::kSagDepth, c.ratio);
        t.setParameter(T::kInputLevel, c.input);
        t.setParameter(T::kOutputLevel, c.output);
        t.setParameter(T::kAttack, 0.0f);
        t.setParameter(T::kRelease, 1.0f);
        // The laws, written out here.
        const double offset = c.solid ? 0.0 : (c.tube == 0.0f ? 3.0 : -3.0);
        const double knee = c.tube == 0.0f ? 1.0 : 0.707;
        // A position of 0.5 gives -15.5 dB in solid state; 0.9 with the GZ 34 gives 1.9 - 25 + 3 =
        // -20.1 dB.
        const double threshold = dbToGain((1.0 - c.threshold) * 19.0 - 25.0 + offset);
        const double ratio = std::pow(10.0, 1.5 * PotTaper::law(0, c.ratio));
        const double input = dbToGain(24.0 * c.input - 12.0), output = dbToGain(24.0 * c.output - 12.0);
        const double s = 1.0 / ratio - 1.0;
        const double a = threshold * dbToGain(c.aboveThresholdDb);
        // Each case stays clear of the knee's edges and, for a tube, of full level.
        if (!c.solid) {
            ASSERT_LE(a, 1.0) << c.name;
        }
        if (c.belowKnee) {
            ASSERT_LT(a, c.solid ? threshold : threshold - knee / 2.0) << c.name;
        } else {
            // For the 5Y3GT case the threshold is -24.2 dB and the sine -4.2 dB: 0.617 against a
            // knee that ends at 0.415.
            ASSERT_GT(a, c.solid ? threshold : threshold + knee / 2.0) << c.name;
        }
        // Make-up depends on the settings and not on the signal, so it also raises the cases that
        // stay under the threshold.
        const double makeup = c.solid ? std::pow(threshold, s) : 1.0 / tubeLaw(1.0, threshold, ratio, knee);
        const double g = c.belowKnee ? 1.0 : (c.solid ? std::pow(a / threshold, s) : tubeLaw(a, threshold, ratio, knee));
        const double expected = input * g * makeup * output;
        // The sine is divided by the input gain so that it reaches the detector with amplitude a.
        const double measured = sagLevel(t, a / input);
        // Under the knee the gain stays at 1 and the match is tight; above it the gain moves a
        // little with the envelope within each period, hence the wider 3 %.
        EXPECT_NEAR(measured / expected, 1.0, c.belowKnee ? 0.002 : 0.03)
            << c.name << ": measured " << measured << ", expected " << expected;
        // The meter reads the sag gain of the last sample.
        float meter = 0.0f;
        ASSERT_TRUE(t.getMeterValue(0, reinterpret_cast<uint8_t*>(&meter), 4));
        // Compared with g alone: input gain, make-up and output gain are not part of the meter.
        EXPECT_NEAR(meter, g, c.belowKnee ? 1e-6 : 0.03 * g) << c.name;
    }
}

TEST_F(Transformer, MeterKinds) {
    T t;
    EXPECT_EQ(t.getMeterKind(0), 4);
    EXPECT_EQ(t.getMeterKind(1), 0);
    EXPECT_EQ(t.getMeterKind(-1), 0);
    uint8_t bytes[8] = {};
    // One float needs 4 bytes, so 3 are refused; a larger buffer is accepted below.
    EXPECT_FALSE(t.getMeterValue(0, bytes, 3));
    EXPECT_FALSE(t.getMeterValue(1, bytes, 8));
    EXPECT_FALSE(t.getMeterValue(0, nullptr, 8));
    // Silence: no sag.
    enable(t);
    ASSERT_TRUE(t.getMeterValue(0, bytes, 8));
    float g = 0.0f;
    // Copied rather than cast, since a byte array need not be aligned for a float.
    std::memcpy(&g, bytes, 4);
    EXPECT_EQ(g, 1.0f);

    DSPLib::MultiChannelFx wrapped("zorv.transformer");
    wrapped.setChannelCount(2);
    // Two channels of 4 each.
    EXPECT_EQ(wrapped.getMeterKind(0), 8);
    uint8_t both[8] = {};
    EXPECT_TRUE(wrapped.getMeterValue(0, both, 8));
}

}  // namespace
