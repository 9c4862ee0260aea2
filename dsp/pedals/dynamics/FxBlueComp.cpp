#include "dsp/pedals/dynamics/FxBlueComp.h"

#include <cmath>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/dynamics/CompressorKnobs.h"

namespace {

constexpr int32_t kLevelTaper = 3;
// The fixed lift of the output stage.
constexpr double kOutputLift = 1.41;

}  // namespace

FxBlueComp::FxBlueComp() : CompressorPedal<4>({0.6f, 0.48f, 0.4f, 0.6f}) {
    level_.setTaper(kLevelTaper);
    // The base constructor cannot reach this prepare.
    prepare();
}

void FxBlueComp::prepare() {
    setReleaseTime(kReleaseTime);
    reapply(std::array{kLevel, kTone, kAttack, kThreshold});
}

float FxBlueComp::makeupOf(float d) noexcept {
    const float r = kRatio;
    return (d * d - 2.0f * d - r + 1.0f) / (r * d * d - 2.0f * r * d);
}

void FxBlueComp::apply(int32_t index, float value) noexcept {
    switch (index) {
        case kLevel:
            levelTarget_.store(PotTaper::law(kLevelTaper, value), std::memory_order_relaxed);
            outputGain_.store(compressorKnobGain(value, -6.0f, 12.0f), std::memory_order_relaxed);
            break;
        case kTone:
            designCompressorTone(tone_, value);
            break;
        case kAttack:
            setAttackTime(compressorAttackTime(value));
            break;
        default: {
            const float db = (1.0f - limitToUnit(value)) * 20.0f - 30.0f;
            const float d = static_cast<float>(std::pow(10.0, db / 20.0));
            thresholdLin_.store(d, std::memory_order_relaxed);
            makeupLevel_.store(makeupOf(d), std::memory_order_relaxed);
            break;
        }
    }
}

void FxBlueComp::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdLin = thresholdLin_.load(std::memory_order_relaxed);
    const float makeup = makeupLevel_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    float envelope = envelope_;
    float gain = gain_;
    float threshold = smoothedThreshold_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        threshold = glideStep(threshold, thresholdLin);
        envelope = followPeak(envelope, x, attack, release);
        gain = threshold > envelope ? 1.0f : (threshold / envelope + kKneeOffset) * kKneeScale;
        out[i] = static_cast<float>(static_cast<double>(gain * x * makeup) * kOutputLift);
    }
    envelope_ = envelope;
    gain_ = gain;
    smoothedThreshold_ = threshold;
    tone_.process(out, out, n);
    level_.target = levelTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(level_, out, out, n);
}
