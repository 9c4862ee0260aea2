/*
 * Checks the ampJCM800 amplifier from two sides: the coefficients, tables and targets its blocks
 * hold, read through blocks(), and the audio it renders. An amplifier takes the process-wide
 * sample rate when it is built and again on sampleRateChanged(), so the rate has to be set first
 * and reference filters designed while it still holds. Splitter, tone stack and master targets are
 * read straight after setParameter, without audio, while the sound tests call enable before they
 * render. Tone tables are compared by address with toneRecords(), which tells whether a rate
 * change swapped the record or kept it.
 */
#include "dsp/amps/ampJCM800.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::AllocationGuard;
using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::expectSameBiquad;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::energyAt;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const double kMinus12dB = std::pow(10.0, -12.0 / 20.0);

// Every test runs at 44100 Hz unless it moves the rate, and leaves the
// process-wide rate as it found it.
class JCM800 : public testing::Test {
protected:
    // Rate first, then the notice: sampleRateChanged() is given no rate and has to find the new
    // one in the shared value.
    static void moveTo(ampJCM800& amp, float rate) {
        LibCommon::setSharedSampleRate(rate);
        amp.sampleRateChanged();
    }

private:
    SampleRateScope rate_{44100.0f};
};

// Stays in float from start to end so that EXPECT_EQ can ask for the very same value; working in
// double could round the last bit differently. For 20 Hz at 48000 it gives about 0.9973854.
float singleDcCoefficient(double hz, float rate) {
    return std::exp(-6.2831855f * static_cast<float>(hz) / rate);
}

struct Tone {
    float low, mid, high, b1, b2;
};

// Takes the target gains, not the gliding ones, so a knob change can be checked without rendering.
// The last two fields line up with the crossover columns of a table row.
Tone targetsOf(const FiltThreeBand& s) {
    return {s.targetLow, s.targetMid, s.targetHigh, s.lowPass1.b0, s.lowPass2.b0};
}

void expectTone(const Tone& actual, const float* row, const char* what) {
    EXPECT_EQ(actual.low, row[0]) << what;
    EXPECT_EQ(actual.mid, row[1]) << what;
    EXPECT_EQ(actual.high, row[2]) << what;
    EXPECT_EQ(actual.b1, row[3]) << what;
    EXPECT_EQ(actual.b2, row[4]) << what;
}

using zorv::test::allFinite;

TEST_F(JCM800, CreatedByIdAsItsOwnClass) {
    const auto fx = DSPLib::createFxById("JCM800");
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(dynamic_cast<ampJCM800*>(fx.get()), nullptr);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
}

TEST_F(JCM800, TubeStagesAndTheSecondStageSwitch) {
    ampJCM800 amp;
    const auto& b = amp.blocks();
    // 12.589254 is 10^(22/20), a gain of 22 dB; the unboosted second stage sits at 5.0118723,
    // which is 14 dB.
    EXPECT_FLOAT_EQ(b.tube1.inGain, 12.589254f);
    EXPECT_FLOAT_EQ(b.tube1.offset, 0.123f);
    EXPECT_FLOAT_EQ(b.tube2.offset, 0.12f);
    // Each expected c0 equals the negative of c1·x + c2·x² + c3·x³ + c4·x⁴ at x = offset. For
    // 0.123 the terms are -0.2147, -0.0221, 0.0015 and 0.0002, giving 0.2351, so a new offset or
    // coefficient needs a new c0 here.
    EXPECT_NEAR(b.tube1.c0, 0.2350995, 1e-6);
    EXPECT_NEAR(b.tube2.c0, 0.2289277, 1e-6);
    for (const AudioNonLinearCurve* stage : {&b.tube1, &b.tube2}) {
        EXPECT_NEAR(stage->c1, -1.7458496, 1e-5);
        EXPECT_NEAR(stage->c2, -1.4632617, 1e-5);
        EXPECT_NEAR(stage->c3, 0.82414556, 1e-5);
        EXPECT_NEAR(stage->c4, 1.0662631, 1e-5);
        EXPECT_FLOAT_EQ(stage->lo, -0.61768f);
        EXPECT_FLOAT_EQ(stage->hi, 0.83328f);
        EXPECT_EQ(stage->outGain, 1.0f);
    }
    EXPECT_FLOAT_EQ(amp.stage2InputGain(), 5.0118723f);
    enable(amp);

    struct Case {
        float value;
        float stage2;
    };
    // Exactly 0.5 is on; NaN is off.
    const Case cases[] = {{0.0f, 5.0118723f}, {0.49f, 5.0118723f}, {0.5f, 12.589254f}, {1.0f, 12.589254f},
                          {kNaN, 5.0118723f}, {kInf, 12.589254f},  {-kInf, 5.0118723f}};
    for (const Case& c : cases) {
        amp.setParameter(ampJCM800::kStage2Boost, c.value);
        EXPECT_FLOAT_EQ(amp.stage2InputGain(), c.stage2) << c.value;
        // stage2InputGain() is read straight after the set, the tube itself after 16 silent frames
        // have been processed.
        renderMono(amp, std::vector<float>(16, 0.0f));
        EXPECT_FLOAT_EQ(b.tube2.inGain, c.stage2) << c.value;
        // The boost may move the second stage's input gain, but the first stage and both c0
        // values, which follow the offsets, have to stay put.
        EXPECT_FLOAT_EQ(b.tube1.inGain, 12.589254f);
        EXPECT_NEAR(b.tube1.c0, 0.2350995, 1e-6);
        EXPECT_NEAR(b.tube2.c0, 0.2289277, 1e-6);
    }
}

TEST_F(JCM800, FixedBlocksAtTheirDesignValues) {
    ampJCM800 amp;
    const auto& b = amp.blocks();
    // All three are exp(-2π·f/44100): f is 184 Hz for the high-pass, 20 Hz for the first DC block
    // and 10 Hz for the second.
    EXPECT_FLOAT_EQ(b.inputHighPass.hpCoeff, 0.9741251f);
    EXPECT_FLOAT_EQ(b.dcBlock1.dcCoeff, 0.9971545f);
    EXPECT_FLOAT_EQ(b.dcBlock2.dcCoeff, 0.9985763f);
    EXPECT_EQ(b.tonestack.model, 1);
    // This is -16.5 dB as a linear level: 10^(-16.5/20) = 0.1496236.
    EXPECT_FLOAT_EQ(b.sag.threshold, 0.14962357f);
    EXPECT_FLOAT_EQ(b.sag.ratio, 6.5f);
    EXPECT_EQ(b.cabinet.cabinetIndex(), 20);
    EXPECT_EQ(b.cabinet.tapCount(), 512);
    EXPECT_EQ(b.master.kind, 3);
    EXPECT_NEAR(amp.masterTarget(), 0.50829, 1e-5);
    EXPECT_EQ(b.oversampling.factor, 2);
    EXPECT_EQ(b.oversampling.antiAlias1.factor(), 2);
    EXPECT_EQ(amp.outputGain(), 1.0f);

    FiltBiQuad shelf, high, peak58, peak100;
    shelf.setLowShelf(-8.5f, 1100.0f, 2.0f);
    high.setHighShelf(-1.44f, 2000.0f, 2.0f);
    peak58.setPeak(7.0f, 58.0f, 6.0f);
    peak100.setPeak(8.5f, 100.0f, 1.0f);
    expectSameBiquad(b.interStageShelf, shelf, "inter-stage shelf at 1100 Hz");
    expectSameBiquad(b.speakerHighShelf, high, "speaker high shelf");
    expectSameBiquad(b.speakerPeak58, peak58, "58 Hz peak");
    expectSameBiquad(b.speakerPeak100, peak100, "100 Hz peak");
}

TEST_F(JCM800, ToneRecordsFollowTheCrossoverFormula) {
    struct Case {
        float rate;
        double gain1, gain2, presence1, presence2;
    };
    // Row 0 of each table: 550 and 4200 Hz (gain), 100 and 3020 Hz (presence).
    const Case cases[] = {{44100.0f, 0.0753701, 0.4503088, 0.0141466, 0.3496711},
                          {32000.0f, 0.1023654, 0.5616195, 0.0194434, 0.4473197}};
    for (const Case& c : cases) {
        LibCommon::setSharedSampleRate(c.rate);
        ampJCM800 amp;
        const float* gain = amp.blocks().gainSplitter.toneTable;
        const float* presence = amp.blocks().presenceSplitter.toneTable;
        ASSERT_NE(gain, nullptr);
        ASSERT_NE(presence, nullptr);
        // Row 0 is held to literals as well as to the formula below, so an error shared by table
        // and formula would still show. For 550 Hz, 1 - exp(-2π·550/44100) = 0.0753701.
        EXPECT_NEAR(gain[3], c.gain1, 1e-6) << c.rate;
        EXPECT_NEAR(gain[4], c.gain2, 1e-6) << c.rate;
        EXPECT_NEAR(presence[3], c.presence1, 1e-6) << c.rate;
        EXPECT_NEAR(presence[4], c.presence2, 1e-6) << c.rate;
        // Every row: the gains as given, the crossovers by the formula.
        for (const auto& [table, rows] : {std::pair{gain, &ampJCM800::gainRows()},
                                          std::pair{presence, &ampJCM800::presenceRows()}}) {
            for (size_t r = 0; r < 5; ++r) {
                // Five floats per row: three gains, then two poles. The formula runs in double and
                // the table holds floats, hence the tolerance on the poles alone.
                const float* row = table + r * 5;
                const AmpToneRow& given = (*rows)[r];
                EXPECT_EQ(row[0], given.low);
                EXPECT_EQ(row[1], given.mid);
                EXPECT_EQ(row[2], given.high);
                EXPECT_NEAR(row[3], 1.0 - std::exp(-2.0 * std::numbers::pi * given.crossover1Hz / c.rate), 1e-6);
                EXPECT_NEAR(row[4], 1.0 - std::exp(-2.0 * std::numbers::pi * given.crossover2Hz / c.rate), 1e-6);
            }
        }
    }
}

TEST_F(JCM800, PreampVolIsLimitedAtTheSplitterAndStoredAsGiven) {
    ampJCM800 amp;
    const float* table = amp.blocks().gainSplitter.toneTable;
    const float* first = table;
    const float* last = table + 4 * 5;
    struct Case {
        float value;
        const float* row;
    };
    // Values past either end land exactly on the end row, with no blend left over, and NaN counts
    // as 0. The limit applies to the splitter only: getParameter still returns 1.5 or infinity.
    const Case cases[] = {{0.0f, first}, {-0.2f, first}, {kNaN, first}, {-kInf, first},
                          {1.0f, last},  {1.5f, last},   {kInf, last},  {1e30f, last}};
    for (const Case& c : cases) {
        amp.setParameter(ampJCM800::kPreampVol, c.value);
        expectTone(targetsOf(amp.blocks().gainSplitter), c.row, "PreampVol");
        const float stored = amp.getParameter(ampJCM800::kPreampVol);
        EXPECT_TRUE(stored == c.value || (std::isnan(stored) && std::isnan(c.value))) << c.value;
    }
    amp.setParameter(ampJCM800::kPreampVol, 0.0f);
    const Tone silent = targetsOf(amp.blocks().gainSplitter);
    EXPECT_EQ(silent.low, 0.0f);
    EXPECT_EQ(silent.mid, 0.0f);
    // Zero is not full silence: the high band keeps 0.0056, about -45 dB.
    EXPECT_EQ(silent.high, 0.0056f);
}

TEST_F(JCM800, PreampVolAtZeroAlmostSilencesTheAmplifier) {
    const int frames = 44100;
    const std::vector<float> tone = zorv::test::sine(110.0, 44100.0, frames, kMinus12dB);
    // Builds a new amplifier per level and sets the knob before enable, so neither render inherits
    // state from the other.
    const auto levelAt = [&](float preampVol) {
        ampJCM800 amp;
        amp.setParameter(ampJCM800::kPreampVol, preampVol);
        enable(amp);
        const std::vector<float> out = renderMono(amp, tone);
        // Past the glides of the splitter and the master.
        return zorv::test::rms(out.data() + 4410, frames - 4410);
    };
    const double normal = levelAt(0.7f);
    const double quiet = levelAt(0.0f);
    // A floor for the louder render, as two nearly silent outputs could still satisfy the ratio.
    // Under -20 dB means less than a tenth of the normal RMS.
    EXPECT_GT(normal, 1e-3);
    EXPECT_LT(zorv::test::toDb(quiet / normal), -20.0);
}

TEST_F(JCM800, BassAloneRecomputesTheToneStackWithTheStoredMiddleAndTreble) {
    ampJCM800 amp;
    amp.setParameter(ampJCM800::kBass, 0.3f);
    // Only the bass is set on the amplifier, so 0.4 and 0.7 are its default middle and treble.
    // Comparing all seven values catches a bass change that recomputes only part of the stack.
    Tonestack fresh;
    fresh.setModel(1);
    fresh.setKnobs(0.3f, 0.4f, 0.7f);
    const Tonestack& t = amp.blocks().tonestack;
    EXPECT_EQ(t.gainLow, fresh.gainLow);
    EXPECT_EQ(t.gainMid, fresh.gainMid);
    EXPECT_EQ(t.gainHigh, fresh.gainHigh);
    EXPECT_EQ(t.lowSplit.b0, fresh.lowSplit.b0);
    EXPECT_EQ(t.lowSplit.a1, fresh.lowSplit.a1);
    EXPECT_EQ(t.highSplit.b0, fresh.highSplit.b0);
    EXPECT_EQ(t.highSplit.a1, fresh.highSplit.a1);
}

TEST_F(JCM800, RateChangeKeepsTheLastListedRecordsAndRedesignsTheFilters) {
    ampJCM800 amp;
    const auto& b = amp.blocks();
    const AmpRateRecords& at44 = ampJCM800::toneRecords()[0];
    EXPECT_EQ(b.gainSplitter.toneTable, at44.tables[0]);
    EXPECT_EQ(b.presenceSplitter.toneTable, at44.tables[1]);
    // Copied by value because b refers to the live blocks and would follow the redesign.
    const float shelfB0At44 = b.interStageShelf.b0;

    moveTo(amp, 48000.0f);
    // 48000 has no record, so both pointers must still be those of 44100, while the filters below
    // move to the new rate.
    EXPECT_EQ(b.gainSplitter.toneTable, at44.tables[0]);
    EXPECT_EQ(b.presenceSplitter.toneTable, at44.tables[1]);
    // Same 184 Hz as at 44100: exp(-2π·184/48000) = 0.9762022.
    EXPECT_FLOAT_EQ(b.inputHighPass.hpCoeff, 0.9762022f);
    EXPECT_EQ(b.dcBlock1.dcCoeff, singleDcCoefficient(20.0, 48000.0f));
    EXPECT_EQ(b.dcBlock2.dcCoeff, singleDcCoefficient(10.0, 48000.0f));
    FiltBiQuad shelf, high, peak58, peak100;
    shelf.setLowShelf(-8.5f, 1100.0f, 2.0f);
    high.setHighShelf(-1.44f, 2000.0f, 2.0f);
    peak58.setPeak(7.0f, 58.0f, 6.0f);
    peak100.setPeak(8.5f, 100.0f, 1.0f);
    EXPECT_NE(b.interStageShelf.b0, shelfB0At44);
    expectSameBiquad(b.interStageShelf, shelf, "inter-stage shelf at 48000");
    expectSameBiquad(b.speakerHighShelf, high, "speaker high shelf at 48000");
    expectSameBiquad(b.speakerPeak58, peak58, "58 Hz peak at 48000");
    expectSameBiquad(b.speakerPeak100, peak100, "100 Hz peak at 48000");
    EXPECT_EQ(b.cabinet.tapCount(), 512);
}

TEST_F(JCM800, AnUnlistedRateKeepsTheTablesOfTheLastListedOne) {
    ampJCM800 amp;
    const AmpRateRecords& at32 = ampJCM800::toneRecords()[1];
    // The order matters: 32000 comes first and selects record 1, and the four rates after it have
    // none to replace it. An amplifier built at 48000 holds record 0 instead, so the tables depend
    // on the path as well as on the rate.
    for (const float rate : {32000.0f, 48000.0f, 96000.0f, 22050.0f, 50000.0f}) {
        moveTo(amp, rate);
        EXPECT_EQ(amp.blocks().gainSplitter.toneTable, at32.tables[0]) << rate;
        EXPECT_EQ(amp.blocks().presenceSplitter.toneTable, at32.tables[1]) << rate;
        EXPECT_EQ(amp.blocks().cabinet.tapCount(), 512) << rate;
    }
    // Off the processor's rates the amplifier still plays, finite.
    enable(amp);
    const std::vector<float> out = renderMono(amp, zorv::test::pluck(110.0, 50000.0, 25000, 0.5));
    EXPECT_TRUE(allFinite(out));
    EXPECT_GT(zorv::test::peak(out.data(), 25000), 1e-3);
}

TEST_F(JCM800, BuiltAtARateWithoutRecordsPlaysLikeOneMovedThere) {
    LibCommon::setSharedSampleRate(48000.0f);
    ampJCM800 born48;
    EXPECT_EQ(born48.blocks().gainSplitter.toneTable, ampJCM800::toneRecords()[0].tables[0]);
    LibCommon::setSharedSampleRate(44100.0f);
    ampJCM800 moved;
    // The move leaves the shared rate at 48000, so both amplifiers are enabled and rendered at the
    // same rate.
    moveTo(moved, 48000.0f);

    const std::vector<float> in = zorv::test::pluck(82.4, 48000.0, 24000, 0.5);
    enable(born48);
    enable(moved);
    const std::vector<float> a = renderMono(born48, in);
    const std::vector<float> b = renderMono(moved, in);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
    // Two silent outputs would match as well, so the level is checked too.
    EXPECT_GT(zorv::test::peak(a.data(), static_cast<int>(a.size())), 1e-3);
}

TEST_F(JCM800, DistortsA110HzToneAtEveryRateAndIsQuietOnSilence) {
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        LibCommon::setSharedSampleRate(rate);
        const int frames = static_cast<int>(rate);
        {
            ampJCM800 amp;
            enable(amp);
            const std::vector<float> out = renderMono(amp, zorv::test::sine(110.0, rate, frames, kMinus12dB));
            ASSERT_TRUE(allFinite(out));
            // From 0.1 s on: 99 whole periods of 110 Hz. The second stage
            // clips this tone hard (its third harmonic holds about 8 % of the
            // fundamental's energy there), but the 100 Hz speaker peak and the
            // cabinet then lift the fundamental some 11 dB over the third:
            // what leaves the amplifier is 0.55 % (32 kHz) to 0.98 % (88.2 kHz).
            // A clean chain would be below 1e-6.
            const size_t from = static_cast<size_t>(rate / 10);
            const double fundamental = energyAt(out, from, 110.0, rate);
            const double harmonics = energyAt(out, from, 220.0, rate) + energyAt(out, from, 330.0, rate);
            EXPECT_GT(fundamental, 0.0);
            // The bound sits under the smallest ratio given above, 0.55 %, and far over the 1e-6
            // of a clean chain.
            EXPECT_GE(harmonics, 0.004 * fundamental) << "ratio " << harmonics / fundamental;
        }
        {
            ampJCM800 amp;
            enable(amp);
            const std::vector<float> out = renderMono(amp, std::vector<float>(static_cast<size_t>(frames), 0.0f));
            EXPECT_LT(zorv::test::peak(out.data(), frames), 1e-6);
        }
    }
}

TEST_F(JCM800, BlocksOfAnyLengthAllocateNothing) {
    ampJCM800 amp;
    enable(amp);
    const std::vector<float> in = zorv::test::noise(4096, 7, 0.5);
    std::vector<float> out(4096), dry(4096);
    std::vector<float> input(in);
    float* inputs[] = {input.data()};
    float* outputs[] = {out.data()};
    float* aux[] = {dry.data()};
    // The vectors and enable come first, since they may allocate; the guard lives from here to the
    // end of the scope and so covers the whole loop.
    AllocationGuard guard;
    for (const int32_t n : {1, 64, 4096, 1, 4096, 64, 64, 1}) {
        std::copy_n(in.begin(), n, input.begin());
        amp.processBlock(FxBlock{1, n, inputs, outputs, aux});
    }
}

TEST_F(JCM800, EmptyAndOverlongBlocks) {
    const std::vector<float> in = zorv::test::pluck(110.0, 44100.0, 9000, 0.5);
    ampJCM800 whole, chunked, withEmpty;
    for (ampJCM800* amp : {&whole, &chunked, &withEmpty})
        enable(*amp);

    // Longer than any graph block: worked in chunks of 4096, as if so handed.
    const std::vector<float> a = renderMono(whole, in, 9000);
    const std::vector<float> b = renderMono(chunked, in, 4096);
    // A 0-frame block in between restarts nothing.
    std::vector<float> c = renderMono(withEmpty, std::vector<float>(in.begin(), in.begin() + 4500), 4096);
    float* nothing[] = {nullptr};
    float dummy = 0.0f;
    float* aux[] = {&dummy};
    float* inputs[] = {&dummy};
    // Zero frames with a null output pointer: the call must return without writing a sample.
    withEmpty.processBlock(FxBlock{1, 0, inputs, nothing, aux});
    const std::vector<float> rest = renderMono(withEmpty, std::vector<float>(in.begin() + 4500, in.end()), 4096);
    c.insert(c.end(), rest.begin(), rest.end());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
        // Here the cuts fall at 4096, 4500 and 8596 instead of 4096 and 8192, so a small tolerance
        // is allowed, whereas a and b must agree exactly.
        ASSERT_NEAR(c[i], a[i], 1e-5) << "frame " << i;
    }
}

TEST_F(JCM800, WildValuesAreStoredAsGivenAndTheOutputStaysFinite) {
    ampJCM800 amp;
    enable(amp);
    // One amplifier goes through all the values, so a NaN or infinity caught in a filter would
    // still be there in the following renders.
    const float wild[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 2.0f, -1.0f};
    for (const float v : wild) {
        for (int32_t i = 0; i < amp.getNumParameters(); ++i) {
            amp.setParameter(i, v);
            const float stored = amp.getParameter(i);
            EXPECT_TRUE(stored == v || (std::isnan(stored) && std::isnan(v))) << i << " " << v;
        }
        const std::vector<float> out = renderMono(amp, zorv::test::pluck(110.0, 44100.0, 8192, 0.5));
        EXPECT_TRUE(allFinite(out)) << v;
    }
    amp.setParameter(ampJCM800::kMaster, kNaN);
    // The master is limited before its taper: NaN gives a target of 0, and 7 is cut to 1, the top
    // of law 3.
    EXPECT_EQ(amp.masterTarget(), 0.0f);
    amp.setParameter(ampJCM800::kMaster, 7.0f);
    EXPECT_EQ(amp.masterTarget(), PotTaper::law(3, 1.0f));
}

}  // namespace
