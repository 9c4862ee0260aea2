#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.BlueComp": the blue compressor's controls on the decibel gain
// computer at 5:1, with a plain output gain instead of the automatic make-up
// and the level taper. Mono.
//
//   0 output     0.6   −9 to +21 dB (+9 dB), glided
//   1 tone       0.48  high shelf at 1 kHz, 18·v − 9 dB
//   2 attack     0.4   compressorAttackTime (1.24 ms)
//   3 threshold  0.6   40·q(v) − 40 dB (−24.28 dB; −0.048 dB at 1, where it
//                      barely acts)
//
// Release 0.25 s. Per sample the output and then the threshold glide, the
// detector runs on x and out = gain·x·smoothedOutput; the tone then filters
// out in place. The output starts at 0, so a new instance fades in.
//
// Order: the defaults are stored, then prepare (the release coefficient for
// the shared rate, then parameters 0 to 3 again). A set stores, then acts.
class FxBlueCompVesk : public CompressorPedal<4> {
public:
    static constexpr int32_t kOutput = 0;
    static constexpr int32_t kTone = 1;
    static constexpr int32_t kAttack = 2;
    static constexpr int32_t kThreshold = 3;
    static constexpr float kRatio = 5.0f;
    static constexpr float kReleaseTime = 0.25f;

    FxBlueCompVesk();

    void prepare() override;

    // Read-only views for measurement and tests.
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float smoothedOutput() const noexcept { return smoothedOutput_; }
    const DecibelDetector& detector() const noexcept { return detector_; }
    const FiltBiQuad& tone() const noexcept { return tone_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> outputGain_{1.0f};
    // Audio thread only.
    DecibelDetector detector_;
    float smoothedOutput_ = 0.0f;
    FiltBiQuad tone_;
};
