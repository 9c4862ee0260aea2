#include "dsp/pedals/dynamics/FxVolume.h"

#include "dsp/framework/PotTaper.h"

namespace {

constexpr int32_t kDefaultLaw = 0;

}  // namespace

FxVolume::FxVolume() { prepare(); }

float FxVolume::taperOf(float v) noexcept { return PotTaper::law(kDefaultLaw, v); }

void FxVolume::setParameter(int32_t index, float value) {
    if (index != kVolume)
        return;
    value_.store(value, std::memory_order_relaxed);
    targetGain_.store(taperOf(value), std::memory_order_relaxed);
}

float FxVolume::getParameter(int32_t index) {
    return index == kVolume ? value_.load(std::memory_order_relaxed) : 0.0f;
}

void FxVolume::prepare() { setParameter(kVolume, getParameter(kVolume)); }

void FxVolume::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processSamples(in, out, n); });
}

void FxVolume::processSamples(const float* in, float* out, int32_t n) noexcept {
    const float target = targetGain_.load(std::memory_order_relaxed);
    float gain = currentGain_;
    if (glide(gain, target) == gain) {
        // At rest: the step is below half a float step of the gain (or the
        // gain is the target), so every sample of the glide would give this
        // same gain. The same result without the per-sample chain.
        for (int32_t i = 0; i < n; ++i)
            out[i] = in[i] * gain;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        gain = glide(gain, target);
        out[i] = in[i] * gain;
    }
    currentGain_ = gain;
}
