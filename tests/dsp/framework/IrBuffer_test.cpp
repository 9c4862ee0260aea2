/*
 * Compares block-by-block convolution with a reference computed over the whole signal, then pins
 * down the rules about state. A buffer is sized with resize, given its taps with setResponse and
 * then fed through convolve, which remembers earlier input so that the block lengths don't affect
 * the result. The remaining tests cover what resize clears, when memory may be allocated, unusable
 * arguments and moving a buffer in mid-signal.
 */
#include "dsp/framework/IrBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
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

// x through the buffer in blocks from nextBlock, optionally in place.
template <class NextBlock>
std::vector<float> run(IrBuffer& ir, const std::vector<float>& x, NextBlock nextBlock, bool inPlace = false) {
    std::vector<float> y(x.size());
    // In place, y begins as the input and each block overwrites only its own samples, so later
    // blocks still read unprocessed input.
    if (inPlace)
        y = x;
    const int total = static_cast<int>(x.size());
    for (int at = 0; at < total;) {
        // The last block is cut to what is left: 10000 over 12000 samples gives 10000, then 2000.
        // nextBlock must return at least 1, or the loop would not advance.
        const int m = std::min(nextBlock(), total - at);
        ir.convolve(inPlace ? y.data() + at : x.data() + at, y.data() + at, m);
        at += m;
    }
    return y;
}

// The parameter is the number of taps.
class IrBufferTaps : public ::testing::TestWithParam<int> {};

// Block lengths change from call to call in most of these runs: the earlier
// inputs keep counting across every change.
TEST_P(IrBufferTaps, MatchesReferenceForEveryBlockPattern) {
    const int taps = GetParam();
    const std::vector<float> h = decayingResponse(taps, 7);
    const std::vector<float> x = noise(12000, 8);
    const std::vector<double> ref = referenceConvolution(x, h);

    // Each pattern gets a new buffer, so no history passes from one run to the next. resize has to
    // precede setResponse, which is given no length and whose taps a later resize would zero.
    auto check = [&](auto nextBlock, bool inPlace) {
        IrBuffer ir;
        ir.resize(taps);
        ir.setResponse(h.data());
        EXPECT_LE(relativeError(run(ir, x, nextBlock, inPlace), ref), 1e-5);
    };
    for (int block : {1, 17, 64, 96, 1000, 4096, 10000}) {
        SCOPED_TRACE(block);
        check([block] { return block; }, false);
    }
    // Seeding from the tap count makes a failing sequence of block lengths repeatable.
    TestRandom random(taps);
    check([&] { return random.between(1, 1200); }, false);
    TestRandom again(taps + 1);
    check([&] { return again.between(1, 300); }, true);
}

// One tap is a plain gain; even 8192 taps are fewer than the 12000 input samples, so the whole
// response takes part.
INSTANTIATE_TEST_SUITE_P(Responses, IrBufferTaps, ::testing::Values(1, 16, 471, 2048, 8192));

TEST(IrBuffer, ResizeStartsAfreshWithAZeroResponse) {
    const std::vector<float> h = decayingResponse(300, 3);
    const std::vector<float> x = noise(1000, 4);
    IrBuffer ir;
    ir.resize(300);
    ir.setResponse(h.data());
    std::vector<float> y(1000);
    ir.convolve(x.data(), y.data(), 1000);

    // Same size again: no tail of the earlier input, and taps of zero until set.
    ir.resize(300);
    ir.convolve(x.data(), y.data(), 1000);
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float s) { return s == 0.0f; }));

    ir.resize(300);
    ir.setResponse(h.data());
    // A pulse reads the response back: h[i] up to index 299, then zeros. Input remembered from the
    // run before would show up on top of it.
    const std::vector<float> pulse = zorv::test::impulse(400);
    std::vector<float> out(400);
    ir.convolve(pulse.data(), out.data(), 400);
    for (int i = 0; i < 400; ++i)
        EXPECT_NEAR(out[i], i < 300 ? h[i] : 0.0f, 1e-6) << i;
}

TEST(IrBuffer, NoAllocationInConvolveOrResizeWithinCapacity) {
    // As long as the largest size below, since setResponse reads as many floats as the buffer has
    // taps.
    const std::vector<float> h = decayingResponse(4096, 5);
    const std::vector<float> x = noise(4096, 6);
    std::vector<float> y(4096);
    IrBuffer ir;
    ir.resize(2048);
    ir.reserve(4096);
    EXPECT_GE(ir.capacity(), 4096);
    // Starts after the vectors and reserve have taken their memory, so only the calls in the loop
    // are watched.
    AllocationGuard guard;
    for (int n : {2048, 4096, 512, 2048, 4096}) {
        ir.resize(n);
        ir.setResponse(h.data());
        ir.convolve(x.data(), y.data(), 64);
        ir.convolve(x.data(), y.data(), 4096);
    }
}

TEST(IrBuffer, BadCallsGiveSilenceOrChangeNothing) {
    const std::vector<float> x = noise(256, 9);
    // The value 5 tells samples that were written as silence from samples that were never written.
    std::vector<float> y(256, 5.0f);

    IrBuffer never;
    never.convolve(x.data(), y.data(), 256);  // before any resize
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float s) { return s == 0.0f; }));

    for (int n : {0, -5}) {
        IrBuffer empty;
        empty.resize(n);
        EXPECT_EQ(empty.size(), 0);
        std::fill(y.begin(), y.end(), 5.0f);
        empty.convolve(x.data(), y.data(), 256);
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float s) { return s == 0.0f; })) << n;
    }

    IrBuffer ir;
    ir.resize(2);
    const float h[2] = {1.0f, 0.5f};
    ir.setResponse(h);
    ir.setResponse(nullptr);  // keeps {1, 0.5}
    std::fill(y.begin(), y.end(), 5.0f);
    ir.convolve(x.data(), y.data(), 0);
    ir.convolve(x.data(), y.data(), -1);
    // Lengths 0 and -1 wrote nothing. They also added no history, as y[0] below depends on x[0]
    // alone.
    EXPECT_EQ(y[0], 5.0f);
    ir.convolve(x.data(), y.data(), 4);
    EXPECT_NEAR(y[0], x[0], 1e-6);
    // The 0.5 tap is still in effect, so the null response was ignored.
    EXPECT_NEAR(y[3], x[3] + 0.5f * x[2], 1e-6);
}

TEST(IrBuffer, MoveKeepsResponseAndHistory) {
    const std::vector<float> h = decayingResponse(700, 1);
    const std::vector<float> x = noise(3000, 2);
    const std::vector<double> ref = referenceConvolution(x, h);
    IrBuffer first;
    first.resize(700);
    first.setResponse(h.data());
    std::vector<float> y(3000);
    first.convolve(x.data(), y.data(), 1500);
    IrBuffer second(std::move(first));
    // With 700 taps, outputs 1500 to 2198 still need input from before the move, so a lost history
    // would show as an error there.
    second.convolve(x.data() + 1500, y.data() + 1500, 1500);
    EXPECT_LE(relativeError(y, ref), 1e-5);
}

}  // namespace
