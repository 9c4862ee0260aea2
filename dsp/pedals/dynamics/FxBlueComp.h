#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/dynamics/CompressorPedal.h"

// "BlueComp": a 5:1 compressor with a soft gain law in the linear domain, an
// automatic make-up tied to the threshold, a 1 kHz high-shelf tone and a
// tapered level. Mono.
//
//   0 level      0.6   level target on the kind-3 taper (0.393 at 0.6); an
//                      output gain 10^((12v − 6)/20) is stored beside it and
//                      read by nothing
//   1 tone       0.48  high shelf at 1 kHz, 18·v − 9 dB
//   2 attack     0.4   compressorAttackTime (1.24 ms)
//   3 threshold  0.6   10^(((1 − v)·20 − 30)/20): −10 dB at 0 to −30 dB at 1;
//                      make-up (d² − 2d − R + 1)/(R·d² − 2R·d) in float, with
//                      d the threshold and R = 5 (5.444 at 0.6)
//
// Release 0.25 s. Per sample the linear threshold glides (a smoothed copy of
// the linear value, not of dB), the peak follower runs on x (no floor: the
// glided threshold is above a silent envelope), and while the glided
// threshold is above the envelope the gain is 1, else
// (threshold/envelope + 0.25)·0.8 = 0.8·threshold/envelope + 0.2, which meets
// 1 at the threshold and lets the output rise with slope 0.2 above it; then
// out = (gain·x·makeup)·1.41, the product in float and the factor in double.
// The tone filters out in place and the level glides 0.2 % per sample from 0,
// so a new instance fades in.
//
// Order: the defaults are stored, then prepare (the release coefficient for
// the shared rate, then parameters 0 to 3 again). A set stores, then acts.
class FxBlueComp : public CompressorPedal<4> {
public:
    static constexpr int32_t kLevel = 0;
    static constexpr int32_t kTone = 1;
    static constexpr int32_t kAttack = 2;
    static constexpr int32_t kThreshold = 3;
    static constexpr float kRatio = 5.0f;
    static constexpr float kReleaseTime = 0.25f;
    static constexpr float kKneeOffset = 0.25f;
    static constexpr float kKneeScale = 0.8f;

    FxBlueComp();

    void prepare() override;

    // Read-only views for measurement and tests.
    float thresholdLinear() const noexcept { return thresholdLin_.load(std::memory_order_relaxed); }
    float makeupLevel() const noexcept { return makeupLevel_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float levelTarget() const noexcept { return levelTarget_.load(std::memory_order_relaxed); }
    const PotTaper& level() const noexcept { return level_; }
    const FiltBiQuad& tone() const noexcept { return tone_; }
    float envelope() const noexcept { return envelope_; }

    // (d² − 2d − R + 1)/(R·d² − 2R·d) in float.
    static float makeupOf(float thresholdLinear) noexcept;

private:
    void apply(int32_t index, float value) noexcept override;
    void processChain(float* in, float* out, int32_t n) noexcept override;

    std::atomic<float> thresholdLin_{1.0f};
    std::atomic<float> makeupLevel_{1.0f};
    std::atomic<float> outputGain_{1.0f};  // stored only
    std::atomic<float> levelTarget_{0.0f};
    // Audio thread only.
    float envelope_ = 0.0f;
    float gain_ = 1.0f;
    float smoothedThreshold_ = 0.0f;
    FiltBiQuad tone_;
    PotTaper level_;
};
