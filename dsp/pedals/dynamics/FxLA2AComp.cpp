/*
 * Compresses a mono signal with a decibel detector, then scales it by a gliding level. apply turns
 * knob positions into atomics, and processChain loads them once per block, so a knob change waits
 * for the next block. prepare supplies the attack and release coefficients that the detector uses.
 */
#include "dsp/pedals/dynamics/FxLA2AComp.h"

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/dynamics/CompressorKnobs.h"

namespace {

constexpr int32_t kLevelTaper = 3;
constexpr double kOutputFactor = 2.0;

}  // namespace

FxLA2AComp::FxLA2AComp() : CompressorPedal<3>({0.0f, 0.75f, 0.4f}) {
    level_.setTaper(kLevelTaper);
    reapply(std::array{kCompressLimit, kGain, kPeakReduction});
    // The base constructor cannot reach this prepare.
    prepare();
}

void FxLA2AComp::prepare() {
    setAttackTime(kAttackTime);
    setReleaseTime(kReleaseTime);
}

void FxLA2AComp::apply(int32_t index, float value) noexcept {
    const float v = limitToUnit(value);
    switch (index) {
        case kCompressLimit:
            // The comparison is strict: exactly 0.5 still gives 2.5.
            ratio_.store(v > 0.5f ? 8.0f : 2.5f, std::memory_order_relaxed);
            break;
        case kGain:
            levelTarget_.store(PotTaper::law(kLevelTaper, v), std::memory_order_relaxed);
            break;
        // Every index other than the two above sets the threshold. At 0.4 it is 0.6·20 − 20 = −8
        // dB.
        default: {
            const LinearThreshold threshold = linearThreshold((1.0 - v) * 20.0 - 20.0);
            thresholdLin_.store(threshold.linear, std::memory_order_relaxed);
            thresholdDb_.store(threshold.db, std::memory_order_relaxed);
            break;
        }
    }
}

void FxLA2AComp::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    const double slope = reductionSlope(ratio_.load(std::memory_order_relaxed));
    // The loop works on a local copy; storing it back afterwards carries the detector's state into
    // the next block.
    DecibelDetector detector = detector_;
    for (int32_t i = 0; i < n; ++i) {
        // The input is read before the output is written, so this loop also works when both are
        // one buffer.
        const float x = in[i];
        out[i] = static_cast<float>(detector.step(x, thresholdDb, attack, release, slope) * x * kOutputFactor);
    }
    detector_ = detector;
    level_.target = levelTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(level_, out, out, n);
}
