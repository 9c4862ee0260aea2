#include "dsp/pedals/modulation/ChorusVoice.h"

#include <algorithm>
#include <cmath>

#include "dsp/pedals/modulation/ModulationGlide.h"

namespace {

constexpr int32_t kLongestPeriod = 1 << 30;

// A read-first delay inside 1 … N − 2 samples, NaN as the shortest.
inline float boundDelay(float samples) noexcept {
    return samples >= ChorusVoice::kShortestDelay ? std::min(samples, ChorusVoice::kLongestDelay)
                                                  : ChorusVoice::kShortestDelay;
}

// The reads of one sample: which delays, in which direction of the sweep,
// and how often each read counts.
struct TapPlan {
    int32_t reads = 0;
    int32_t repeat = 1;
    float delay[ChorusVoice::kMaxTaps] = {};
    float direction[ChorusVoice::kMaxTaps] = {};
};

TapPlan planTaps(int32_t form, int32_t count, const float* t) noexcept {
    TapPlan plan;
    if (count <= 0)
        return plan;
    if (form == ChorusVoice::chosenByCount) {
        // Tap N − 1's form, N times: the second and fourth forms move against the sweep.
        plan.reads = 1;
        plan.repeat = count;
        plan.delay[0] = t[count - 1];
        plan.direction[0] = (count & 1) ? 1.0f : -1.0f;
        return plan;
    }
    plan.reads = count;
    for (int32_t k = 0; k < count; ++k) {
        plan.delay[k] = t[k];
        plan.direction[k] = (k & 1) ? -1.0f : 1.0f;
    }
    return plan;
}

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
        case square: {
            // +1 over the first half of the whole samples of a period, −1 over the rest.
            const int32_t period = periodOf(fs / r);
            return p % period < period / 2 ? 1.0f : -1.0f;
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

void ChorusVoice::run(const float* in, float* wet, int32_t n, float fs, bool glide) noexcept {
    const float rateGoal = rateTarget.load(std::memory_order_relaxed);
    const float depthGoal = depthTarget.load(std::memory_order_relaxed);
    const int32_t form = shape.load(std::memory_order_relaxed);
    const int32_t count = std::clamp(taps.load(std::memory_order_relaxed), 0, kMaxTaps);
    const float direction = sign.load(std::memory_order_relaxed) < 0.0f ? -1.0f : 1.0f;
    float t[kMaxTaps];
    for (int32_t k = 0; k < kMaxTaps; ++k)
        t[k] = tapDelay[static_cast<std::size_t>(k)].load(std::memory_order_relaxed);
    const TapPlan plan = planTaps(tapForm.load(std::memory_order_relaxed), count, t);
    const double rateFs = fs;

    float* line = line_.data();
    float r = rate, d = depth, v = lfo;
    int32_t p = phase;
    int32_t w = writeIndex >= 0 && writeIndex < kLineLength ? writeIndex : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (glide) {
            r = glideStep(r, rateGoal, 0.01);
            d = glideStep(d, depthGoal, 0.0005);
        }
        // A rate that is not a positive number holds the LFO where it is, and
        // so does a rate above fs for the shapes that count whole samples.
        if (r > 0.0f && (form == sine || r <= fs)) {
            const float next = lfoValue(form, p, r, fs);
            if (std::isfinite(next))
                v = next;
        }

        const float swing = d * direction * v;
        double sum = 0.0;
        for (int32_t k = 0; k < plan.reads; ++k) {
            const float delay = boundDelay(plan.delay[k] + plan.direction[k] * swing);
            double q = static_cast<double>(w) - static_cast<double>(delay);
            int32_t index = floorToInt(q);
            if (index < 0) {
                q += kLineLength;
                index += kLineLength;
            }
            const double f = q - index;
            const int32_t next = index + 1 < kLineLength ? index + 1 : 0;
            const double read = static_cast<double>(line[index]) * (1.0 - f) + f * static_cast<double>(line[next]);
            for (int32_t again = 0; again < plan.repeat; ++again)
                sum += read;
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
