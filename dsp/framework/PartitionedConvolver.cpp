#include "dsp/framework/PartitionedConvolver.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int P = PartitionedConvolver::kPartition;
constexpr int N = PartitionedConvolver::kFftSize;
constexpr int S = PartitionedConvolver::kBinStride;

// A sample that is not finite would spread over a whole transform; it enters
// the history as silence instead.
inline float finiteOrZero(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

PartitionedConvolver::PartitionedConvolver(int capacityTaps)
    : capacity_(std::max(0, capacityTaps)),
      maxParts_(std::max(1, (capacity_ + P - 1) / P)),
      useSpectra_(capacity_ > P),
      head_(P, 0.0f),
      window_(2 * P, 0.0f),
      tail_(P, 0.0f),
      time_(N, 0.0f),
      cpx_(2 * kBins, 0.0f) {
    if (useSpectra_) {
        fwd_ = kiss_fftr_alloc(N, 0, nullptr, nullptr);
        inv_ = kiss_fftr_alloc(N, 1, nullptr, nullptr);
        if (!fwd_ || !inv_) {
            kiss_fftr_free(fwd_);
            kiss_fftr_free(inv_);
            throw std::bad_alloc();
        }
        const size_t spectra = static_cast<size_t>(maxParts_) * S;
        filterRe_.assign(spectra, 0.0f);
        filterIm_.assign(spectra, 0.0f);
        ringRe_.assign(spectra, 0.0f);
        ringIm_.assign(spectra, 0.0f);
        accRe_.assign(S, 0.0f);
        accIm_.assign(S, 0.0f);
    }
}

PartitionedConvolver::~PartitionedConvolver() {
    kiss_fftr_free(fwd_);
    kiss_fftr_free(inv_);
}

// Spectra are kept split into real and imaginary arrays of P entries. The DC
// and Nyquist bins of a real signal are both real, so the Nyquist value sits
// in the imaginary slot of bin 0.
void PartitionedConvolver::forward(const float* time, float* re, float* im) noexcept {
    kiss_fftr(fwd_, time, reinterpret_cast<kiss_fft_cpx*>(cpx_.data()));
    for (int b = 0; b < P; ++b) {
        re[b] = cpx_[2 * b];
        im[b] = cpx_[2 * b + 1];
    }
    im[0] = cpx_[2 * P];
}

void PartitionedConvolver::inverse(const float* re, const float* im, float* time) noexcept {
    for (int b = 0; b < P; ++b) {
        cpx_[2 * b] = re[b];
        cpx_[2 * b + 1] = im[b];
    }
    cpx_[1] = 0.0f;
    cpx_[2 * P] = im[0];
    cpx_[2 * P + 1] = 0.0f;
    kiss_fftri(inv_, reinterpret_cast<const kiss_fft_cpx*>(cpx_.data()), time);
}

void PartitionedConvolver::setResponse(const float* h, int taps) noexcept {
    taps_ = h ? std::clamp(taps, 0, capacity_) : 0;
    headTaps_ = std::min(taps_, P);
    parts_ = (taps_ + P - 1) / P;
    std::fill(head_.begin(), head_.end(), 0.0f);
    std::copy(h, h + headTaps_, head_.begin());
    tailReady_ = false;
    if (parts_ < 2)
        return;
    // Filter spectra with the inverse transform's 1/N folded in.
    const float scale = 1.0f / static_cast<float>(N);
    for (int j = 0; j < parts_; ++j) {
        const int first = j * P;
        const int count = std::min(P, taps_ - first);
        std::fill(time_.begin(), time_.end(), 0.0f);
        for (int k = 0; k < count; ++k)
            time_[k] = h[first + k] * scale;
        forward(time_.data(), filterRe_.data() + j * S, filterIm_.data() + j * S);
    }
}

void PartitionedConvolver::reset() noexcept {
    std::fill(window_.begin(), window_.end(), 0.0f);
    std::fill(ringRe_.begin(), ringRe_.end(), 0.0f);
    std::fill(ringIm_.begin(), ringIm_.end(), 0.0f);
    ringNext_ = 0;
    pos_ = 0;
    tailReady_ = false;
}

void PartitionedConvolver::accumulate(int first) noexcept {
    float* __restrict ar = accRe_.data();
    float* __restrict ai = accIm_.data();
#if defined(__SSE__) || defined(__x86_64__)
    // Bins in groups held in registers across every partition, so that the
    // sums never go through memory. Each lane computes exactly the scalar
    // expression of the other branch: the same result, bin by bin.
    constexpr int kGroup = 16;
    static_assert(S % kGroup == 0);
    for (int g = 0; g < S; g += kGroup) {
        __m128 r[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        __m128 i[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int j = first; j < parts_; ++j) {
            int slot = ringNext_ - j;
            if (slot < 0)
                slot += maxParts_;
            const float* xr = ringRe_.data() + slot * S + g;
            const float* xi = ringIm_.data() + slot * S + g;
            const float* hr = filterRe_.data() + j * S + g;
            const float* hi = filterIm_.data() + j * S + g;
            for (int v = 0; v < 4; ++v) {
                const __m128 a = _mm_load_ps(xr + 4 * v), b = _mm_load_ps(xi + 4 * v);
                const __m128 c = _mm_load_ps(hr + 4 * v), d = _mm_load_ps(hi + 4 * v);
                r[v] = _mm_add_ps(r[v], _mm_sub_ps(_mm_mul_ps(a, c), _mm_mul_ps(b, d)));
                i[v] = _mm_add_ps(i[v], _mm_add_ps(_mm_mul_ps(a, d), _mm_mul_ps(b, c)));
            }
        }
        for (int v = 0; v < 4; ++v) {
            _mm_store_ps(ar + g + 4 * v, r[v]);
            _mm_store_ps(ai + g + 4 * v, i[v]);
        }
    }
#else
    std::fill(ar, ar + S, 0.0f);
    std::fill(ai, ai + S, 0.0f);
    for (int j = first; j < parts_; ++j) {
        int slot = ringNext_ - j;
        if (slot < 0)
            slot += maxParts_;
        const float* __restrict xr = ringRe_.data() + slot * S;
        const float* __restrict xi = ringIm_.data() + slot * S;
        const float* __restrict hr = filterRe_.data() + j * S;
        const float* __restrict hi = filterIm_.data() + j * S;
        // Every bin on its own: vectorises without reordering any sum.
        for (int b = 0; b < S; ++b) {
            ar[b] += xr[b] * hr[b] - xi[b] * hi[b];
            ai[b] += xr[b] * hi[b] + xi[b] * hr[b];
        }
    }
#endif
    // Bin 0 holds the real DC and Nyquist values: their products stay apart.
    float dc = 0.0f, nyquist = 0.0f;
    for (int j = first; j < parts_; ++j) {
        int slot = ringNext_ - j;
        if (slot < 0)
            slot += maxParts_;
        dc += ringRe_[slot * S] * filterRe_[j * S];
        nyquist += ringIm_[slot * S] * filterIm_[j * S];
    }
    ar[0] = dc;
    ai[0] = nyquist;
}

void PartitionedConvolver::computeTail() noexcept {
    accumulate(1);
    inverse(accRe_.data(), accIm_.data(), time_.data());
    std::copy(time_.begin() + P, time_.end(), tail_.begin());
    tailReady_ = true;
}

void PartitionedConvolver::finishPartition() noexcept {
    if (useSpectra_) {
        ringNext_ = ringNext_ + 1 == maxParts_ ? 0 : ringNext_ + 1;
    }
    std::copy(window_.begin() + P, window_.end(), window_.begin());
    pos_ = 0;
    tailReady_ = false;
}

// The first headTaps_ taps over outputs pos_ … pos_+n−1 of the current
// partition, whose inputs are already in the window. Eight outputs at a time,
// each summing its taps in order, so every lane gives the scalar result.
void PartitionedConvolver::processDirect(const float* tail, float* out, int n) noexcept {
    const float* __restrict h = head_.data();
    const float* w = window_.data() + P + pos_;
    const int taps = headTaps_;
    int r = 0;
    for (; r + 8 <= n; r += 8) {
        float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const float* x = w + r;
        for (int k = 0; k < taps; ++k) {
            const float hk = h[k];
            const float* xk = x - k;
            for (int l = 0; l < 8; ++l)
                acc[l] += hk * xk[l];
        }
        for (int l = 0; l < 8; ++l)
            out[r + l] = tail ? acc[l] + tail[r + l] : acc[l];
    }
    for (; r < n; ++r) {
        float acc = 0.0f;
        const float* x = w + r;
        for (int k = 0; k < taps; ++k)
            acc += h[k] * x[-k];
        out[r] = tail ? acc + tail[r] : acc;
    }
}

void PartitionedConvolver::process(const float* in, float* out, int n) noexcept {
    int i = 0;
    while (i < n) {
        if (pos_ == 0 && parts_ >= 2 && n - i >= P) {
            // A whole partition from its start: all of it by transform.
            float* cur = window_.data() + P;
            for (int r = 0; r < P; ++r)
                cur[r] = finiteOrZero(in[i + r]);
            forward(window_.data(), ringRe_.data() + ringNext_ * S, ringIm_.data() + ringNext_ * S);
            accumulate(0);
            inverse(accRe_.data(), accIm_.data(), time_.data());
            std::copy(time_.begin() + P, time_.end(), out + i);
            finishPartition();
            i += P;
            continue;
        }
        if (parts_ >= 2 && !tailReady_)
            computeTail();
        const int run = std::min(n - i, P - pos_);
        float* cur = window_.data() + P + pos_;
        // Inputs into the history before any output is written (in may be out).
        for (int r = 0; r < run; ++r)
            cur[r] = finiteOrZero(in[i + r]);
        processDirect(parts_ >= 2 ? tail_.data() + pos_ : nullptr, out + i, run);
        pos_ += run;
        i += run;
        if (pos_ == P) {
            if (useSpectra_)
                forward(window_.data(), ringRe_.data() + ringNext_ * S, ringIm_.data() + ringNext_ * S);
            finishPartition();
        }
    }
}
