#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "VESK.KeeleyComp": a 5:1 compressor on the decibel gain computer with an
// input gain ahead of the detector, so a weak pickup can be driven into the
// threshold, and a sustain/level knob that sets both a glided output gain in
// dB and a tapered level. Mono.
//
//   0 threshold      0.6  40·q(v) − 40 dB (−24.28 dB)
//   1 sustain/level  0.7  output 10^((36v − 9)/20), −9 to +27 dB (+16.2 dB),
//                         and the level target on the kind-3 taper (0.508)
//   2 attack         0.4  compressorAttackTime (1.24 ms)
//   3 input gain     0.5  −12 to +12 dB (0 dB)
//
// Release 0.25 s. Per sample the input is scaled by the input gain and
// written back into the caller's input buffer, the output and then the
// threshold glide, the detector runs on the scaled sample and
// out = gain·x·smoothedOutput. The level then glides 0.2 % per sample from 0,
// so a new instance fades in; with knob 1 at 0 both gains fall and the output
// glides to silence.
//
// Order: the defaults are stored, then prepare (the release coefficient for
// the shared rate, then parameters 1, 3, 2 and 0 again). A set stores, then
// acts.
class fxKeeleyComp : public CompressorPedal<4> {
public:
    static constexpr int32_t kThreshold = 0;
    static constexpr int32_t kSustain = 1;
    static constexpr int32_t kAttack = 2;
    static constexpr int32_t kInputGain = 3;
    static constexpr float kRatio = 5.0f;
    static constexpr float kReleaseTime = 0.25f;

    fxKeeleyComp();

    void prepare() override;

    // Read-only views for measurement and tests.
    float thresholdDb() const noexcept { return thresholdDb_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float inputGain() const noexcept { return inputGain_.load(std::memory_order_relaxed); }
    float levelTarget() const noexcept { return levelTarget_.load(std::memory_order_relaxed); }
    float smoothedOutput() const noexcept { return smoothedOutput_; }
    const DecibelDetector& detector() const noexcept { return detector_; }
    const PotTaper& level() const noexcept { return level_; }

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdDb_{0.0f};
    std::atomic<float> outputGain_{1.0f};
    std::atomic<float> inputGain_{1.0f};
    std::atomic<float> levelTarget_{0.0f};
    // Audio thread only.
    DecibelDetector detector_;
    float smoothedOutput_ = 0.0f;
    PotTaper level_;
};
