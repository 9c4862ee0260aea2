#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "dsp/pedals/delay/MinimumPhase.h"
#include "tests/dsp/pedals/delay/FirTestCurves.h"

namespace {

// Two threads design and transform at once, through the shared pool and
// their own design configurations; every result must equal the
// single-threaded one bit for bit.
TEST(MinimumPhaseThreads, ConcurrentTransformsGiveTheSingleThreadedResult) {
    const fir_test::Curve curve = fir_test::bumpCurve(12.0);
    const std::vector<double> input = fir_test::designKernel(curve);
    ASSERT_EQ(input.size(), static_cast<size_t>(kMinimumPhaseTaps));
    std::vector<double> expected = input;
    ASSERT_TRUE(makeMinimumPhase(expected.data()));

    constexpr int kRuns = 200;
    auto run = [&](int& mismatches) {
        for (int i = 0; i < kRuns; ++i) {
            std::vector<double> kernel = fir_test::designKernel(curve);
            if (kernel != input || !makeMinimumPhase(kernel.data()) || kernel != expected)
                ++mismatches;
        }
    };
    int mismatchesA = 0;
    int mismatchesB = 0;
    std::thread a(run, std::ref(mismatchesA));
    std::thread b(run, std::ref(mismatchesB));
    a.join();
    b.join();
    EXPECT_EQ(mismatchesA, 0);
    EXPECT_EQ(mismatchesB, 0);
}

}  // namespace
