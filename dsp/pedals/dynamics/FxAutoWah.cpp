#include "dsp/pedals/dynamics/FxAutoWah.h"

#include <cmath>

#include "dsp/pedals/dynamics/GateDetector.h"

namespace {

constexpr double kRateGlide = 0.01;
constexpr double kTopGlide = 0.0005;
constexpr float kDefaultMix = 0.4f;

}  // namespace

FxAutoWah::FxAutoWah() : KnobFrame<5>(kParameterCount) {
    const float defaults[kParameterCount] = {0.4f, 0.6f, 0.4f, 0.4f, 0.0f};
    applyDefaults(defaults);
    mix_.store(kDefaultMix, std::memory_order_relaxed);
}

float FxAutoWah::rateOf(float v) noexcept {
    return static_cast<float>(9.92 * gateTaper(limitToUnit(v)) + 0.08);
}

float FxAutoWah::bottomOf(float v) noexcept {
    return static_cast<float>(300.0 * static_cast<double>(limitToUnit(v)) + 200.0);
}

float FxAutoWah::topOf(float v, float bottom) noexcept {
    return static_cast<float>((1600.0 - bottom) * static_cast<double>(limitToUnit(v)) + bottom);
}

void FxAutoWah::applyParameter(int32_t index, float v) {
    if (index == kMix || index == kMixToo)
        mix_.store(v, std::memory_order_relaxed);
}

void FxAutoWah::processChannels(float** inputs, float** outputs, int32_t frames) {
    const float rateTarget = rateOf(stored(kRate));
    const float bottom = bottomOf(stored(kBottom));
    const float topTarget = topOf(stored(kTop), bottom);
    const float mix = limitToUnit(mix_.load(std::memory_order_relaxed));
    const float fs = sharedSampleRate();
    runProcessMono(inputs, outputs, frames, [&](const float* in, float* out, int32_t n) {
        processChain(in, out, n, rateTarget, bottom, topTarget, mix, fs);
    });
}

void FxAutoWah::processChain(const float* in, float* out, int32_t n, float rateTarget, float bottom, float topTarget,
                             float mix, float fs) noexcept {
    Sweep s = sweep_;
    const float dry = 1.0f - mix, wet = 2.0f * mix;
    for (int32_t i = 0; i < n; ++i) {
        s.rateNow = sweepGlide(s.rateNow, rateTarget, kRateGlide);
        s.topNow = sweepGlide(s.topNow, topTarget, kTopGlide);
        s.lfoValue = (std::cos(kSweepTwoPi * s.rateNow * static_cast<float>(s.lfoCounter) / fs) + 1.0f) * 0.5f;
        ++s.lfoCounter;
        if (static_cast<float>(s.lfoCounter) * s.rateNow >= fs)
            s.lfoCounter = 0;
        const float f = (s.topNow - bottom) * s.lfoValue + bottom;
        const SweepAngle angle = sweepAngle(f, fs);
        const SweptCoefficients c = sweptBandPass(angle.cw, angle.sw * 0.25f);
        const float x = in[i];
        const float y = s.state.step(c, x);
        out[i] = dry * x + wet * y;
    }
    sweep_ = s;
}
