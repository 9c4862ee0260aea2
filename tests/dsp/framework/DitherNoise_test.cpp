#include "dsp/framework/DitherNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"

namespace {

using zorv::test::AllocationGuard;

DitherNoise source(int sourceBits, int targetBits, int choice, int kind, int filter = 0, uint64_t seed = 1) {
    DitherNoise d;
    d.setBits(sourceBits, targetBits);
    d.setWordLength(choice);
    d.setKind(kind);
    d.setFilter(filter);
    d.seed(seed);
    return d;
}

std::vector<float> values(DitherNoise& d, int n) {
    std::vector<float> v(n);
    for (float& x : v)
        x = d.nextSample();
    return v;
}

TEST(DitherNoise, WordLength) {
    struct Case {
        int sourceBits, targetBits, choice, exponent, range;
    };
    const Case cases[] = {
        {16, 24, 1, 1, 2},
        {24, 16, 1, 9, 512},
        {24, 16, 2, 10, 1024},
        {24, 8, 2, 18, 262144},
    };
    for (const Case& c : cases) {
        DitherNoise d;
        d.setBits(c.sourceBits, c.targetBits);
        d.setWordLength(c.choice);
        EXPECT_EQ(d.exponent(), c.exponent) << c.sourceBits << "→" << c.targetBits;
        EXPECT_EQ(d.range(), c.range) << c.sourceBits << "→" << c.targetBits;
        d.setWordLength(3);
        d.setWordLength(0);
        EXPECT_EQ(d.exponent(), c.exponent);
        EXPECT_EQ(d.range(), c.range);
    }
}

TEST(DitherNoise, NoRangeLeavesTheInputExact) {
    const float in[] = {0.25f, -0.0f, 1e-42f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    struct Case {
        int sourceBits, targetBits, choice;
    } cases[] = {
        {0, 0, 0},    // new source: range 0
        {0, 16, 1},   // no source word: would divide by zero
        {-4, 16, 2},
        {32, 16, 1},  // 2^31 steps do not fit
        {31, 1, 2},   // exponent 32
        {24, 0, 1},
    };
    for (const Case& c : cases) {
        DitherNoise d = source(c.sourceBits, c.targetBits, c.choice, 1);
        EXPECT_EQ(d.range(), 0) << c.sourceBits;
        float out[5];
        d.process(in, out, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(in[i])) << c.sourceBits << " " << i;
        EXPECT_EQ(d.nextSample(), 0.0f);
    }
}

TEST(DitherNoise, UniformDrawsSpanOneStepEitherSide) {
    // 24 → 16 bits, amplitude 1: values −256..255 in steps of 2^−23.
    DitherNoise d = source(24, 16, 1, 1);
    int lo = 1 << 30, hi = -(1 << 30);
    for (float v : values(d, 100000)) {
        const double steps = v * 8388608.0;
        ASSERT_EQ(steps, std::round(steps));
        lo = std::min(lo, static_cast<int>(steps));
        hi = std::max(hi, static_cast<int>(steps));
    }
    EXPECT_EQ(lo, -256);
    EXPECT_EQ(hi, 255);
}

// Mean and variance in steps of 2^−(sourceBits−1).
void moments(DitherNoise& d, int n, double& mean, double& variance) {
    double s = 0.0, s2 = 0.0;
    for (float v : values(d, n)) {
        const double x = v * 8388608.0;
        s += x;
        s2 += x * x;
    }
    mean = s / n;
    variance = s2 / n - mean * mean;
}

TEST(DitherNoise, WideRangesStayCentred) {
    // An 8-bit target spans 2^18 steps, beyond one 15-bit draw: the noise
    // must still fill the range and average zero, not sit at −2^17 steps.
    DitherNoise d = source(24, 8, 2, 1);
    double mean, variance;
    moments(d, 200000, mean, variance);
    const double range = 262144.0;
    EXPECT_LT(std::fabs(mean), 0.01 * range);
    EXPECT_NEAR(variance, range * range / 12.0, 0.03 * range * range / 12.0);
}

TEST(DitherNoise, KindsAverageOneTwoOrTwelveDraws) {
    // The variance of a mean of k uniform draws over R steps is R²/(12k).
    const double range = 1024.0;
    const struct {
        int kind;
        double draws;
    } cases[] = {{1, 1}, {2, 2}, {3, 12}};
    for (const auto& c : cases) {
        DitherNoise d = source(24, 16, 2, c.kind);
        double mean, variance;
        moments(d, 100000, mean, variance);
        EXPECT_NEAR(variance, range * range / (12.0 * c.draws), 0.05 * range * range / (12.0 * c.draws)) << c.kind;
        EXPECT_LT(std::fabs(mean + 0.5), 0.02 * range) << c.kind;  // integer means round down: −½ step
    }
    // No draw: only the centring term, −range/2 steps; an unknown kind alike.
    for (int kind : {0, 7, -1}) {
        DitherNoise d = source(24, 16, 2, kind);
        for (float v : values(d, 10))
            EXPECT_EQ(v, -512.0f / 8388608.0f) << kind;
    }
}

TEST(DitherNoise, TwoNewSourcesDiffer) {
    DitherNoise a, b;
    for (DitherNoise* d : {&a, &b}) {
        d->setBits(24, 16);
        d->setWordLength(2);
        d->setKind(1);
    }
    EXPECT_NE(values(a, 64), values(b, 64));
}

// The shaping filters in double, from the unshaped values e: h and y hold
// earlier values, newest first.
std::vector<double> referenceShaping(int filter, const std::vector<float>& e) {
    std::vector<double> h(10, 0.0), y(10, 0.0), out;
    auto push = [](std::vector<double>& v, double x) {
        v.insert(v.begin(), x);
        v.pop_back();
    };
    const double c3[] = {2.033, -2.165, 1.959, -1.59, 0.6149};
    const double c4[] = {2.847, -4.685, 6.214, -7.184, 6.639, -5.032, 3.263, -1.632, 0.4191};
    for (float v : e) {
        double r = v;
        if (filter == 1) {
            r = v - 0.95 * h[0];  // the current value and the one before
            push(h, v);
        } else if (filter == 2) {
            r = h[0] - 1.1474 * h[1] + 0.5383 * h[2] - 0.352 * h[3] + 0.3475 * h[4] - 1.0587 * y[0] -
                0.0676 * y[1] + 0.6054 * y[2] + 0.2738 * y[3];
            push(h, v);
            push(y, r);
        } else if (filter == 3 || filter == 4) {
            double fir = 0.0;
            const double* c = filter == 3 ? c3 : c4;
            for (int k = 0; k < (filter == 3 ? 5 : 9); ++k)
                fir += c[k] * h[k];
            r = v - fir;
            push(h, v);
        }
        out.push_back(r);
    }
    return out;
}

TEST(DitherNoise, ShapingFiltersMatchReference) {
    for (int kind : {1, 3}) {
        DitherNoise plain = source(24, 16, 2, kind, 0, 42);
        const std::vector<float> e = values(plain, 3000);
        for (int filter : {0, 1, 2, 3, 4, 9}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " filter " << filter);
            DitherNoise shaped = source(24, 16, 2, kind, filter, 42);
            const std::vector<float> got = values(shaped, 3000);
            const std::vector<double> ref = referenceShaping(filter, e);
            double err = 0.0, scale = 0.0;
            for (size_t i = 0; i < ref.size(); ++i) {
                err = std::max(err, std::fabs(got[i] - ref[i]));
                scale = std::max(scale, std::fabs(ref[i]));
            }
            EXPECT_LT(err, 1e-5 * scale);
        }
    }
}

TEST(DitherNoise, SetFilterAndClearHistoriesStartTheFilterAfresh) {
    // Same draws in all three; only `plain` never filled its history.
    DitherNoise plain = source(24, 16, 2, 1, 0, 9);
    DitherNoise cleared = source(24, 16, 2, 1, 4, 9);
    DitherNoise switched = source(24, 16, 2, 1, 3, 9);
    for (DitherNoise* d : {&plain, &cleared, &switched})
        values(*d, 100);
    plain.setFilter(4);
    cleared.clearHistories();
    switched.setFilter(4);
    const std::vector<float> ref = values(plain, 50);
    EXPECT_EQ(values(cleared, 50), ref);
    EXPECT_EQ(values(switched, 50), ref);
}

TEST(DitherNoise, ProcessAddsOneValuePerSampleInPlace) {
    DitherNoise a = source(24, 16, 1, 3, 4, 5), b = source(24, 16, 1, 3, 4, 5);
    std::vector<float> x(512);
    for (int i = 0; i < 512; ++i)
        x[i] = 0.5f * std::sin(0.05f * i);
    std::vector<float> y = x;
    {
        AllocationGuard guard;
        a.process(y.data(), y.data(), 512);
    }
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(y[i], x[i] + b.nextSample()) << i;
}

}  // namespace
