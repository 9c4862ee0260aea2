// Checks of the shared test utilities themselves.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "platform/realtime/AudioThread.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/DenormalsKept.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;

TEST(AllocationGuard, CountsAllocationsOnItsThread) {
    AllocationGuard guard;
    // Announces the allocation below; an unannounced one fails the test, as
    // FailsTheTestWhenSomethingAllocates shows.
    guard.expectAllocations();
    auto p = std::make_unique<int>(3);
    EXPECT_GE(guard.allocations(), 1u);
}

TEST(AllocationGuard, SilentWithoutAllocation) {
    // Allocated before the guard exists, so only the loop is measured.
    std::vector<float> v(16);
    AllocationGuard guard;
    for (auto& s : v)
        s += 1.0f;
    EXPECT_EQ(guard.allocations(), 0u);
}

TEST(AllocationGuard, FailsTheTestWhenSomethingAllocates) {
    // The guard lives inside the statement so that its failure is raised where the macro can catch
    // it. The expected text leaves out the number, as the vector object and its ten elements are
    // allocated separately.
    EXPECT_NONFATAL_FAILURE(
        {
            AllocationGuard guard;
            auto p = std::make_unique<std::vector<int>>(10);
        },
        "allocation(s) inside an AllocationGuard scope");
}

TEST(AllocationGuard, MarksItsThreadAsAnAudioThread) {
    // Checked before, inside and after, so a mark left behind by the guard would show.
    EXPECT_FALSE(zorv::realtime::isAudioThread());
    {
        AllocationGuard guard;
        EXPECT_TRUE(zorv::realtime::isAudioThread());
    }
    EXPECT_FALSE(zorv::realtime::isAudioThread());
}

TEST(AllocationGuard, FailsTheTestWhenALogCallWasRefused) {
    // What qzLog does when it finds itself on an audio thread.
    EXPECT_NONFATAL_FAILURE(
        {
            AllocationGuard guard;
            zorv::realtime::noteSuppressedLog();
        },
        "1 log call(s) on the audio thread inside an AllocationGuard scope");
}

TEST(Signals, ShapesAndDeterminism) {
    const auto s = sine(1000.0, 48000.0, 48, 0.5);
    EXPECT_NEAR(s[12], 0.5f, 1e-6);  // a quarter period at 1 kHz / 48 kHz
    const auto i = impulse(8, 3);
    EXPECT_EQ(i[3], 1.0f);
    EXPECT_EQ(i[2], 0.0f);
    // The same last argument must repeat the samples exactly and another must change them.
    EXPECT_EQ(noise(64, 7), noise(64, 7));
    EXPECT_NE(noise(64, 7), noise(64, 8));
    // One second is 44100 samples, so the last 0.1 s starts at 44100 - 4410 = 39690.
    const auto p = pluck(110.0, 44100.0, 44100, 0.5);
    EXPECT_NEAR(peak(p.data(), static_cast<int>(p.size())), 0.5, 1e-6);
    // It decays: the last 0.1 s is far quieter than the first.
    EXPECT_LT(rms(p.data() + 39690, 4410), 0.2 * rms(p.data(), 4410));
}

TEST(Reference, BiquadMatchesItsMagnitude) {
    // A one-pole-like low-pass written as a biquad: y = 0.1x + 0.9y1.
    RefBiquad bq;
    bq.b0 = 0.1;
    // The feedback coefficient is subtracted, so -0.9 adds 0.9 of the last output. The gain at 0
    // Hz is then 0.1 / (1 - 0.9) = 1.
    bq.a1 = -0.9;
    EXPECT_NEAR(biquadMagnitude(bq.b0, 0, 0, bq.a1, 0, 0.0, 48000.0), 1.0, 1e-12);
    const double measured = sineGain(
        [&](const float* in, float* out, int n) {
            for (int k = 0; k < n; ++k)
                out[k] = static_cast<float>(bq.step(in[k]));
        },
        1000.0, 48000.0);
    // The tolerance is wider than at 0 Hz because this gain is measured on float samples.
    EXPECT_NEAR(measured, biquadMagnitude(0.1, 0, 0, -0.9, 0, 1000.0, 48000.0), 1e-4);
}

TEST(Reference, ConvolutionAndResponseMagnitude) {
    const std::vector<float> h = {0.5f, 0.5f};
    const std::vector<float> x = {1, 2, 3};
    const auto y = referenceConvolution(x, h);
    // The middle value is 2 * 0.5 + 1 * 0.5 = 1.5. The result stops at the input's length, without
    // the tail value 3 * 0.5.
    EXPECT_EQ(y, (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_NEAR(responseMagnitude(h, 0.0, 48000.0), 1.0, 1e-12);
    // At half the sample rate the second tap counts negative, so 0.5 - 0.5 = 0.
    EXPECT_NEAR(responseMagnitude(h, 24000.0, 48000.0), 0.0, 1e-12);
}

TEST(SampleRateScope, RestoresTheSharedRate) {
    const float before = LibCommon::sharedSampleRate();
    {
        SampleRateScope scope(96000.0f);
        EXPECT_EQ(LibCommon::sharedSampleRate(), 96000.0f);
    }
    EXPECT_EQ(LibCommon::sharedSampleRate(), before);
}

TEST(DenormalGuard, FlushesSubnormalResultsAndRestoresTheControlWord) {
    // Start from a known state: a process may inherit flush-to-zero from its
    // environment, and the guard must give back whatever it found.
    DenormalsKept kept;
    // Volatile keeps the product from being computed at compile time, where the control word has
    // no say. It is about 1e-40, below the smallest normal float (about 1.2e-38) but still
    // representable as a subnormal.
    volatile float tiny = 1e-30f;
    volatile float scale = 1e-10f;
    const unsigned before = _mm_getcsr();
    {
        ScopedDenormalGuard guard;
        const float r = tiny * scale;
        EXPECT_EQ(r, 0.0f);
    }
    // Compared before the next multiplication, which may set status flags in the same word.
    EXPECT_EQ(_mm_getcsr(), before);
    const float r = tiny * scale;
    // The same product is nonzero here, so the zero above came from the guard.
    EXPECT_NE(r, 0.0f);
}
