#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "dsp/pedals/modulation/LfoCycle.h"
#include "dsp/pedals/modulation/ModulationEffect.h"
#include "dsp/pedals/modulation/ModulationGlide.h"

// The amplitude modulator every tremolo shares. Per sample: rate and depth
// glide 1 % toward their targets (no snap), g = gain·x, u = cos(2π·k·rate/fs)
// for the counter k before it advances, lfo = u·u·depth, the counter wraps
// once k·rate reaches fs, and y = mix·g·lfo + (1 − mix)·g. Squaring pulses
// the level twice per cycle of u, so the audible speed is twice the rate.
// The stereo tremolo blends u toward a triangle of the same cycle before
// squaring, and may run a second channel on the same lfo.
//
// Each class is this core plus its knob laws: what a knob sets here is a
// target, a mix or a gain (relaxed atomics); rate, depth and counter are
// audio-thread state, 5 Hz, 0.5 and 0 at construction. Nothing depends on
// the sample rate but the per-sample arithmetic, so prepare and refresh
// have nothing to do. Construction stores the defaults in index order;
// setParameter computes, then stores.
template <int32_t Knobs>
class TremoloEffect : public ModulationEffect<Knobs> {
public:
    // Read-only views for measurement and tests.
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    float inputGain() const noexcept { return inputGain_.load(std::memory_order_relaxed); }
    float currentRate() const noexcept { return rate_; }
    float currentDepth() const noexcept { return depth_; }
    int32_t counter() const noexcept { return counter_; }

protected:
    TremoloEffect(int32_t count, float mix, float inputGain) : ModulationEffect<Knobs>(count) {
        setMix(mix);
        setInputGain(inputGain);
    }

    void setRateTarget(float hz) noexcept { rateTarget_.store(hz, std::memory_order_relaxed); }
    void setDepthTarget(float depth) noexcept { depthTarget_.store(depth, std::memory_order_relaxed); }
    void setMix(float mix) noexcept { mix_.store(mix, std::memory_order_relaxed); }
    void setInputGain(float gain) noexcept { inputGain_.store(gain, std::memory_order_relaxed); }

    // n samples of channel 0, and of channel 1 on the same lfo when in1 is
    // not null. Blend: u moves toward the triangle by `shape` (0..1). An
    // output may be its own input.
    template <bool Blend>
    void run(const float* in0, float* out0, const float* in1, float* out1, int32_t n, float shape = 0.0f) noexcept {
        const float rateTarget = rateTarget_.load(std::memory_order_relaxed);
        const float depthTarget = depthTarget_.load(std::memory_order_relaxed);
        const float mix = mix_.load(std::memory_order_relaxed);
        const float gain = inputGain_.load(std::memory_order_relaxed);
        const float fs = LibCommon::sharedSampleRate();
        float rate = rate_, depth = depth_, triangle = triangle_;
        int32_t k = counter_;
        for (int32_t i = 0; i < n; ++i) {
            rate = glideStep(rate, rateTarget, kGlide);
            depth = glideStep(depth, depthTarget, kGlide);
            const float g = gain * in0[i];
            float lfo = std::cos(static_cast<float>(k) * 6.28318548f * rate / fs);
            if constexpr (Blend) {
                const float half = fs / (rate * 2.0f);
                if (const int32_t period = countedPeriod(2.0f * half); period > 0)
                    triangle = cycleTriangle(k, period, half);
                lfo = (1.0f - shape) * lfo + shape * triangle;
            }
            ++k;
            lfo = lfo * lfo * depth;
            if (static_cast<float>(k) * rate >= fs)
                k = 0;
            out0[i] = mix * g * lfo + (1.0f - mix) * g;
            if (in1) {
                const float g1 = gain * in1[i];
                out1[i] = mix * g1 * lfo + (1.0f - mix) * g1;
            }
        }
        rate_ = rate;
        depth_ = depth;
        triangle_ = triangle;
        counter_ = k;
    }

private:
    static constexpr double kGlide = 0.01;  // rate and depth alike

    std::atomic<float> inputGain_{1.0f};
    std::atomic<float> mix_{0.6f};
    float rate_ = 5.0f;   // audio-thread state
    float depth_ = 0.5f;
    float triangle_ = 0.0f;
    int32_t counter_ = 0;
    std::atomic<float> rateTarget_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
};
