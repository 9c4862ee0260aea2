#include "dsp/pedals/dynamics/FxComp.h"

#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/dynamics/CompressorKnobs.h"

namespace {

constexpr int32_t kMixTaper = 5;

}  // namespace

FxComp::FxComp() : CompressorPedal<5>({0.7f, 0.4f, 0.6f, 0.48f, 0.6f}) {
    apply(kMix, storedValue(kMix));
    // The base constructor cannot reach this prepare.
    prepare();
}

void FxComp::prepare() {
    setReleaseTime(kReleaseTime);
    reapply(std::array{kOutput, kTone, kAttack, kThreshold});
}

void FxComp::apply(int32_t index, float value) noexcept {
    switch (index) {
        case kMix:
            mix_.store(PotTaper::law(kMixTaper, value), std::memory_order_relaxed);
            break;
        case kAttack:
            setAttackTime(compressorAttackTime(value));
            break;
        case kOutput:
            outputGain_.store(compressorKnobGain(value, -12.0f, 24.0f), std::memory_order_relaxed);
            break;
        case kTone:
            designCompressorTone(tone_, value);
            break;
        default:
            thresholdDb_.store(compressorThresholdDb(value, 36.0f), std::memory_order_relaxed);
            break;
    }
}

void FxComp::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    const double slope = reductionSlope(kRatio);
    DecibelDetector detector = detector_;
    for (int32_t i = 0; i < n; ++i)
        out[i] = detector.step(in[i], thresholdDb, attack, release, slope) * in[i];
    detector_ = detector;
    tone_.process(out, out, n);
    const float mix = mix_.load(std::memory_order_relaxed);
    const float dry = 1.0f - mix;
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] = (dry * in[i] + mix * out[i]) * outputGain;
}
