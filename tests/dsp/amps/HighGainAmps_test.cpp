// The Rectifier, ENGL, Bogner and DrZ models: their records, stage curves,
// switches, rate rules and measured behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/amps/ampBogner.h"
#include "dsp/amps/ampDrZ.h"
#include "dsp/amps/ampENGL.h"
#include "dsp/amps/ampRectifier.h"
#include "dsp/framework/FxRegistry.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::enable;
using zorv::test::expectSameBiquad;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::moveTo;

// NaN fails every ordered comparison, so a threshold written as "above" or "from" treats it as
// off. The switch and knob tests use it to pin which side a non-number lands on.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// −12 dB as a linear factor: 10 to the power −0.6, about 0.251.
const double kMinus12dB = std::pow(10.0, -12.0 / 20.0);

// These strings go to DSPLib::createFxById, so they must match its ids letter for letter. The two
// sweeps at the end run over this list; RateChangesFollowEachModelsRules keeps its own rows for
// the same seven.
const std::vector<const char*> kIds{"Rectifier", "RectifierYarvo", "ENGL", "ENGLMarrik",
                                    "ENGLTellan", "Bogner",         "DrZ"};

// Finds a record by exact rate. The pointer leads into the model's own table, so callers can read
// its values or compare addresses to prove which table a splitter uses. Splitter 0 is the gain
// stage and 1 the presence stage.
const float* recordAt(std::span<const AmpRateRecords> rates, float rate, int splitter) {
    for (const AmpRateRecords& r : rates)
        if (r.rate == rate)
            return r.tables[static_cast<size_t>(splitter)];
    // A rate the model does not list gives null, so callers that read through the result assert on
    // it first.
    return nullptr;
}

using zorv::test::allFinite;

// Holds the rate at 44100 for each test body. The amps and the reference filters are built without
// a rate argument and take the one in force, so it has to be set before either is constructed.
class HighGainAmps : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// Row r of a record: low, mid, high gain, then both crossover coefficients.
struct RecordRow {
    const char* what;
    // A pointer to the static accessor rather than its result, so the table can list different
    // models side by side and the records are fetched inside the loop.
    std::span<const AmpRateRecords> (*records)();
    float rate;
    int splitter, row;
    // A NaN in any of these five means the column is not checked for this row.
    double low, mid, high, p1, p2;
};

TEST_F(HighGainAmps, RecordsHoldTheirGainsAndCrossovers) {
    // NaN works as the "don't check" mark because no real gain or crossover is NaN; the loop finds
    // it with std::isnan, as an equality test would never match.
    constexpr double kAny = std::numeric_limits<double>::quiet_NaN();
    const std::vector<RecordRow> rows{
        {"Rectifier gain", &ampRectifier::toneRecords, 44100.0f, 0, 0, 0.0004, 0.0004, kAny, 0.0211446, 0.2151079},
        {"Rectifier presence", &ampRectifier::toneRecords, 44100.0f, 1, 0, kAny, kAny, kAny, 0.0141466, 0.3496711},
        {"Yarvo gain 48000", &ampRectifierYarvo::toneRecords, 48000.0f, 0, 0, kAny, kAny, kAny, 0.0194434, 0.1995086},
        {"Yarvo presence 48000", &ampRectifierYarvo::toneRecords, 48000.0f, 1, 0, kAny, kAny, kAny, 0.0130047,
         0.3265335},
        {"ENGL gain", &ampENGL::toneRecords, 44100.0f, 0, 0, 0.0, 0.0, 0.0003, 0.0267073, 0.2996602},
        {"ENGL presence", &ampENGL::toneRecords, 44100.0f, 1, 0, kAny, kAny, kAny, 0.0141466, 0.3496711},
        {"Marrik gain 48000", &ampENGLMarrik::toneRecords, 48000.0f, 0, 0, kAny, kAny, kAny, 0.0245642, 0.2790960},
        {"Tellan gain 48000", &ampENGLTellan::toneRecords, 48000.0f, 0, 0, kAny, kAny, kAny, 0.0245642, 0.2790960},
        {"Bogner gain", &ampBogner::toneRecords, 44100.0f, 0, 0, 0.0, 0.0, 0.014, 0.0753701, 0.4503088},
        {"Bogner gain 32000", &ampBogner::toneRecords, 32000.0f, 0, 0, 0.0, 0.0, 0.0056, 0.1023654, 0.5616195},
        {"Bogner gain 22050", &ampBogner::toneRecords, 22050.0f, 0, 0, 0.1, 0.1, 0.020313, 0.1595523, 0.6027715},
        {"Bogner presence 22050", &ampBogner::toneRecords, 22050.0f, 1, 0, 0.270256341, kAny, kAny, kAny, kAny},
        {"DrZ gain", &ampDrZ::toneRecords, 44100.0f, 0, 0, 0.001, 0.0, 0.04, 0.0225383, 0.0793138},
        // The second crossover below the first, as stored.
        {"DrZ gain row 0.5", &ampDrZ::toneRecords, 44100.0f, 0, 2, 0.0588, 0.4, 0.4, 0.0253196, 0.0127410},
    };
    for (const RecordRow& r : rows) {
        const float* record = recordAt(r.records(), r.rate, r.splitter);
        ASSERT_NE(record, nullptr) << r.what;
        // Rows lie one after another, kColumns floats apart, so row 2 starts 2 × kColumns floats
        // into the record. Only the first five columns are compared.
        const float* row = record + FiltThreeBand::kColumns * r.row;
        const double expected[] = {r.low, r.mid, r.high, r.p1, r.p2};
        for (int k = 0; k < 5; ++k)
            if (!std::isnan(expected[k])) {
                // The expected values carry about seven decimals, so the margin of 6e-7 covers
                // their rounding and float storage but still catches a change in the sixth
                // decimal.
                EXPECT_NEAR(row[k], expected[k], 6e-7) << r.what << " column " << k;
            }
    }
    // The classes with six rates list them in the order they are compared.
    for (auto records : {&ampRectifierYarvo::toneRecords, &ampENGLMarrik::toneRecords, &ampENGLTellan::toneRecords}) {
        // An assertion, not an expectation: the loop below indexes records() by the size of the
        // shared rate list and would run past the end of a shorter one.
        ASSERT_EQ(records().size(), kAmpSixRecordRates.size());
        for (size_t k = 0; k < kAmpSixRecordRates.size(); ++k)
            EXPECT_EQ(records()[k].rate, kAmpSixRecordRates[k]);
    }
    EXPECT_EQ(ampRectifier::toneRecords().size(), 2u);
    EXPECT_EQ(ampENGL::toneRecords().size(), 2u);
    EXPECT_EQ(ampDrZ::toneRecords().size(), 2u);
    // Stops the test here if the size is wrong, since the next line reads element 2.
    ASSERT_EQ(ampBogner::toneRecords().size(), 3u);
    EXPECT_EQ(ampBogner::toneRecords()[2].rate, 22050.0f);
}

// A curve's output at input x, one sample.
float shape(const AudioNonLinearCurve& c, float x, bool rational = false) {
    float y = 0.0f;
    if (rational)
        c.processRational(&x, &y, 1);
    else
        c.processPolynomial(&x, &y, 1);
    return y;
}

TEST_F(HighGainAmps, StageCurvesAreZeroAtRestAndHoldTheirConstants) {
    const ampRectifier rectifier;
    const ampENGL engl;
    const ampBogner bogner;
    struct Stage {
        const char* what;
        // Refers into the amps declared above, so those must outlive the list of stages.
        const AudioNonLinearCurve& curve;
        // The gains are linear factors of decibel values: 31.622777 is 30 dB, 53.088444 is 34.5
        // dB, 17.782794 is 25 dB and 2.8183829 is 9 dB.
        double inGain, offset, lo, hi, c0, outGain;
    };
    const std::vector<Stage> stages{
        {"Rectifier A", rectifier.blocks().tube1, 15.667511, 0.66, 0.08478, 1.0, 0.46043, 1.0},
        {"Rectifier B", rectifier.blocks().tube2, 21.627185, 0.67, 0.20388, 1.0, 0.3777861, 2.8183829},
        {"ENGL A", engl.blocks().tube1, 31.622777, 0.123, -0.61768, 0.83328, 0.2350995, 1.0},
        {"ENGL B", engl.blocks().tube2, 53.088444, 0.12, -0.61768, 0.83328, 0.2289277, 1.0},
        // A new Bogner plays the high-gain channel.
        {"Bogner A", bogner.blocks().tube1, 17.782794, 0.123, -0.61768, 0.83328, 0.2350995, 1.0},
        {"Bogner B", bogner.blocks().tube2, 10.0, 0.12, -0.61768, 0.83328, 0.2289277, 1.0},
    };
    for (const Stage& s : stages) {
        // The margin scales with the gain: for 15.667511 it is about 3.1e-5. A fixed margin would
        // be too tight for the large drives or too loose for the small ones.
        EXPECT_NEAR(s.curve.inGain, s.inGain, 2e-6 * s.inGain) << s.what;
        EXPECT_FLOAT_EQ(s.curve.offset, static_cast<float>(s.offset)) << s.what;
        EXPECT_FLOAT_EQ(s.curve.lo, static_cast<float>(s.lo)) << s.what;
        EXPECT_FLOAT_EQ(s.curve.hi, static_cast<float>(s.hi)) << s.what;
        EXPECT_NEAR(s.curve.c0, s.c0, 1e-6) << s.what;
        EXPECT_NEAR(s.curve.outGain, s.outGain, 1e-6 * s.outGain) << s.what;
        // Each curve is biased by its offset, yet zero in must give zero out, or every stage would
        // add a constant level to the signal.
        EXPECT_LT(std::fabs(shape(s.curve, 0.0f)), 1e-6) << s.what;
    }
    // The high-gain pair is the 12AX7's shape.
    for (const AudioNonLinearCurve* c : {&engl.blocks().tube1, &bogner.blocks().tube2}) {
        // Takes one first stage and one second stage from different models, so agreement here
        // shows the shape is shared and only drive, offset and c0 vary.
        EXPECT_FLOAT_EQ(c->c1, -1.74585f);
        EXPECT_FLOAT_EQ(c->c2, -1.463262f);
        EXPECT_NEAR(c->c3, 0.8241456, 1e-6);
        EXPECT_FLOAT_EQ(c->c4, 1.066263f);
    }

    // The DrZ's power tube keeps its constant term: only the push-pull
    // difference makes it silent.
    const ampDrZ drz;
    const AudioNonLinearCurve& power = drz.blocks().power.curve;
    EXPECT_NEAR(power.inGain, 44.668359, 1e-4);
    EXPECT_EQ(power.offset, 0.205f);
    EXPECT_EQ(power.c0, 0.4920639f);
    EXPECT_EQ(power.d1, -0.6478665f);
    EXPECT_EQ(power.d2, 1.3620616f);
    // Asks for a clearly nonzero value at rest, the opposite of the preamp stages above.
    // DrZIsSilentAtRestAndOddSymmetric checks that the whole amp still gives exact silence.
    EXPECT_GT(std::fabs(shape(power, 0.0f, true)), 0.01);
}

std::vector<float> renderWith(const char* id, const std::function<void(IFxCommon&)>& set,
                              const std::vector<float>& in) {
    // A new effect for each render, so no filter memory carries over from an earlier run; the
    // sample-exact comparisons depend on that.
    const auto fx = DSPLib::createFxById(id);
    set(*fx);
    // Enabled only after the settings are in, so the first frame already plays with them.
    enable(*fx);
    return renderMono(*fx, in);
}

// Compares sample by sample with no tolerance, which also makes any NaN fail. The assertions leave
// only this helper at the first mismatch; the calling test goes on.
void expectSameOutput(const std::vector<float>& a, const std::vector<float>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << what << " frame " << i;
}

// Takes the largest single-sample gap, and 1e-4 is enough to count as different. Both renders must
// have the same length, because the loop indexes both by the size of the first.
void expectDifferentOutput(const std::vector<float>& a, const std::vector<float>& b, const std::string& what) {
    double diff = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        diff = std::max(diff, static_cast<double>(std::fabs(a[i] - b[i])));
    // A NaN gap never replaces the running maximum, because std::max keeps its first argument when
    // the comparison is false. Two broken renders therefore cannot pass as different.
    EXPECT_GT(diff, 1e-4) << what;
}

// Each switch against its own threshold: values on one side play exactly as
// the switch's reference value, and the two sides differ.
TEST_F(HighGainAmps, SwitchesFollowTheirOwnThresholds) {
    struct Case {
        const char* id;
        int32_t index;
        float reference;
        // Settings that must play bit for bit like the reference value, chosen at the threshold,
        // just beside it and far beyond it.
        std::vector<float> same;
    };
    const std::vector<Case> cases{
        // The Rectifier's treble cut runs while the knob is below 0.5.
        {"Rectifier", 6, 1.0f, {0.5f, 2.0f, kInf}},
        {"Rectifier", 6, 0.0f, {0.49f, kNaN, -kInf}},
        // The Tellan's gain switch is on only above 0.5.
        {"ENGLTellan", 6, 0.0f, {0.5f, kNaN, -kInf}},
        {"ENGLTellan", 6, 1.0f, {0.51f, kInf}},
        // The Bogner's low-gain channel from 0.5 up.
        {"Bogner", 6, 1.0f, {0.5f, kInf}},
        {"Bogner", 6, 0.0f, {0.49f, kNaN, -kInf}},
    };
    const std::vector<float> in = zorv::test::sine(1500.0, 44100.0, 8192, kMinus12dB);
    for (const Case& c : cases) {
        // The inner lambda keeps a reference to the current case, so the setter must be used
        // within this turn of the loop, as it is.
        const auto setTo = [&](float v) { return [&c, v](IFxCommon& fx) { fx.setParameter(c.index, v); }; };
        const std::vector<float> ref = renderWith(c.id, setTo(c.reference), in);
        for (const float v : c.same)
            expectSameOutput(renderWith(c.id, setTo(v), in), ref, std::string(c.id) + " " + std::to_string(v));
    }
    // Without this check the equalities above would also hold for a switch that does nothing. 0
    // and 1 lie on opposite sides of the threshold in all three models.
    for (const char* id : {"Rectifier", "ENGLTellan", "Bogner"}) {
        const auto at = [](float v) { return [v](IFxCommon& fx) { fx.setParameter(6, v); }; };
        expectDifferentOutput(renderWith(id, at(0.0f), in), renderWith(id, at(1.0f), in), id);
    }
}

// The treble cut is linear and lies after the sag, so it commutes with the
// cabinet: the cut output is the uncut output through the same shelf.
TEST_F(HighGainAmps, RectifierTrebleCutIsTheShelfAfterTheSag) {
    const int frames = 22050;
    const std::vector<float> in = zorv::test::sine(110.0, 44100.0, frames, kMinus12dB);
    const auto at = [](float v) { return [v](IFxCommon& fx) { fx.setParameter(AmpRectifierCore::kKnob6, v); }; };
    // 0.49 and 0.5 sit on either side of the threshold, so the two renders differ only by the
    // shelf.
    const std::vector<float> cut = renderWith("Rectifier", at(0.49f), in);
    std::vector<float> uncut = renderWith("Rectifier", at(0.5f), in);
    FiltBiQuad shelf;
    // Must carry the same gain, corner and shape as the amp's own treble cut. It is designed at
    // the fixture's 44100, the rate the renders used.
    shelf.setHighShelf(-5.25f, 2270.0f, 2.0f);
    shelf.process(uncut.data(), uncut.data(), frames);
    // Leaves the first tenth of a second, 4410 of 44100 frames, out of both the peak and the
    // comparison.
    const size_t from = 4410;
    const double peak = zorv::test::peak(cut.data() + from, static_cast<int>(cut.size() - from));
    ASSERT_GT(peak, 1e-3);
    double worst = 0.0;
    for (size_t i = from; i < cut.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(cut[i] - uncut[i])));
    // Filtering before or after the cabinet is equal in exact arithmetic, but float rounding
    // follows the order of the steps. The match is therefore held to 1e-4 of the peak, 80 dB below
    // it.
    EXPECT_LT(worst, 1e-4 * peak);
}

TEST_F(HighGainAmps, YarvoKnobShelvesSpanFifteenDecibelsEachWay) {
    struct Case {
        float value, gainDb;
    };
    const std::vector<Case> cases{{0.5f, 0.0f},   {0.0f, -15.0f}, {1.0f, 15.0f},  {0.25f, -7.5f},
                                  {1.5f, 15.0f}, {-0.2f, -15.0f}, {kNaN, -15.0f}, {kInf, 15.0f}};
    for (const Case& c : cases) {
        ampRectifierYarvo amp;
        // Both knobs follow the same law, so one value and one expected gain serve for the low and
        // the high shelf.
        amp.setParameter(AmpRectifierCore::kKnob6, c.value);
        amp.setParameter(AmpRectifierCore::kKnob7, c.value);
        FiltBiQuad low, high;
        low.setLowShelf(c.gainDb, 250.0f, 4.0f);
        high.setHighShelf(c.gainDb, 2500.0f, 1.75f);
        const std::string what = std::to_string(c.value);
        expectSameBiquad(amp.blocks().knobLowShelf, low, ("low " + what).c_str());
        expectSameBiquad(amp.blocks().knobHighShelf, high, ("high " + what).c_str());
        // The getter returns the value as it was set, not the limited one: 1.5 reads back as 1.5
        // though the shelf plays +15 dB. NaN needs its own branch because it never equals itself.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(amp.getParameter(AmpRectifierCore::kKnob6)));
        else
            EXPECT_EQ(amp.getParameter(AmpRectifierCore::kKnob6), c.value);
    }
    // At 0.5 the shelves are exactly transparent.
    ampRectifierYarvo flat;
    flat.setParameter(AmpRectifierCore::kKnob6, 0.5f);
    const FiltBiQuad& f = flat.blocks().knobLowShelf;
    // With b0 exactly 1 and the other numerator terms equal to the denominator's, the two cancel
    // and the filter passes its input unchanged. The exact comparisons rule out even a
    // rounding-sized tilt.
    EXPECT_EQ(f.b0, 1.0f);
    EXPECT_EQ(f.b1, f.a1);
    EXPECT_EQ(f.b2, f.a2);
    // At 0 the far ends sit at the floor.
    ampRectifierYarvo floor;
    floor.setParameter(AmpRectifierCore::kKnob6, 0.0f);
    floor.setParameter(AmpRectifierCore::kKnob7, 0.0f);
    const auto db = [](const FiltBiQuad& q, double hz) {
        return zorv::test::toDb(zorv::test::biquadMagnitude(q.b0, q.b1, q.b2, q.a1, q.a2, hz, 44100.0));
    };
    // 20 Hz lies far below the 250 Hz corner, so the low shelf has reached its full cut there. The
    // high shelf at 15 kHz is still about 0.3 dB short of its own, hence the different target and
    // wider margin below.
    EXPECT_NEAR(db(floor.blocks().knobLowShelf, 20.0), -15.0, 0.05);
    EXPECT_NEAR(db(floor.blocks().knobHighShelf, 15000.0), -14.7, 0.2);
}

// The settings that the Tellan's gain switch moves together: one shelf corner, two low-pass
// corners and both stage drives.
struct TellanVoice {
    float shelfHz, lowPass1Hz, lowPass2Hz;
    double drive1, drive2;
};

// The reference filters take the rate in force at the call, so this has to run while the amp's
// rate is still the current one.
void expectTellanVoice(const ampENGLTellan& amp, const TellanVoice& v, const std::string& what) {
    FiltBiQuad shelf, lp1, lp2;
    shelf.setLowShelf(-6.5f, v.shelfHz, 4.0f);
    lp1.setLowPass(0.0f, v.lowPass1Hz, 0.7f);
    lp2.setLowPass(0.0f, v.lowPass2Hz, 0.7f);
    expectSameBiquad(amp.blocks().inputLowShelf, shelf, (what + " shelf").c_str());
    expectSameBiquad(amp.blocks().interStageLowPass1, lp1, (what + " low-pass 1").c_str());
    expectSameBiquad(amp.blocks().interStageLowPass2, lp2, (what + " low-pass 2").c_str());
    EXPECT_NEAR(amp.stage1Drive(), v.drive1, 2e-6 * v.drive1) << what;
    EXPECT_NEAR(amp.stage2Drive(), v.drive2, 2e-6 * v.drive2) << what;
}

TEST_F(HighGainAmps, TellanSwitchRedesignsItsVoiceAtEveryRate) {
    // The drives are 26 and 28.5 dB with the switch off, 32 and 34.5 dB with it on, so the switch
    // adds 6 dB to each stage while it moves the filter corners.
    const TellanVoice off{150.0f, 1154.0f, 1275.0f, 19.952623, 26.607251};
    const TellanVoice on{350.0f, 950.0f, 775.0f, 39.810717, 53.088444};
    for (const float v : {0.0f, 0.5f, 0.51f, 1.0f, kNaN}) {
        ampENGLTellan amp;
        amp.setParameter(AmpENGLCore::kGainSwitch, v);
        // Strictly above 0.5, so 0.5 itself and NaN both expect the off voice.
        const TellanVoice& expected = v > 0.5f ? on : off;
        expectTellanVoice(amp, expected, "44100 " + std::to_string(v));
        // prepare designs the 250 Hz shelf first; the switch replaces it.
        moveTo(amp, 48000.0f);
        expectTellanVoice(amp, expected, "48000 " + std::to_string(v));
        // Puts the rate back, so that the next turn builds its amp at 44100 as its label says.
        moveTo(amp, 44100.0f);
    }
    // The curves keep their zero when only the drives move.
    ampENGLTellan amp;
    // Copied before the switch moves; a new Tellan starts with the switch on, so setting 0 really
    // does change the drives.
    const float c0 = amp.blocks().tube1.c0;
    amp.setParameter(AmpENGLCore::kGainSwitch, 0.0f);
    // Zero input times any drive is still zero, so the value that cancels the curve at rest need
    // not follow the drive.
    EXPECT_EQ(amp.blocks().tube1.c0, c0);

    const ampENGL engl;
    const ampENGLMarrik marrik;
    EXPECT_STREQ(engl.blocks().tonestack.modelName(), "Fire625");
    EXPECT_STREQ(marrik.blocks().tonestack.modelName(), "Fire625");
    // The Tellan shares its core with the other two ENGL models but runs a different tone stack.
    // The comparison is by text, not by pointer.
    EXPECT_STREQ(amp.blocks().tonestack.modelName(), "JCM800");
}

TEST_F(HighGainAmps, BognerChannelSetsBothDrivesAndRewritesTheCurves) {
    struct Case {
        float value;
        double drive1, drive2;
    };
    // As decibels, the high-gain channel runs 25 dB into the first stage and 20 dB into the
    // second; the low-gain channel runs 14 dB into both. NaN plays as high gain because it is not
    // at or above 0.5.
    const std::vector<Case> cases{{0.0f, 17.782794, 10.0},      {0.49f, 17.782794, 10.0}, {kNaN, 17.782794, 10.0},
                                  {0.5f, 5.0118723, 5.0118723}, {1.0f, 5.0118723, 5.0118723}};
    for (const Case& c : cases) {
        ampBogner amp;
        amp.setParameter(ampBogner::kChannel, c.value);
        const ampBogner::Blocks& b = amp.blocks();
        EXPECT_NEAR(b.tube1.inGain, c.drive1, 2e-6 * c.drive1) << c.value;
        EXPECT_NEAR(b.tube2.inGain, c.drive2, 2e-6 * c.drive2) << c.value;
        // c0 is the same in both channels, so a rewrite of the curves must bring back each stage's
        // own constant and not mix up the two.
        EXPECT_NEAR(b.tube1.c0, 0.2350995, 1e-6) << c.value;
        EXPECT_NEAR(b.tube2.c0, 0.2289277, 1e-6) << c.value;
    }
}

TEST_F(HighGainAmps, BognerKeepsItsRecordsAndCabinetOffItsListedRates) {
    ampBogner amp;
    enable(amp);
    // A reference into the live amp: every check below reads the state after the latest move, not
    // a copy taken here.
    const ampBogner::Blocks& b = amp.blocks();
    const CabinetEntry entry44 = cabinetEntry(44100.0f, ampBogner::kCabinet);
    // A null here would make the later pointer comparisons pass for a cabinet that holds nothing.
    ASSERT_NE(entry44.impulse, nullptr);
    EXPECT_EQ(b.cabinet.impulse(), entry44.impulse);

    moveTo(amp, 48000.0f);
    // 48000 is not among the Bogner's three rates, so the 44100 table stays. Comparing addresses
    // proves it is that very table and not one with similar numbers.
    EXPECT_EQ(b.gainSplitter.toneTable, recordAt(ampBogner::toneRecords(), 44100.0f, 0));
    EXPECT_EQ(b.presenceSplitter.toneTable, recordAt(ampBogner::toneRecords(), 44100.0f, 1));
    EXPECT_EQ(b.cabinet.impulse(), entry44.impulse);
    EXPECT_EQ(b.cabinet.tapCount(), ampBogner::kCabinetTaps);
    // The formula filters do follow the move, unlike the records and the cabinet, so these
    // references are designed after it, at 48000.
    FiltBiQuad lowPass, highShelf, lowPeak, midCut, interStage;
    lowPass.setLowPass(0.0f, 7000.0f, 0.7f);
    highShelf.setHighShelf(4.18f, 1520.0f, 2.0f);
    lowPeak.setPeak(6.5f, 90.0f, 1.0f);
    midCut.setPeak(-6.0f, 430.0f, 0.36f);
    interStage.setLowPass(0.0f, 1250.0f, 0.7f);
    expectSameBiquad(b.postLowPass, lowPass, "post low-pass");
    expectSameBiquad(b.postHighShelf, highShelf, "post high shelf");
    expectSameBiquad(b.postLowPeak, lowPeak, "post low peak");
    expectSameBiquad(b.inputMidCut, midCut, "input mid cut");
    expectSameBiquad(b.interStageLowPass, interStage, "inter-stage low-pass");
    // The pole is exp(−2π × 157 / 48000), about 0.97966. At 44100 the same corner gives 0.97788,
    // which the fresh amp further down must show.
    EXPECT_NEAR(b.inputHighPass.hpCoeff, 0.9796585, 1e-6);
    EXPECT_NEAR(b.dcBlock1.dcCoeff, std::exp(-2.0 * std::numbers::pi * 20.0 / 48000.0), 1e-6);
    EXPECT_NEAR(b.dcBlock2.dcCoeff, std::exp(-2.0 * std::numbers::pi * 10.0 / 48000.0), 1e-6);

    // 22050 takes its own voicing and leaves the cabinet as it was.
    moveTo(amp, 22050.0f);
    EXPECT_EQ(b.gainSplitter.toneTable, recordAt(ampBogner::toneRecords(), 22050.0f, 0));
    // The rules for records and cabinet are separate: at this rate the splitter switches table
    // while the impulse is still the one for 44100.
    EXPECT_EQ(b.cabinet.impulse(), entry44.impulse);
    EXPECT_EQ(b.cabinet.tapCount(), ampBogner::kCabinetTaps);
    // 32000 takes both.
    moveTo(amp, 32000.0f);
    EXPECT_EQ(b.gainSplitter.toneTable, recordAt(ampBogner::toneRecords(), 32000.0f, 0));
    EXPECT_EQ(b.cabinet.impulse(), cabinetEntry(32000.0f, ampBogner::kCabinet).impulse);

    // The moves above left the rate at 32000, so it must be set again before a new amp is built.
    SampleRateScope at44(44100.0f);
    ampBogner fresh;
    EXPECT_NEAR(fresh.blocks().inputHighPass.hpCoeff, 0.9778796, 1e-6);

    // One first prepared at 48000 holds the 44100 cabinet too, never the
    // entry the cabinet starts with.
    SampleRateScope at48(48000.0f);
    // Built at 48000 with no move afterwards, so the constructor alone has to pick the cabinet.
    ampBogner born48;
    EXPECT_EQ(born48.blocks().cabinet.impulse(), entry44.impulse);
    EXPECT_EQ(born48.blocks().cabinet.tapCount(), ampBogner::kCabinetTaps);
    EXPECT_EQ(born48.blocks().cabinet.cabinetIndex(), ampBogner::kCabinet);
}

TEST_F(HighGainAmps, DrZToneStackAlwaysHoldsTheMiddleAtHalf) {
    ampDrZ amp;
    for (const auto& [index, v] : std::vector<std::pair<int32_t, float>>{{ampDrZ::kTreble, 0.2f},
                                                                         {ampDrZ::kBass, 0.9f},
                                                                         {ampDrZ::kTreble, kNaN},
                                                                         {ampDrZ::kBass, 1.0f}}) {
        // The settings build up on one amp: after the second step treble is 0.2 and bass 0.9, and
        // the last two steps run with treble still NaN.
        amp.setParameter(index, v);
        Tonestack fresh;
        fresh.setModel(ampDrZ::kToneStackModel);
        // Reads the knobs back from the amp, so the reference stack gets exactly what the amp
        // stored, NaN included. Only the middle is a fixed number.
        fresh.setKnobs(amp.getParameter(ampDrZ::kBass), 0.5f, amp.getParameter(ampDrZ::kTreble));
        const Tonestack& t = amp.blocks().tonestack;
        EXPECT_EQ(t.middle, 0.5f);
        // NaN never equals NaN, so these equalities also prove that a NaN treble does not reach
        // the gains.
        EXPECT_EQ(t.gainLow, fresh.gainLow) << index << " " << v;
        EXPECT_EQ(t.gainMid, fresh.gainMid) << index << " " << v;
        EXPECT_EQ(t.gainHigh, fresh.gainHigh) << index << " " << v;
        EXPECT_EQ(t.lowSplit.b0, fresh.lowSplit.b0);
        EXPECT_EQ(t.highSplit.b0, fresh.highSplit.b0);
    }
    EXPECT_STREQ(amp.blocks().tonestack.modelName(), "Route66");
    // The default PreampVol is 0.5: its crossovers as stored, not sorted.
    const ampDrZ fresh;
    // These are the two crossovers of row 2 in the gain record, with the first above the second.
    // Sorting them on the way into the filters would swap the two values and fail here.
    EXPECT_NEAR(fresh.blocks().gainSplitter.lowPass1.b0, 0.0253196, 6e-7);
    EXPECT_NEAR(fresh.blocks().gainSplitter.lowPass2.b0, 0.0127410, 6e-7);
}

TEST_F(HighGainAmps, DrZIsSilentAtRestAndOddSymmetric) {
    {
        ampDrZ amp;
        zorv::test::enable(amp);
        // The output has to be exactly 0, not merely small: the constant terms of the two
        // push-pull halves must cancel to the last bit.
        const std::vector<float> out = renderMono(amp, std::vector<float>(8192, 0.0f));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
    }
    const std::vector<float> x = zorv::test::pluck(98.0, 44100.0, 22050, 0.5);
    std::vector<float> minusX(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        minusX[i] = -x[i];
    // Two amps, because a render leaves its state in the filters and the sag; both inputs must
    // start from the same rest.
    ampDrZ a, b;
    enable(a);
    enable(b);
    const std::vector<float> y = renderMono(a, x);
    const std::vector<float> minusY = renderMono(b, minusX);
    // Silence would satisfy the symmetry check trivially, so the output must first be shown to
    // carry signal.
    ASSERT_GT(zorv::test::peak(y.data(), static_cast<int>(y.size())), 1e-3);
    // Negating the input swaps the roles of the two push-pull halves, which flips the sign of
    // their difference. Exact equality means nothing else in the chain adds a bias or treats the
    // two signs differently.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(minusY[i], -y[i]) << i;
}

// The rate rules, one row per id: which records play at 48000 after 44100,
// the cabinet length at 48000 and 96000, and that every formula filter takes
// the new rate's design.
struct RateRow {
    const char* id;
    // The rate of the record expected to play at 48000: 44100 means the model keeps its old table,
    // 48000 that it has one for the new rate.
    float recordsAt48000;
    // Where the length follows the rate, 512 × 48000 / 44100 is 557.3 and 512 × 96000 / 44100 is
    // 1114.6; the rows hold the whole parts, 557 and 1114. Elsewhere the length stays fixed.
    int tapsAt48000, tapsAt96000;
};

// The gain splitter of any of the seven, and its records.
struct Views {
    // Borrowed from the effect, as are the blocks that expectDesigns captures, so a Views must not
    // outlive the effect it was made from.
    const FiltThreeBand* gainSplitter;
    const CabSim* cabinet;
    std::span<const AmpRateRecords> records;
    std::function<void(float rate)> expectDesigns;
};

// A one-pole blocker keeps its corner across rates through the pole exp(−2π × hz / rate): 10 Hz at
// 44100 gives about 0.99858, and a higher rate moves it closer to 1.
void expectDc(const FiltOnePole& f, double hz, float rate, const char* what) {
    EXPECT_NEAR(f.dcCoeff, std::exp(-2.0 * std::numbers::pi * hz / rate), 1e-6) << what << " at " << rate;
}

// Finds the model family by trying each type in turn. The id is still needed, because the
// Rectifier pair and the ENGL trio each share one core class and differ only in settings and
// records.
Views viewsOf(IFxCommon& fx, const std::string& id) {
    if (auto* r = dynamic_cast<AmpRectifierCore*>(&fx)) {
        const AmpRectifierCore::Blocks& b = r->blocks();
        const bool yarvo = id == "RectifierYarvo";
        return {&b.gainSplitter, &b.cabinet,
                yarvo ? ampRectifierYarvo::toneRecords() : ampRectifier::toneRecords(), [&b, yarvo](float rate) {
                    FiltBiQuad lp, shelf, mid, bump, treble;
                    lp.setLowPass(0.0f, 1920.0f, 0.68f);
                    shelf.setLowShelf(-10.5f, 344.0f, 4.0f);
                    mid.setPeak(yarvo ? -4.19f : -6.19f, 1000.0f, yarvo ? 0.6f : 0.54f);
                    expectSameBiquad(b.inputLowPass, lp, "input low-pass");
                    expectSameBiquad(b.inputLowShelf, shelf, "input low shelf");
                    expectSameBiquad(b.midCut, mid, "mid cut");
                    // Only the plain Rectifier is checked for the bump and the treble cut, though
                    // both models expose the same Blocks type.
                    if (!yarvo) {
                        bump.setPeak(3.0f, 90.0f, 1.0f);
                        treble.setHighShelf(-5.25f, 2270.0f, 2.0f);
                        expectSameBiquad(b.lowBump, bump, "low bump");
                        expectSameBiquad(b.trebleCut, treble, "treble cut");
                    }
                    // A one-pole low-pass held in a biquad: a1 is −p, and b0 is 1 − p so that DC
                    // passes at unity. At 44100 the 797.5 Hz corner gives p of about 0.8926 and b0
                    // of about 0.1074.
                    const double p = std::exp(-2.0 * std::numbers::pi * 797.5 / rate);
                    EXPECT_NEAR(-b.interStageLowPass.a1, p, 1e-6) << rate;
                    EXPECT_NEAR(b.interStageLowPass.b0, 1.0 - p, 1e-6) << rate;
                    expectDc(b.dcBlock, 10.0, rate, "DC blocker");
                }};
    }
    if (auto* e = dynamic_cast<AmpENGLCore*>(&fx)) {
        const AmpENGLCore::Blocks& b = e->blocks();
        const bool tellan = id == "ENGLTellan";
        // The Tellan is looked up in the Marrik's records. The rate test compares table addresses,
        // so this holds only while the two models share the same tables; separate copies with
        // equal numbers would fail.
        std::span<const AmpRateRecords> records = id == "ENGL" ? ampENGL::toneRecords() : ampENGLMarrik::toneRecords();
        return {&b.gainSplitter, &b.cabinet, records, [&b, tellan](float rate) {
                    FiltBiQuad high, low, input, lp1, lp2;
                    high.setHighShelf(-6.0f, 4500.0f, 4.0f);
                    low.setLowShelf(tellan ? 2.5f : 8.5f, 150.0f, 3.0f);
                    // The Tellan's default switch is on.
                    input.setLowShelf(-6.5f, tellan ? 350.0f : 250.0f, 4.0f);
                    // For the Tellan these are the switch-on corners that
                    // TellanSwitchRedesignsItsVoiceAtEveryRate expects, so a change of default or
                    // voice has to be made in both places.
                    lp1.setLowPass(0.0f, tellan ? 950.0f : 1154.0f, 0.7f);
                    lp2.setLowPass(0.0f, tellan ? 775.0f : 1275.0f, 0.7f);
                    expectSameBiquad(b.highShelf, high, "high shelf");
                    expectSameBiquad(b.lowShelf, low, "low shelf");
                    expectSameBiquad(b.inputLowShelf, input, "input low shelf");
                    expectSameBiquad(b.interStageLowPass1, lp1, "inter-stage low-pass 1");
                    expectSameBiquad(b.interStageLowPass2, lp2, "inter-stage low-pass 2");
                    expectDc(b.dcBlock1, 20.0, rate, "inter-stage DC blocker");
                    expectDc(b.dcBlock2, 10.0, rate, "output DC blocker");
                }};
    }
    if (auto* g = dynamic_cast<ampBogner*>(&fx)) {
        const ampBogner::Blocks& b = g->blocks();
        // Covers just the filters whose rate dependence is checked at every step; the Bogner's
        // post shelf, low peak and mid cut are compared at 48000 in the test of its own.
        return {&b.gainSplitter, &b.cabinet, ampBogner::toneRecords(), [&b](float rate) {
                    FiltBiQuad lowPass, interStage;
                    lowPass.setLowPass(0.0f, 7000.0f, 0.7f);
                    interStage.setLowPass(0.0f, 1250.0f, 0.7f);
                    expectSameBiquad(b.postLowPass, lowPass, "post low-pass");
                    expectSameBiquad(b.interStageLowPass, interStage, "inter-stage low-pass");
                    EXPECT_NEAR(b.inputHighPass.hpCoeff, std::exp(-2.0 * std::numbers::pi * 157.0 / rate), 1e-6);
                    expectDc(b.dcBlock1, 20.0, rate, "inter-stage DC blocker");
                    expectDc(b.dcBlock2, 10.0, rate, "output DC blocker");
                }};
    }
    // The last case casts to a reference, so an effect of any other type throws std::bad_cast
    // instead of returning empty views.
    auto& d = dynamic_cast<ampDrZ&>(fx);
    const ampDrZ::Blocks& b = d.blocks();
    return {&b.gainSplitter, &b.cabinet, ampDrZ::toneRecords(), [&b](float rate) {
                FiltBiQuad high, mid, low;
                high.setHighShelf(6.5f, 2000.0f, 2.7f);
                mid.setPeak(-2.95f, 470.0f, 0.67f);
                low.setPeak(8.0f, 100.0f, 1.0f);
                expectSameBiquad(b.highShelf, high, "high shelf");
                expectSameBiquad(b.midCut, mid, "mid cut");
                expectSameBiquad(b.lowPeak, low, "low peak");
                expectDc(b.dcBlock, 10.0, rate, "DC blocker");
            }};
}

TEST_F(HighGainAmps, RateChangesFollowEachModelsRules) {
    const std::vector<RateRow> rows{
        {"Rectifier", 44100.0f, 512, 512},       {"ENGL", 44100.0f, 512, 512},
        {"DrZ", 44100.0f, 512, 512},             {"RectifierYarvo", 48000.0f, 557, 1114},
        {"ENGLMarrik", 48000.0f, 557, 1114},     {"ENGLTellan", 48000.0f, 557, 1114},
        {"Bogner", 44100.0f, 513, 513},
    };
    for (const RateRow& row : rows) {
        SCOPED_TRACE(row.id);
        // The previous row ended at 96000, and each effect has to be built at 44100 for "after
        // 44100" to be true.
        SampleRateScope scope(44100.0f);
        const auto fx = DSPLib::createFxById(row.id);
        ASSERT_NE(fx, nullptr);
        const Views v = viewsOf(*fx, row.id);
        // Checked before any move too, so a wrong design at construction is not mistaken for a
        // fault in the rate change.
        v.expectDesigns(44100.0f);
        // Keeps only the address, to tell later whether the cabinet still plays the same impulse.
        const void* cabinet44 = v.cabinet->impulse();
        moveTo(*fx, 48000.0f);
        EXPECT_EQ(v.gainSplitter->toneTable, recordAt(v.records, row.recordsAt48000, 0));
        EXPECT_EQ(v.cabinet->tapCount(), row.tapsAt48000);
        // Length alone cannot show that the impulse was kept, so the address is compared for the
        // model whose rule is to keep it.
        if (std::string(row.id) == "Bogner") {
            EXPECT_EQ(v.cabinet->impulse(), cabinet44);
        }
        v.expectDesigns(48000.0f);
        moveTo(*fx, 96000.0f);
        EXPECT_EQ(v.cabinet->tapCount(), row.tapsAt96000);
        v.expectDesigns(96000.0f);
    }
}

// Every id plays a 110 Hz sine at −12 dBFS at each processor rate, and falls
// silent once the input stops: no state stays stuck.
TEST_F(HighGainAmps, EveryModelPlaysAndRecoversAtEveryRate) {
    for (const char* id : kIds) {
        for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
            // Set before the effect is created, so each model is also constructed at this rate and
            // not moved to it.
            SampleRateScope scope(rate);
            const auto fx = DSPLib::createFxById(id);
            ASSERT_NE(fx, nullptr);
            enable(*fx);
            const int second = static_cast<int>(rate);
            std::vector<float> in = zorv::test::sine(110.0, rate, second, kMinus12dB);
            // Resizing appends zeros: one second of sine, then one second of silence in the same
            // render, so the state carries over from one to the other.
            in.resize(static_cast<size_t>(2 * second), 0.0f);
            const std::vector<float> out = renderMono(*fx, in);
            EXPECT_TRUE(allFinite(out)) << id << " " << rate;
            // Skips the first tenth of a second, so the level is measured from 0.1 s to 1 s, past
            // the onset.
            const int skip = second / 10;
            const double level = zorv::test::rms(out.data() + skip, second - skip);
            EXPECT_GT(zorv::test::toDb(level), -50.0) << id << " " << rate;
            // Within a second of the end of the input.
            const int tail = second / 10;
            // Looks at the last tenth of a second, which starts 0.9 s after the input stops. By
            // then the peak must be under 1e-6, or −120 dB.
            EXPECT_LT(zorv::test::peak(out.data() + 2 * second - tail, tail), 1e-6) << id << " " << rate;
        }
    }
}

// Hostile values are stored as given and the output stays finite, also at
// 22050, where some tone stacks have no table of their own.
TEST_F(HighGainAmps, HostileValuesAndOddRatesStayFinite) {
    const std::vector<float> in = zorv::test::sine(196.0, 22050.0, 11025, 0.7);
    for (const char* id : kIds) {
        // 1e30 is finite, so an isfinite test lets it through, yet its square overflows a float.
        // It reaches paths that NaN and infinity may not.
        for (const float v : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
            const auto fx = DSPLib::createFxById(id);
            for (int32_t i = 0; i < fx->getNumParameters(); ++i)
                fx->setParameter(i, v);
            // Read back in a second pass, after all parameters are written, so a setter that
            // overwrites another parameter would show up as well.
            for (int32_t i = 0; i < fx->getNumParameters(); ++i) {
                const float stored = fx->getParameter(i);
                EXPECT_TRUE(std::isnan(v) ? std::isnan(stored) : stored == v) << id;
            }
            enable(*fx);
            EXPECT_TRUE(allFinite(renderMono(*fx, in))) << id << " " << v;
        }
        // Opened only after the loop above, so the hostile settings play at the fixture's 44100
        // and this second effect is built at 22050 with its default knobs.
        SampleRateScope scope(22050.0f);
        const auto fx = DSPLib::createFxById(id);
        enable(*fx);
        const std::vector<float> out = renderMono(*fx, in);
        EXPECT_TRUE(allFinite(out)) << id << " at 22050";
        // Silence is finite too, so the output must also carry some signal.
        EXPECT_GT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 1e-4) << id << " at 22050";
    }
}

}  // namespace
