#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FxCommon.h"

// A mono vibrato: a delay swept by a cosine LFO around 2.1 ms bends the
// pitch of the delayed copy up and down, and the copy is added to the dry
// signal at the wet level. Rate 0.08–10 Hz, depth up to 2 ms. The step
// writes the input first and reads the tap second, the blend in double.
// Registered as "Vibrato01".
//
// The rate glides 1 % and the depth 0.05 % per sample (no snap). The
// current rate starts at 5 Hz and the depth at 0, so a new vibrato swells
// in over about 5000 samples. Construction prepares with every knob at 0,
// then applies the defaults; prepare clears the line and write index, sets
// the centre and applies rate, depth and wet again, in that order; the
// counter and the glides carry on. The output is formed in the same pass
// as the wet tap, so an output that is its own input works too.
class FxVibrato final : public FxCommon {
public:
    enum Parameter : int32_t { kRate, kDepth, kWet, kParameterCount };
    static constexpr int32_t kLineLength = 10000;

    FxVibrato();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    // Silences the line; indices, counter and glides stay.
    void refresh() override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // Read-only views for measurement and tests.
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    float wet() const noexcept { return wet_.load(std::memory_order_relaxed); }
    float centre() const noexcept { return centre_.load(std::memory_order_relaxed); }
    float currentRate() const noexcept { return rate_; }
    float currentDepth() const noexcept { return depth_; }

private:
    void run(const float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    std::atomic<float> wet_{0.0f};
    float rate_ = 5.0f;   // current, Hz
    float depth_ = 0.0f;  // current, samples
    std::atomic<float> rateTarget_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
    int32_t write_ = 0;
    int32_t counter_ = 0;  // LFO samples
    std::array<float, kLineLength> line_{};
    std::atomic<float> centre_{0.0f};  // samples
    static constexpr float kDepthScale = 0.002f;  // seconds of swing at full depth
};
