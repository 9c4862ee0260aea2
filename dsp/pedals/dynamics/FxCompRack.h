#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/CompressorMeters.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.CompRack": a studio-rack compressor on the decibel gain computer,
// with a stepped ratio switch, attack and release knobs that read 1 to 9 and
// run from slow to fast, an input gain that drives both the detector and the
// output, and meters of the input level, the gain reduction and the output
// level. Mono.
//
//   0 ratio           0.001  step codes 0, 0.001 … 0.005: 1, 4, 8, 12, 20 and
//                            50 ("ALL", close to a limiter); bounds halfway,
//                            compared in double
//   1 attack          0.5    ((1 − v)·79.8 + 0.2) ms: 80 to 0.2 ms (40.1 ms),
//                            text 8v + 1
//   2 release         0.5    ((1 − v)·1050 + 50) ms: 1.1 s to 50 ms (575 ms),
//                            text 8v + 1
//   3 threshold       0.8    60v − 60 dB (−12 dB)
//   4 input gain      0.5    −15 to +15 dB (0 dB)
//   5 output gain     0.5    −15 to +15 dB (0 dB), glided
//   6 meter selector  0.1    "Preamp", "GR", "Output" below 0.05, below 0.15,
//                            above (stored only: the page asks for the meter
//                            it shows)
//
// Per sample the output and then the threshold glide, the detector runs on
// inputGain·x, totalGain = smoothedOutput·gain and out = inputGain·x·totalGain.
//
// Meters (kind 4, one float each): 0 the input level (the raw |x|, before the
// input gain) and 2 the output level, each the peak of a 50 ms window in dB
// within −20..+3, 0 dB before the first window; 1 the gain reduction
// 20·log10(totalGain) within −100..0, output gain included, so a high output
// gain hides the reduction.
//
// Order: the constructor stores and applies the defaults (the time
// coefficients for the shared rate) and does not prepare; prepare applies
// parameters 1 and 2 again. A set stores, then acts.
class FxCompRack : public CompressorPedal<7> {
public:
    static constexpr int32_t kRatio = 0;
    static constexpr int32_t kAttack = 1;
    static constexpr int32_t kRelease = 2;
    static constexpr int32_t kThreshold = 3;
    static constexpr int32_t kInputGain = 4;
    static constexpr int32_t kOutputGain = 5;
    static constexpr int32_t kMeterSelector = 6;

    FxCompRack();

    void prepare() override;
    std::wstring getParameterText(int32_t index) override;
    bool getMeterValue(int32_t index, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t index) override { return compressorMeterKind(index); }

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float ratio() const noexcept { return ratio_.load(std::memory_order_relaxed); }
    float inputGain() const noexcept { return inputGain_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    int32_t meterMode() const noexcept { return meterMode_.load(std::memory_order_relaxed); }
    float inputMeterDb() const noexcept { return inputMeterDb_.load(std::memory_order_relaxed); }
    float outputMeterDb() const noexcept { return outputMeterDb_.load(std::memory_order_relaxed); }
    float totalGain() const noexcept { return totalGain_.load(std::memory_order_relaxed); }
    const DecibelDetector& detector() const noexcept { return detector_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdLin_{1.0f};
    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> ratio_{1.0f};
    std::atomic<float> outputGain_{1.0f};
    std::atomic<float> inputGain_{1.0f};
    std::atomic<int32_t> meterMode_{1};
    // Written by the audio thread once per window (the levels) or once per
    // block (the last sample's total gain), read by the page.
    std::atomic<float> inputMeterDb_{0.0f};
    std::atomic<float> outputMeterDb_{0.0f};
    std::atomic<float> totalGain_{0.0f};
    // Audio thread only.
    DecibelDetector detector_;
    float smoothedOutput_ = 0.0f;
    MeterWindow meterWindow_;
    float inputPeak_ = 0.0f;
    float outputPeak_ = 0.0f;
};
