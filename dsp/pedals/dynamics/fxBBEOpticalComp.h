#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.BBEOpticalComp": a one-knob compressor in the manner of an optical
// stomp box, on the linear gain computer with a slow 400 ms release, an
// output level and an input pad for hot pickups. Mono.
//
//   0 output level  0.5  −6 to +6 dB (0 dB), glided
//   1 compression   0.5  threshold 10^(((1 − v)·36 − 36)/20): 0 to −36 dB
//                        (−18 dB), its dB 20·log10 of the stored float; ratio
//                        10^(2.5·(0.9v + 0.1)), the exponent rounded to float
//                        first: 1.78 to 316 (23.7)
//   2 input pad     0    "0dB" below 0.5, else "-15dB" (the factor 0.1778)
//
// Per sample the input is padded and written back into the caller's input
// buffer, the output and then the threshold glide, the peak follower runs on
// the padded sample, the linear law gives the gain (its exponent 1/ratio − 1
// formed once per block) and out = gain·x·smoothedOutput. The output starts
// at 0, so a new instance fades in.
//
// Order: the defaults are stored and the pad applied, then prepare (the
// attack and release coefficients for the shared rate, then parameters 0 and
// 1 again). A set stores, then acts.
class fxBBEOpticalComp : public CompressorPedal<3> {
public:
    static constexpr int32_t kOutputLevel = 0;
    static constexpr int32_t kCompression = 1;
    static constexpr int32_t kInputPad = 2;
    static constexpr float kAttackTime = 0.01f;
    static constexpr float kReleaseTime = 0.4f;
    // The pad's factor as the pedal has it, not quite 10^(−15/20).
    static constexpr float kPadFactor = 0.1778f;

    fxBBEOpticalComp();

    void prepare() override;
    std::wstring getParameterText(int32_t index) override;

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float ratio() const noexcept { return ratio_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float inputPad() const noexcept { return inputPad_.load(std::memory_order_relaxed); }
    const LinearDetector& detector() const noexcept { return detector_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdLin_{1.0f};
    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> ratio_{1.0f};
    std::atomic<float> outputGain_{1.0f};
    std::atomic<float> inputPad_{1.0f};
    // Audio thread only; its glided make-up is the output level.
    LinearDetector detector_;
};
