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

// Four lanes of float, for the compiler's vector registers.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes load(const float* p) noexcept {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// out[i] = Σ_k taps[k]·x[i−k] for i in 0..m−1, where x[−1] … x[−(T−1)] are
// the history. Sixteen outputs at a time run in independent lanes; every
// output, in a lane or in the tail, is summed in the order k = 0 … T−1 with a
// separate multiply and add, so the result is the same for any block split.
void convolve(const float* x, const float* taps, int T, float* out, int m) noexcept {
    int i = 0;
    for (; i + 16 <= m; i += 16) {
        Lanes a0 = {}, a1 = {}, a2 = {}, a3 = {};
        const float* xi = x + i;
        for (int k = 0; k < T; ++k) {
            const Lanes t = {taps[k], taps[k], taps[k], taps[k]};
            const float* p = xi - k;
            a0 += t * load(p);
            a1 += t * load(p + 4);
            a2 += t * load(p + 8);
            a3 += t * load(p + 12);
        }
        std::memcpy(out + i, &a0, sizeof a0);
        std::memcpy(out + i + 4, &a1, sizeof a1);
        std::memcpy(out + i + 8, &a2, sizeof a2);
        std::memcpy(out + i + 12, &a3, sizeof a3);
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
