#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/FxCommon.h"

// A volume pedal ("VESK.Volume"): the pedal position on the default pot law
// (0 at heel down, 0.99881105 = −0.01 dB at toe down) and a gain that glides
// 0.1 % of the way per sample, so a jump of the pedal sweeps over about 1000
// samples (23 ms at 44.1 kHz, 10.4 ms at 96 kHz: the glide counts samples, not
// time). Mono: one instance per channel. Default text and name.
//
//   0 volume  1.0  PotTaper::law (position limited to 0..1, NaN as 0)
//
// A new pedal starts at gain 1 and glides to its target. prepare re-applies
// the volume; the gain applied carries on.
class FxVolume final : public FxCommon {
public:
    static constexpr int32_t kVolume = 0;
    static constexpr int32_t kParameterCount = 1;
    static constexpr double kGlide = 0.001;  // share of the way per sample

    FxVolume();

    int32_t getNumParameters() override { return kParameterCount; }
    // Index 0 only; any other is ignored.
    void setParameter(int32_t index, float value) override;
    // The stored value; 0 for any index but 0.
    float getParameter(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The gain a pedal position asks for.
    static float taperOf(float v) noexcept;
    // One sample of the glide: the difference in float, the step in double,
    // the gain stored as float.
    static float glide(float current, float target) noexcept {
        return static_cast<float>(static_cast<double>(current) + static_cast<double>(target - current) * kGlide);
    }

    // --- state, for tests ---------------------------------------------------
    float targetGain() const noexcept { return targetGain_.load(std::memory_order_relaxed); }
    float currentGain() const noexcept { return currentGain_; }

private:
    void processSamples(const float* in, float* out, int32_t n) noexcept;

    std::atomic<float> value_{1.0f};
    std::atomic<float> targetGain_{0.99881105f};
    float currentGain_ = 1.0f;  // audio thread
};
