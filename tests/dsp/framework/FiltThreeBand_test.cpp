/*
 * Checks how a three-band tone filter turns a five-row table and a knob into gains and crossovers,
 * and how it then splits, weights and sums the bands. Tests hand over the table first and set the
 * knob second; that sets the targets, and process moves the gains towards them from 0, sample by
 * sample. A test that needs steady gains therefore runs settle before its real input. The filter
 * is given a raw pointer, so each table is declared where it outlives the filter using it.
 */
#include "dsp/framework/FiltThreeBand.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::SampleRateScope;

namespace {

// Share of the remaining distance to its target that a gain covers in one sample. From 0 towards 1
// it stands at 1 - (1 - kGlide)^n after n samples: about 0.028 after the first and 0.9998 after
// 300.
constexpr double kGlide = 0.0280930;

// A five-row table in exactly 25 floats on the heap, so the sanitizer sees any
// read past it. Row r: gains 1 + r, 10 + r, 20 + r; crossovers 0.05·(r+1), 0.1·(r+1).
std::unique_ptr<float[]> distinctTable() {
    auto t = std::make_unique<float[]>(25);
    for (int r = 0; r < 5; ++r) {
        const float row[5] = {1.0f + r, 10.0f + r, 20.0f + r, 0.05f * (r + 1), 0.1f * (r + 1)};
        std::copy(row, row + 5, t.get() + r * 5);
    }
    return t;
}

// Every row the same: the given gains and crossovers.
std::unique_ptr<float[]> flatTable(float low, float mid, float high, float b1 = 0.05f, float b2 = 0.3f) {
    auto t = std::make_unique<float[]>(25);
    for (int r = 0; r < 5; ++r) {
        const float row[5] = {low, mid, high, b1, b2};
        std::copy(row, row + 5, t.get() + r * 5);
    }
    return t;
}

// The order is that of the table's columns, so element col can be compared directly with column
// col of a row.
std::array<float, 5> toneOf(const FiltThreeBand& f) {
    return {f.targetLow, f.targetMid, f.targetHigh, f.lowPass1.b0, f.lowPass2.b0};
}

// Lets the gains reach their targets.
void settle(FiltThreeBand& f) {
    // After 8192 samples the distance left is (1 - kGlide)^8192 of the start, far below what a
    // float can resolve.
    std::vector<float> zeros(8192, 0.0f);
    f.process(zeros.data(), zeros.data(), 8192);
}

}  // namespace

TEST(FiltThreeBand, KnobBlendsTableRows) {
    const auto table = distinctTable();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float knob;
        int row0, row1;
        float t;
    } cases[] = {{0.0f, 0, 0, 0},    {0.25f, 1, 1, 0},  {0.5f, 2, 2, 0},   {0.625f, 2, 3, 0.5f}, {0.875f, 3, 4, 0.5f},
                 {1.0f, 4, 4, 0},    {-0.5f, 0, 0, 0},  {1.5f, 4, 4, 0},   {nan, 0, 0, 0},       {inf, 4, 4, 0},
                 {-inf, 0, 0, 0}};
    // The knob is limited to 0..1 and spread over the four gaps between rows: 0.625 gives position
    // 2.5, half of row 2 and half of row 3, so the low gain is 0.5 · 3 + 0.5 · 4 = 3.5. At 1.0
    // both rows are row 4, because a row 5 would lie past the 25 floats.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        FiltThreeBand f;
        f.setToneTable(table.get());
        f.setKnob(c.knob);
        const std::array<float, 5> got = toneOf(f);
        for (int col = 0; col < 5; ++col) {
            const float want = (1 - c.t) * table[c.row0 * 5 + col] + c.t * table[c.row1 * 5 + col];
            EXPECT_FLOAT_EQ(got[col], want) << "column " << col;
        }
        // The feedback coefficient must move together with b0: at knob 0.625 the first crossover
        // is 0.175 and a1 is -0.825.
        EXPECT_FLOAT_EQ(f.lowPass1.a1, -(1 - got[3]));
        EXPECT_FLOAT_EQ(f.lowPass2.a1, -(1 - got[4]));
        EXPECT_EQ(f.targetFourth, 1.0f);
        // NaN compares unequal even to itself, so it needs its own check.
        if (std::isnan(c.knob))
            EXPECT_TRUE(std::isnan(f.knob));
        else
            EXPECT_EQ(f.knob, c.knob);  // stored as given
    }

    // Without a table the knob leaves the gains at 0 and both b0 at 1.
    FiltThreeBand none;
    none.setKnob(0.5f);
    EXPECT_EQ(toneOf(none), (std::array<float, 5>{0, 0, 0, 1, 1}));
}

TEST(FiltThreeBand, GainsGlideFromSilenceAtAFixedRate) {
    const auto table = flatTable(1, 1, 1);
    const std::vector<float> x = zorv::test::noise(300, 6);
    std::vector<std::vector<float>> outputs;
    for (float rate : {32000.0f, 96000.0f}) {
        SampleRateScope scope(rate);
        FiltThreeBand f;
        f.setToneTable(table.get());
        f.setKnob(0.3f);
        std::vector<float> y(x.size());
        f.process(x.data(), y.data(), static_cast<int>(x.size()));
        // Equal gains: the bands sum back to x, scaled by this sample's glided gain.
        for (size_t i = 0; i < x.size(); ++i) {
            const double g = 1 - std::pow(1 - kGlide, static_cast<double>(i + 1));
            EXPECT_NEAR(y[i], g * x[i], 1e-5) << i;
        }
        EXPECT_NEAR(f.gainLow, 1 - std::pow(1 - kGlide, 300.0), 1e-5);
        outputs.push_back(y);
    }
    // Exact equality: the glide counts samples, not seconds, so the rate must not change a single
    // bit.
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(FiltThreeBand, SettledBandsAreTheLowPassSplit) {
    const std::vector<float> x = zorv::test::noise(2048, 12);
    const float b1 = 0.05f, b2 = 0.3f;
    // Reference split of x by the same two low-passes from rest.
    FiltOnePole lp1, lp2;
    lp1.setB0(b1), lp1.setA1(-(1 - b1));
    lp2.setB0(b2), lp2.setA1(-(1 - b2));
    std::vector<float> l1(x.size()), l2(x.size());
    lp1.process(x.data(), l1.data(), static_cast<int>(x.size()));
    lp2.process(x.data(), l2.data(), static_cast<int>(x.size()));

    const struct {
        float low, mid, high;
    } gains[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 2, 0.25f}};
    for (const auto& g : gains) {
        SCOPED_TRACE(testing::Message() << g.low << " " << g.mid << " " << g.high);
        const auto table = flatTable(g.low, g.mid, g.high, b1, b2);
        FiltThreeBand f;
        f.setToneTable(table.get());
        f.setKnob(0.5f);
        settle(f);  // the low-passes rest at 0 again after silence
        std::vector<float> y = x;
        f.process(y.data(), y.data(), static_cast<int>(y.size()));  // in place
        for (size_t i = 0; i < x.size(); ++i) {
            // The bands are differences of the low-passes, so at gains 1, 1, 1 the terms l1 and l2
            // cancel and x remains.
            const double want = g.low * l1[i] + g.mid * (l2[i] - l1[i]) + g.high * (x[i] - l2[i]);
            ASSERT_NEAR(y[i], want, 1e-5) << i;
        }
    }
}

TEST(FiltThreeBand, LongCallsRunInChunksWithoutAllocating) {
    const auto table = distinctTable();
    const std::vector<float> x = zorv::test::noise(10000, 13);
    FiltThreeBand whole, blocks;
    for (FiltThreeBand* f : {&whole, &blocks}) {
        f->setToneTable(table.get());
        f->setKnob(0.4f);
    }
    std::vector<float> a(x.size()), b(x.size());
    {
        zorv::test::AllocationGuard guard;
        whole.process(x.data(), a.data(), static_cast<int>(x.size()));
        // Block lengths run 1, 4, 13, 40, 121, 364, 93 and so on, within 1 to 1000; std::min trims
        // the last one to the samples left.
        for (int pos = 0, n = 1; pos < static_cast<int>(x.size()); pos += n, n = n * 3 % 1000 + 1)
            blocks.process(x.data() + pos, b.data() + pos, std::min(n, static_cast<int>(x.size()) - pos));
        float s = 1;
        whole.process(&s, &s, 0);
        whole.process(&s, &s, -4);
        EXPECT_EQ(s, 1.0f);
    }
    // Filter states and gains must carry over each block border exactly, hence no tolerance.
    EXPECT_EQ(a, b);
    EXPECT_EQ(whole.lowBuf.size(), FiltThreeBand::kMaxChunk);
}
