/*
 * Runs the cabinet convolver against a direct reference convolution and against the stored impulse
 * tables. Each test fixes the shared sample rate with a SampleRateScope before it makes a CabSim,
 * because construction and setCabinet take the table and the default tap count from that rate. A
 * selection replaces a forced tap count, so setTapCount has to follow setCabinet. Signals mostly
 * go through runCab in uneven blocks and must match the reference within a relative error of 1e-5,
 * while a switched-off cabinet must copy its input bit for bit.
 */
#include "dsp/framework/CabSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::AllocationGuard;
using zorv::test::noise;
using zorv::test::referenceConvolution;
using zorv::test::SampleRateScope;

// Cycles through the block lengths and cuts the last block to what is left: 1000 samples take five
// rounds of 64 + 17 + 96, then 64, 17 and 34. The list must not be empty and its lengths must be
// positive, or the loop could not advance. The cabinet keeps its history between calls, so a
// second run on it continues the same stream.
std::vector<float> runCab(CabSim& cab, const std::vector<float>& x, std::vector<int> blocks = {64, 17, 96}) {
    std::vector<float> y(x.size());
    size_t at = 0;
    for (size_t b = 0; at < x.size(); ++b) {
        const int n = std::min<int>(blocks[b % blocks.size()], static_cast<int>(x.size() - at));
        cab.process(x.data() + at, y.data() + at, n);
        at += n;
    }
    return y;
}

using zorv::test::relativeError;

// The first `taps` stored samples of the selected impulse, zeros past the
// stored length.
std::vector<float> firstTaps(const CabSim& cab, int taps) {
    // A negative count becomes an empty vector here; converted straight to a size it would ask for
    // an enormous one. With 512 taps and 472 stored samples the last 40 stay zero.
    std::vector<float> h(std::max(0, taps), 0.0f);
    for (int k = 0; k < std::min(taps, cab.impulseLength()); ++k)
        h[k] = cab.impulse()[k];
    return h;
}

TEST(CabSim, NewCabinetPlaysBassman59AndZeroCopiesExactly) {
    SampleRateScope rate(44100.0f);
    CabSim cab;
    EXPECT_TRUE(cab.enabled());
    EXPECT_EQ(cab.tapCount(), 471);
    // Compares addresses, not samples: the cabinet must point into the shared table.
    EXPECT_EQ(cab.impulse(), cabinetEntry(44100.0f, 1).impulse);
    EXPECT_STREQ(cab.getCabinetName(), "Bassman59");  // the name follows the selection

    // A unit impulse gives the first 471 stored samples, then zeros.
    const std::vector<float> y = runCab(cab, zorv::test::impulse(1200));
    const float* h = cab.impulse();
    float worst = 0;
    for (int k = 0; k < 1200; ++k)
        worst = std::max(worst, std::abs(y[k] - (k < 471 ? h[k] : 0.0f)));
    EXPECT_LE(worst, 1e-5f * static_cast<float>(zorv::test::peak(h, 471)));

    // Index 0: a copy exact to the bit, in place or not.
    cab.setCabinet(0);
    EXPECT_FALSE(cab.enabled());
    std::vector<float> x = noise(1000, 3u, 0.7);
    // NaN and −0 are there for the byte comparison: == would report the NaN as different from
    // itself and accept +0 in place of −0.
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[11] = -0.0f;
    const std::vector<float> copy = runCab(cab, x);
    EXPECT_EQ(std::memcmp(copy.data(), x.data(), x.size() * sizeof(float)), 0);
    std::vector<float> inPlace = x;
    cab.process(inPlace.data(), inPlace.data(), 1000);
    EXPECT_EQ(std::memcmp(inPlace.data(), x.data(), x.size() * sizeof(float)), 0);

    // Switching on again convolves again, from a fresh history.
    cab.setCabinet(3);
    EXPECT_TRUE(cab.enabled());
    const std::vector<float> signal = noise(3000, 4u, 0.5);
    // The reference starts from silence, so anything left from the unit impulse, or from the NaN
    // that was copied while switched off, would show as an error.
    EXPECT_LE(relativeError(runCab(cab, signal), referenceConvolution(signal, firstTaps(cab, 471))), 1e-5);
}

TEST(CabSim, SelectionFollowsTheRateTable) {
    struct Case {
        float rate;
        int stored;
        int defaultTaps;
    };
    // The default count is 471 up to 44100 Hz and grows with the rate above it, rounded down: 471
    // · 48000 / 44100 = 512.65 gives 512, and 96000 Hz gives 1025.
    const Case cases[] = {{22050, 472, 471}, {32000, 684, 471}, {44100, 944, 471},
                          {48000, 1028, 512}, {88200, 1888, 942}, {96000, 2060, 1025}};
    for (const Case& c : cases) {
        SampleRateScope rate(c.rate);
        CabSim cab;
        // Forces an odd count first, so that the check below shows the selection putting the
        // rate's default back.
        cab.setTapCount(5);
        cab.setCabinet(40);
        EXPECT_EQ(cab.impulse(), cabinetEntry(c.rate, 40).impulse) << c.rate;
        EXPECT_EQ(cab.impulseLength(), c.stored) << c.rate;
        EXPECT_EQ(cab.tapCount(), c.defaultTaps) << c.rate;
        EXPECT_EQ(cab.cabinetIndex(), 40);
    }

    // At a rate without a table only `enabled` changes; the last table's
    // impulse and count stay. A fresh cabinet there starts from 44100 Hz.
    SampleRateScope table(48000.0f);
    CabSim cab;
    cab.setCabinet(7);
    {
        SampleRateScope odd(50000.0f);
        cab.setCabinet(0);
        EXPECT_FALSE(cab.enabled());
        cab.setCabinet(9);
        EXPECT_TRUE(cab.enabled());
        // Neither 0 nor 9 has replaced the impulse: entry 7 of the 48000 Hz table is still the one
        // in use.
        EXPECT_EQ(cab.impulse(), cabinetEntry(48000.0f, 7).impulse);
        EXPECT_EQ(cab.tapCount(), 512);

        CabSim fresh;
        EXPECT_TRUE(fresh.enabled());
        EXPECT_EQ(fresh.impulse(), cabinetEntry(44100.0f, 1).impulse);
        EXPECT_EQ(fresh.tapCount(), 471);
        const std::vector<float> x = noise(2000, 5u, 0.5);
        EXPECT_LE(relativeError(runCab(fresh, x), referenceConvolution(x, firstTaps(fresh, 471))), 1e-5);
    }

    // An index outside 0–48 changes nothing, `enabled` included.
    cab.setCabinet(0);
    // The cabinet is switched off beforehand, so a bad index that switched it on would be caught.
    // The shared rate is 48000 Hz again by now, which is why entry 0 of that table is the one that
    // has to stay.
    for (const int bad : {49, -1, 1000}) {
        cab.setCabinet(bad);
        EXPECT_FALSE(cab.enabled());
        EXPECT_EQ(cab.impulse(), cabinetEntry(48000.0f, 0).impulse);
        EXPECT_EQ(cab.cabinetIndex(), 0);
    }
}

// The counts the amplifier models force: the output is the direct sum with
// the first min(n, stored) stored samples.
// A selection at a named rate takes that rate's table whatever the shared
// rate is, and follows setCabinet's rules otherwise.
TEST(CabSim, SelectionAtANamedRateIgnoresTheSharedRate) {
    SampleRateScope rate(48000.0f);
    CabSim cab;
    // Switches the cabinet off, so the check after the next call proves that a selection at a
    // named rate switches it on.
    cab.setCabinet(0);
    cab.setCabinetAtRate(44100.0f, 24);
    EXPECT_TRUE(cab.enabled());
    EXPECT_EQ(cab.cabinetIndex(), 24);
    EXPECT_EQ(cab.impulse(), cabinetEntry(44100.0f, 24).impulse);
    EXPECT_EQ(cab.impulseLength(), 944);
    EXPECT_EQ(cab.tapCount(), 471);  // the 44100 Hz default
    // 513 taps go past the default of 471 but stay within the 944 stored samples, so every tap of
    // the reference is a stored one.
    cab.setTapCount(513);
    const std::vector<float> x = noise(3000, 12u, 0.5);
    EXPECT_LE(relativeError(runCab(cab, x), referenceConvolution(x, firstTaps(cab, 513))), 1e-5);

    cab.setCabinetAtRate(32000.0f, 24);
    EXPECT_EQ(cab.impulse(), cabinetEntry(32000.0f, 24).impulse);
    EXPECT_EQ(cab.tapCount(), 471);
    // A rate without a table, or an index outside 0–48: as setCabinet there.
    cab.setCabinetAtRate(50000.0f, 0);
    EXPECT_FALSE(cab.enabled());
    EXPECT_EQ(cab.impulse(), cabinetEntry(32000.0f, 24).impulse);
    for (const int bad : {49, -1}) {
        cab.setCabinetAtRate(44100.0f, bad);
        // The index is 0 because the call at 50000 Hz recorded it, although the impulse stayed at
        // entry 24. The bad indices change neither.
        EXPECT_EQ(cab.cabinetIndex(), 0);
        EXPECT_EQ(cab.impulse(), cabinetEntry(32000.0f, 24).impulse);
    }
}

TEST(CabSim, ForcedTapCountsConvolveWithTheFirstStoredSamples) {
    struct Case {
        float rate;
        int taps;
    };
    // Several counts are 512 taps at 44100 Hz scaled to the rate and rounded down: 557 at 48000,
    // 1114 at 96000, 371 at 32000. 512 and 513 lie on either side of a power of two.
    const Case cases[] = {{44100, 512}, {44100, 513}, {48000, 557}, {88200, 1024}, {96000, 1114}, {32000, 250},
                          {32000, 256}, {32000, 371}, {44100, 347}, {22050, 256}, {22050, 512}};
    const std::vector<float> x = noise(4000, 6u, 0.5);
    for (const Case& c : cases) {
        SampleRateScope rate(c.rate);
        CabSim cab;
        cab.setCabinet(19);
        cab.setTapCount(c.taps);
        EXPECT_EQ(cab.tapCount(), c.taps);
        // Taps past the stored 472 at 22050 Hz count as zero.
        const std::vector<double> ref = referenceConvolution(x, firstTaps(cab, c.taps));
        EXPECT_LE(relativeError(runCab(cab, x), ref), 1e-5) << c.rate << " Hz, " << c.taps << " taps";
    }
}

TEST(CabSim, NoTapsGiveSilenceAndEmptyCallsChangeNothing) {
    SampleRateScope rate(44100.0f);
    const std::vector<float> x = noise(2000, 7u, 0.5);
    for (const int taps : {0, -3}) {
        CabSim cab;
        cab.setTapCount(taps);
        const std::vector<float> y = runCab(cab, x);
        EXPECT_EQ(zorv::test::peak(y.data(), 2000), 0.0) << taps;
    }

    // n ≤ 0 leaves the history as it was: the stream continues exactly.
    CabSim cab;
    // One output buffer takes the whole stream. The empty calls point at the place where the
    // second half goes, and the reference runs over all 2000 samples, so a lost or shifted history
    // would show from sample 1000 on.
    std::vector<float> y(x.size());
    cab.process(x.data(), y.data(), 1000);
    cab.process(x.data(), y.data() + 1000, 0);
    cab.process(x.data(), y.data() + 1000, -5);
    cab.process(x.data() + 1000, y.data() + 1000, 1000);
    EXPECT_LE(relativeError(y, referenceConvolution(x, firstTaps(cab, 471))), 1e-5);
}

TEST(CabSim, KnobSelectsByIndexAndLeavesEnabledAlone) {
    SampleRateScope rate(44100.0f);
    struct Case {
        float knob;
        int index;
    };
    // The index is the knob times 48, rounded down: 0.999 gives 47.95 and so 47, while 0.0625
    // gives exactly 3. Values outside 0..1 are limited first and NaN counts as 0.
    const Case cases[] = {{1.0f, 48}, {0.5f, 24}, {0.999f, 47}, {2.0f, 48}, {-1.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}, {0.0625f, 3}};
    for (const Case& c : cases) {
        CabSim cab;
        cab.setCabinet(0);
        cab.setCabinetByKnob(c.knob);
        EXPECT_FALSE(cab.enabled()) << c.knob;
        EXPECT_EQ(cab.cabinetIndex(), c.index) << c.knob;
        EXPECT_EQ(cab.impulse(), cabinetEntry(44100.0f, c.index).impulse) << c.knob;
    }
    // Still a copy after the knob; and knob 0 while enabled plays entry 1.
    CabSim cab;
    cab.setCabinet(0);
    cab.setCabinetByKnob(1.0f);
    const std::vector<float> x = noise(500, 8u, 0.5);
    const std::vector<float> y = runCab(cab, x);
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
    // The name follows entry 48, which the knob selected, even though the cabinet is off and the
    // output is a plain copy.
    EXPECT_STREQ(cab.getCabinetName(), "noname");

    CabSim on;
    on.setCabinetByKnob(0.0f);
    EXPECT_TRUE(on.enabled());
    // Entries 0 and 1 share one impulse, so selecting index 0 by knob while enabled still
    // convolves, with the sound of entry 1.
    EXPECT_EQ(on.impulse(), cabinetEntry(44100.0f, 1).impulse);
    on.setCabinet(1);
    EXPECT_STREQ(on.getCabinetName(), "Bassman59");
    {
        // A change of the shared rate alone selects nothing; the name stays that of the entry
        // chosen at 44100 Hz.
        SampleRateScope other(96000.0f);
        EXPECT_STREQ(on.getCabinetName(), "Bassman59");
    }
}

// A new cabinet keeps the input history, so it continues the signal.
TEST(CabSim, NewCabinetContinuesTheSignal) {
    SampleRateScope rate(48000.0f);
    CabSim cab;
    const std::vector<float> x = noise(6000, 9u, 0.5);
    std::vector<float> y(x.size());
    cab.process(x.data(), y.data(), 2500);
    cab.setCabinet(20);
    cab.setTapCount(557);
    cab.process(x.data() + 2500, y.data() + 2500, 3500);
    // The reference uses the new impulse for the whole signal. From sample 2500 on the output must
    // equal it, which needs the 556 inputs before the switch; a cleared history would make the
    // start of the tail wrong.
    const std::vector<double> ref = referenceConvolution(x, firstTaps(cab, 557));
    const std::vector<float> tail(y.begin() + 2500, y.end());
    EXPECT_LE(relativeError(tail, std::vector<double>(ref.begin() + 2500, ref.end())), 1e-5);
}

TEST(CabSim, ProcessingAndSelectionAllocateNothing) {
    SampleRateScope rate(96000.0f);
    CabSim cab;
    std::vector<float> x = noise(4096, 10u, 0.5);
    std::vector<float> y(4096);
    // Starts after both buffers exist, so what follows under it is processing and selection: the
    // full 2060 stored taps, in-place blocks from 1 to 1000 samples, and switching off and on
    // again.
    AllocationGuard guard;
    cab.process(x.data(), y.data(), 64);
    cab.setCabinet(12);
    cab.setTapCount(2060);
    cab.process(x.data(), y.data(), 4096);
    cab.setCabinetByKnob(0.3f);
    cab.setTapCount(1114);
    for (const int n : {1, 17, 96, 1000})
        cab.process(x.data(), x.data(), n);
    cab.setCabinet(0);
    cab.process(x.data(), y.data(), 512);
    cab.setCabinet(30);
    cab.process(x.data(), y.data(), 512);
}

}  // namespace
