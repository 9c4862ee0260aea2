// Properties of the generated tone-stack tables.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/framework/TonestackTables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Inverts b0 = 1 - exp(-2 * pi * f / rate), the coefficient of a one-pole low-pass, to get its
// frequency: 0.08246 at 44100 Hz gives 604 Hz.
double crossover(float b0, float rate) { return -std::log(1.0 - b0) * rate / (2 * kPi); }

TEST(TonestackTables, EveryNodeIsFiniteAndOrdered) {
    for (int r = 0; r < kTonestackRateCount; ++r)
        for (int m = 0; m < kTonestackModelCount; ++m) {
            const float* t = kTonestackTables[r][m];
            ASSERT_NE(t, nullptr) << r << " " << m;
            // A table has 5 * 5 * 5 = 125 nodes, five steps for each of three knobs, and a node is
            // five floats: three gains, then the b0 of the lower and of the upper split.
            for (int n = 0; n < 125; ++n) {
                const float* v = t + n * 5;
                for (int q = 0; q < 5; ++q)
                    ASSERT_TRUE(std::isfinite(v[q])) << m << " node " << n;
                EXPECT_GE(v[0], 0.0f);
                EXPECT_GE(v[1], 0.0f);
                EXPECT_GE(v[2], 0.0f);
                // Together with the two checks below, this puts both b0 values strictly between 0
                // and 1, where crossover() has a finite, positive result.
                EXPECT_GT(v[3], 0.0f);
                EXPECT_LT(v[4], 1.0f);
                // The lower split may meet the upper one but not pass it.
                EXPECT_LE(v[3], v[4]) << kTonestackModelNames[m] << " node " << n << " rate " << r;
            }
        }
}

// Only the b0 columns differ between rates, and they encode the same
// crossover frequencies at every rate.
TEST(TonestackTables, RatesShareGainsAndCrossoverFrequencies) {
    for (int m = 0; m < kTonestackModelCount; ++m) {
        const float* ref = kTonestackTables[0][m];
        for (int r = 1; r < kTonestackRateCount; ++r) {
            const float* t = kTonestackTables[r][m];
            if (r == 2 && m == 8)
                ref = kTonestackTables[0][7];  // AD30 plays the SuperSonic table at 22 050 Hz
            for (int n = 0; n < 125; ++n) {
                for (int q = 0; q < 3; ++q)
                    EXPECT_EQ(t[n * 5 + q], ref[n * 5 + q]) << m << " " << r << " " << n;
                // The b0 values themselves have to differ, since the same frequency needs another
                // coefficient at another rate, so the frequencies are compared as a ratio.
                for (int q = 3; q < 5; ++q) {
                    const double f0 = crossover(ref[n * 5 + q], kTonestackRates[0]);
                    EXPECT_NEAR(crossover(t[n * 5 + q], kTonestackRates[r]) / f0, 1.0, 1e-4)
                        << kTonestackModelNames[m] << " " << kTonestackRates[r] << " node " << n;
                }
            }
            // Puts the model's own table back after the borrowed one, so that the remaining rates
            // are compared with the right reference.
            ref = kTonestackTables[0][m];
        }
    }
    // These compare addresses: both models must share one table, not merely hold equal numbers.
    EXPECT_EQ(tonestackTable(8, 22050.0f), tonestackTable(7, 22050.0f));
    EXPECT_EQ(tonestackTable(8, 44100.0f), kTonestackTables[0][8]);
    // 14 is the first index past the last model. Like a negative index or a rate that is not
    // matched exactly, it gives a null pointer, which a caller has to check for.
    EXPECT_EQ(tonestackTable(14, 44100.0f), nullptr);
    EXPECT_EQ(tonestackTable(-1, 44100.0f), nullptr);
    EXPECT_EQ(tonestackTable(1, 44100.5f), nullptr);
}

TEST(TonestackTables, Jcm800GivenNodes) {
    const float* t44 = tonestackTable(1, 44100.0f);
    const float first[5] = {0.40106f, 0.0f, 0.0f, 0.08246f, 0.3343f};
    // Node 124 is 4 * 25 + 4 * 5 + 4, the corner with every knob at its top step; node 0 has them
    // all at the bottom.
    const float last[5] = {0.75389f, 0.27389f, 1.05789f, 0.02254f, 0.21734f};
    for (int q = 0; q < 5; ++q) {
        EXPECT_EQ(t44[q], first[q]);
        EXPECT_EQ(t44[124 * 5 + q], last[q]);
    }
    struct Node {
        // Counted in floats, not nodes, so the last node starts at 620.
        int offset;
        const float* values;
        double fLow, fHigh;
    };
    for (const Node& n : {Node{0, first, 604.0, 2856.0}, Node{124 * 5, last, 160.0, 1720.0}}) {
        EXPECT_NEAR(crossover(n.values[3], 44100.0f), n.fLow, 0.5);
        EXPECT_NEAR(crossover(n.values[4], 44100.0f), n.fHigh, 0.5);
        for (int r = 1; r < kTonestackRateCount; ++r) {
            const float* v = tonestackTable(1, kTonestackRates[r]) + n.offset;
            for (int q = 0; q < 3; ++q)
                EXPECT_EQ(v[q], n.values[q]);
            // At the other rates only the frequency can be checked, because the given b0 values
            // belong to 44100 Hz.
            EXPECT_NEAR(crossover(v[3], kTonestackRates[r]) / crossover(n.values[3], 44100.0f), 1.0, 1e-6);
            EXPECT_NEAR(crossover(v[4], kTonestackRates[r]) / crossover(n.values[4], 44100.0f), 1.0, 1e-6);
        }
    }
}

}  // namespace
