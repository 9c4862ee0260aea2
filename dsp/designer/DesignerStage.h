#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>

#include "dsp/framework/FxCommon.h"

// The frame every stage of a designed amplifier shares: the stored values and
// the hand-over of parameter changes to the audio thread.
//
// In a designed amplifier the block model sets stage parameters from the
// message thread while the audio thread runs the chain, and no lock is held
// between the two. So a set never touches coefficients: setParameter stores
// the value and marks its index pending, and the first step of the next block
// (on the audio thread) applies the pending indices in index order from their
// stored values before the chain runs. Changes therefore take effect at the
// next block, and the audio thread never reads half-written coefficients.
//
// The constructor and prepare apply parameters directly (prepare runs while
// the audio thread is held off by the node or group lock). Applying the
// pending indices allocates nothing and takes no lock.
//
// Values are stored as given; an index outside 0..N−1 is ignored on set and
// reads 0 (its text is that of 0).
class DesignerStage : public FxCommon {
public:
    // One bit of the pending mask per parameter.
    static constexpr int32_t kMaxParameters = 64;

    // Stores the value and marks the index; applied at the next block.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) final;
    int32_t getNumParameters() final { return count_; }
    void refresh() override {}

    // Applies the pending parameters, then runs the stage's block.
    void processBlock(const FxBlock& block) final;

    // The indices set since they were last applied, bit i for index i.
    uint64_t pendingMask() const noexcept { return pending_.load(std::memory_order_relaxed); }

protected:
    explicit DesignerStage(int32_t parameterCount);

    // Updates what parameter index drives from value (its stored value).
    virtual void apply(int32_t index, float value) = 0;
    // The stage's block once its parameters are applied. The default runs
    // processChannels, the entry of a mono stage.
    virtual void processStage(const FxBlock& block) { FxCommon::processBlock(block); }

    // Clears the pending bits of the listed indices, then applies each from
    // its stored value, in the order given. A set that arrives meanwhile marks
    // its bit again and is applied at the next block.
    void applyDirect(std::span<const int32_t> order);
    // The same for every parameter, in index order.
    void applyAll();
    // Stores a value and applies it at once (construction defaults).
    void storeAndApply(int32_t index, float value);

    float value(int32_t index) const noexcept {
        return values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }

private:
    void applyPending() noexcept;

    int32_t count_;
    std::array<std::atomic<float>, kMaxParameters> values_{};
    // Release on set, acquire on take: the applying side sees the value that
    // came with the bit.
    std::atomic<uint64_t> pending_{0};
};

// A knob that becomes a gain, frequency, operating point or drive: limited to
// 0..1 where it is used, NaN as 0.
inline float knobAtUse(float v) noexcept { return std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f); }
// A code, switch or threshold: NaN reads as 0, anything else as it is, so the
// stage's exact comparisons still hold.
inline float codeAtUse(float v) noexcept { return std::isnan(v) ? 0.0f : v; }
// 10^(dB/20), in double and stored as float: the stages' gains.
inline float gainOfDecibels(float db) noexcept {
    return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
}
// The place of a code among the exact codes 0, 0.001 and 0.002 (tube and type
// choices), compared as floats with NaN as 0; −1 for any other value.
inline int exactCodeIndex(float v) noexcept {
    const float code = codeAtUse(v);
    return code == 0.0f ? 0 : code == 0.001f ? 1 : code == 0.002f ? 2 : -1;
}
