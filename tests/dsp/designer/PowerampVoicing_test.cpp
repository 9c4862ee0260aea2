/*
 * Checks the gain and crossover tables in kRateTables against the rule they are built on, then
 * checks what FiltThreeBand does with them. The table test recomputes row gains and crossover
 * coefficients at each rate. The sound tests load initialTable(), set the knob, and either compare
 * output with input or measure sine gain at 44100 Hz. The last test covers which table tableFor()
 * picks for a rate.
 */
#include "dsp/designer/PowerampVoicing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/Reference.h"
#include "tests/support/Signals.h"

namespace {

using poweramp_voicing::kRateTables;
constexpr int kColumns = FiltThreeBand::kColumns;

// Turns a linear gain into dB, so the 1.0 of the flat row gives 0 dB.
double gainDb(float linear) { return 20.0 * std::log10(static_cast<double>(linear)); }

TEST(PowerampVoicing, RowsFollowTheTiltRule) {
    // Low, mid and high gain in dB of each row, the same at every rate.
    const double rowsDb[5][3] = {{3.0, 0.0, -6.0}, {1.5, 0.0, -3.0}, {0.0, 0.0, 0.0}, {-1.0, 0.0, 2.5}, {-2.0, 0.0, 5.0}};
    for (const poweramp_voicing::RateTable& entry : kRateTables) {
        // A row holds the low, mid and high gain in columns 0 to 2 and the two crossover
        // coefficients in columns 3 and 4, so row r starts at r * kColumns. At 44100 Hz the 250 Hz
        // coefficient comes to 1 − exp(−0.0356), about 0.035.
        const float* t = entry.table->data();
        for (int r = 0; r < 5; ++r) {
            for (int band = 0; band < 3; ++band) {
                const float g = t[r * kColumns + band];
                EXPECT_NEAR(gainDb(g), rowsDb[r][band], 1e-5) << entry.rate << " Hz row " << r << " band " << band;
                EXPECT_LE(std::fabs(gainDb(g)), 6.0 + 1e-6);
            }
            if (r > 0) {
                EXPECT_LE(t[r * kColumns], t[(r - 1) * kColumns]) << "low gain falls with the knob";
                EXPECT_GE(t[r * kColumns + 2], t[(r - 1) * kColumns + 2]) << "high gain rises with the knob";
            }
            // Crossovers at 250 Hz and 3 kHz in every row.
            for (const auto& [column, hz] : {std::pair{3, 250.0}, std::pair{4, 3000.0}})
                EXPECT_NEAR(t[r * kColumns + column],
                            1.0 - std::exp(-2.0 * std::numbers::pi * hz / static_cast<double>(entry.rate)), 1e-8)
                    << entry.rate << " Hz row " << r;
        }
        // The middle row is exactly flat.
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ(t[2 * kColumns + band], 1.0f);
    }
    EXPECT_EQ(kRateTables[0].rate, 44100.0f);
    EXPECT_EQ(kRateTables[1].rate, 48000.0f);
    EXPECT_EQ(kRateTables[2].rate, 88200.0f);
    EXPECT_EQ(kRateTables[3].rate, 96000.0f);
}

TEST(PowerampVoicing, TheMiddleOfTheKnobPassesTheSignal) {
    FiltThreeBand voicing;
    voicing.setToneTable(poweramp_voicing::initialTable());
    voicing.setKnob(0.5f);
    const std::vector<float> in = zorv::test::noise(8192, 34, 0.9);
    std::vector<float> out(in.size());
    voicing.process(in.data(), out.data(), static_cast<int>(in.size()));
    // Past the band gains' glide from 0.
    double worst = 0.0;
    for (size_t i = 2048; i < in.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(out[i] - in[i])));
    // The comparison is sample by sample, so the bands must add back up to the input itself; even
    // a pure delay would fail.
    EXPECT_LT(worst, 1e-6);
}

TEST(PowerampVoicing, TheKnobTiltsTheResponse) {
    // Measured at 44100: the lows fall and the highs rise as the knob turns
    // up, and the middle of the knob is flat.
    const auto gainAt = [](float knob, double hz) {
        // A fresh filter for each measurement keeps the state of one tone out of the next.
        FiltThreeBand voicing;
        voicing.setToneTable(poweramp_voicing::initialTable());
        voicing.setKnob(knob);
        return zorv::test::toDb(zorv::test::sineGain(
            [&](const float* in, float* out, int n) { voicing.process(in, out, n); }, hz, 44100.0));
    };
    const float knobs[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    // Neighbouring knob positions must differ strictly here, while the table test lets
    // neighbouring rows be equal.
    for (int k = 1; k < 5; ++k) {
        EXPECT_LT(gainAt(knobs[k], 60.0), gainAt(knobs[k - 1], 60.0)) << knobs[k];
        EXPECT_GT(gainAt(knobs[k], 10000.0), gainAt(knobs[k - 1], 10000.0)) << knobs[k];
    }
    // The limits are looser than the row gains because the bands overlap: the first row has +3 dB
    // of low gain, and more than 2 dB is asked for at 60 Hz.
    EXPECT_GT(gainAt(0.0f, 60.0), 2.0);
    EXPECT_LT(gainAt(0.0f, 10000.0), -3.0);
    EXPECT_LT(gainAt(1.0f, 60.0), -1.5);
    EXPECT_GT(gainAt(1.0f, 10000.0), 3.0);
    for (const double hz : {60.0, 1000.0, 10000.0})
        EXPECT_NEAR(gainAt(0.5f, hz), 0.0, 0.01) << hz;
}

TEST(PowerampVoicing, TablesByExactRate) {
    // Starting from the 88200 table makes a kept table distinguishable from the first one.
    const float* current = kRateTables[2].table->data();
    EXPECT_EQ(poweramp_voicing::tableFor(96000.0f, current), kRateTables[3].table->data());
    EXPECT_EQ(poweramp_voicing::tableFor(32000.0f, current), current);
    // Half a hertz off 48000 already counts as no match, so a nearest-rate search would fail here.
    EXPECT_EQ(poweramp_voicing::tableFor(48000.5f, current), current);
    EXPECT_EQ(poweramp_voicing::initialTable(), kRateTables[0].table->data());
}

}  // namespace
