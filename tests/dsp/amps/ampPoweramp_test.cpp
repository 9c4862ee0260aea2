// The PowerAmp: its EQ knobs at once and by response, the presence records
// at the three listed rates, and cabinet 22 at 512 taps everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/amps/ampBassman.h"
#include "dsp/amps/ampPoweramp.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/ToneLevel.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::moveTo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Band {
    int32_t index;
    float hz;
    // A plain function pointer is enough, because the lambdas in kBands capture nothing. They
    // spell out a reference return, so the test reads the amplifier's own filter and not a copy;
    // the reference is good only while that amplifier lives.
    const FiltBiQuad& (*pick)(const ampPoweramp&);
};
const Band kBands[] = {
    {ampPoweramp::kBass, ampPoweramp::kBassHz, [](const ampPoweramp& a) -> const FiltBiQuad& { return a.blocks().bass; }},
    {ampPoweramp::kMiddle, ampPoweramp::kMiddleHz, [](const ampPoweramp& a) -> const FiltBiQuad& { return a.blocks().middle; }},
    {ampPoweramp::kTreble, ampPoweramp::kTrebleHz, [](const ampPoweramp& a) -> const FiltBiQuad& { return a.blocks().treble; }},
};

class PowerAmpModel : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// No glide: the peak is the fresh design as soon as the knob moves.
TEST_F(PowerAmpModel, EqKnobsDesignTheirPeaksAtOnce) {
    struct Case {
        float value;
        float db;
    };
    // After limiting to 0..1, the peak gain is 30 · value - 15 dB: 0.5 gives 0, 1.7 is cut to 1
    // and gives 15, and NaN counts as 0 and gives -15.
    const Case cases[] = {{0.0f, -15.0f}, {0.5f, 0.0f}, {1.0f, 15.0f}, {-1.0f, -15.0f}, {1.7f, 15.0f}, {kNaN, -15.0f}};
    for (const Band& band : kBands) {
        for (const Case c : cases) {
            ampPoweramp amp;
            amp.setParameter(band.index, c.value);
            FiltBiQuad fresh;
            fresh.setPeak(c.db, band.hz, 1.0f);
            zorv::test::expectSameBiquad(band.pick(amp), fresh, "band");
        }
    }
}

TEST_F(PowerAmpModel, DriveTargetIsTheTaperOfPreampVol) {
    ampPoweramp amp;
    EXPECT_NEAR(amp.driveTarget(), 0.5082944, 1e-6);
    amp.setParameter(ampPoweramp::kPreampVol, kNaN);
    EXPECT_EQ(amp.driveTarget(), 0.0f);
}

TEST_F(PowerAmpModel, EqKnobsMove15DbEachWay) {
    const int frames = 22050;
    for (const Band& band : kBands) {
        // The amplitude is about 0.00316, so a full 15 dB boost still leaves the tone near 0.018.
        const std::vector<float> tone = zorv::test::sine(band.hz, 44100.0, frames, std::pow(10.0, -50.0 / 20.0));
        double level[3];
        for (const int k : {0, 1, 2}) {
            ampPoweramp amp;
            // k of 0, 1 and 2 sets the knob to 0, 0.5 and 1, which asks for -15, 0 and 15 dB.
            amp.setParameter(band.index, 0.5f * static_cast<float>(k));
            enable(amp, 8192);
            const std::vector<float> out = renderMono(amp, tone);
            level[k] = zorv::test::toneLevelDb(out.data() + frames / 2, frames / 2, band.hz, 44100.0);
        }
        // Taking differences from the flat setting cancels the gain that the rest of the chain has
        // at this frequency.
        EXPECT_NEAR(level[0] - level[1], -15.0, 0.3) << band.hz;
        EXPECT_NEAR(level[2] - level[1], 15.0, 0.3) << band.hz;
    }
}

TEST_F(PowerAmpModel, PresenceRecordsOfTheListedRates) {
    const std::span<const AmpRateRecords> records = ampPoweramp::toneRecords();
    // Fatal on a mismatch, because the checks below index up to record 2.
    ASSERT_EQ(records.size(), 3u);
    struct Case {
        float built, moved;
        size_t record;
    };
    // 22050 is listed here, so moving on to 48000 keeps record 2, while an amplifier built at
    // 48000 falls back to record 0.
    const Case cases[] = {{44100.0f, 0.0f, 0}, {32000.0f, 0.0f, 1}, {22050.0f, 0.0f, 2},
                          {22050.0f, 48000.0f, 2}, {48000.0f, 0.0f, 0}};
    for (const Case c : cases) {
        LibCommon::setSharedSampleRate(c.built);
        ampPoweramp amp;
        if (c.moved > 0.0f)
            moveTo(amp, c.moved);
        EXPECT_EQ(records[c.record].rate, c.record == 0 ? 44100.0f : c.record == 1 ? 32000.0f : 22050.0f);
        EXPECT_EQ(amp.blocks().presence.toneTable, records[c.record].tables[0]) << c.built << " then " << c.moved;
    }
    // The Bassman's presence voicing, row 0 through the pole formula.
    EXPECT_EQ(records[0].tables[0][0], ampBassman::presenceRows()[0].low);
    // The crossovers are 60 and 1700 Hz: 1 - exp(-2π·60/44100) = 0.0085121, and at 22050 the same
    // 60 Hz gives 0.0169518.
    EXPECT_NEAR(records[0].tables[0][3], 0.0085121, 1e-6);
    EXPECT_NEAR(records[0].tables[0][4], 0.2151079, 1e-6);
    EXPECT_NEAR(records[2].tables[0][3], 0.0169518, 1e-6);
    EXPECT_NEAR(records[2].tables[0][4], 0.3839443, 1e-6);
}

TEST_F(PowerAmpModel, Cabinet22At512TapsAtEveryRate) {
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        LibCommon::setSharedSampleRate(rate);
        ampPoweramp amp;
        // The impulse is looked up at the running rate while the length stays fixed: 512 taps last
        // 16 ms at 32000 and about 5.3 ms at 96000.
        EXPECT_EQ(amp.blocks().cabinet.impulse(), cabinetEntry(rate, ampPoweramp::kCabinet).impulse) << rate;
        EXPECT_EQ(amp.blocks().cabinet.tapCount(), ampPoweramp::kCabinetTaps) << rate;
    }
}

}  // namespace
