#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"

// The attack equaliser ("AttackEQ"): three paths mixed to reshape the pick
// attack: a steep low band (three 150 Hz low-passes in series), the direct
// signal and a steep high band (three 3500 Hz high-passes in series), all
// Q 0.7 and 0 dB. Each path has a level whose gain glides 10 % of the way
// to its target once per block, so the glide's length in time follows the
// block length. Output = 3·(2·gL·low + 0.5·gD·x + 2·gH·high), in double.
// Mono; texts and names are the defaults.
//
//   0 low level    0.5  target v (limited to 0..1)
//   1 high level   0.5  target v (limited to 0..1)
//   2 direct level 0.5  target on pot kind 1 (0.094 at 0.5), in double
//
// The current gains start at 0.5. Stores, then sets the target. prepare
// designs the six filters for the shared rate, then applies 0..2 again; the
// constructor runs it. The band buffers are reserved for 4096 frames here.
class fxEQAttack final : public FxCommon {
public:
    static constexpr int32_t kLow = 0;
    static constexpr int32_t kHigh = 1;
    static constexpr int32_t kDirect = 2;
    static constexpr int32_t kParameterCount = 3;
    static constexpr float kLowHz = 150.0f;
    static constexpr float kHighHz = 3500.0f;
    static constexpr float kQ = 0.7f;

    fxEQAttack();

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The target a knob position gives, for parameter 0, 1 or 2.
    static float targetOf(int32_t index, float v) noexcept;

    // --- state, for tests ---------------------------------------------------
    float target(int32_t index) const noexcept { return targets_[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
    float gain(int32_t index) const noexcept { return gains_[static_cast<size_t>(index)]; }
    const FiltBiQuad& lowPass(int32_t k) const noexcept { return lowPasses_[static_cast<size_t>(k)]; }
    const FiltBiQuad& highPass(int32_t k) const noexcept { return highPasses_[static_cast<size_t>(k)]; }

private:
    void glideGains() noexcept;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    // Written by the caller's thread, read once per block.
    std::array<std::atomic<float>, kParameterCount> targets_{};
    // Audio-thread state, by parameter index.
    std::array<float, kParameterCount> gains_{0.5f, 0.5f, 0.5f};
    std::array<FiltBiQuad, 3> lowPasses_;
    std::array<FiltBiQuad, 3> highPasses_;
    FloatBuffer lowBand_;
    FloatBuffer highBand_;
};
