/*
 * Sums six delayed reads of a circular buffer into an early-reflection block and feeds the scaled
 * sum back into the buffer with the input. Both process forms wrap their input in a small callable
 * and share one loop, which continues from the write position the last call left. New delays pass
 * through tapDelay, which keeps the reads within the ring.
 */
#include "dsp/pedals/delay/EarlyReflectionRing.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr double kCountRate = 44100.0;
constexpr int32_t kMask = EarlyReflectionRing::kLength - 1;
static_assert((EarlyReflectionRing::kLength & kMask) == 0, "the ring wraps by a mask");

// A delay in samples, truncated toward zero and kept inside the ring. The
// bound comes before the conversion, so no rate can overflow the int.
int32_t tapDelay(double samples) noexcept {
    // The negated test also catches NaN. A delay of 0 would mask to the same slot as 2048 and read
    // the oldest sample, so 1 is the least.
    if (!(samples >= 1.0))
        return 1;
    if (samples >= EarlyReflectionRing::kLength)
        return EarlyReflectionRing::kLength;
    return static_cast<int32_t>(samples);
}

}  // namespace

bool EarlyReflectionRing::usableRate(float rate) noexcept { return rate > 0.0f && std::isfinite(rate); }

EarlyReflectionRing::Delays EarlyReflectionRing::delaysFor(TapRule rule, float rate) noexcept {
    Delays out = kCounts;
    if (rule == TapRule::fixed || !usableRate(rate))
        return out;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (rule == TapRule::timeConstant) {
            // At 44100 Hz the second tap gives 0.011723 · 44100 = 516.98, cut to 516, where the
            // sampleCount rule returns 517.
            const float samples = rate * kTimeConstants[k];
            out[k] = tapDelay(samples);
        } else {
            const float scaled = rate * static_cast<float>(kCounts[k]);
            out[k] = tapDelay(static_cast<double>(scaled) / kCountRate);
        }
    }
    return out;
}

bool EarlyReflectionRing::followRate(TapRule rule, float rate) noexcept {
    // delaysFor would answer an unusable rate with kCounts, so this check is what keeps the delays
    // in use.
    if (!usableRate(rate))
        return false;
    delays_ = delaysFor(rule, rate);
    return true;
}

void EarlyReflectionRing::setDelays(const Delays& delays) noexcept {
    for (std::size_t k = 0; k < delays_.size(); ++k)
        delays_[k] = tapDelay(static_cast<double>(delays[k]));
}

void EarlyReflectionRing::clear() noexcept { ring_.fill(0.0f); }

template <class Input>
void EarlyReflectionRing::run(Input input, float* early, int32_t n, double feedback) noexcept {
    // The taps' offsets are hoisted; a read index is (pos − d) & mask, which
    // is pos − d plus 2048 when negative for every d in 1..2048.
    const Delays d = delays_;
    float* ring = ring_.data();
    int32_t pos = pos_;
    for (int32_t i = 0; i < n; ++i) {
        float e = 0.0f;
        // The reads come before the write below because a delay of 2048 lands on ring[pos] itself.
        // With pos 0 and a delay of 149 the index is −149 & 2047 = 1899.
        for (std::size_t k = 0; k < kTaps; ++k)
            e += ring[(pos - d[k]) & kMask] * kGains[k];
        ring[pos] = static_cast<float>(input(i) + feedback * static_cast<double>(e));
        early[i] = e;
        pos = (pos + 1) & kMask;
    }
    pos_ = pos;
}

void EarlyReflectionRing::process(const float* in, float* early, int32_t n, double feedback) noexcept {
    if (n <= 0)
        return;
    run([in](int32_t i) { return static_cast<double>(in[i]); }, early, n, feedback);
}

void EarlyReflectionRing::process(const float* inLeft, const float* inRight, float* early, int32_t n,
                                  double feedback) noexcept {
    if (n <= 0)
        return;
    run([inLeft, inRight](int32_t i) {
        // Summed and halved in double, so equal channels give the same result as the one-input
        // form.
        return (static_cast<double>(inLeft[i]) + static_cast<double>(inRight[i])) * 0.5;
    }, early, n, feedback);
}
