#include "dsp/framework/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Reference.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::AllocationGuard;
using zorv::test::noise;
using zorv::test::referenceConvolution;
using zorv::test::TestRandom;

using zorv::test::decayingResponse;
using zorv::test::relativeError;

// Runs x through the convolver in blocks of the given lengths, cycling.
std::vector<float> run(PartitionedConvolver& conv, const std::vector<float>& x, const std::vector<int>& blocks,
                       bool inPlace = false) {
    std::vector<float> y(x.size());
    if (inPlace)
        y = x;
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
        const int n = std::min<int>(blocks[b % blocks.size()], static_cast<int>(x.size() - at));
        conv.process(inPlace ? y.data() + at : x.data() + at, y.data() + at, n);
        at += n;
    }
    return y;
}

class ConvolverTaps : public ::testing::TestWithParam<int> {};

TEST_P(ConvolverTaps, MatchesDirectSumForEveryBlockLength) {
    const int taps = GetParam();
    const std::vector<float> h = decayingResponse(taps, 11u + taps);
    const std::vector<float> x = noise(9000, 5u, 0.8);
    const std::vector<double> ref = referenceConvolution(x, h);
    const int blocks[] = {1, 17, 64, 96, 1000, 4096};
    for (size_t b = 0; b < std::size(blocks); ++b) {
        // Both a convolver sized exactly for the response and one sized for
        // the largest cabinet, as the cabinet simulation builds it.
        const int capacity = b % 2 == 0 ? taps : 2060;
        PartitionedConvolver conv(capacity);
        conv.setResponse(h.data(), taps);
        const std::vector<float> y = run(conv, x, {blocks[b]});
        EXPECT_LE(relativeError(y, ref), 1e-5) << "taps " << taps << " block " << blocks[b];
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, ConvolverTaps, ::testing::Values(1, 63, 64, 65, 471, 1024, 2051));

// A seeded mix of block lengths, in place, with empty calls in between: the
// history survives every change of block length.
TEST(PartitionedConvolver, RandomBlockMixKeepsHistory) {
    for (const int taps : {65, 1024}) {
        const std::vector<float> h = decayingResponse(taps, 3u);
        const std::vector<float> x = noise(40000, 9u, 0.5);
        const std::vector<double> ref = referenceConvolution(x, h);
        PartitionedConvolver conv(2060);
        conv.setResponse(h.data(), taps);
        TestRandom random(1234u);
        std::vector<float> y = x;
        size_t at = 0;
        while (at < x.size()) {
            const int n = std::min<int>(random.between(1, 4096), static_cast<int>(x.size() - at));
            conv.process(y.data() + at, y.data() + at, n);
            at += n;
            conv.process(y.data() + at, y.data() + at, random.between(-3, 0));
        }
        EXPECT_LE(relativeError(y, ref), 1e-5) << "taps " << taps;
    }
}

// A new response, even in the middle of a partition, convolves the whole
// earlier input: the history does not depend on the taps.
TEST(PartitionedConvolver, NewResponseContinuesTheSignal) {
    const std::vector<float> h1 = decayingResponse(300, 1u);
    const std::vector<float> h2 = decayingResponse(1024, 2u);
    const std::vector<float> h3 = decayingResponse(40, 3u);
    const std::vector<float> x = noise(12000, 4u, 0.5);
    const std::vector<double> ref2 = referenceConvolution(x, h2);
    const std::vector<double> ref3 = referenceConvolution(x, h3);
    PartitionedConvolver conv(2060);
    conv.setResponse(h1.data(), 300);
    std::vector<float> y(x.size());
    conv.process(x.data(), y.data(), 3001);
    conv.setResponse(h2.data(), 1024);
    conv.process(x.data() + 3001, y.data() + 3001, 4000);
    // From a short, direct-only response back to a long one keeps it too.
    conv.setResponse(h3.data(), 40);
    conv.process(x.data() + 7001, y.data() + 7001, 1000);
    conv.setResponse(h2.data(), 1024);
    conv.process(x.data() + 8001, y.data() + 8001, 3999);
    EXPECT_LE(relativeError(y, ref2, 3001, 7001), 1e-5);
    EXPECT_LE(relativeError(y, ref3, 7001, 8001), 1e-5);
    EXPECT_LE(relativeError(y, ref2, 8001), 1e-5);
}

TEST(PartitionedConvolver, EmptyAndOversizedResponses) {
    const std::vector<float> h = decayingResponse(600, 8u);
    const std::vector<float> x = noise(3000, 6u, 0.5);
    for (const int taps : {0, -5}) {
        PartitionedConvolver conv(512);
        conv.setResponse(h.data(), taps);
        const std::vector<float> y = run(conv, x, {64, 17});
        EXPECT_EQ(zorv::test::peak(y.data(), static_cast<int>(y.size())), 0.0) << taps;
    }
    PartitionedConvolver silent(512);
    silent.setResponse(nullptr, 100);
    EXPECT_EQ(silent.taps(), 0);

    // More taps than the capacity: the first `capacity` taps, nothing beyond.
    PartitionedConvolver conv(512);
    conv.setResponse(h.data(), 600);
    EXPECT_EQ(conv.taps(), 512);
    const std::vector<float> cut(h.begin(), h.begin() + 512);
    EXPECT_LE(relativeError(run(conv, x, {96}), referenceConvolution(x, cut)), 1e-5);
}

// Non-finite input samples enter the history as silence: no output turns
// non-finite, and every output equals the direct sum with those samples 0.
TEST(PartitionedConvolver, NonFiniteInputSpoilsNothingLater) {
    const int taps = 471;
    const std::vector<float> h = decayingResponse(taps, 21u);
    std::vector<float> x = noise(6000, 22u, 0.5);
    std::vector<float> clean = x;
    x[1000] = std::numeric_limits<float>::quiet_NaN();
    x[3333] = std::numeric_limits<float>::infinity();
    x[3334] = -std::numeric_limits<float>::infinity();
    clean[1000] = clean[3333] = clean[3334] = 0.0f;
    const std::vector<double> ref = referenceConvolution(clean, h);
    for (const int block : {64, 17}) {
        PartitionedConvolver conv(2060);
        conv.setResponse(h.data(), taps);
        const std::vector<float> y = run(conv, x, {block});
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_LE(relativeError(y, ref), 1e-5) << block;
    }
}

TEST(PartitionedConvolver, ResetForgetsTheHistory) {
    const std::vector<float> h = decayingResponse(700, 31u);
    const std::vector<float> x = noise(4000, 32u, 0.5);
    PartitionedConvolver conv(1024);
    conv.setResponse(h.data(), 700);
    std::vector<float> scratch(1500);
    conv.process(x.data(), scratch.data(), 1500);  // leaves a partition half full
    conv.reset();
    EXPECT_LE(relativeError(run(conv, x, {64, 33}), referenceConvolution(x, h)), 1e-5);
}

TEST(PartitionedConvolver, SteadyStateAllocatesNothing) {
    const std::vector<float> h1 = decayingResponse(2060, 41u);
    const std::vector<float> h2 = decayingResponse(100, 42u);
    std::vector<float> x = noise(4096, 43u, 0.5);
    std::vector<float> y(4096);
    PartitionedConvolver conv(2060);
    AllocationGuard guard;
    conv.setResponse(h1.data(), 2060);
    for (const int n : {64, 1, 17, 96, 1000, 4096, 64})
        conv.process(x.data(), y.data(), n);
    conv.setResponse(h2.data(), 100);
    conv.process(x.data(), x.data(), 333);
    conv.reset();
    conv.process(x.data(), y.data(), 128);
}

}  // namespace
