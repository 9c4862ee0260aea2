// The AD30: the channel switch and all it rewrites, the splitter tables by
// channel and rate, cabinet 25, the tone stack, the DC blockers and the rest
// level of the re-zeroed quartics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/amps/ampAD30.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/TonestackCheck.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::enable;
using zorv::test::expectSameBiquad;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::moveTo;
using zorv::test::amps::pole;

// Used as a channel value below. Every ordered comparison with NaN is false, so the test pins
// which side of the switch it lands on: the low channel.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();


class AD30Model : public testing::Test {
private:
    // Googletest builds a new fixture for each test, so this member is constructed at 44100 before
    // every body, including after tests that set the shared rate to 32000.
    SampleRateScope rate_{44100.0f};
};

TEST_F(AD30Model, ChannelSwitchRewritesStagesShelvesTableAndLevel) {
    // Gains are linear: 1.995262 is 6 dB and 35.48134 is 31 dB. Both low stages share offset 0.12
    // and c0 0.2289277 although their gains differ.
    struct Stage {
        double gain, offset, c0;
    };
    struct Expect {
        Stage s1, s2;
        float inputShelfHz, interDb, interDesignHz;
        float level;
        // Low, mid and high splitter targets. The test never sets the volume, so these figures
        // also depend on the amp's default for it; changing that default breaks them.
        double targets[3];  // at PreampVol 0.6
    };
    const Expect low{{1.995262, 0.12, 0.2289277}, {3.981072, 0.12, 0.2289277}, 150.0f, -1.0f, 1750.0f, 0.8f,
                     {0.191017, 0.184777, 0.457577}};
    const Expect high{{35.48134, 0.07, 0.1290712}, {9.440609, 0.03, 0.0536693}, 320.0f, -8.5f, 1100.0f, 0.5f,
                      {0.001, 0.2857868, 0.3366908}};
    struct Case {
        float value;
        const Expect* want;
    };
    // 0.49 and 0.5 straddle the threshold, and 0.5 itself belongs to the high channel.
    for (const Case c : {Case{0.0f, &low}, Case{0.49f, &low}, Case{0.5f, &high}, Case{1.0f, &high}, Case{kNaN, &low}}) {
        SCOPED_TRACE(c.value);
        // A fresh amp per case, so no value inherits state from the one before.
        ampAD30 amp;
        amp.setParameter(ampAD30::kChannel, c.value);
        const ampAD30::Blocks& b = amp.blocks();
        const Expect& w = *c.want;
        EXPECT_NEAR(b.stage1.inGain, w.s1.gain, 1e-5);
        EXPECT_NEAR(b.stage1.offset, w.s1.offset, 1e-7);
        EXPECT_NEAR(b.stage1.c0, w.s1.c0, 1e-6);
        EXPECT_NEAR(b.stage2.inGain, w.s2.gain, 1e-5);
        EXPECT_NEAR(b.stage2.offset, w.s2.offset, 1e-7);
        EXPECT_NEAR(b.stage2.c0, w.s2.c0, 1e-6);
        // The expected shelves are designed by the same filter class, so this pins the gain,
        // frequency and third argument handed to it, not the shelf formula.
        FiltBiQuad inputShelf, interShelf;
        inputShelf.setLowShelf(-6.0f, w.inputShelfHz, 2.0f);
        interShelf.setHighShelf(w.interDb, w.interDesignHz, 2.0f);
        expectSameBiquad(b.inputShelf, inputShelf, "input shelf");
        expectSameBiquad(b.interStageShelf, interShelf, "inter-stage shelf");
        EXPECT_EQ(amp.channelOutputGain(), w.level);
        EXPECT_NEAR(b.splitter.targetLow, w.targets[0], 1e-6);
        EXPECT_NEAR(b.splitter.targetMid, w.targets[1], 1e-6);
        EXPECT_NEAR(b.splitter.targetHigh, w.targets[2], 1e-6);
    }
}

// Each switch starts from the curve's own coefficients: no drift.
TEST_F(AD30Model, SwitchingBackAndForthIsBitIdentical) {
    // The defaulted comparison goes through the arrays element by element with no tolerance. The
    // table is compared by address, so an equal copy elsewhere would not match.
    struct Snapshot {
        float c0[2], inGain[2], offset[2];
        float shelves[2][5];
        const float* table;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](const ampAD30& amp) {
        const ampAD30::Blocks& b = amp.blocks();
        // The empty braces zero the shelf coefficients, which the loop below then fills.
        Snapshot s{{b.stage1.c0, b.stage2.c0}, {b.stage1.inGain, b.stage2.inGain}, {b.stage1.offset, b.stage2.offset},
                   {}, b.splitter.toneTable};
        const FiltBiQuad* shelves[] = {&b.inputShelf, &b.interStageShelf};
        for (int k = 0; k < 2; ++k) {
            const FiltBiQuad& f = *shelves[k];
            const float c[] = {f.b0, f.b1, f.b2, f.a1, f.a2};
            std::copy(c, c + 5, s.shelves[k]);
        }
        return s;
    };
    ampAD30 amp;
    amp.setParameter(ampAD30::kChannel, 0.0f);
    const Snapshot low = snapshot(amp);
    amp.setParameter(ampAD30::kChannel, 1.0f);
    const Snapshot high = snapshot(amp);
    // One amp makes all the round trips. If a switch adjusted the current coefficients instead of
    // starting from the originals, rounding could build up and break the exact match.
    for (int k = 0; k < 5; ++k) {
        amp.setParameter(ampAD30::kChannel, 0.0f);
        EXPECT_TRUE(snapshot(amp) == low) << k;
        amp.setParameter(ampAD30::kChannel, 1.0f);
        EXPECT_TRUE(snapshot(amp) == high) << k;
    }
}

TEST_F(AD30Model, TablesFollowTheCrossoverFormula) {
    // The table is flat, five floats to a row: column 0 is the low level, columns 3 and 4 the two
    // crossover poles.
    const float* low44 = ampAD30::channelTable(false, 44100.0f);
    const float* high32 = ampAD30::channelTable(true, 32000.0f);
    ASSERT_NE(low44, nullptr);
    ASSERT_NE(high32, nullptr);
    // Worked through: 2 * pi * 310 / 44100 is 0.04417, and 1 - exp(-0.04417) is 0.04321. The
    // literal on the next line checks the table independently of the helper.
    EXPECT_NEAR(low44[3], pole(310.0, 44100.0), 1e-7);
    EXPECT_NEAR(low44[3], 0.0432063, 1e-6);
    EXPECT_NEAR(low44[4], 0.5617366, 1e-6);
    // Index 13 is row 2, column 3: row times five plus column.
    EXPECT_NEAR(high32[2 * 5 + 3], 0.3571131, 1e-6);
    EXPECT_NEAR(high32[2 * 5 + 4], 0.6791764, 1e-6);
    for (const bool high : {false, true})
        for (const float rate : {44100.0f, 32000.0f}) {
            const float* t = ampAD30::channelTable(high, rate);
            const AmpToneRows rows = ampAD30::channelRows(high, rate);
            for (int r = 0; r < 5; ++r) {
                // Levels must match exactly, while the poles get a tolerance because they are
                // recomputed here from the row's frequencies in Hz.
                EXPECT_EQ(t[r * 5 + 0], rows[static_cast<size_t>(r)].low);
                EXPECT_NEAR(t[r * 5 + 3], pole(rows[static_cast<size_t>(r)].crossover1Hz, rate), 1e-6);
                EXPECT_NEAR(t[r * 5 + 4], pole(rows[static_cast<size_t>(r)].crossover2Hz, rate), 1e-6);
            }
        }
    // An unlisted rate yields null rather than the nearest table, so callers have to handle it.
    EXPECT_EQ(ampAD30::channelTable(false, 48000.0f), nullptr);
    EXPECT_EQ(ampAD30::channelTable(false, 44100.0f)[4 * 5], 0.9971838f);
    // At 32000 the low channel at full volume plays the lower top row.
    LibCommon::setSharedSampleRate(32000.0f);
    // Built after the rate change, so the amp starts on the 32000 table.
    ampAD30 amp;
    amp.setParameter(ampAD30::kChannel, 0.0f);
    amp.setParameter(ampAD30::kPreampVol, 1.0f);
    const FiltThreeBand& s = amp.blocks().splitter;
    // Exact comparison: volume 1.0 must land on the row's value in all three bands, with no
    // rounding left over.
    EXPECT_EQ(s.targetLow, 0.988200188f);
    EXPECT_EQ(s.targetMid, 0.988200188f);
    EXPECT_EQ(s.targetHigh, 0.988200188f);
}

// A switch away from the listed rates takes the new channel's table at the
// last listed rate, not the old channel's.
TEST_F(AD30Model, SwitchAtAnUnlistedRateTakesTheNewChannelsTable) {
    for (const float listed : {44100.0f, 32000.0f}) {
        LibCommon::setSharedSampleRate(listed);
        ampAD30 amp;
        moveTo(amp, 48000.0f);
        // No channel has been set yet, so this also pins high as the default channel.
        EXPECT_EQ(amp.blocks().splitter.toneTable, ampAD30::channelTable(true, listed));
        // The lookup for 48000 is null, so the amp has to remember the last listed rate to find
        // the low table.
        amp.setParameter(ampAD30::kChannel, 0.0f);
        EXPECT_EQ(amp.blocks().splitter.toneTable, ampAD30::channelTable(false, listed)) << listed;
        amp.setParameter(ampAD30::kChannel, 1.0f);
        EXPECT_EQ(amp.blocks().splitter.toneTable, ampAD30::channelTable(true, listed)) << listed;
    }
}

TEST_F(AD30Model, Cabinet25ByRate) {
    // A moved value of 0 means the amp stays at the rate it was built at.
    struct Case {
        float built, moved;
        float impulseRate;
        int taps;
    };
    // The last two cases reach 48000 differently, by moving there and by being built there. Both
    // must use the 44100 impulse with 512 taps.
    const Case cases[] = {{44100.0f, 0.0f, 44100.0f, 512}, {32000.0f, 0.0f, 32000.0f, 256},
                          {44100.0f, 48000.0f, 44100.0f, 512}, {48000.0f, 0.0f, 44100.0f, 512}};
    for (const Case c : cases) {
        LibCommon::setSharedSampleRate(c.built);
        ampAD30 amp;
        if (c.moved > 0.0f)
            moveTo(amp, c.moved);
        EXPECT_EQ(amp.blocks().cabinet.impulse(), cabinetEntry(c.impulseRate, ampAD30::kCabinet).impulse) << c.built;
        EXPECT_EQ(amp.blocks().cabinet.tapCount(), c.taps) << c.built;
    }
}

TEST_F(AD30Model, ToneStackAndDcBlockers) {
    ampAD30 amp;
    // Bass, middle, treble from parameters 3, 2, 1.
    zorv::test::expectStackAt(amp.blocks().tonestack, 8, 0.6f, 0.4f, 0.7f);
    // "Master" is index 0 here, through taper kind 3.
    EXPECT_NEAR(amp.masterTarget(), 0.5082944, 1e-6);
    // Designed at 10 Hz, the oversampled blocker acts at 20 Hz at twice the rate.
    EXPECT_NEAR(amp.blocks().oversampledDcBlock.dcCoeff, 0.9985763, 1e-7);
    // exp(-2 * pi * 20 / 44100) is 0.9971545; doubling the rate to 88200 gives the 0.9985763
    // above.
    EXPECT_NEAR(amp.blocks().dcBlock.dcCoeff, 0.9971545, 1e-7);
    // Both blockers must be redesigned on a rate change; keeping the old coefficients would shift
    // their corner frequencies.
    moveTo(amp, 48000.0f);
    EXPECT_NEAR(amp.blocks().oversampledDcBlock.dcCoeff, 0.9986919, 1e-7);
    EXPECT_NEAR(amp.blocks().dcBlock.dcCoeff, 0.9973854, 1e-7);
}

// The quartics are re-zeroed in float, so silence is not exactly 0, but far below hearing.
TEST_F(AD30Model, SilenceInEitherChannelStaysBelowOneMillionth) {
    for (const float channel : {0.0f, 1.0f}) {
        ampAD30 amp;
        amp.setParameter(ampAD30::kChannel, channel);
        enable(amp);
        // Half a second at 44100. The peak is taken over the whole render, so a start-up transient
        // counts too.
        const std::vector<float> out = renderMono(amp, std::vector<float>(22050, 0.0f));
        EXPECT_LT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 1e-6) << channel;
        // And it plays.
        const std::vector<float> tone = renderMono(amp, zorv::test::pluck(110.0, 44100.0, 22050, 0.5));
        // Without this lower bound, an amp that outputs nothing at all would pass the silence
        // check.
        EXPECT_GT(zorv::test::peak(tone.data(), static_cast<int>(tone.size())), 1e-3) << channel;
    }
}

}  // namespace
