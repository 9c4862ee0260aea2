/*
 * Checks a FIR filter that picks its tap set from the current sample rate and a factor, then
 * filters in blocks while carrying history between calls. The rate has to be set before the filter
 * is built, because construction already picks a set. One helper finds the table row a test
 * expects and the other feeds a signal in uneven pieces, so split runs can be held against whole
 * runs and a double-precision reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dsp/framework/FiltAliasing.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::SampleRateScope;

namespace {

// Rates are compared exactly, so 44100.5 would match no row. ADD_FAILURE marks the test as failed
// without leaving the function, which is why a valid reference still has to be returned.
const AntialiasTapSet& setFor(float rate, int factor) {
    for (const auto& s : kAntialiasTapSets)
        if (s.deviceRate == rate && s.factor == factor)
            return s;
    ADD_FAILURE() << "no set " << rate << " x" << factor;
    return kAntialiasTapSets[0];
}

// Runs x through f in blocks whose lengths cycle through `lengths`.
std::vector<float> runInBlocks(FiltAliasing& f, const std::vector<float>& x, const std::vector<int>& lengths,
                               bool inPlace) {
    std::vector<float> y(x.size(), 0.0f);
    if (inPlace)
        y = x;
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b) {
        // The last block is cut to what is left: 31 samples with lengths 1, 5, 31 run as 1, 5 and
        // 25.
        const size_t n = std::min<size_t>(static_cast<size_t>(lengths[b % lengths.size()]), x.size() - pos);
        f.process(inPlace ? y.data() + pos : x.data() + pos, y.data() + pos, static_cast<int>(n));
        pos += n;
    }
    return y;
}

}  // namespace

TEST(FiltAliasing, ChoosesItsSetByTheExactRate) {
    struct Case {
        float rate;
        std::vector<int> setTypes;  // calls after construction
        float setRate;              // the rate of the set expected afterwards
        int setFactor;
        int taps;
        // What factor() reports, which can differ from the factor of the set in use: at 44100
        // setType(4) keeps the 22 taps of x2 yet reports 4, while at 32000 setType(3) changes
        // neither.
        int factorField;
    };
    const Case cases[] = {
        {44100, {}, 44100, 2, 22, 2},
        {48000, {}, 48000, 2, 24, 2},
        {88200, {}, 88200, 2, 44, 2},
        {96000, {}, 96000, 2, 48, 2},
        {32000, {}, 32000, 2, 32, 2},
        {22050, {}, 22050, 2, 22, 2},
        {44100, {3}, 44100, 3, 35, 3},
        {44100, {3, 2}, 44100, 2, 22, 2},
        {48000, {3}, 48000, 3, 38, 3},
        {88200, {3}, 88200, 3, 68, 3},
        {96000, {3}, 96000, 3, 75, 3},
        {44100, {4}, 44100, 2, 22, 4},
        {96000, {3, 7}, 96000, 3, 75, 7},
        {32000, {3}, 32000, 2, 32, 2},
        {22050, {3}, 22050, 2, 22, 2},
        {22050, {0}, 22050, 2, 22, 2},
        // A rate without sets starts from the 44 100 records; setType there does nothing.
        {50000, {}, 44100, 2, 22, 2},
        {50000, {3}, 44100, 2, 22, 2},
        {44100.5f, {3}, 44100, 2, 22, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " after " + std::to_string(c.setTypes.size()) + " setType");
        SampleRateScope rate(c.rate);
        FiltAliasing f;
        for (int t : c.setTypes)
            f.setType(t);
        EXPECT_EQ(f.tapCount(), c.taps);
        EXPECT_EQ(f.factor(), c.factorField);
        // Compares addresses, so the filter has to point at the table's own taps; a copy with
        // equal values would fail.
        EXPECT_EQ(f.taps(), setFor(c.setRate, c.setFactor).taps);
    }
}

// A unit impulse reads the taps out one by one, with no added delay, and then exact zeros: with 22
// taps, outputs 0 to 21 are taps and 22 to 30 are 0. The first two blocks end while the impulse is
// still in the history, so losing it between calls would show as missing taps.
TEST(FiltAliasing, ImpulseGivesTheTapsAlsoSplitAcrossCalls) {
    for (const auto& set : kAntialiasTapSets) {
        SCOPED_TRACE(std::to_string(set.deviceRate) + " x" + std::to_string(set.factor));
        SampleRateScope rate(set.deviceRate);
        FiltAliasing f;
        f.setType(set.factor);
        ASSERT_EQ(f.taps(), set.taps);
        const int total = set.count + 9;
        const std::vector<float> x = zorv::test::impulse(total);
        const std::vector<float> y = runInBlocks(f, x, {1, 5, total}, false);
        for (int k = 0; k < total; ++k)
            EXPECT_EQ(y[k], k < set.count ? set.taps[k] : 0.0f) << "output " << k;
    }
}

TEST(FiltAliasing, BlockLengthChangesContinueTheSignal) {
    // Lengths at the raised rate, including ones longer than the filter's chunk.
    const std::vector<int> lengths = {1, 17, 64, 3, 1000, 8192, 2, 511, 512, 513, 12288, 7};
    // The lengths add up to 23110, so 60000 samples go through them twice and partly a third time,
    // where the 12288 block is cut to 2965.
    const std::vector<float> x = zorv::test::noise(60000, 1234, 0.9);
    for (auto [rate, factor] : {std::pair{44100.0f, 2}, std::pair{96000.0f, 3}}) {
        SCOPED_TRACE(std::to_string(rate) + " x" + std::to_string(factor));
        SampleRateScope scope(rate);
        FiltAliasing whole;
        whole.setType(factor);
        std::vector<float> expected(x.size());
        whole.process(x.data(), expected.data(), static_cast<int>(x.size()));

        const std::vector<float> taps(whole.taps(), whole.taps() + whole.tapCount());
        const std::vector<double> reference = zorv::test::referenceConvolution(x, taps);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(expected[i], reference[i], 1e-6) << "sample " << i;

        for (bool inPlace : {false, true}) {
            FiltAliasing split;
            split.setType(factor);
            const std::vector<float> y = runInBlocks(split, x, lengths, inPlace);
            // Every output is summed in one order, so the split changes no bit.
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(y[i], expected[i]) << "sample " << i << (inPlace ? " in place" : "");
        }
    }
}

// The sentinel shows that lengths 0 and -3 write no output; the 200 samples that follow show that
// they leave the history alone as well.
TEST(FiltAliasing, EmptyBlocksChangeNothing) {
    SampleRateScope scope(44100.0f);
    const std::vector<float> x = zorv::test::noise(300, 7);
    FiltAliasing plain, withEmpty;
    std::vector<float> a(x.size()), b(x.size());
    float sentinel[2] = {123.0f, 456.0f};
    plain.process(x.data(), a.data(), 100);
    withEmpty.process(x.data(), b.data(), 100);
    withEmpty.process(x.data(), sentinel, 0);
    withEmpty.process(x.data(), sentinel, -3);
    EXPECT_EQ(sentinel[0], 123.0f);
    EXPECT_EQ(sentinel[1], 456.0f);
    plain.process(x.data() + 100, a.data() + 100, 200);
    withEmpty.process(x.data() + 100, b.data() + 100, 200);
    EXPECT_EQ(a, b);
}

TEST(FiltAliasing, SetTypeClearsHistoryOnlyForAnotherTapCount) {
    SampleRateScope scope(44100.0f);
    const std::vector<float> x = zorv::test::noise(200, 99);
    // 40 zeros outlast the longest history used here, 34 samples for 35 taps, so the tail is
    // captured to its end.
    const std::vector<float> silence(40, 0.0f);
    auto tailAfter = [&](FiltAliasing& f) {
        std::vector<float> y(silence.size());
        f.process(silence.data(), y.data(), static_cast<int>(y.size()));
        return y;
    };
    std::vector<float> scratch(x.size());
    FiltAliasing reference;
    reference.process(x.data(), scratch.data(), static_cast<int>(x.size()));
    const std::vector<float> ringing = tailAfter(reference);
    // If the tail were silent, the comparisons below could not tell kept history from cleared
    // history.
    ASSERT_NE(ringing[0], 0.0f);

    // Same set (what every owner's prepare does), or a factor that keeps the taps.
    for (int type : {2, 4}) {
        FiltAliasing f;
        f.process(x.data(), scratch.data(), static_cast<int>(x.size()));
        f.setType(type);
        EXPECT_EQ(tailAfter(f), ringing) << "setType(" << type << ")";
    }
    // Another tap count: a fresh start, and back again is fresh too.
    FiltAliasing f;
    f.process(x.data(), scratch.data(), static_cast<int>(x.size()));
    f.setType(3);
    EXPECT_EQ(tailAfter(f), std::vector<float>(silence.size(), 0.0f));
    // Refills the history with signal first; otherwise the silence just processed would make the
    // last check pass without any clearing.
    f.process(x.data(), scratch.data(), static_cast<int>(x.size()));
    f.setType(2);
    EXPECT_EQ(tailAfter(f), std::vector<float>(silence.size(), 0.0f));
}

// The guard is declared after the filter and the buffer, so their setup lies outside it, and it is
// destroyed before the buffer is freed. The lengths mix long, short and empty blocks on the 75-tap
// set.
TEST(FiltAliasing, ProcessAllocatesNothing) {
    SampleRateScope scope(96000.0f);
    FiltAliasing f;
    f.setType(3);
    std::vector<float> buffer = zorv::test::noise(3 * 4096, 5);
    AllocationGuard guard;
    for (int n : {3 * 4096, 1, 64, 4095, 3 * 4096, 0, 17})
        f.process(buffer.data(), buffer.data(), n);
}
