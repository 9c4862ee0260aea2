// The checked-in anti-aliasing tap sets, measured: each must hold its row of
// sum, -3 dB point, pass-band flatness and stop band, relative to its sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/framework/AntialiasTaps.h"
#include "tests/support/Reference.h"

using zorv::test::responseMagnitude;
using zorv::test::toDb;

namespace {

// Limits for one tap set. Frequencies are in Hz; the decibel limits are relative to the gain at 0
// Hz, which is the sum of the taps.
struct Row {
    float rate;
    int factor;
    int taps;
    double sum;
    double min3dB, max3dB;
    double passUpTo, passTolDb;
    double stopFrom, stopDb;
};

const Row kRows[] = {
    {44100, 2, 22, 1.0766, 14000, 15600, 10000, 0.5, 21300, -40},
    {48000, 2, 24, 1.0766, 14600, 15800, 10000, 0.5, 21300, -40},
    {88200, 2, 44, 1.0766, 14600, 15800, 10000, 0.5, 21300, -40},
    {96000, 2, 48, 1.0766, 14600, 15800, 10000, 0.5, 21300, -40},
    {44100, 3, 35, 0.9943, 14600, 15800, 10000, 0.5, 21300, -40},
    {48000, 3, 38, 0.9943, 14600, 15800, 10000, 0.5, 21300, -40},
    {88200, 3, 68, 0.9943, 14600, 15800, 10000, 0.5, 21300, -40},
    {96000, 3, 75, 0.9943, 14600, 15800, 10000, 0.5, 21300, -40},
    {32000, 2, 32, 0.9257, 12500, 16200, 8000, 0.5, 16200, -40},
    {22050, 2, 22, 1.0731, 10300, 10900, 7000, 0.6, 13000, -30},
};

// Exact float comparison is enough because the rates are whole numbers that a float holds exactly.
// Returns null when no set matches.
const AntialiasTapSet* find(float rate, int factor) {
    for (const auto& s : kAntialiasTapSets)
        if (s.deviceRate == rate && s.factor == factor)
            return &s;
    return nullptr;
}

}  // namespace

TEST(AntialiasTaps, EverySetMeetsItsRow) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.rate)) + " x" + std::to_string(row.factor));
        const AntialiasTapSet* set = find(row.rate, row.factor);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->count, row.taps);
        EXPECT_LE(set->count, kAntialiasMaxTaps);
        const float* h = set->taps;
        const int T = set->count;
        // The taps run at the raised rate, so 44100 Hz with factor 3 is measured at 132300 Hz.
        const double raised = static_cast<double>(row.rate) * row.factor;

        double sum = 0.0;
        for (int k = 0; k < T; ++k) {
            // Mirror symmetry gives the filter linear phase; the two halves must match to the last
            // bit.
            EXPECT_EQ(h[k], h[T - 1 - k]) << "tap " << k;
            sum += h[k];
        }
        EXPECT_NEAR(sum, row.sum, 1e-5);

        auto relDb = [&](double f) { return toDb(responseMagnitude(h, T, f, raised) / sum); };
        // Stays 0 if the response never falls below -3 dB, and then fails the lower limit.
        double at3 = 0.0;
        // Steps of 1 Hz stop at the first crossing, so a later ripple back above -3 dB does not
        // count here; the stop-band scan covers what lies beyond.
        for (double f = 0.0; f < raised / 2; f += 1.0) {
            if (relDb(f) < -3.0) {
                at3 = f;
                break;
            }
        }
        EXPECT_GE(at3, row.min3dB);
        EXPECT_LE(at3, row.max3dB);

        double worstPass = 0.0;
        for (double f = 0.0; f <= row.passUpTo; f += 5.0)
            worstPass = std::max(worstPass, std::abs(relDb(f)));
        EXPECT_LE(worstPass, row.passTolDb);

        // Starts far below the limits so that the first measured value replaces it. Starting at 0
        // would fail every row.
        double worstStop = -400.0;
        for (double f = row.stopFrom; f <= raised / 2; f += 5.0)
            worstStop = std::max(worstStop, relDb(f));
        EXPECT_LE(worstStop, row.stopDb);
    }
}

// Spells out three mirrored pairs, the two outermost and the centre, because a different set could
// still meet the measured limits.
TEST(AntialiasTaps, The44100SetKeepsItsGivenTaps) {
    const AntialiasTapSet* set = find(44100.0f, 2);
    ASSERT_NE(set, nullptr);
    const float* t = set->taps;
    EXPECT_EQ(t[0], -0.0046543f);
    EXPECT_EQ(t[21], -0.0046543f);
    EXPECT_EQ(t[1], -0.00890082f);
    EXPECT_EQ(t[20], -0.00890082f);
    EXPECT_EQ(t[10], 0.358241f);
    EXPECT_EQ(t[11], 0.358241f);
}
