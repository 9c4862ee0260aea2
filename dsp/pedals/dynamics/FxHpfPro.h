#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/framework/PotTaper.h"

// A bass high-pass with an output level ("HPFPRObass"): a second-order
// high-pass (Q 0.7) between 35 and 200 Hz clears rumble and subsonics below
// the low string, then a level on the default pot law glides toward its
// target (0.2 % per sample, about 500 samples) and a fixed gain of 2 gives
// up to +6 dB. Mono; names are the defaults.
//
//   0 frequency 0.6  165·v + 35 Hz (v limited to 0..1), in double; "%1.0fHz"
//   1 level     0.5  the default pot law (0.296 at 0.5); default text
//
// Stores, then acts. A new instance starts with the level at 0, so it fades
// in. prepare applies both parameters again; the level's current value and
// the filter state carry on. The constructor runs it.
class FxHpfPro final : public FxCommon {
public:
    static constexpr int32_t kFrequency = 0;
    static constexpr int32_t kLevel = 1;
    static constexpr int32_t kParameterCount = 2;

    FxHpfPro();

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The corner a knob position gives.
    static float cornerOf(float v) noexcept;

    // Read-only views for tests.
    const FiltBiQuad& highPass() const noexcept { return highPass_; }
    const PotTaper& level() const noexcept { return level_; }
    // The level target the next block hands to the glide.
    float levelTarget() const noexcept { return levelTarget_.load(std::memory_order_relaxed); }

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    // Designed on the parameter path under the node lock.
    FiltBiQuad highPass_;
    // Audio-thread state: the target is handed over at each block's start.
    PotTaper level_;
    std::atomic<float> levelTarget_{0.0f};
};
