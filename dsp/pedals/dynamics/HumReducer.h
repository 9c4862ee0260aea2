#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"

// The shared engine of the two mono hum reducers (fxHumReduction,
// fxHumReduct): a feed-forward comb that subtracts the input of exactly one
// mains period ago, out[n] = x[n] − amount·x[n − period]. With amount 1 it
// notches the mains frequency (the period truncated to whole samples), every
// harmonic and DC, and doubles the level half-way between them.
//
// The history holds half a second of input; only the distance between the
// write index (which starts at the period) and the read index (which starts at
// 0) matters, and both wrap at the history's length. Its storage is reserved
// once, for half a second at 192 kHz, so a rate change only clears it and sets
// its length. The two parameters are stored as given; the derived effect says
// what each one drives.
class HumReducer : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 2;
    // Half a second at the highest rate a host may hand us.
    static constexpr int32_t kHistoryCapacity = 96000;

    int32_t getNumParameters() override { return kParameterCount; }
    float getParameter(int32_t index) override;
    void refresh() override {}
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // --- state, for tests ---------------------------------------------------
    float humFrequency() const noexcept { return humFrequency_; }
    float amount() const noexcept { return amount_.load(std::memory_order_relaxed); }
    int32_t period() const noexcept { return period_; }
    int32_t historyLength() const noexcept { return historyLength_; }
    int32_t readIndex() const noexcept { return readIndex_; }
    int32_t writeIndex() const noexcept { return writeIndex_; }

protected:
    HumReducer(float default0, float default1, float amount);

    float value(int32_t index) const noexcept { return values_[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
    void store(int32_t index, float v) noexcept { values_[static_cast<size_t>(index)].store(v, std::memory_order_relaxed); }

    // Zeroes the history and gives it int(fs·0.5) samples (at most the
    // reserved storage, at least one). setMains follows it.
    void clearHistory() noexcept;
    // humFrequency = hz, period = int(fs/hz) (below the history's length),
    // write index at the period, read index at 0. The history stays.
    void setMains(float hz) noexcept;
    void setAmount(float a) noexcept { amount_.store(a, std::memory_order_relaxed); }

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    float humFrequency_ = 60.0f;
    // Written by the caller's thread, read once per block.
    std::atomic<float> amount_{1.0f};
    // Set on the parameter path under the node lock.
    int32_t period_ = 0;
    FloatBuffer history_;
    int32_t historyLength_ = 1;
    int32_t readIndex_ = 0;
    int32_t writeIndex_ = 0;
};
