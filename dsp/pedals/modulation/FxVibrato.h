#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/pedals/modulation/ModulationEffect.h"
#include "dsp/pedals/modulation/SingleTapLine.h"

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
// as the wet tap (SingleTapLine), so an output that is its own input works
// too. setParameter computes, then stores.
class FxVibrato final : public ModulationEffect<3> {
public:
    enum Parameter : int32_t { kRate, kDepth, kWet, kParameterCount };

    FxVibrato();

    // Silences the line; indices, counter and glides stay.
    void refresh() override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // Read-only views for measurement and tests.
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    float wet() const noexcept { return wet_.load(std::memory_order_relaxed); }
    float centre() const noexcept { return centre_.load(std::memory_order_relaxed); }
    float currentRate() const noexcept { return glides_.rate; }
    float currentDepth() const noexcept { return glides_.depth; }

private:
    void applyParameter(int32_t index, float x) override;

    std::atomic<float> wet_{0.0f};
    SingleTapLine::Glides glides_{5.0f, 0.0f};  // audio-thread state
    std::atomic<float> rateTarget_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
    SingleTapLine line_;
    std::atomic<float> centre_{0.0f};  // samples
    static constexpr float kDepthScale = 0.002f;  // seconds of swing at full depth
};
