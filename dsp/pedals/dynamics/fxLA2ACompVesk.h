#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/CompressorMeters.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.LA2A" (fxLA2AComp; the file carries "Vesk" so that it and
// "LA2AComp"'s FxLA2AComp, whose names differ only in case, stay apart on
// every file system): a levelling amplifier with a compress/limit switch,
// an output gain, and meters of the output level and the gain reduction for
// the page. Mono.
//
//   0 meter selector  0    below 0.3 meter 0, below 0.7 meter 1, else 2
//                          (stored only: the page asks for the meter it shows)
//   1 compress/limit  0    limitSwitch; from 0.5 on the limiter's ratios;
//                          applies parameter 2 again
//   2 peak reduction  0.5  threshold (1 − v)·40 − 40 dB (−20 dB); ratio 2v + 1
//                          (2.0), limiting 10v + 90 (90 to 100)
//   3 gain            0     output 10^v: 0 to +20 dB
//
// Per sample the output and then the threshold glide; the envelope releases
// with the fast coefficient while it is above the switch point, else with
// the slow one, then attacks as every peak follower does, and the switch
// point becomes half the envelope. Refreshed every sample, that point is
// always below a running envelope, so the release is the fast 60 ms one:
// presets and the sound are made with it. The decibel gain computer then
// gives the gain, totalGain = smoothedOutput·gain and out = totalGain·x.
//
// Meters (kind 4, one float each): 0 the output level − 10 dB and 2 the
// output level − 4 dB, both within −20..+3 dB; 1 the reduction in dB counted
// upward (≥ 0). The output level is the window's peak (floored at 0.00001)
// in dB, smoothed by 0.4 per 50 ms window; the reduction meter moves 60 % of
// the way to 20·log10(totalGain) on every read, so each reader moves it.
// totalGain includes the output gain, so a high gain hides the reduction.
//
// Order: the defaults are stored and applied, parameter 2 first with the
// limit off (ratio 2.0), then prepare (the three time coefficients for the
// shared rate; no parameter again). A set stores, then acts.
class fxLA2AComp : public CompressorPedal<4> {
public:
    static constexpr int32_t kMeterSelector = 0;
    static constexpr int32_t kCompressLimit = 1;
    static constexpr int32_t kPeakReduction = 2;
    static constexpr int32_t kGain = 3;
    static constexpr float kAttackTime = 0.01f;
    static constexpr float kFastReleaseTime = 0.06f;
    static constexpr float kSlowReleaseTime = 2.5f;

    fxLA2AComp();

    void prepare() override;
    std::wstring getParameterText(int32_t index) override;
    bool getMeterValue(int32_t index, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t index) override { return compressorMeterKind(index); }

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float ratio() const noexcept { return ratio_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    int32_t meterMode() const noexcept { return meterMode_.load(std::memory_order_relaxed); }
    float slowReleaseCoef() const noexcept { return slowReleaseCoef_.load(std::memory_order_relaxed); }
    float outputMeterDb() const noexcept { return outputMeterDb_.load(std::memory_order_relaxed); }
    float totalGain() const noexcept { return totalGain_.load(std::memory_order_relaxed); }
    const DecibelDetector& detector() const noexcept { return detector_; }
    float releaseSwitch() const noexcept { return releaseSwitch_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void applyPeakReduction(float value) noexcept;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdLin_{0.1f};
    std::atomic<float> thresholdDb_{-20.0f};
    std::atomic<float> ratio_{2.0f};
    std::atomic<float> outputGain_{1.0f};
    std::atomic<int32_t> meterMode_{0};
    std::atomic<float> limitSwitch_{0.0f};
    std::atomic<float> slowReleaseTime_{kSlowReleaseTime};
    std::atomic<float> slowReleaseCoef_{0.0f};
    // Written by the audio thread once per window (the output level) or once
    // per block (the last sample's total gain), read by the page.
    std::atomic<float> outputMeterDb_{0.0f};
    std::atomic<float> totalGain_{0.0f};
    // The reduction meter's smoothing belongs to the reading side.
    std::atomic<float> grMeterDb_{0.0f};
    // Audio thread only.
    DecibelDetector detector_;
    float smoothedOutput_ = 0.0f;
    float releaseSwitch_ = 0.0f;
    MeterWindow meterWindow_;
    float meterPeak_ = kDetectorSilentEnvelope;
};
