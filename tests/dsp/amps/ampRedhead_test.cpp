// The RedHead: its EQ targets and their glide once per block, the sweepable
// middle, the two switches, the Aural record and the rise from silence.
// Its bands step once per block, so every test fixes the block length.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/amps/ampRedhead.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/ToneLevel.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class RedheadModel : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(RedheadModel, EqKnobsSetTheirTargets) {
    struct Case {
        float value;
        float db;
    };
    // The knob is limited to 0..1 where it becomes a gain; NaN reads 0.
    const Case cases[] = {{0.0f, -15.0f}, {0.5f, 0.0f}, {1.0f, 15.0f}, {-1.0f, -15.0f}, {1.7f, 15.0f}, {kNaN, -15.0f}};
    for (const int32_t index : {ampRedhead::kBass, ampRedhead::kMid, ampRedhead::kTreble}) {
        for (const Case c : cases) {
            ampRedhead amp;
            amp.setParameter(index, c.value);
            const float db = index == ampRedhead::kBass  ? amp.bassTargetDb()
                             : index == ampRedhead::kMid ? amp.midTargetDb()
                                                         : amp.trebleTargetDb();
            EXPECT_FLOAT_EQ(db, c.db) << index << " at " << c.value;
            if (!std::isnan(c.value)) {
                EXPECT_EQ(amp.getParameter(index), c.value);
            }
        }
    }
    const ampRedhead amp;
    EXPECT_NEAR(amp.bassTargetDb(), 3.0f, 1e-5);
    EXPECT_NEAR(amp.midTargetDb(), -3.0f, 1e-5);
    EXPECT_NEAR(amp.trebleTargetDb(), 3.0f, 1e-5);
    // "PreampVol" 0.7 through taper kind 3.
    EXPECT_NEAR(amp.preampTarget(), 0.5082944, 1e-6);
}

TEST_F(RedheadModel, BandsGlideOnePercentPerBlock) {
    ampRedhead amp;
    enable(amp, 2048);
    // Whatever steps the switch-on took, each block from here moves 1 %.
    const double start = amp.blocks().bass.currentPeakGainDb;
    int done = 0;
    for (const int k : {1, 10, 300}) {
        renderMono(amp, std::vector<float>(static_cast<size_t>(64 * (k - done)), 0.0f), 64);
        done = k;
        const double want = 3.0 - (3.0 - start) * std::pow(0.99, k);
        EXPECT_NEAR(amp.blocks().bass.currentPeakGainDb, want, 1e-4) << k;
    }
    // A block of 0 frames does not step it.
    const float before = amp.blocks().bass.currentPeakGainDb;
    zorv::test::processEmptyBlock(amp);
    EXPECT_EQ(amp.blocks().bass.currentPeakGainDb, before);
}

TEST_F(RedheadModel, SettledBassBoostsBy15Db) {
    const std::vector<float> tone = zorv::test::sine(82.0, 44100.0, 22050, std::pow(10.0, -60.0 / 20.0));
    double level[2];
    for (const int k : {0, 1}) {
        ampRedhead amp;
        amp.setParameter(ampRedhead::kBass, k == 0 ? 0.5f : 1.0f);
        enable(amp);
        renderMono(amp, std::vector<float>(3000 * 16, 0.0f), 16);
        const std::vector<float> out = renderMono(amp, tone, 16);
        level[k] = zorv::test::toneLevelDb(out.data() + 11025, 11025, 82.0, 44100.0);
    }
    EXPECT_NEAR(level[1] - level[0], 15.0, 0.3);
}

TEST_F(RedheadModel, MidFrequencyPreparesTheMidBand) {
    struct Case {
        float value;
        float hz;
    };
    for (const Case c : {Case{0.0f, 200.0f}, Case{0.4f, 440.0f}, Case{1.0f, 800.0f}, Case{1.7f, 800.0f}}) {
        ampRedhead amp;
        amp.setParameter(ampRedhead::kMidFreq, c.value);
        FiltBiQuad fresh;
        fresh.preparePeak(c.hz, 1.0f);
        const FiltBiQuad& mid = amp.blocks().mid;
        EXPECT_FLOAT_EQ(amp.midFrequency(), c.hz) << c.value;
        EXPECT_EQ(mid.w0, fresh.w0) << c.value;
        EXPECT_EQ(mid.alpha, fresh.alpha) << c.value;
        EXPECT_EQ(mid.cosW0, fresh.cosW0) << c.value;
    }
    // A move re-prepares it at the stored frequency, designed at the new rate.
    ampRedhead amp;
    LibCommon::setSharedSampleRate(48000.0f);
    amp.sampleRateChanged();
    FiltBiQuad fresh;
    fresh.preparePeak(440.0f, 1.0f);
    EXPECT_EQ(amp.blocks().mid.w0, fresh.w0);
    EXPECT_EQ(amp.blocks().mid.alpha, fresh.alpha);
}

// Above 0.5 is on; 0.5 itself leaves the shelf out, its state untouched.
TEST_F(RedheadModel, SwitchesRunTheirShelvesAboveOneHalf) {
    const std::vector<float> noise = zorv::test::noise(4096, 11, 0.5);
    for (const int32_t index : {ampRedhead::kTransency, ampRedhead::kTurbo}) {
        for (const float v : {0.5f, 0.51f}) {
            ampRedhead amp;
            amp.setParameter(index, v);
            enable(amp);
            renderMono(amp, noise, 64);
            const FiltBiQuad& shelf = index == ampRedhead::kTransency ? amp.blocks().transencyShelf : amp.blocks().turboShelf;
            if (v > 0.5f) {
                EXPECT_NE(shelf.s1, 0.0) << index;
            } else {
                EXPECT_EQ(shelf.s1, 0.0) << index;
            }
        }
    }
}

TEST_F(RedheadModel, AuralRecordsFollowTheCrossoverFormula) {
    struct Case {
        float rate;
        float pole1, pole2;
    };
    for (const Case c : {Case{44100.0f, 0.0049742f, 0.1667063f}, Case{32000.0f, 0.0068487f, 0.2222323f}}) {
        LibCommon::setSharedSampleRate(c.rate);
        ampRedhead amp;
        const float* table = amp.blocks().aural.toneTable;
        ASSERT_NE(table, nullptr);
        EXPECT_NEAR(table[3], c.pole1, 1e-6) << c.rate;
        EXPECT_NEAR(table[4], c.pole2, 1e-6) << c.rate;
        for (int r = 0; r < FiltThreeBand::kRows; ++r)
            EXPECT_NEAR(table[r * 5 + 4],
                        1.0 - std::exp(-2.0 * std::numbers::pi * ampRedhead::auralRows()[static_cast<size_t>(r)].crossover2Hz / c.rate),
                        1e-6);
    }
}

// The preamp gain glides up from 0, so a new instance rises from silence.
TEST_F(RedheadModel, NewInstanceFadesIn) {
    ampRedhead amp;
    // Switch on exactly up to the switch point: the chain has not run yet.
    enable(amp, static_cast<int32_t>(amp.getRampLength()));
    ASSERT_EQ(amp.blocks().preamp.current, 0.0f);
    const std::vector<float> out = renderMono(amp, zorv::test::sine(1000.0, 44100.0, 13230, std::pow(10.0, -12.0 / 20.0)), 64);
    const double start = zorv::test::rms(out.data(), 64);
    const double later = zorv::test::rms(out.data() + 8820, 4410);
    EXPECT_LT(start, 0.2 * later);
    EXPECT_GT(later, 0.0);
}

}  // namespace
