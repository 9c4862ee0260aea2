/*
 * Turns four knob values into gains, a threshold and an attack time, and compresses each block
 * with them. Knob changes pass through apply into relaxed atomics; processChain loads those once
 * per block, works on local copies of the detector and the glided output gain, and stores both
 * back for the next block.
 */
#include "dsp/pedals/dynamics/fxKeeleyComp.h"

#include "dsp/pedals/dynamics/CompressorKnobs.h"

namespace {

// Used both for level_'s own taper and for the target computed in apply, so the two stay the same
// kind.
constexpr int32_t kLevelTaper = 3;

}  // namespace

fxKeeleyComp::fxKeeleyComp() : CompressorPedal<4>({0.6f, 0.7f, 0.4f, 0.5f}) {
    level_.setTaper(kLevelTaper);
    // The base constructor cannot reach this prepare.
    prepare();
}

void fxKeeleyComp::prepare() {
    setReleaseTime(kReleaseTime);
    reapply(std::array{kSustain, kInputGain, kAttack, kThreshold});
}

void fxKeeleyComp::apply(int32_t index, float value) noexcept {
    switch (index) {
        case kThreshold:
            thresholdDb_.store(compressorThresholdDb(value, 40.0f), std::memory_order_relaxed);
            break;
        case kSustain:
            // One knob feeds two stages: at 0.7 this gain is 36·0.7 − 9 = 16.2 dB, and the tapered
            // level is set beside it.
            outputGain_.store(compressorKnobGain(value, -9.0f, 36.0f), std::memory_order_relaxed);
            levelTarget_.store(PotTaper::law(kLevelTaper, value), std::memory_order_relaxed);
            break;
        case kAttack:
            setAttackTime(compressorAttackTime(value));
            break;
        default:
            inputGain_.store(compressorKnobGain(value, -12.0f, 24.0f), std::memory_order_relaxed);
            break;
    }
}

void fxKeeleyComp::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    const float inputGain = inputGain_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    const double slope = reductionSlope(kRatio);
    DecibelDetector detector = detector_;
    float output = smoothedOutput_;
    for (int32_t i = 0; i < n; ++i) {
        // Written back: the caller's input holds the gained signal afterwards.
        in[i] = in[i] * inputGain;
        const float x = in[i];
        output = glideStep(output, outputGain);
        out[i] = detector.step(x, thresholdDb, attack, release, slope) * x * output;
    }
    detector_ = detector;
    smoothedOutput_ = output;
    // level_ belongs to the audio thread, so apply leaves its target in an atomic and it is picked
    // up here.
    level_.target = levelTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(level_, out, out, n);
}
