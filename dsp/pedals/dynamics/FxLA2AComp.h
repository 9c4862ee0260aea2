#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "LA2AComp": a levelling amplifier in the manner of the LA-2A, on the
// decibel gain computer with a slow 10 ms attack and an 80 ms release, so it
// rides the level of a phrase rather than clamping each pick. Mono.
//
//   0 compress/limit  0     above 0.5 ratio 8, otherwise 2.5
//   1 gain            0.75  level target on the kind-3 taper (0.573834)
//   2 peak reduction  0.4   threshold 10^(((1 − v)·20 − 20)/20): 0 to −20 dB
//                           (−8 dB); its dB is 20·log10 of the stored float
//
// Per sample the threshold glides, the detector runs on x and
// out = gain·x·2.0 (the factor in double); the level then glides 0.2 % per
// sample toward its target from 0, so a new instance fades in.
//
// Order: the defaults are stored and applied, then prepare (the attack and
// release coefficients for the shared rate; no parameter again). A set
// stores, then acts.
class FxLA2AComp : public CompressorPedal<3> {
public:
    static constexpr int32_t kCompressLimit = 0;
    static constexpr int32_t kGain = 1;
    static constexpr int32_t kPeakReduction = 2;
    static constexpr float kAttackTime = 0.01f;
    static constexpr float kReleaseTime = 0.08f;

    FxLA2AComp();

    void prepare() override;

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float ratio() const noexcept { return ratio_.load(std::memory_order_relaxed); }
    float levelTarget() const noexcept { return levelTarget_.load(std::memory_order_relaxed); }
    const DecibelDetector& detector() const noexcept { return detector_; }
    const PotTaper& level() const noexcept { return level_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdLin_{1.0f};
    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> ratio_{2.5f};
    std::atomic<float> levelTarget_{0.0f};
    // Audio thread only.
    DecibelDetector detector_;
    PotTaper level_;
};
