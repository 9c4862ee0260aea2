#pragma once

#include <atomic>

// The tiny base of every DSP building block and the first base of FxCommon.
//
// It also holds the process-wide sample rate: one value shared by every
// effect and block, 44100 Hz until the first FxCommon::setSampleRate. Blocks
// read it when one of their design operations runs; owners design them again
// in their prepare.
class LibCommon {
public:
    virtual ~LibCommon() = default;

    // Sample-rate dependent set-up. The base does nothing.
    virtual void prepare() {}

    static float sharedSampleRate() noexcept { return sampleRate_.load(std::memory_order_relaxed); }
    static void setSharedSampleRate(float rate) noexcept { sampleRate_.store(rate, std::memory_order_relaxed); }

private:
    static inline std::atomic<float> sampleRate_{44100.0f};
};
