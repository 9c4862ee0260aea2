#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.BassComp": a one-knob bass compressor on the decibel gain computer,
// whose knob lowers the threshold and raises the ratio together, with a
// 100 ms release quick enough for a picked bass line, and an output gain.
// Mono.
//
//   0 compression  1.0  clamped to 0..1 and stored clamped; ratio 4v + 1
//                       (1 to 5), threshold 6 − 31v dB (+6 to −25 dB)
//   1 output gain  0    0 to +15 dB, glided; text "%1.1fdB" of its dB
//
// Per sample the output and then the threshold glide, the detector runs on
// x, totalGain = smoothedOutput·gain and out = totalGain·x. The output starts
// at 0, so a new instance fades in.
//
// Order: the defaults are stored and applied, then prepare (the attack and
// release coefficients for the shared rate; no parameter again: the mappings
// do not depend on the rate). A set stores, then acts.
class FxBassComp : public CompressorPedal<2> {
public:
    static constexpr int32_t kCompression = 0;
    static constexpr int32_t kOutputGain = 1;
    static constexpr float kAttackTime = 0.01f;
    static constexpr float kReleaseTime = 0.1f;

    FxBassComp();

    void prepare() override;
    // The compression knob is the one value stored limited to 0..1 (NaN as 0).
    void setParameter(int32_t index, float value) override;
    std::wstring getParameterText(int32_t index) override;

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float ratio() const noexcept { return ratio_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float totalGain() const noexcept { return totalGain_; }
    const DecibelDetector& detector() const noexcept { return detector_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdLin_{1.0f};
    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> ratio_{1.0f};
    std::atomic<float> outputGain_{1.0f};
    // Audio thread only.
    DecibelDetector detector_;
    float smoothedOutput_ = 0.0f;
    float totalGain_ = 0.0f;
};
