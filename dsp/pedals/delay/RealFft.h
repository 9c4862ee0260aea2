#pragma once

#include <array>
#include <mutex>
#include <vector>

// A double-precision real FFT for the FIR design services (KissFFT is built
// for float here, and the minimum-phase transform needs double).
//
// Packing of a forward transform of n real values x_j (n = 2^bits):
//   data[0] = R0, data[1] = R(n/2),
//   data[2k] = Rk = Σ x_j cos(2πjk/n), data[2k+1] = Ik = Σ x_j sin(2πjk/n)
// for 0 < k < n/2. Ik is the negative of the imaginary part of the usual
// e^(−i…) DFT. The inverse takes this packing back to
//   x_j = (R0 + R(n/2)(−1)^j)/2 + Σ_{0<k<n/2} (Rk cos(2πjk/n) + Ik sin(2πjk/n)),
// which is n/2 times the input of the forward transform: multiply by
// inverseScale() (exactly 2/n) to get it back.
//
// Inside: an n/2-point complex radix-2 FFT over the even and odd samples,
// then the split pass that makes the real spectrum of it. The tables are built
// once, when the object is made, and never change afterwards, so a transform
// on one object reads nothing another thread writes.
class RealFft {
public:
    static constexpr int kMinBits = 1;
    static constexpr int kMaxBits = 24;

    // bits must lie in kMinBits..kMaxBits (RealFftPool checks it).
    explicit RealFft(int bits);

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int bits() const noexcept { return bits_; }
    int size() const noexcept { return n_; }
    double inverseScale() const noexcept { return inverseScale_; }

    // In place on size() doubles.
    void forward(double* data) const noexcept;
    // In place on size() doubles; unscaled (see above).
    void inverse(double* data) const noexcept;

private:
    friend class RealFftPool;
    friend void realDft(int n, int direction, double* data, const RealFft& tables) noexcept;

    int bits_;
    int n_;
    double inverseScale_;
    // Bit reversal of the n/2 complex positions.
    std::vector<int> bitReverse_;
    // e^(−2πik/n) for k = 0..n/2 − 1, as cos and sin. The complex pass reads
    // every second entry, the split pass the first quarter.
    std::vector<double> cos_;
    std::vector<double> sin_;
    // Link of the pool's free list; touched only under the pool's lock.
    RealFft* nextFree_ = nullptr;
};

// The in-place real DFT of n doubles on the tables of a RealFft of length n:
// direction +1 forward, −1 inverse (unscaled). Any other direction, or an n
// that is not the tables' length, leaves data as it is.
void realDft(int n, int direction, double* data, const RealFft& tables) noexcept;

// One process-wide cache of RealFft objects, a free list per bit length. The
// lock guards the lists alone: making a new object (its tables) and every
// transform run outside it, on an object no other thread holds. Objects stay
// until the process ends; those on the lists are freed at exit, so no lease
// may outlive main.
class RealFftPool {
public:
    // A free object of that bit length, or a new one when the list is empty;
    // null for bits outside 1..24 (or when memory runs out).
    static RealFft* acquire(int bits);
    // Puts an object from acquire back on its list. Null is ignored.
    static void release(RealFft* fft) noexcept;

    // How many objects of that bit length are free now. For tests: other
    // threads may change it at any moment.
    static int freeCount(int bits);

    RealFftPool(const RealFftPool&) = delete;
    RealFftPool& operator=(const RealFftPool&) = delete;

private:
    RealFftPool() = default;
    ~RealFftPool();
    static RealFftPool& instance();

    std::mutex lock_;
    std::array<RealFft*, RealFft::kMaxBits + 1> free_{};
};

// Holds a pooled RealFft for one scope and gives it back on the way out,
// also when an exception leaves the scope. get() is null when the pool had
// none to give (a bit length outside 1..24): callers check it.
class RealFftLease {
public:
    explicit RealFftLease(int bits) : fft_(RealFftPool::acquire(bits)) {}
    ~RealFftLease() { RealFftPool::release(fft_); }

    RealFftLease(const RealFftLease&) = delete;
    RealFftLease& operator=(const RealFftLease&) = delete;

    RealFft* get() const noexcept { return fft_; }

private:
    RealFft* fft_;
};
