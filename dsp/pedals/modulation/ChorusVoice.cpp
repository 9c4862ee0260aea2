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

// floor(q) for the read positions (−10 000 < q < 10 000): the baseline
// instruction set has no rounding instruction, and std::floor is a call.
inline int32_t floorToInt(double q) noexcept {
    const int32_t i = static_cast<int32_t>(q);
    return q < static_cast<double>(i) ? i - 1 : i;
}

// One read of the line `delay` samples behind the write index w, a linear
// blend of the two neighbouring samples in double.
inline double readLine(const float* line, int32_t w, float delay) noexcept {
    double q = static_cast<double>(w) - static_cast<double>(boundDelay(delay));
    int32_t index = floorToInt(q);
    if (index < 0) {
        q += ChorusVoice::kLineLength;
        index += ChorusVoice::kLineLength;
    }
    const double f = q - index;
    const int32_t next = index + 1 < ChorusVoice::kLineLength ? index + 1 : 0;
    return static_cast<double>(line[index]) * (1.0 - f) + f * static_cast<double>(line[next]);
}

// The settings one call reads.
struct StepSettings {
    float rateGoal, depthGoal, fs, direction;
    int32_t form, count;
    float t[ChorusVoice::kMaxTaps];
};

// The voice step over n samples, with the tap form fixed for the loop.
template <bool kChosenByCount>
void runSteps(ChorusVoice& voice, float* line, const float* in, float* wet, int32_t n, bool glide,
              const StepSettings& s) noexcept {
    const double rateFs = s.fs;
    const int32_t count = s.count;
    // The count-chosen form reads tap N − 1, against the sweep for even N.
    const float chosen = count > 0 ? s.t[count - 1] : 0.0f;
    const float chosenDirection = (count & 1) ? s.direction : -s.direction;
    float r = voice.rate, d = voice.depth, v = voice.lfo;
    int32_t p = voice.phase;
    int32_t w = voice.writeIndex >= 0 && voice.writeIndex < ChorusVoice::kLineLength ? voice.writeIndex : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (glide) {
            r = glideStep(r, s.rateGoal, 0.01);
            d = glideStep(d, s.depthGoal, 0.0005);
        }
        // A rate that is not a positive number holds the LFO where it is, and
        // so does a rate above fs for the shapes that count whole samples.
        if (r > 0.0f && (s.form == ChorusVoice::sine || r <= s.fs)) {
            const float next = ChorusVoice::lfoValue(s.form, p, r, s.fs);
            if (std::isfinite(next))
                v = next;
        }

        double sum = 0.0;
        if constexpr (kChosenByCount) {
            if (count > 0) {
                const double read = readLine(line, w, chosen + d * chosenDirection * v);
                for (int32_t k = 0; k < count; ++k)
                    sum += read;
            }
        } else {
            const float swing = d * s.direction * v;
            for (int32_t k = 0; k < count; ++k)
                sum += readLine(line, w, (k & 1) ? s.t[k] - swing : s.t[k] + swing);
        }
        wet[i] = static_cast<float>(static_cast<double>(wet[i]) + sum);

        ++p;
        if (static_cast<double>(p) * r >= rateFs || p >= kLongestPeriod)
            p = 0;
        line[w] = in[i];
        if (++w == ChorusVoice::kLineLength)
            w = 0;
    }
    voice.rate = r;
    voice.depth = d;
    voice.lfo = v;
    voice.phase = p;
    voice.writeIndex = w;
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
    StepSettings settings{};
    settings.rateGoal = rateTarget.load(std::memory_order_relaxed);
    settings.depthGoal = depthTarget.load(std::memory_order_relaxed);
    settings.fs = fs;
    settings.direction = sign.load(std::memory_order_relaxed) < 0.0f ? -1.0f : 1.0f;
    settings.form = shape.load(std::memory_order_relaxed);
    settings.count = std::clamp(taps.load(std::memory_order_relaxed), 0, kMaxTaps);
    for (int32_t k = 0; k < kMaxTaps; ++k)
        settings.t[k] = tapDelay[static_cast<std::size_t>(k)].load(std::memory_order_relaxed);
    if (tapForm.load(std::memory_order_relaxed) == chosenByCount)
        runSteps<true>(*this, line_.data(), in, wet, n, glide, settings);
    else
        runSteps<false>(*this, line_.data(), in, wet, n, glide, settings);
}

void ChorusVoice::clearLine() noexcept { line_.clear(); }

void ChorusVoice::clearLineAndIndex() noexcept {
    line_.clear();
    writeIndex = 0;
}
