#include "dsp/pedals/delay/RealFft.h"

#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace {

// The n/2-point complex FFT in place on interleaved (re, im) pairs, unscaled.
// sign −1 is the forward kernel e^(−2πijk/m), +1 the inverse e^(+2πijk/m).
// Twiddle e^(∓2πij/L) is table entry j·n/L, since the table is over n.
void complexFft(double* z, int m, int n, int sign, const int* bitReverse, const double* cosTable,
                const double* sinTable) noexcept {
    for (int i = 0; i < m; ++i) {
        const int r = bitReverse[i];
        if (r > i) {
            std::swap(z[2 * i], z[2 * r]);
            std::swap(z[2 * i + 1], z[2 * r + 1]);
        }
    }
    // Lengths 2 and 4 together: their twiddles are 1 and ∓i.
    int first = 2;
    if (m >= 4) {
        for (int start = 0; start < m; start += 4) {
            double* p = z + 2 * start;
            const double s0r = p[0] + p[2];
            const double s0i = p[1] + p[3];
            const double d0r = p[0] - p[2];
            const double d0i = p[1] - p[3];
            const double s1r = p[4] + p[6];
            const double s1i = p[5] + p[7];
            const double d1r = p[4] - p[6];
            const double d1i = p[5] - p[7];
            // d1·(∓i): forward (sign −1) multiplies by −i.
            const double tr = sign < 0 ? d1i : -d1i;
            const double ti = sign < 0 ? -d1r : d1r;
            p[0] = s0r + s1r;
            p[1] = s0i + s1i;
            p[4] = s0r - s1r;
            p[5] = s0i - s1i;
            p[2] = d0r + tr;
            p[3] = d0i + ti;
            p[6] = d0r - tr;
            p[7] = d0i - ti;
        }
        first = 8;
    }
    for (int length = first; length <= m; length <<= 1) {
        const int half = length / 2;
        const int stride = n / length;
        for (int start = 0; start < m; start += length) {
            double* a = z + 2 * start;
            double* b = a + 2 * half;
            for (int j = 0; j < half; ++j) {
                const double wr = cosTable[j * stride];
                const double wi = sign * sinTable[j * stride];
                const double vr = b[2 * j] * wr - b[2 * j + 1] * wi;
                const double vi = b[2 * j] * wi + b[2 * j + 1] * wr;
                b[2 * j] = a[2 * j] - vr;
                b[2 * j + 1] = a[2 * j + 1] - vi;
                a[2 * j] += vr;
                a[2 * j + 1] += vi;
            }
        }
    }
}

}  // namespace

RealFft::RealFft(int bits) : bits_(bits), n_(1 << bits), inverseScale_(2.0 / static_cast<double>(1 << bits)) {
    const int m = n_ / 2;
    bitReverse_.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        int r = 0;
        for (int b = 0; b < bits_ - 1; ++b)
            r |= ((i >> b) & 1) << (bits_ - 2 - b);
        bitReverse_[static_cast<size_t>(i)] = r;
    }
    cos_.resize(static_cast<size_t>(m));
    sin_.resize(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n_);
        cos_[static_cast<size_t>(k)] = std::cos(angle);
        sin_[static_cast<size_t>(k)] = std::sin(angle);
    }
}

void RealFft::forward(double* data) const noexcept { realDft(n_, +1, data, *this); }

void RealFft::inverse(double* data) const noexcept { realDft(n_, -1, data, *this); }

void realDft(int n, int direction, double* data, const RealFft& tables) noexcept {
    if (data == nullptr || n != tables.n_ || (direction != 1 && direction != -1))
        return;
    const int m = n / 2;
    const int* rev = tables.bitReverse_.data();
    const double* cosT = tables.cos_.data();
    const double* sinT = tables.sin_.data();

    if (direction == 1) {
        // z_j = x_2j + i·x_2j+1 is already the layout of the data.
        complexFft(data, m, n, -1, rev, cosT, sinT);
        const double r0 = data[0];
        const double i0 = data[1];
        data[0] = r0 + i0;
        data[1] = r0 - i0;
        // X_k = E + W^k·O and X_(m−k) = conj(E − W^k·O), with
        // E = (Z_k + conj Z_(m−k))/2, O = (Z_k − conj Z_(m−k))/(2i), W = e^(−2πi/n).
        // Stored as (Re X, −Im X).
        for (int k = 1; 2 * k < m; ++k) {
            double* p = data + 2 * k;
            double* q = data + 2 * (m - k);
            const double er = 0.5 * (p[0] + q[0]);
            const double ei = 0.5 * (p[1] - q[1]);
            const double orr = 0.5 * (p[1] + q[1]);
            const double oi = -0.5 * (p[0] - q[0]);
            const double wr = cosT[k];
            const double wi = -sinT[k];
            const double tr = wr * orr - wi * oi;
            const double ti = wr * oi + wi * orr;
            p[0] = er + tr;
            p[1] = -(ei + ti);
            q[0] = er - tr;
            q[1] = ei - ti;
        }
        // At k = m/2 the pair is one bin: X = conj(Z), stored as (Re Z, Im Z),
        // which it already is.
        return;
    }

    // The inverse: rebuild Z_k = E + i·O from the packed spectrum, then the
    // unscaled inverse complex FFT gives m·(x_2j + i·x_2j+1) in place.
    const double x0 = data[0];
    const double xm = data[1];
    data[0] = 0.5 * (x0 + xm);
    data[1] = 0.5 * (x0 - xm);
    for (int k = 1; 2 * k < m; ++k) {
        double* p = data + 2 * k;
        double* q = data + 2 * (m - k);
        // X_k = (p0, −p1), conj X_(m−k) = (q0, q1).
        const double er = 0.5 * (p[0] + q[0]);
        const double ei = 0.5 * (q[1] - p[1]);
        const double dr = 0.5 * (p[0] - q[0]);
        const double di = -0.5 * (p[1] + q[1]);
        // O = D·W^(−k), W^(−k) = cos + i·sin.
        const double wr = cosT[k];
        const double wi = sinT[k];
        const double orr = dr * wr - di * wi;
        const double oi = dr * wi + di * wr;
        // Z_k = E + i·O, Z_(m−k) = conj E + i·conj O.
        p[0] = er - oi;
        p[1] = ei + orr;
        q[0] = er + oi;
        q[1] = orr - ei;
    }
    complexFft(data, m, n, +1, rev, cosT, sinT);
}

RealFftPool& RealFftPool::instance() {
    static RealFftPool pool;
    return pool;
}

RealFftPool::~RealFftPool() {
    for (RealFft*& head : free_) {
        while (head != nullptr) {
            RealFft* next = head->nextFree_;
            delete head;
            head = next;
        }
    }
}

RealFft* RealFftPool::acquire(int bits) {
    if (bits < RealFft::kMinBits || bits > RealFft::kMaxBits)
        return nullptr;
    RealFftPool& pool = instance();
    {
        const std::lock_guard<std::mutex> guard(pool.lock_);
        RealFft*& head = pool.free_[static_cast<size_t>(bits)];
        if (head != nullptr) {
            RealFft* fft = head;
            head = fft->nextFree_;
            fft->nextFree_ = nullptr;
            return fft;
        }
    }
    // The tables are built here, outside the lock.
    try {
        return new RealFft(bits);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RealFftPool::release(RealFft* fft) noexcept {
    if (fft == nullptr)
        return;
    RealFftPool& pool = instance();
    const std::lock_guard<std::mutex> guard(pool.lock_);
    RealFft*& head = pool.free_[static_cast<size_t>(fft->bits_)];
    fft->nextFree_ = head;
    head = fft;
}

int RealFftPool::freeCount(int bits) {
    if (bits < RealFft::kMinBits || bits > RealFft::kMaxBits)
        return 0;
    RealFftPool& pool = instance();
    const std::lock_guard<std::mutex> guard(pool.lock_);
    int count = 0;
    for (const RealFft* p = pool.free_[static_cast<size_t>(bits)]; p != nullptr; p = p->nextFree_)
        ++count;
    return count;
}
