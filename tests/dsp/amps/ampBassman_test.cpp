// The Bassman: its voicing records, the input switch, the per-rate level and
// cabinet, the tone stack's knobs and the power pair's break-up.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/amps/ampBassman.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/TonestackCheck.h"
#include "tests/support/ToneLevel.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::moveTo;
using zorv::test::amps::pole;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();


// The record a splitter reads at a rate, for knob rows r: gains as given and
// both crossovers through the pole formula.
void expectRecord(const float* table, const AmpToneRows& rows, double rate) {
    // A null table ends the helper here, before the row arithmetic reads through it.
    ASSERT_NE(table, nullptr);
    for (int r = 0; r < FiltThreeBand::kRows; ++r) {
        // Rows lie back to back, so row r starts r * kColumns floats in; its columns are low, mid,
        // high and the two crossover poles.
        const float* row = table + r * FiltThreeBand::kColumns;
        const AmpToneRow& want = rows[static_cast<size_t>(r)];
        // Gains are carried over unchanged and compare exactly, while the poles come out of an
        // exponential and get a tolerance.
        EXPECT_EQ(row[0], want.low) << r;
        EXPECT_EQ(row[1], want.mid) << r;
        EXPECT_EQ(row[2], want.high) << r;
        EXPECT_NEAR(row[3], pole(want.crossover1Hz, rate), 1e-6) << r;
        EXPECT_NEAR(row[4], pole(want.crossover2Hz, rate), 1e-6) << r;
    }
}

class BassmanModel : public testing::Test {
private:
    // Takes effect before the test body builds an amplifier. A test may move the shared rate
    // afterwards, since the scope's destructor runs even when an ASSERT leaves the body early.
    SampleRateScope rate_{44100.0f};
};

TEST_F(BassmanModel, VoicingRecordsFollowTheCrossoverFormula) {
    struct Case {
        float rate;
        float preampPole1, preampPole2;
    };
    // The literal poles check row 0 apart from the formula in the helper: 0.3496711 is 1 -
    // exp(-2π·3020/44100), and the same 3020 Hz at 32000 gives 0.4473197.
    for (const Case c : {Case{44100.0f, 0.0687597f, 0.3496711f}, Case{32000.0f, 0.0935095f, 0.4473197f}}) {
        LibCommon::setSharedSampleRate(c.rate);
        ampBassman amp;
        const ampBassman::Blocks& b = amp.blocks();
        expectRecord(b.preampVoicing.toneTable, ampBassman::preampRows(), c.rate);
        expectRecord(b.presenceVoicing.toneTable, ampBassman::presenceRows(), c.rate);
        EXPECT_NEAR(b.preampVoicing.toneTable[3], c.preampPole1, 1e-6) << c.rate;
        EXPECT_NEAR(b.preampVoicing.toneTable[4], c.preampPole2, 1e-6) << c.rate;
        if (c.rate == 44100.0f) {
            EXPECT_NEAR(b.presenceVoicing.toneTable[3], 0.0085121, 1e-6);
            EXPECT_NEAR(b.presenceVoicing.toneTable[4], 0.2151079, 1e-6);
        }
    }
}

// The input switch truncates the stored value; only position 0 runs the
// low-pass. Values without a defined truncation are read as NaN → 0 or
// limited to ±2 first.
TEST_F(BassmanModel, InputPositionDecidesTheLowPass) {
    struct Case {
        float value;
        int32_t position;
    };
    const Case cases[] = {{0.0f, 0},  {0.5f, 0},  {0.99f, 0},  {-0.5f, 0},  {kNaN, 0},  {1.0f, 1},
                          {1.5f, 1},  {-1.5f, -1}, {1e30f, 2}, {kInf, 2},   {-kInf, -2}};
    const std::vector<float> noise = zorv::test::noise(2048, 9, 0.5);
    for (const Case c : cases) {
        ampBassman amp;
        amp.setParameter(ampBassman::kInput, c.value);
        EXPECT_EQ(amp.inputPosition(), c.position) << c.value;
        // Only the switch position is limited; the parameter keeps the raw value. NaN never equals
        // itself, so it needs isnan in place of EXPECT_EQ.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(amp.getParameter(ampBassman::kInput)));
        } else {
            EXPECT_EQ(amp.getParameter(ampBassman::kInput), c.value);
        }
        enable(amp);
        renderMono(amp, noise);
        // Each case has a fresh amplifier, so a nonzero value here can only come from this render;
        // positions 1, 2, -1 and -2 must leave it at zero.
        if (c.position == 0) {
            EXPECT_NE(amp.blocks().inputLowPass.y1, 0.0f) << c.value;
        } else {
            EXPECT_EQ(amp.blocks().inputLowPass.y1, 0.0f) << c.value;
        }
    }
}

TEST_F(BassmanModel, TheDarkInputCutsTheHighs) {
    const int frames = 22050;
    // The amplitude is 10^(-70/20), about 0.000316. Only the second half of the render is
    // measured, which keeps the start-up out of the level.
    const std::vector<float> tone = zorv::test::sine(6000.0, 44100.0, frames, std::pow(10.0, -70.0 / 20.0));
    double level[2];
    for (const int k : {0, 1}) {
        ampBassman amp;
        amp.setParameter(ampBassman::kInput, k == 0 ? 0.99f : 1.0f);
        enable(amp);
        const std::vector<float> out = renderMono(amp, tone);
        level[k] = zorv::test::toneLevelDb(out.data() + frames / 2, frames / 2, 6000.0, 44100.0);
    }
    EXPECT_LE(level[0], level[1] - 6.0);
}

// The level, the cabinet and the records come from the last listed rate; a
// model first built elsewhere starts from 44100's.
TEST_F(BassmanModel, RatesSetLevelCabinetAndRecords) {
    struct Case {
        float built, moved;  // moved 0: not moved
        float gain;
        float cabinetRate;
        int taps;
    };
    // Built at 32000 and moved to 48000, the amplifier keeps gain 0.2 and 250 taps, because 48000
    // is not a listed rate; built at 48000 it starts with 0.1 and 347. Both lengths last between
    // 7.8 and 7.9 ms: 347/44100 and 250/32000.
    const Case cases[] = {
        {44100.0f, 0.0f, 0.1f, 44100.0f, 347}, {32000.0f, 0.0f, 0.2f, 32000.0f, 250},
        {44100.0f, 48000.0f, 0.1f, 44100.0f, 347}, {32000.0f, 48000.0f, 0.2f, 32000.0f, 250},
        {48000.0f, 0.0f, 0.1f, 44100.0f, 347}, {96000.0f, 0.0f, 0.1f, 44100.0f, 347},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.built << " then " << c.moved);
        LibCommon::setSharedSampleRate(c.built);
        ampBassman amp;
        if (c.moved > 0.0f)
            moveTo(amp, c.moved);
        const ampBassman::Blocks& b = amp.blocks();
        EXPECT_EQ(amp.modelOutputGain(), c.gain);
        EXPECT_EQ(b.cabinet.impulse(), cabinetEntry(c.cabinetRate, ampBassman::kCabinet).impulse);
        EXPECT_EQ(b.cabinet.tapCount(), c.taps);
        const float recordRate = c.cabinetRate;
        // Record 0 belongs to 44100 and record 1 to 32000. The table checks below compare
        // addresses, so an equal copy would fail.
        const AmpRateRecords& records = ampBassman::toneRecords()[recordRate == 44100.0f ? 0 : 1];
        EXPECT_EQ(b.preampVoicing.toneTable, records.tables[0]);
        EXPECT_EQ(b.presenceVoicing.toneTable, records.tables[1]);
    }
    // Moved from 44100 to 48000, the filters are designed at 48000.
    ampBassman amp;
    moveTo(amp, 48000.0f);
    const ampBassman::Blocks& b = amp.blocks();
    // The setters take no rate argument, so these references have to be designed after the move,
    // while the shared rate is 48000.
    FiltBiQuad low, second, shelf;
    low.setPeak(5.5f, 100.0f, 0.96f);
    second.setPeak(-4.67f, 202.0f, 2.03f);
    shelf.setHighShelf(4.18f, 2700.0f, 2.0f);
    zorv::test::expectSameBiquad(b.lowPeak, low, "low peak");
    zorv::test::expectSameBiquad(b.secondPeak, second, "second peak");
    zorv::test::expectSameBiquad(b.highShelf, shelf, "high shelf");
    // exp(-2π·20/48000) is 0.9973854, and the same 20 Hz at 44100 gives the 0.9971545 expected
    // below.
    EXPECT_NEAR(b.inputDcBlock.dcCoeff, 0.9973854, 1e-7);
    EXPECT_NEAR(b.outputDcBlock.dcCoeff, 0.9973854, 1e-7);
    LibCommon::setSharedSampleRate(44100.0f);
    ampBassman at44;
    EXPECT_NEAR(at44.blocks().inputDcBlock.dcCoeff, 0.9971545, 1e-7);
}

TEST_F(BassmanModel, ToneStackTakesBassMiddleTreble) {
    ampBassman amp;
    // The defaults are 0.6, 0.8 and 0.6. Moving the middle knob alone must change the second value
    // and still hand on the stored bass and treble.
    zorv::test::expectStackAt(amp.blocks().tonestack, 0, 0.6f, 0.8f, 0.6f);
    amp.setParameter(ampBassman::kMiddle, 0.3f);
    zorv::test::expectStackAt(amp.blocks().tonestack, 0, 0.6f, 0.3f, 0.6f);
}

// The power pair breaks up: a third harmonic at every rate.
TEST_F(BassmanModel, PowerPairAddsTheThirdHarmonic) {
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        LibCommon::setSharedSampleRate(rate);
        ampBassman amp;
        enable(amp);
        const int frames = static_cast<int>(rate);
        const std::vector<float> out = renderMono(amp, zorv::test::sine(110.0, rate, frames, std::pow(10.0, -12.0 / 20.0)));
        // Dropping the first tenth of a second leaves 0.9 s, which is 99 whole periods of 110 Hz
        // and 297 of 330 Hz at each of these rates.
        const int skip = frames / 10;
        const double fundamental = zorv::test::toneAmplitude(out.data() + skip, frames - skip, 110.0, rate);
        const double third = zorv::test::toneAmplitude(out.data() + skip, frames - skip, 330.0, rate);
        // Squares turn amplitudes into energies: a ratio of 0.01 means the third harmonic has at
        // least a tenth of the fundamental's amplitude, or -20 dB.
        EXPECT_GE(third * third, 0.01 * fundamental * fundamental) << rate;
    }
}

}  // namespace
