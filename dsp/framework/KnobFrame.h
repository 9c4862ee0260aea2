#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/framework/FxCommon.h"

// The knob frame of the pedals whose knobs are plain stored values (the
// modulated delays, the simple drives): up to MaxKnobs values kept as given
// in relaxed atomics, an index outside 0..count−1 ignored on set and read as
// 0. setParameter computes through the effect's applyParameter first, then
// stores, so a knob that depends on another reads that one's stored value.
template <int32_t MaxKnobs>
class KnobFrame : public FxCommon {
public:
    void setParameter(int32_t index, float value) final {
        if (!isParameterIndex(index))
            return;
        applyParameter(index, value);
        knobs_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    }
    float getParameter(int32_t index) override { return isParameterIndex(index) ? stored(index) : 0.0f; }
    int32_t getNumParameters() override { return count_; }

protected:
    explicit KnobFrame(int32_t count) : count_(std::clamp(count, int32_t{0}, MaxKnobs)) {}

    // What a knob drives, from the value as given (limit it at use).
    virtual void applyParameter(int32_t index, float x) = 0;

    float stored(int32_t index) const noexcept {
        return knobs_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }
    // The defaults (count_ of them) in index order.
    void applyDefaults(const float* defaults) {
        for (int32_t i = 0; i < count_; ++i)
            setParameter(i, defaults[i]);
    }
    // The end of most constructors: prepare with every knob still 0, then the
    // defaults.
    void construct(const float* defaults) {
        prepare();
        applyDefaults(defaults);
    }
    // The last step of prepare: the knobs that follow the rate again, in order.
    void reapply(const int32_t* order, int32_t count) {
        for (int32_t k = 0; k < count; ++k)
            setParameter(order[k], stored(order[k]));
    }

private:
    int32_t count_;
    std::array<std::atomic<float>, MaxKnobs> knobs_{};
};
