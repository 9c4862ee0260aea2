#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.Compressor": a 4:1 compressor on the decibel gain computer with an
// adjustable attack, a high-shelf tone on the compressed signal only and a
// dry/wet mix, so the pick attack of the dry signal can sit on top of the
// squeezed sustain. Mono.
//
//   0 mix        0.7   kind-5 taper: 0 to 1.0009 (at full mix the dry
//                      signal enters with a small negative weight)
//   1 attack     0.4   compressorAttackTime: 1.04 to 101.1 ms (1.24 ms)
//   2 output     0.6   −12 to +12 dB (+2.4 dB), no glide
//   3 tone       0.48  high shelf at 1 kHz, 18·v − 9 dB (−0.36 dB)
//   4 threshold  0.6   36·q(v) − 36 dB (−21.85 dB)
//
// Release 0.25 s, ratio 4. Chain of one block: per sample the threshold
// glides, the detector runs on x and out = gain·x; the tone filters out in
// place; then out = ((1 − mix)·in + mix·out)·outputGain, the input read after
// the output was written (the fade-in has already scaled it).
//
// Order: the defaults are stored, mix is applied, then prepare (the release
// coefficient for the shared rate, then parameters 2, 3, 1 and 4 again; the
// mix does not depend on the rate). A set stores, then acts.
class FxComp : public CompressorPedal<5> {
public:
    static constexpr int32_t kMix = 0;
    static constexpr int32_t kAttack = 1;
    static constexpr int32_t kOutput = 2;
    static constexpr int32_t kTone = 3;
    static constexpr int32_t kThreshold = 4;
    static constexpr float kRatio = 4.0f;
    static constexpr float kReleaseTime = 0.25f;

    FxComp();

    void prepare() override;

    // Read-only views for measurement and tests.
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    const FiltBiQuad& tone() const noexcept { return tone_; }
    const DecibelDetector& detector() const noexcept { return detector_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> outputGain_{1.0f};
    std::atomic<float> mix_{0.0f};
    DecibelDetector detector_;
    FiltBiQuad tone_;
};
