#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/FxCommon.h"

// The frame of the mono compressor pedals (CompressorRules.h): N stored
// parameters, the index rule, an empty refresh (a compressor's envelope and
// glides run on through every switch and rate change), the attack and
// release it hands its detector once per block, and the mono driver that
// runs the class's chain on channel 0.
//
// A set stores the value as given, then applies it; apply(index, value)
// updates only what that index drives, limiting the value at use. An index
// outside 0..N−1 is ignored on set and reads 0. The derived constructor runs
// its own prepare, which applies the stored values again in its own order.
template <int32_t N>
class CompressorPedal : public FxCommon {
public:
    int32_t getNumParameters() override { return N; }

    void setParameter(int32_t index, float value) override {
        if (!isParameterIndex(index))
            return;
        values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
        apply(index, value);
    }

    float getParameter(int32_t index) override {
        return isParameterIndex(index) ? storedValue(index) : 0.0f;
    }

    void refresh() override {}

    void processChannels(float** inputs, float** outputs, int32_t frames) override {
        runProcessMono(inputs, outputs, frames, [this](float* in, float* out, int32_t n) { processChain(in, out, n); });
    }

    // The times and their coefficients for the shared rate.
    float attackTime() const noexcept { return attackTime_.load(std::memory_order_relaxed); }
    float attackCoef() const noexcept { return attackCoef_.load(std::memory_order_relaxed); }
    float releaseTime() const noexcept { return releaseTime_.load(std::memory_order_relaxed); }
    float releaseCoef() const noexcept { return releaseCoef_.load(std::memory_order_relaxed); }

protected:
    explicit CompressorPedal(const std::array<float, N>& defaults) {
        for (std::size_t i = 0; i < defaults.size(); ++i)
            values_[i].store(defaults[i], std::memory_order_relaxed);
    }

    virtual void apply(int32_t index, float value) noexcept = 0;
    // The chain of one piece of at most kMaxFxFrames: reads in (the fade-in
    // has already scaled it), writes out.
    virtual void processChain(float* in, float* out, int32_t n) noexcept = 0;

    // Applies the stored values of `order` again, in that order.
    template <std::size_t K>
    void reapply(const std::array<int32_t, K>& order) noexcept {
        for (int32_t index : order)
            apply(index, storedValue(index));
    }

    float storedValue(int32_t index) const noexcept {
        return values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }

    // Stores a time and its coefficient for the shared rate.
    void setAttackTime(float seconds) noexcept { setTime(attackTime_, attackCoef_, seconds); }
    void setReleaseTime(float seconds) noexcept { setTime(releaseTime_, releaseCoef_, seconds); }

private:
    static void setTime(std::atomic<float>& time, std::atomic<float>& coef, float seconds) noexcept {
        time.store(seconds, std::memory_order_relaxed);
        coef.store(compressorTimeCoefficient(seconds, sharedSampleRate()), std::memory_order_relaxed);
    }

    std::array<std::atomic<float>, N> values_{};
    std::atomic<float> attackTime_{0.0f};
    std::atomic<float> attackCoef_{0.0f};
    std::atomic<float> releaseTime_{0.0f};
    std::atomic<float> releaseCoef_{0.0f};
};
