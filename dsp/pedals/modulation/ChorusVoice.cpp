#include "dsp/pedals/modulation/ChorusVoice.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/ValueLimits.h"

namespace {

constexpr int32_t kLongestPeriod = 1 << 30;
// The furthest a tap may read back: the oldest sample still in the line.
constexpr float kLongestDelay = static_cast<float>(ChorusVoice::kLineLength - 1);

// floor(q) for the read positions (−10 000 < q < 10 000): the baseline
// instruction set has no rounding instruction, and std::floor is a call.
inline int32_t floorToInt(double q) noexcept {
    const int32_t i = static_cast<int32_t>(q);
    return q < static_cast<double>(i) ? i - 1 : i;
}

}  // namespace

ChorusVoice::ChorusVoice() { line_.resize(kLineLength); }

int32_t ChorusVoice::periodOf(float samples) noexcept {
    if (!(samples >= 1.0f))  // also NaN
        return 1;
    if (samples >= static_cast<float>(kLongestPeriod))
        return kLongestPeriod;
    return static_cast<int32_t>(samples);
}

float ChorusVoice::lfoValue(int32_t shape, int32_t p, float r, float fs) noexcept {
    switch (shape) {
        case sine:
            return std::cos(6.28318548f * r * static_cast<float>(p) / fs);
        case triangle: {
            // From +1 down to −1 at half the period and back.
            const float h = fs / (2.0f * r);
            const int32_t period = periodOf(2.0f * h);
            const float m = static_cast<float>(p % period);
            return 1.0f - (h - std::fabs(m - h)) * (2.0f / h);
        }
        default: {
            const int32_t period = periodOf(fs / r);
            const int32_t rise = static_cast<int32_t>(period * (shape == risingSaw ? 0.9 : 0.1));
            const int32_t m = p % period;
            const float u = m < rise ? static_cast<float>(m) / static_cast<float>(rise)
                                     : 1.0f - static_cast<float>((m - rise) % (period - rise)) /
                                                  static_cast<float>(period - rise);
            return 2.0f * u - 1.0f;
        }
    }
}

void ChorusVoice::run(const float* in, float* wet, int32_t n, float fs) noexcept {
    const float rateGoal = rateTarget.load(std::memory_order_relaxed);
    const float depthGoal = depthTarget.load(std::memory_order_relaxed);
    const int32_t form = shape.load(std::memory_order_relaxed);
    const int32_t count = std::clamp(taps.load(std::memory_order_relaxed), 0, kMaxTaps);
    float t[kMaxTaps];
    for (int32_t k = 0; k < kMaxTaps; ++k)
        t[k] = tapDelay[static_cast<std::size_t>(k)].load(std::memory_order_relaxed);
    const double rateFs = fs;

    float* line = line_.data();
    float r = rate, d = depth, v = lfo;
    int32_t p = phase;
    int32_t w = writeIndex >= 0 && writeIndex < kLineLength ? writeIndex : 0;
    for (int32_t i = 0; i < n; ++i) {
        const float rateStep = rateGoal - r;
        r = static_cast<float>(static_cast<double>(r) + static_cast<double>(rateStep) * 0.01);
        const float depthStep = depthGoal - d;
        d = static_cast<float>(static_cast<double>(d) + static_cast<double>(depthStep) * 0.0005);
        // A rate that gives no countable period (not a positive number, or
        // so slow that the period overflows) holds the LFO where it is.
        if (r > 0.0f) {
            const float next = lfoValue(form, p, r, fs);
            if (std::isfinite(next))
                v = next;
        }

        const float swing = d * v;
        double sum = 0.0;
        for (int32_t k = 0; k < count; ++k) {
            const float delay = limitDelay((k & 1) ? t[k] - swing : t[k] + swing, kLongestDelay);
            double q = static_cast<double>(w) - static_cast<double>(delay);
            int32_t index = floorToInt(q);
            if (index < 0) {
                q += kLineLength;
                index += kLineLength;
            }
            const double f = q - index;
            const int32_t next = index + 1 < kLineLength ? index + 1 : 0;
            sum += static_cast<double>(line[index]) * (1.0 - f) + f * static_cast<double>(line[next]);
        }
        wet[i] = static_cast<float>(static_cast<double>(wet[i]) + sum);

        ++p;
        if (static_cast<double>(p) * r >= rateFs || p >= kLongestPeriod)
            p = 0;
        line[w] = in[i];
        if (++w == kLineLength)
            w = 0;
    }
    rate = r;
    depth = d;
    lfo = v;
    phase = p;
    writeIndex = w;
}

void ChorusVoice::clearLine() noexcept { line_.clear(); }

void ChorusVoice::clearLineAndIndex() noexcept {
    line_.clear();
    writeIndex = 0;
}
