/*
 * Checks a three-band tone stack whose gains and split coefficients come from a table of 125 knob
 * positions. setModel picks a table for the shared sample rate, and setKnobs or updateCoefficients
 * interpolates in it, so a new model is not heard until one of those has run. process splits the
 * signal with two one-pole low-passes and mixes the bands. The filter states run on through
 * changes of block length, knobs and model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/framework/Tonestack.h"
#include "dsp/framework/TonestackTables.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::SampleRateScope;
using zorv::test::TestRandom;

namespace {

// Five floats in the order of a table node. With no padding between them, two snapshots can be
// compared with memcmp.
struct Values {
    float gainLow, gainMid, gainHigh, lowB0, highB0;
};

Values valuesOf(const Tonestack& t) {
    return {t.gainLow, t.gainMid, t.gainHigh, t.lowSplit.b0, t.highSplit.b0};
}

void expectNode(const Tonestack& t, const float* table, int i, int j, int k, const char* what) {
    // Bass is the outer axis, then middle, then treble: steps 3, 1, 4 give node 75 + 5 + 4 = 84,
    // which starts at float 420.
    const float* node = table + (i * 25 + j * 5 + k) * 5;
    const Values v = valuesOf(t);
    EXPECT_EQ(v.gainLow, node[0]) << what;
    EXPECT_EQ(v.gainMid, node[1]) << what;
    EXPECT_EQ(v.gainHigh, node[2]) << what;
    EXPECT_EQ(v.lowB0, node[3]) << what;
    EXPECT_EQ(v.highB0, node[4]) << what;
    // a1 is the negated feedback factor and follows from b0, so the two must change together for
    // the filter to keep unity gain at DC.
    EXPECT_EQ(t.lowSplit.a1, -(1.0f - node[3])) << what;
    EXPECT_EQ(t.highSplit.a1, -(1.0f - node[4])) << what;
}

TEST(Tonestack, NewBlockIsJcm800WithOnlyTheLowBandAndFullKnobsGiveTheLastNode) {
    SampleRateScope rate(44100.0f);
    Tonestack t;
    EXPECT_EQ(t.model, 1);
    EXPECT_STREQ(t.modelName(), "JCM800");
    EXPECT_EQ(t.gainLow, 0.40106f);
    EXPECT_EQ(t.gainMid, 0.0f);
    EXPECT_EQ(t.gainHigh, 0.0f);
    EXPECT_EQ(t.lowSplit.b0, 0.08246f);
    EXPECT_EQ(t.lowSplit.a1, -(1.0f - 0.08246f));
    EXPECT_EQ(t.highSplit.b0, 0.3343f);
    EXPECT_EQ(t.unity, 1.0f);

    // Knobs of 1.0 use node 4 alone and read nothing past the 625 floats: the
    // table copy ends exactly where its allocation does.
    auto copy = std::make_unique<float[]>(kTonestackTableFloats);
    // A read past the end of this exact-size copy becomes visible to a memory checker, whereas one
    // past the original might land in neighbouring data.
    std::memcpy(copy.get(), t.coeffTable, sizeof(float) * kTonestackTableFloats);
    // setKnobs reads through this pointer, so the copy must outlive the use of the block.
    t.coeffTable = copy.get();
    t.setKnobs(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(t.gainLow, 0.75389f);
    EXPECT_EQ(t.gainMid, 0.27389f);
    EXPECT_EQ(t.gainHigh, 1.05789f);
    EXPECT_EQ(t.lowSplit.b0, 0.02254f);
    EXPECT_EQ(t.highSplit.b0, 0.21734f);
}

TEST(Tonestack, ModelNames) {
    // The order is the model index, the same index that selects the coefficient table.
    const char* names[] = {"Bassman59", "JCM800", "EVH3",    "Rect2", "AC30TB", "Dlx57",   "Dlx65",
                           "SuperSonic", "AD30", "Sansamp", "DC30",  "DR103",  "Fire625", "Route66"};
    Tonestack t;
    for (int m = 0; m < 14; ++m) {
        t.setModel(m);
        EXPECT_STREQ(t.modelName(), names[m]);
    }
}

TEST(Tonestack, InterpolationPicksNodesAndMatchesTrilinearReference) {
    SampleRateScope rate(48000.0f);
    Tonestack t;
    t.setModel(3);
    const float* table = t.coeffTable;
    ASSERT_EQ(table, tonestackTable(3, 48000.0f));
    struct Case {
        float bass, middle, treble;
        int i, j, k;
    };
    // Knob steps are 0.25 apart, so a knob value times 4 is its node, and these settings must
    // return table entries without any rounding.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0, 0, 0},   {0.25f, 0.0f, 0.0f, 1, 0, 0},  // floats 125..129: bass is the outer axis
        {0.0f, 0.25f, 0.0f, 0, 1, 0},  {0.0f, 0.0f, 0.25f, 0, 0, 1},  {0.5f, 0.5f, 0.5f, 2, 2, 2},
        {0.75f, 0.25f, 1.0f, 3, 1, 4}, {1.0f, 0.0f, 0.5f, 4, 0, 2},   {1.0f, 1.0f, 1.0f, 4, 4, 4},
    };
    for (const auto& c : cases) {
        t.setKnobs(c.bass, c.middle, c.treble);
        expectNode(t, table, c.i, c.j, c.k, "grid node");
    }
    EXPECT_EQ(table + 125, table + (1 * 25) * 5);

    TestRandom random(7);
    for (int n = 0; n < 200; ++n) {
        const double k[3] = {random.uniform(), random.uniform(), random.uniform()};
        // The block gets floats, and the reference below starts from the same rounded floats, so
        // the difference measured is that of the interpolation alone.
        t.setKnobs(static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2]));
        double ref[5] = {};
        // Each corner number holds one bit per knob, bass highest: corner 5, binary 101, takes the
        // upper node for bass and treble and the lower one for middle.
        for (int corner = 0; corner < 8; ++corner) {
            double w = 1;
            int idx[3];
            for (int a = 0; a < 3; ++a) {
                const double x = static_cast<float>(k[a]) * 4.0;
                // The cell start stops at 3 so that its upper neighbour is at most node 4.
                const int s = std::min(static_cast<int>(x), 3);
                const int d = (corner >> (2 - a)) & 1;
                // A knob at 0.3 lies at 1.2 on the grid, so node 1 weighs 0.8 and node 2 weighs
                // 0.2. The weights of the three knobs multiply, and all eight corners add up to 1.
                w *= d ? x - s : 1 - (x - s);
                idx[a] = s + d;
            }
            for (int q = 0; q < 5; ++q)
                ref[q] += w * table[(idx[0] * 25 + idx[1] * 5 + idx[2]) * 5 + q];
        }
        const Values v = valuesOf(t);
        const float got[5] = {v.gainLow, v.gainMid, v.gainHigh, v.lowB0, v.highB0};
        for (int q = 0; q < 5; ++q)
            EXPECT_NEAR(got[q], ref[q], 1e-6) << n << " value " << q;
    }
}

TEST(Tonestack, KnobsOutsideTheRangeAreLimitedAtUseAndKeptAsGiven) {
    SampleRateScope rate(44100.0f);
    Tonestack t;
    const float* table = t.coeffTable;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float bass, middle, treble;
        int i, j, k;
    };
    // Values below 0 act as 0 and values above 1 as 1, infinities included, while NaN acts as 0.
    const Case cases[] = {{-0.5f, 2.0f, nan, 0, 4, 0}, {inf, -inf, 1.5f, 4, 0, 4}, {nan, nan, nan, 0, 0, 0}};
    for (const auto& c : cases) {
        t.setKnobs(c.bass, c.middle, c.treble);
        expectNode(t, table, c.i, c.j, c.k, "limited knob");
    }
    // Owners may also write the knobs directly before updateCoefficients.
    t.bass = 3.0f;
    t.middle = -1.0f;
    t.treble = 0.5f;
    // A direct write changes only the field; the coefficients follow with this call.
    t.updateCoefficients();
    expectNode(t, table, 4, 0, 2, "direct write");
    // The limit applies to the value used in the calculation, so the stored knob still reads 3.
    EXPECT_EQ(t.bass, 3.0f);
    EXPECT_EQ(t.middle, -1.0f);
}

TEST(Tonestack, SetModelFollowsTheRateAndDoesNotReinterpolate) {
    struct Case {
        float rate;
        int rateIndex;
    };
    for (const Case c : {Case{44100.0f, 0}, Case{32000.0f, 1}, Case{22050.0f, 2}, Case{48000.0f, 3},
                         Case{88200.0f, 4}, Case{96000.0f, 5}}) {
        // The rate must be set before setModel, which looks the table up by rate at the time of
        // the call.
        SampleRateScope rate(c.rate);
        Tonestack t;
        for (int m = 0; m < 14; ++m) {
            t.setModel(m);
            EXPECT_EQ(t.coeffTable, kTonestackTables[c.rateIndex][m]) << c.rate << " model " << m;
        }
    }
    SampleRateScope rate(44100.0f);
    Tonestack t;
    const Values before = valuesOf(t);
    t.setModel(5);
    const Values after = valuesOf(t);
    // Only the table pointer has moved so far, so the five values are still those of the previous
    // model.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);  // no re-interpolation
    t.updateCoefficients();
    // The knobs of a new block stand at 0, hence node 0, 0, 0.
    expectNode(t, tonestackTable(5, 44100.0f), 0, 0, 0, "after update");
}

TEST(Tonestack, At22050Ad30PlaysTheSuperSonicTableAndModels10To13HaveTheirOwn) {
    SampleRateScope rate(22050.0f);
    Tonestack t;
    t.setModel(7);
    t.setKnobs(0.3f, 0.6f, 0.9f);
    const Values superSonic = valuesOf(t);
    t.setModel(8);
    // setModel kept the knobs, so this interpolates at 0.3, 0.6, 0.9 again and must give identical
    // values from the shared table.
    t.updateCoefficients();
    const Values ad30 = valuesOf(t);
    EXPECT_EQ(std::memcmp(&superSonic, &ad30, sizeof ad30), 0);
    EXPECT_STREQ(t.modelName(), "AD30");
    for (int m = 10; m < 14; ++m) {
        t.setModel(m);
        EXPECT_NE(t.coeffTable, nullptr);
        EXPECT_EQ(t.coeffTable, tonestackTable(m, 22050.0f));
        // Comparing with the model before it shows that none of these borrows its neighbour's
        // table.
        EXPECT_NE(t.coeffTable, tonestackTable(m - 1, 22050.0f));
    }
}

TEST(Tonestack, BadModelIndexAndUnsupportedRateKeepTheTable) {
    {
        SampleRateScope rate(44100.0f);
        Tonestack t;
        t.setModel(4);
        for (int bad : {-1, 14, 1000}) {
            // A bad index is refused as a whole: neither the model nor the table changes.
            t.setModel(bad);
            EXPECT_EQ(t.model, 4);
            EXPECT_EQ(t.coeffTable, tonestackTable(4, 44100.0f));
        }
        // Once a table is chosen, a rate outside the six keeps it.
        LibCommon::setSharedSampleRate(50000.0f);
        t.setModel(9);
        // A bad rate is different from a bad index: the model number moves on to 9 while the table
        // stays that of model 4.
        EXPECT_EQ(t.model, 9);
        EXPECT_EQ(t.coeffTable, tonestackTable(4, 44100.0f));
    }
    // Constructed at a rate outside the six, the block starts from the 44 100 Hz table.
    SampleRateScope rate(12345.0f);
    Tonestack t;
    // A new block therefore has a table at any rate, so interpolation during construction has
    // something to read.
    EXPECT_EQ(t.coeffTable, tonestackTable(1, 44100.0f));
    EXPECT_EQ(t.gainLow, 0.40106f);
}

// The Part's mix in double, for comparison.
std::vector<double> referenceMix(const Values& v, const std::vector<float>& x) {
    // Both low-passes start from zero, like those of a new block.
    double low = 0, high = 0;
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        low = v.lowB0 * x[i] + (1.0 - v.lowB0) * low;
        high = v.highB0 * x[i] + (1.0 - v.highB0) * high;
        // The low band is the lower filter, the middle band the difference of the two filters, and
        // the high band what the upper filter removed from the input.
        y[i] = v.gainMid * (high - low) + v.gainLow * low + v.gainHigh * (x[i] - high);
    }
    return y;
}

TEST(Tonestack, ProcessMixesTheThreeBands) {
    SampleRateScope rate(44100.0f);
    Tonestack t;
    t.setModel(0);
    t.setKnobs(0.6f, 0.3f, 0.8f);
    const auto x = zorv::test::noise(2000, 3, 0.5);
    // The reference takes the coefficients from the block itself, so only the filtering and mixing
    // are compared here.
    const auto ref = referenceMix(valuesOf(t), x);
    std::vector<float> y(x.size());
    t.process(x.data(), y.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], ref[i], 1e-6) << i;

    // All three gains at 1: the split is complementary, so out = in.
    Tonestack unit;
    unit.setKnobs(0.4f, 0.4f, 0.4f);
    // Written after setKnobs, because another interpolation would overwrite the gains. The bands
    // then sum to (high - low) + low + (x - high) = x.
    unit.gainLow = unit.gainMid = unit.gainHigh = 1.0f;
    unit.process(x.data(), y.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-6) << i;
}

TEST(Tonestack, StatesRunOnAcrossBlocksLengthsCoefficientsAndModels) {
    SampleRateScope rate(44100.0f);
    const auto x = zorv::test::noise(3000, 11, 0.5);
    const int n = static_cast<int>(x.size());
    // Plays the whole signal through a new block, cut at the given positions; the piece after the
    // last cut runs to the end.
    const auto run = [&](const std::vector<int>& cuts, float* y) {
        Tonestack t;
        t.setKnobs(0.5f, 0.5f, 0.5f);
        int at = 0;
        for (size_t c = 0; c <= cuts.size(); ++c) {
            const int end = c < cuts.size() ? cuts[c] : n;
            // The change happens only if a piece starts at 1500, so every list of cuts has to
            // contain it, and both runs then change at the same sample.
            if (at == 1500) {  // a change of knobs and model in mid-stream
                t.setModel(6);
                t.setKnobs(0.2f, 0.9f, 0.7f);
            }
            t.process(x.data() + at, y + at, end - at);
            t.process(x.data() + end, y + end, 0);  // n = 0 changes nothing
            at = end;
        }
    };
    std::vector<float> whole(x.size()), split(x.size());
    run({1500}, whole.data());
    // The cuts at 1 and 1501 make pieces of a single sample, one at the very start and one right
    // after the change.
    run({1, 64, 700, 1500, 1501, 2047, 2900}, split.data());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(whole[static_cast<size_t>(i)], split[static_cast<size_t>(i)]) << i;

    // In place gives the same.
    std::vector<float> inPlace = x;
    // Two blocks with equal settings are needed, because a single one would start the second run
    // with the states left by the first.
    Tonestack a, b;
    a.setKnobs(0.7f, 0.1f, 0.3f);
    b.setKnobs(0.7f, 0.1f, 0.3f);
    std::vector<float> y(x.size());
    a.process(x.data(), y.data(), n);
    b.process(inPlace.data(), inPlace.data(), n);
    EXPECT_EQ(std::memcmp(y.data(), inPlace.data(), sizeof(float) * x.size()), 0);
}

TEST(Tonestack, ProcessAllocatesNothing) {
    SampleRateScope rate(48000.0f);
    Tonestack t;
    t.setModel(2);
    t.setKnobs(0.5f, 0.5f, 0.5f);
    std::vector<float> in(8192, 0.25f), out(8192);
    // Opened after the vectors and the set-up, so the guard covers only process and the later
    // change of knobs.
    AllocationGuard guard;
    // 8192 fills the buffers completely, and the lengths 0 and -5 have to be accepted as well.
    for (int n : {64, 4096, 1, 333, 4096, 8192, 0, -5, 512})
        t.process(in.data(), out.data(), n);
    // Turning a knob during playback interpolates again, and that must not allocate either.
    t.setKnobs(0.1f, 0.9f, 0.4f);
    t.process(in.data(), out.data(), 256);
}

}  // namespace
