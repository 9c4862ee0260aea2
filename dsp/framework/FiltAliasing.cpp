#include "dsp/framework/FiltAliasing.h"

#include <algorithm>
#include <cstring>

namespace {

const AntialiasTapSet* findSet(float rate, int factor) noexcept {
    for (const auto& set : kAntialiasTapSets)
        if (set.deviceRate == rate && set.factor == factor)
            return &set;
    return nullptr;
}

bool isTwoFactorRate(float rate) noexcept { return rate == 44100.0f || rate == 48000.0f || rate == 88200.0f || rate == 96000.0f; }
bool isFactorTwoOnlyRate(float rate) noexcept { return rate == 32000.0f || rate == 22050.0f; }

// out[i] = Σ_k taps[k]·x[i−k] for i in 0..m−1, where x[−1] … x[−(T−1)] are
// the history. Outputs are formed in groups of eight independent sums, each
// added in the order k = 0 … T−1, so the result is the same for any block
// split and the group loop can use vector lanes.
void convolve(const float* x, const float* taps, int T, float* out, int m) noexcept {
    constexpr int kLanes = 8;
    int i = 0;
    for (; i + kLanes <= m; i += kLanes) {
        float acc[kLanes] = {};
        const float* xi = x + i;
        for (int k = 0; k < T; ++k) {
            const float t = taps[k];
            const float* xk = xi - k;
            for (int j = 0; j < kLanes; ++j)
                acc[j] += t * xk[j];
        }
        for (int j = 0; j < kLanes; ++j)
            out[i + j] = acc[j];
    }
    for (; i < m; ++i) {
        float acc = 0.0f;
        for (int k = 0; k < T; ++k)
            acc += taps[k] * x[i - k];
        out[i] = acc;
    }
}

}  // namespace

FiltAliasing::FiltAliasing() noexcept {
    const AntialiasTapSet* set = findSet(sharedSampleRate(), 2);
    // A rate without sets starts from the 44 100 Hz records, as every
    // rate-dependent model does, so process never runs without taps.
    selectSet(set ? *set : kAntialiasTapSets[0]);
}

void FiltAliasing::selectSet(const AntialiasTapSet& set) noexcept {
    if (set.count != tapCount_)
        reset();
    taps_ = set.taps;
    tapCount_ = set.count;
    factor_ = set.factor;
}

void FiltAliasing::setType(int factor) noexcept {
    const float rate = sharedSampleRate();
    if (isTwoFactorRate(rate)) {
        if (const AntialiasTapSet* set = findSet(rate, factor))
            selectSet(*set);
        factor_ = factor;
    } else if (isFactorTwoOnlyRate(rate)) {
        selectSet(*findSet(rate, 2));
    }
}

void FiltAliasing::reset() noexcept { std::fill(std::begin(history_), std::end(history_), 0.0f); }

void FiltAliasing::process(const float* in, float* out, int n) noexcept {
    const int kept = tapCount_ - 1;
    while (n > 0) {
        const int m = std::min(n, kChunk);
        // The inputs are copied before any output is written, so in == out is safe.
        std::memcpy(history_ + kept, in, sizeof(float) * static_cast<size_t>(m));
        convolve(history_ + kept, taps_, tapCount_, out, m);
        std::memmove(history_, history_ + m, sizeof(float) * static_cast<size_t>(kept));
        in += m;
        out += m;
        n -= m;
    }
}
