/*
 * Checks an in-place FFT of real data against a direct sum, and the pool that hands out its
 * transform objects. The transform tests borrow an object through a lease, run forward and
 * compare, then run the inverse and compare with the input. The pool keeps one free list per bit
 * length, and those lists outlive a single test. The pool tests therefore count relative to what
 * they find and give back everything they take.
 */
#include "dsp/pedals/delay/RealFft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tests/support/Signals.h"

namespace {

// Values from -1 to 1 out of a fixed seed, so a failure can be repeated with the same data.
std::vector<double> randomData(int n, uint32_t seed) {
    zorv::test::TestRandom random(seed);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x)
        v = 2.0 * random.uniform() - 1.0;
    return x;
}

// The packed spectrum by the definition, with exact angle reduction.
std::vector<double> naivePacked(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    // One full turn in n steps. Every angle the sums need is a multiple of 2π/n, so these two
    // tables cover them all.
    std::vector<double> cosTable(static_cast<size_t>(n)), sinTable(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        cosTable[static_cast<size_t>(i)] = std::cos(2.0 * std::numbers::pi * i / n);
        sinTable[static_cast<size_t>(i)] = std::sin(2.0 * std::numbers::pi * i / n);
    }
    // The imaginary part adds plus sine, so the forward transform under test uses the positive
    // exponent.
    auto sums = [&](int k, double& re, double& im) {
        re = 0.0;
        im = 0.0;
        for (int j = 0; j < n; ++j) {
            // Whole turns are dropped in integers, which keeps large angles from losing precision:
            // for n = 16, j = 5 and k = 7 the product 35 becomes entry 3. The product is formed in
            // 64 bits before the remainder is taken.
            const auto at = static_cast<size_t>((static_cast<long long>(j) * k) % n);
            re += x[static_cast<size_t>(j)] * cosTable[at];
            im += x[static_cast<size_t>(j)] * sinTable[at];
        }
    };
    std::vector<double> out(static_cast<size_t>(n));
    double im = 0.0;
    // For real input the bins 0 and n/2 have no imaginary part, so their two real values share the
    // first two places and im is thrown away. With n = 4 the layout is bin 0, bin 2, then the real
    // and imaginary parts of bin 1.
    sums(0, out[0], im);
    sums(n / 2, out[1], im);
    for (int k = 1; k < n / 2; ++k)
        sums(k, out[static_cast<size_t>(2 * k)], out[static_cast<size_t>(2 * k + 1)]);
    return out;
}

// No spectrum entry can be larger than this sum, which makes it a fair scale for the error allowed
// in the forward test.
double sumAbs(const std::vector<double>& x) {
    double s = 0.0;
    for (double v : x)
        s += std::abs(v);
    return s;
}

class RealFftSizes : public ::testing::TestWithParam<int> {};

TEST_P(RealFftSizes, ForwardMatchesTheDefinitionAndTheScaledInverseReturnsTheInput) {
    const int n = GetParam();
    // The pool works by the base-2 logarithm of the length: 4096 gives 12. This holds because
    // every length in the suite is a power of two.
    const int bits = std::countr_zero(static_cast<unsigned>(n));
    const RealFftLease lease(bits);
    ASSERT_NE(lease.get(), nullptr);
    const RealFft& fft = *lease.get();
    ASSERT_EQ(fft.size(), n);
    EXPECT_EQ(fft.inverseScale(), 2.0 / n);

    const std::vector<double> x = randomData(n, 17u + static_cast<uint32_t>(n));
    const std::vector<double> expected = naivePacked(x);
    // The transform overwrites its data, so x is kept for the comparison after the inverse.
    std::vector<double> data = x;
    fft.forward(data.data());
    const double tolerance = 1e-12 * sumAbs(x);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], tolerance) << "entry " << i;

    // Unscaled, the inverse gives n/2 times the input.
    fft.inverse(data.data());
    for (int i = 0; i < n; ++i) {
        // For n = 4096 the raw result is 2048 times the input, and inverseScale, 2/n, takes it
        // back.
        ASSERT_NEAR(data[static_cast<size_t>(i)], x[static_cast<size_t>(i)] * n / 2, 1e-12 * n) << "sample " << i;
        ASSERT_NEAR(data[static_cast<size_t>(i)] * fft.inverseScale(), x[static_cast<size_t>(i)], 1e-12)
            << "sample " << i;
    }
}

// Length 2 is the edge case: its spectrum is only the two real values, with no bins between them.
INSTANTIATE_TEST_SUITE_P(Lengths, RealFftSizes, ::testing::Values(2, 4, 16, 4096));

TEST(RealFftPool, ReusesReleasedObjectsAndGivesHeldOnesToNoOneElse) {
    constexpr int kBits = 12;
    // Not assumed to be zero, since the transform test at length 4096 uses this same list.
    const int before = RealFftPool::freeCount(kBits);
    // Empty the list first, so the next acquire has to make an object.
    std::vector<RealFft*> drained;
    while (RealFftPool::freeCount(kBits) > 0)
        drained.push_back(RealFftPool::acquire(kBits));

    RealFft* first = RealFftPool::acquire(kBits);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bits(), kBits);
    // An object that is handed out is not counted as free.
    EXPECT_EQ(RealFftPool::freeCount(kBits), 0);
    RealFftPool::release(first);
    EXPECT_EQ(RealFftPool::freeCount(kBits), 1);

    RealFft* again = RealFftPool::acquire(kBits);
    EXPECT_EQ(again, first);
    // The only free object is held through again, so this call must make another one.
    RealFft* second = RealFftPool::acquire(kBits);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, again);
    RealFftPool::release(again);
    RealFftPool::release(second);
    EXPECT_EQ(RealFftPool::freeCount(kBits), 2);

    // Returned so that later tests find the list at least as full as before.
    for (RealFft* fft : drained)
        RealFftPool::release(fft);
    // first and second are the only objects made here.
    EXPECT_EQ(RealFftPool::freeCount(kBits), before + 2);
}

TEST(RealFftPool, BitLengthsOutsideTheRangeGetNoObject) {
    for (int bits : {-1, 0, 25, 64}) {
        EXPECT_EQ(RealFftPool::acquire(bits), nullptr) << bits;
        // A lease on a refused length holds null, and its destructor runs in that state at the end
        // of each pass.
        const RealFftLease lease(bits);
        EXPECT_EQ(lease.get(), nullptr) << bits;
    }
}

TEST(RealFftLease, GivesTheObjectBackOnScopeExitAndOnAnException) {
    constexpr int kBits = 5;
    int duringScope = 0;
    RealFft* held = nullptr;
    {
        const RealFftLease lease(kBits);
        held = lease.get();
        ASSERT_NE(held, nullptr);
        // Read while the lease still holds its object, so the count after the scope has to be one
        // higher.
        duringScope = RealFftPool::freeCount(kBits);
    }
    EXPECT_EQ(RealFftPool::freeCount(kBits), duringScope + 1);

    // Leaving by the exception destroys the lease during unwinding, before the check catches the
    // error. The count read afterwards must therefore be back where it was.
    EXPECT_THROW(
        {
            const RealFftLease lease(kBits);
            // The object just given back is the head of its list.
            EXPECT_EQ(lease.get(), held);
            throw std::runtime_error("leaves the scope");
        },
        std::runtime_error);
    EXPECT_EQ(RealFftPool::freeCount(kBits), duringScope + 1);
    // The object returned last is handed out first, so this must be the same one again.
    RealFft* next = RealFftPool::acquire(kBits);
    EXPECT_EQ(next, held);
    RealFftPool::release(next);
}

}  // namespace
