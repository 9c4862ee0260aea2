/*
 * Checks a power amplifier stage by writing parameters, running blocks and reading the result from
 * blocks(), from the parameter texts or from the rendered sound. Gains are expected as sums in dB:
 * the topology, the tube type and the knobs each add a share, and the total becomes a linear input
 * gain. The driver curve is shifted so that silence gives zero, while the two tube halves keep
 * their resting value and leave its removal to the DC blockers. References taken from blocks()
 * stay bound to the live stage, so one reference shows the state before and after each later
 * block. The fixture sets the shared rate to 44100; tests of other rates nest a further scope.
 */
#include "dsp/designer/zorvPoweramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/designer/PowerampVoicing.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using Blocks = PowerampStage::Blocks;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Poweramp : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// Expected gains are written as dB sums and converted here: -3 dB gives 0.70794578, 17 dB gives
// 7.0794578.
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// The tolerance scales with the expected value, so small and large gains are held to the same
// relative precision. An expected value of 0 would leave no tolerance at all.
void expectRelative(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-6) << what;
}

// Sets a parameter and runs one short block, which applies it.
void set(IFxCommon& fx, int32_t index, float v) {
    fx.setParameter(index, v);
    renderMono(fx, std::vector<float>(16, 0.0f), 16);
}

// A tube record holds seven floats in the order c0, c1, d0, d1, d2, lo, hi. They are compared
// exactly because the half has to carry the record's own numbers, with c0 not shifted for the
// operating point. The tube number indexes the table unchecked, so pass one of the kTube
// constants.
void expectRecord(const AudioNonLinearCurve& half, int tube, const std::string& what) {
    const float* r = PowerampStage::kTubeRecords[tube];
    EXPECT_EQ(half.c0, r[0]) << what;
    EXPECT_EQ(half.c1, r[1]) << what;
    EXPECT_EQ(half.d0, r[2]) << what;
    EXPECT_EQ(half.d1, r[3]) << what;
    EXPECT_EQ(half.d2, r[4]) << what;
    EXPECT_EQ(half.lo, r[5]) << what;
    EXPECT_EQ(half.hi, r[6]) << what;
}

// c0 of built-in driver curve 0 re-zeroed at e.
double rezeroedC0(double e) {
    // Subtracting the polynomial's value at e moves the whole curve so that it passes through zero
    // there. With e as the driver's offset, a silent input then gives a silent output.
    const float* r = AudioNonLinearCurve::kCurves[0];
    return r[0] - (r[0] + r[1] * e + r[2] * e * e + r[3] * e * e * e + r[4] * e * e * e * e);
}

TEST_F(Poweramp, ANewStage) {
    zorvPoweramp p;
    // No block has run yet, so everything read below comes from construction alone.
    const Blocks& b = p.blocks();
    EXPECT_EQ(p.getNumParameters(), 15);
    // Push Pull, EL 84, driver curve 0 re-zeroed at its operating point.
    EXPECT_EQ(p.getParameterText(0), L"Topology: Push Pull");
    EXPECT_TRUE(b.pushPull);
    EXPECT_EQ(b.tube, PowerampStage::kTubeEL84);
    expectRecord(b.half1, PowerampStage::kTubeEL84, "half 1");
    expectRecord(b.half2, PowerampStage::kTubeEL84, "half 2");
    EXPECT_EQ(b.driver.curveRecord, AudioNonLinearCurve::kCurves[0]);
    EXPECT_EQ(b.driver.offset, 0.12328f);
    EXPECT_NEAR(b.driver.c0, rezeroedC0(0.12328f), 1e-6);
    EXPECT_EQ(b.driver.lo, -0.61768f);
    EXPECT_EQ(b.driver.hi, 0.83328f);
    // The halves sit at the middle operating point and are not re-zeroed.
    EXPECT_EQ(b.half1.offset, 0.1f);
    EXPECT_EQ(b.half2.offset, 0.1f);
    // Master: linear taper at half.
    EXPECT_EQ(b.master.kind, 6);
    EXPECT_EQ(b.master.target, 0.5f);
    // Gains: driver −3 dB, both halves +17 dB in and 0 dB out, level 0.4.
    expectRelative(b.driver.inGain, 0.70794578, "driver input");
    for (const AudioNonLinearCurve* half : {&b.half1, &b.half2}) {
        expectRelative(half->inGain, 7.0794578, "half input");
        expectRelative(half->outGain, 1.0, "half output");
    }
    EXPECT_EQ(b.topology.multiplier, 0.4f);
    // Presence Vintage with the shelf on; Resonance Normal (6 and 2).
    EXPECT_EQ(p.getParameter(11), 0.0f);
    EXPECT_EQ(p.getParameterText(11), L"Presence: Vintage");
    EXPECT_TRUE(b.presenceOn);
    EXPECT_EQ(b.lowMultiplier, 6.0f);
    EXPECT_EQ(b.highMultiplier, 2.0f);
    // With the resonance at 0.5, the low share is 0.5 * 6 = 3 dB and the high share 0.5 * 2 = 1
    // dB. The tube's own constants supply the rest of each sum: 0 dB for the low peak and 3 dB for
    // the high one.
    EXPECT_FLOAT_EQ(b.constants.lowPeakDb + b.lowResonanceDb, 3.0f);
    EXPECT_FLOAT_EQ(b.constants.highPeakDb + b.highResonanceDb, 4.0f);
    // The voicing plays its flat middle row.
    EXPECT_EQ(b.voicing.toneTable, poweramp_voicing::initialTable());
    EXPECT_EQ(b.voicing.targetLow, 1.0f);
    EXPECT_EQ(b.voicing.targetMid, 1.0f);
    EXPECT_EQ(b.voicing.targetHigh, 1.0f);
}

TEST_F(Poweramp, PrepareDesignsForTheRate) {
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        // This scope replaces the fixture's rate for one pass of the loop. It has to come before
        // the stage, which designs its filters for the shared rate while it is being constructed.
        SampleRateScope scope(rate);
        zorvPoweramp p;
        const Blocks& b = p.blocks();
        const std::string at = std::to_string(static_cast<int>(rate)) + " Hz: ";
        EXPECT_EQ(b.factor, 2);
        EXPECT_EQ(b.antiAlias1.factor(), 2);
        EXPECT_EQ(b.antiAlias2.tapCount(), rate == 44100.0f ? 22 : rate == 48000.0f ? 24 : 48) << at;
        // setHighShelf takes no rate, so the comparison filter must also be designed while the
        // scope holds the rate under test.
        FiltBiQuad shelf;
        shelf.setHighShelf(-5.25f, 2270.0f, 2.0f);
        EXPECT_EQ(b.presenceShelf.b0, shelf.b0) << at;
        EXPECT_EQ(b.presenceShelf.a2, shelf.a2) << at;
        EXPECT_NEAR(b.inputDcBlock.dcCoeff, std::exp(-2.0 * std::numbers::pi * 20.0 / rate), 1e-6) << at;
        EXPECT_NEAR(b.outputDcBlock.dcCoeff, std::exp(-2.0 * std::numbers::pi * 20.0 / rate), 1e-6) << at;
        // This blocker is expected at 10 Hz against the plain rate because it runs at twice that
        // rate: exp(-2π * 20 / (2 * rate)) equals exp(-2π * 10 / rate), so its real corner is 20
        // Hz like the other two.
        EXPECT_NEAR(b.oversampledDcBlock.dcCoeff, std::exp(-2.0 * std::numbers::pi * 10.0 / rate), 1e-6) << at;
        // The low peak's alpha is sin(w)/2, the high peak's sin(w).
        const double wl = 2.0 * std::numbers::pi * 92.0 / rate, wh = 2.0 * std::numbers::pi * 4000.0 / rate;
        // In the usual peak design alpha is sin(w) / (2Q), so these values mean a Q of 1 for the
        // low peak and 0.5 for the high one.
        EXPECT_NEAR(b.lowPeak.alpha, std::sin(wl) / 2.0, 1e-6) << at;
        EXPECT_NEAR(b.lowPeak.cosW0, std::cos(wl), 1e-6) << at;
        EXPECT_NEAR(b.highPeak.alpha, std::sin(wh), 1e-6) << at;
        EXPECT_NEAR(b.highPeak.cosW0, std::cos(wh), 1e-6) << at;
        EXPECT_EQ(b.voicing.toneTable, poweramp_voicing::tableFor(rate, nullptr)) << at;
    }
}

TEST_F(Poweramp, AnUnlistedRateKeepsTheVoicingTable) {
    zorvPoweramp p;
    {
        // The test goes to 48000 first because a new stage already plays the 44100 table. Staying
        // there could not tell a table that is kept from one that is reset to the initial one.
        SampleRateScope scope(48000.0f);
        p.sampleRateChanged();
        EXPECT_EQ(p.blocks().voicing.toneTable, poweramp_voicing::kRateTables[1].table->data());
    }
    {
        SampleRateScope scope(32000.0f);
        p.sampleRateChanged();
        // 32000 has no table of its own, so the pointer must still be the one chosen at 48000.
        EXPECT_EQ(p.blocks().voicing.toneTable, poweramp_voicing::kRateTables[1].table->data());
        // Built at such a rate, a stage plays the 44100 table.
        zorvPoweramp fresh;
        EXPECT_EQ(fresh.blocks().voicing.toneTable, poweramp_voicing::initialTable());
    }
}

// driverDb and tubeDb are the shares the topology adds to the driver's input and to both halves'
// inputs; the share of the tube type is not included in them.
struct TopologyCase {
    float v;
    const wchar_t* text;
    float driverDb, tubeDb, multiplier;
    bool pushPull;
};

TEST_F(Poweramp, TopologyTextsOffsetsAndChain) {
    const TopologyCase cases[] = {
        {0.2f, L"Topology: Single Ended", -3.0f, 14.0f, 0.8f, false},
        {0.4f, L"Topology: Split Load", -5.0f, 12.0f, 1.0f, false},
        {0.6f, L"Topology: Push Pull", -3.0f, 14.0f, 0.4f, true},
        {0.8f, L"Topology: Solid State", 1.0f, 1.0f, 1.0f, true},
        {kNaN, L"Topology: Single Ended", -3.0f, 14.0f, 0.8f, false},
    };
    // Each case gets a new stage, so the other knobs are at their starting values and the
    // topology's share stands out. NaN is taken as 0 and therefore selects Single Ended.
    for (const TopologyCase& c : cases) {
        zorvPoweramp p;
        set(p, 0, c.v);
        const Blocks& b = p.blocks();
        const std::string at = "topology " + std::to_string(c.v);
        EXPECT_EQ(p.getParameterText(0), c.text) << at;
        EXPECT_EQ(b.topology.multiplier, c.multiplier) << at;
        EXPECT_EQ(b.pushPull, c.pushPull) << at;
        // Driver drive and tube gain and drive are 0 dB at 0.5; EL 84 adds 3 dB to the halves.
        expectRelative(b.driver.inGain, dbToGain(c.driverDb), at + " driver");
        // For Split Load the sum is 12 + 3 = 15 dB, a factor of about 5.623; for Solid State it is
        // 1 + 3 = 4 dB, about 1.585.
        expectRelative(b.half1.inGain, dbToGain(c.tubeDb + 3.0), at + " half 1");
        expectRelative(b.half2.inGain, dbToGain(c.tubeDb + 3.0), at + " half 2");
    }
}

TEST_F(Poweramp, TubeCodesSelectRecordsAndConstants) {
    struct Case {
        float v;
        const wchar_t* text;
        int tube;
    };
    // The tube type is a code matched exactly, not a range: 0, 0.001 and 0.002 name three types
    // and other values fall to EL 84. That is why 0.0015, which lies between two codes, behaves
    // like 0.5. NaN is read as 0.
    const Case cases[] = {
        {0.0f, L"Tube Type: 6L6GB", PowerampStage::kTube6L6GB},
        {0.001f, L"Tube Type: 6V6GT", PowerampStage::kTube6V6GT},
        {0.002f, L"Tube Type: EL 34", PowerampStage::kTubeEL34},
        {0.5f, L"Tube Type: EL 84", PowerampStage::kTubeEL84},
        {0.0015f, L"Tube Type: EL 84", PowerampStage::kTubeEL84},
        {kNaN, L"Tube Type: 6L6GB", PowerampStage::kTube6L6GB},
    };
    for (const Case& c : cases) {
        zorvPoweramp p;
        set(p, 4, c.v);
        const Blocks& b = p.blocks();
        const std::string at = "power tube " + std::to_string(c.v);
        EXPECT_EQ(p.getParameterText(4), c.text) << at;
        EXPECT_EQ(b.tube, c.tube) << at;
        expectRecord(b.half1, c.tube, at);
        expectRecord(b.half2, c.tube, at);
        // The constants come from the same table the stage uses, so this checks how they enter the
        // sums, not their values. The two halves have separate input and trim entries and must not
        // be swapped.
        const PowerampStage::TubeConstants& k = PowerampStage::kTubeConstants[c.tube];
        // Push Pull (14 dB) with everything else at 0 dB.
        expectRelative(b.half1.inGain, dbToGain(14.0 + k.input1Db), at + " input 1");
        expectRelative(b.half2.inGain, dbToGain(14.0 + k.input2Db), at + " input 2");
        expectRelative(b.half1.outGain, dbToGain(k.trim1Db), at + " trim 1");
        expectRelative(b.half2.outGain, dbToGain(k.trim2Db), at + " trim 2");
        // The driver tube shows the same words for its own value.
        p.setParameter(3, c.v);
        // No block runs between the write and this read: the text is made from the stored value
        // alone.
        EXPECT_EQ(p.getParameterText(3), c.text) << at;
    }
    // The exact records, as the tubes are labelled here.
    EXPECT_EQ(PowerampStage::kTubeRecords[PowerampStage::kTube6L6GB][4], 1.962f);
    // Positions follow the record order used in expectRecord: 4 is d2, 0 is c0 and 5 is lo.
    EXPECT_EQ(PowerampStage::kTubeRecords[PowerampStage::kTube6V6GT][4], 3.162f);
    EXPECT_EQ(PowerampStage::kTubeRecords[PowerampStage::kTubeEL34][0], 0.49206388f);
    EXPECT_EQ(PowerampStage::kTubeRecords[PowerampStage::kTubeEL34][5], -0.60028f);
    EXPECT_EQ(PowerampStage::kTubeRecords[PowerampStage::kTubeEL84][4], 1.662f);
}

TEST_F(Poweramp, DriverTubeCodesSelectCurvesAndOtherValuesKeepThem) {
    // One stage serves the whole test because the order matters. A value that is no code keeps the
    // curve already chosen, which shows only after a curve other than the starting one has been
    // selected: 0.002 picks curve 2, then 0.5 must leave it.
    zorvPoweramp p;
    const AudioNonLinearCurve& driver = p.blocks().driver;
    set(p, 3, 0.002f);
    EXPECT_EQ(driver.curveRecord, AudioNonLinearCurve::kCurves[2]);
    EXPECT_EQ(driver.lo, -0.4534f);
    set(p, 3, 0.5f);
    EXPECT_EQ(driver.curveRecord, AudioNonLinearCurve::kCurves[2]);
    set(p, 3, 0.001f);
    EXPECT_EQ(driver.curveRecord, AudioNonLinearCurve::kCurves[1]);
    set(p, 3, kNaN);
    EXPECT_EQ(driver.curveRecord, AudioNonLinearCurve::kCurves[0]);
    // Each selection is re-zeroed at the driver's operating point: silence stays silence.
    for (int curve = 0; curve < 3; ++curve) {
        set(p, 3, 0.001f * static_cast<float>(curve));
        // The products 0.001f * 0, 1 and 2 hit the codes exactly, since doubling a float does not
        // round. A near miss would silently keep the curve of the previous pass.
        const float in = 0.0f;
        // Starting from 1 makes sure that an output the curve never wrote cannot pass as silence.
        float out = 1.0f;
        driver.processPolynomial(&in, &out, 1);
        EXPECT_NEAR(out, 0.0f, 1e-6) << "curve " << curve;
    }
}

TEST_F(Poweramp, DrivesAndTheirTexts) {
    zorvPoweramp p;
    // The settings build up on this one stage, so each expected sum contains the knobs set before
    // it.
    const Blocks& b = p.blocks();
    set(p, 6, 1.0f);
    EXPECT_EQ(p.getParameterText(6), L"6.0dB");
    // This knob adds (v - 0.5) * 12 dB, on top of the -3 dB that Push Pull gives the driver.
    expectRelative(b.driver.inGain, dbToGain(-3.0 + 6.0), "driver drive +6");
    set(p, 6, 0.0f);
    EXPECT_EQ(p.getParameterText(6), L"-6.0dB");
    expectRelative(b.driver.inGain, dbToGain(-3.0 - 6.0), "driver drive -6");
    set(p, 7, 1.0f);
    EXPECT_EQ(p.getParameterText(7), L"6.0dB");
    expectRelative(b.half1.inGain, dbToGain(17.0 + 6.0), "tube gain +6");
    set(p, 5, 1.0f);
    // The tube gain is still at +6 dB from the step before, so the total is 17 + 6 + 9 = 32 dB.
    expectRelative(b.half2.inGain, dbToGain(17.0 + 6.0 + 9.0), "tube drive +9");
    // Knobs are limited where they are used.
    set(p, 5, 7.0f);
    set(p, 7, kNaN);
    // 7 counts as 1 and gives +9 dB, NaN counts as 0 and gives -6 dB. The total is 20 dB, an input
    // gain of 10.
    expectRelative(b.half1.inGain, dbToGain(17.0 - 6.0 + 9.0), "limited drives");
    EXPECT_EQ(p.getParameter(5), 7.0f);
    set(p, 10, 1.0f);
    // The operating point is 0.1 + (v - 0.5) * 0.5, which gives 0.35 at 1. Below, -3 is limited to
    // 0 and gives -0.15.
    EXPECT_EQ(b.half1.offset, 0.35f);
    EXPECT_EQ(b.half2.offset, 0.35f);
    set(p, 10, -3.0f);
    EXPECT_EQ(b.half1.offset, -0.15f);
}

TEST_F(Poweramp, PresenceAndResonanceSwitches) {
    struct Case {
        int32_t index;
        float v;
        const wchar_t* text;
        bool shelf;
        float lowMultiplier, highMultiplier;
    };
    // Exactly 0.5 belongs to neither name: the text falls back to the plain number, the shelf is
    // off, and the resonance keeps its Normal multipliers. The rows for parameter 12 show the
    // shelf on because parameter 11 starts at 0.
    const Case cases[] = {
        {11, 0.5f, L"5.0", false, 6.0f, 2.0f},
        {11, 0.6f, L"Presence: Modern", false, 6.0f, 2.0f},
        {11, 0.4f, L"Presence: Vintage", true, 6.0f, 2.0f},
        {12, 0.5f, L"5.0", true, 6.0f, 2.0f},
        {12, 0.6f, L"Resonate: Push", true, 9.0f, 6.0f},
        {12, 0.4f, L"Resonate: Normal", true, 6.0f, 2.0f},
    };
    for (const Case& c : cases) {
        zorvPoweramp p;
        set(p, c.index, c.v);
        const Blocks& b = p.blocks();
        const std::string at = std::to_string(c.index) + " at " + std::to_string(c.v);
        EXPECT_EQ(p.getParameterText(c.index), c.text) << at;
        EXPECT_EQ(b.presenceOn, c.shelf) << at;
        EXPECT_EQ(b.lowMultiplier, c.lowMultiplier) << at;
        EXPECT_EQ(b.highMultiplier, c.highMultiplier) << at;
        // Resonance 0.5: the peak gains follow the multipliers at once.
        EXPECT_FLOAT_EQ(b.lowResonanceDb, 0.5f * c.lowMultiplier) << at;
        // For Push the shares become 0.5 * 9 = 4.5 dB and 0.5 * 6 = 3 dB. Writing the switch must
        // therefore also recompute what depends on the resonance knobs, though these were not
        // touched.
        EXPECT_FLOAT_EQ(b.highResonanceDb, 0.5f * c.highMultiplier) << at;
    }
}

TEST_F(Poweramp, DefaultTextsAndTheIndexPastTheEnd) {
    zorvPoweramp p;
    // These parameters have no wording of their own and show ten times the value with one decimal.
    for (const int32_t index : {1, 2, 5, 8, 9, 10, 13, 14}) {
        p.setParameter(index, 0.37f);
        EXPECT_EQ(p.getParameterText(index), L"3.7") << index;
    }
    p.setParameter(15, 1.0f);
    EXPECT_EQ(p.getParameter(15), 0.0f);
    // The shift drops bits 0 to 14. The writes above are still pending there, because no block has
    // run, so the whole mask could not be compared with zero.
    EXPECT_EQ(p.pendingMask() >> 15, 0u);
}

TEST_F(Poweramp, TheTaperKindWaitsForTheMaster) {
    zorvPoweramp p;
    const PotTaper& master = p.blocks().master;
    set(p, 1, 0.7f);
    // Choosing another taper does not convert the master again: its target stays at the value the
    // linear taper gave.
    EXPECT_EQ(master.kind, 3);
    EXPECT_EQ(master.target, 0.5f);
    set(p, 2, 0.5f);
    // Writing the master its old value of 0.5 is enough to send it through the new taper, so an
    // unchanged value must still count as a write.
    EXPECT_NEAR(master.target, 0.29624217f, 1e-7);
    set(p, 1, 0.59f);
    set(p, 2, 0.25f);
    // Kind 6 is the linear taper, so the knob value comes through unchanged.
    EXPECT_EQ(master.kind, 6);
    EXPECT_EQ(master.target, 0.25f);
}

TEST_F(Poweramp, ThePeaksGlideOncePerBlock) {
    zorvPoweramp p;
    enable(p);
    const Blocks& b = p.blocks();
    // Read after enabling, so that the step below is measured from wherever the glide stands by
    // then.
    const float lowBefore = b.lowPeak.currentPeakGainDb;
    // One block, whatever its length, is one step of 1 %.
    renderMono(p, std::vector<float>(1000, 0.0f), 1000);
    // Each block covers 1 % of what remains: from 0 the gain would go to 0.03 dB and then to
    // 0.0597 dB. Running 2000 blocks leaves 0.99^2000, about 2e-9 of the distance, which is why
    // the peaks count as settled below.
    EXPECT_FLOAT_EQ(b.lowPeak.currentPeakGainDb, lowBefore + 0.01f * (3.0f - lowBefore));
    // Settled: 3 dB at 92 Hz and 4 dB at 4 kHz.
    renderMono(p, std::vector<float>(2000 * 16, 0.0f), 16);
    const auto magnitudeDb = [](const FiltBiQuad& f, double hz) {
        return zorv::test::toDb(zorv::test::biquadMagnitude(f.b0, f.b1, f.b2, f.a1, f.a2, hz, 44100.0));
    };
    EXPECT_NEAR(magnitudeDb(b.lowPeak, 92.0), 3.0, 0.01);
    EXPECT_NEAR(magnitudeDb(b.highPeak, 4000.0), 4.0, 0.01);
    EXPECT_NEAR(magnitudeDb(b.lowPeak, 5000.0), 0.0, 0.05);
}

TEST_F(Poweramp, SilenceGivesSilenceForEveryTopologyAndTube) {
    for (const float topology : {0.2f, 0.4f, 0.6f, 0.8f}) {
        for (const float tube : {0.0f, 0.001f, 0.002f, 0.5f}) {
            zorvPoweramp p;
            // Both values are written before the stage is switched on and before any block, so the
            // first block applies them together.
            p.setParameter(0, topology);
            p.setParameter(4, tube);
            p.setEnabled(true);
            const std::vector<float> out = renderMono(p, std::vector<float>(22050, 0.0f), 64);
            // The last 2048 samples are judged, after some 0.45 s. The 20 Hz DC blockers have a
            // time constant of about 8 ms, so the start-up swing has died away by then.
            double late = 0.0;
            for (size_t i = out.size() - 2048; i < out.size(); ++i)
                late = std::max(late, static_cast<double>(std::fabs(out[i])));
            EXPECT_LT(late, 1e-6) << "topology " << topology << ", tube " << tube;
        }
    }
}

TEST_F(Poweramp, TheDcBlockersRemoveASingleTubesRestingValue) {
    // Without them the single tube would rest at its curve's value at the operating point.
    zorvPoweramp p;
    set(p, 0, 0.2f);
    const AudioNonLinearCurve& half = p.blocks().half1;
    const float in = 0.0f;
    float rest = 0.0f;
    half.processRational(&in, &rest, 1);
    // This secures the premise: if the bare curve rested near zero, a silent output would say
    // nothing about the DC blockers.
    EXPECT_GT(std::fabs(rest), 0.1f);
    p.setEnabled(true);
    const std::vector<float> out = renderMono(p, std::vector<float>(22050, 0.0f), 64);
    EXPECT_LT(std::fabs(out.back()), 1e-6);
}

TEST_F(Poweramp, PresenceCutsTheHighsAfterTheTubes) {
    // The shelf follows the curves, so with and without it the output at one
    // frequency differs by exactly the shelf's gain there.
    const auto fundamental = [](float presence, double hz) {
        zorvPoweramp p;
        // Presence 0 switches the shelf on and 1 switches it off; nothing else differs between the
        // two runs.
        p.setParameter(11, presence);
        enable(p);
        const int n = 44100;
        const std::vector<float> out = renderMono(p, zorv::test::sine(hz, 44100.0, n, 0.05), 64);
        double s = 0.0, c = 0.0;
        // The first half is left out so that gains and filters can settle. The remaining half
        // second holds 100 periods of 200 Hz or 3000 of 6000 Hz, whole numbers, so the harmonics
        // made by the tubes cancel out of the sums.
        for (int i = n / 2; i < n; ++i) {
            const double w = 2.0 * std::numbers::pi * hz * i / 44100.0;
            s += out[static_cast<size_t>(i)] * std::sin(w);
            c += out[static_cast<size_t>(i)] * std::cos(w);
        }
        // The sum is not scaled to an amplitude, because the caller uses only the ratio of two
        // runs of equal length.
        return std::sqrt(s * s + c * c);
    };
    FiltBiQuad shelf;
    shelf.setHighShelf(-5.25f, 2270.0f, 2.0f);
    // One frequency lies below the shelf's 2270 Hz and one above it, so both sides of the curve
    // are checked.
    for (const double hz : {200.0, 6000.0}) {
        const double measured = zorv::test::toDb(fundamental(0.0f, hz) / fundamental(1.0f, hz));
        const double expected = zorv::test::toDb(
            zorv::test::biquadMagnitude(shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, hz, 44100.0));
        EXPECT_NEAR(measured, expected, 0.05) << hz << " Hz";
    }
}

}  // namespace
