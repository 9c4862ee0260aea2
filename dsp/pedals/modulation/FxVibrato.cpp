#include "dsp/pedals/modulation/FxVibrato.h"

#include <cmath>

#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/modulation/ModulationGlide.h"
#include "dsp/pedals/modulation/WriteFirstTap.h"

namespace {

constexpr float kDefaults[FxVibrato::kParameterCount] = {0.2f, 0.7f, 0.5f};
constexpr double kRateGlide = 0.01;
constexpr double kDepthGlide = 0.0005;
constexpr double kCentreSeconds = 0.0021;
constexpr float kTwoPi = 6.28318548f;

}  // namespace

FxVibrato::FxVibrato() {
    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, kDefaults[i]);
}

void FxVibrato::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    switch (index) {
        case kRate:
            rateTarget_.store(static_cast<float>(0.08 + 9.92 * static_cast<double>(limitToUnit(value))),
                              std::memory_order_relaxed);
            break;
        case kDepth:
            depthTarget_.store(sharedSampleRate() * kDepthScale * limitToUnit(value), std::memory_order_relaxed);
            break;
        case kWet:
            wet_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        default:
            break;
    }
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float FxVibrato::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

void FxVibrato::refresh() { line_.fill(0.0f); }

void FxVibrato::prepare() {
    line_.fill(0.0f);
    write_ = 0;
    centre_.store(static_cast<float>(kCentreSeconds * static_cast<double>(sharedSampleRate())),
                  std::memory_order_relaxed);
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, getParameter(i));
}

void FxVibrato::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { run(in, out, n); });
}

void FxVibrato::run(const float* in, float* out, int32_t n) noexcept {
    const float fs = sharedSampleRate();
    const float rateGoal = rateTarget_.load(std::memory_order_relaxed);
    const float depthGoal = depthTarget_.load(std::memory_order_relaxed);
    const float wet = wet_.load(std::memory_order_relaxed);
    const float centre = centre_.load(std::memory_order_relaxed);
    float r = rate_, d = depth_;
    float* line = line_.data();
    int32_t w = write_;
    int32_t k = counter_;
    for (int32_t i = 0; i < n; ++i) {
        r = glideStep(r, rateGoal, kRateGlide);
        d = glideStep(d, depthGoal, kDepthGlide);
        const float lfo = std::cos(r * kTwoPi * static_cast<float>(k) / fs);
        ++k;
        if (static_cast<float>(k) * r >= fs)
            k = 0;
        const float delay = lfo * d + centre;
        const TapPoints tap = writeFirstTap(w, delay, kLineLength);
        // Read before the output is written: in and out may be one buffer.
        const float x = in[i];
        line[w] = x;
        if (++w == kLineLength)
            w = 0;
        const double f = tap.fraction;
        const float blend =
            static_cast<float>(static_cast<double>(line[tap.a]) * (1.0 - f) + f * static_cast<double>(line[tap.b]));
        out[i] = blend * wet + x;
    }
    rate_ = r;
    depth_ = d;
    write_ = w;
    counter_ = k;
}
