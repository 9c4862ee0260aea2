#include "dsp/pedals/dynamics/FxBlueCompVesk.h"

#include "dsp/pedals/dynamics/CompressorKnobs.h"

FxBlueCompVesk::FxBlueCompVesk() : CompressorPedal<4>({0.6f, 0.48f, 0.4f, 0.6f}) {
    // The base constructor cannot reach this prepare.
    prepare();
}

void FxBlueCompVesk::prepare() {
    setReleaseTime(kReleaseTime);
    reapply(std::array{kOutput, kTone, kAttack, kThreshold});
}

void FxBlueCompVesk::apply(int32_t index, float value) noexcept {
    switch (index) {
        case kOutput:
            outputGain_.store(compressorKnobGain(value, -9.0f, 30.0f), std::memory_order_relaxed);
            break;
        case kTone:
            designCompressorTone(tone_, value);
            break;
        case kAttack:
            setAttackTime(compressorAttackTime(value));
            break;
        default:
            thresholdDb_.store(compressorThresholdDb(value, 40.0f), std::memory_order_relaxed);
            break;
    }
}

void FxBlueCompVesk::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    const double slope = reductionSlope(kRatio);
    DecibelDetector detector = detector_;
    float output = smoothedOutput_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        output = glideStep(output, outputGain);
        out[i] = detector.step(x, thresholdDb, attack, release, slope) * x * output;
    }
    detector_ = detector;
    smoothedOutput_ = output;
    tone_.process(out, out, n);
}
