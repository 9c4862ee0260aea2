#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// What sets one of the two basic compressors apart from the other.
struct BasicCompressorVoicing {
    float makeupSpanDb;       // make-up 10^(span·v/20): 0 to +span dB
    float thresholdAtZeroDb;  // threshold = atZero + slope·v dB
    float thresholdSlopeDb;
    double ratioScale;        // ratio = 10^(scale·(0.9·v + 0.1))
    float attackTime;         // s
    float releaseTime;        // s
};

// The two-knob compressors "Compressor" (fxCompressor) and "VESK.RedComp"
// (FxRedComp): one knob of make-up, one "amount" that moves the threshold and
// the ratio together, and a hard knee in the linear domain above which the
// output rises with slope 1/ratio. Mono.
//
//   0 make-up  0.5  10^(span·v/20)
//   1 amount   0.5  threshold (linear in double, stored as float; its dB is
//                   20·log10 of that float) and ratio 10^(scale·(0.9v + 0.1)),
//                   the exponent rounded to float first
//
// Per sample: the make-up and the threshold in dB glide, the peak follower
// runs on x, the linear law gives the gain (its exponent 1/ratio − 1 is formed
// once per block, so a ratio change lands at the next block) and
// out = gain·x·smoothedMakeup. The make-up starts at 0, so a new instance
// fades in; the threshold's glide from 0 dB lets the gain exceed 1 briefly.
//
// Order: the defaults are stored, then prepare (both time coefficients for
// the shared rate, then parameters 0 and 1 again). A set stores, then acts.
class BasicCompressor : public CompressorPedal<2> {
public:
    static constexpr int32_t kMakeup = 0;
    static constexpr int32_t kAmount = 1;

    void prepare() override;

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float ratio() const noexcept { return ratio_.load(std::memory_order_relaxed); }
    float makeupLevel() const noexcept { return makeupLevel_.load(std::memory_order_relaxed); }
    const LinearDetector& detector() const noexcept { return detector_; }

protected:
    explicit BasicCompressor(const BasicCompressorVoicing& voicing);

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    const BasicCompressorVoicing& voicing_;
    // Written by the parameter path, read once per block.
    std::atomic<float> thresholdLin_{1.0f};
    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> ratio_{1.0f};
    std::atomic<float> makeupLevel_{0.0f};
    // Audio thread only.
    LinearDetector detector_;
};
