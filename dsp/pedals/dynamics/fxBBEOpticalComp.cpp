/*
 * Knob changes are converted by apply into linear factors held in relaxed atomics, which
 * processChain gathers into one law at the start of a block. The detector then carries the
 * envelope and glides from sample to sample and from block to block.
 */
#include "dsp/pedals/dynamics/fxBBEOpticalComp.h"

#include <cmath>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/dynamics/CompressorKnobs.h"

namespace {

// Exactly 0.5 counts as on. Factor and text share this test, so the label cannot disagree with the
// sound.
bool padOn(float value) noexcept { return !(limitToUnit(value) < 0.5f); }

}  // namespace

fxBBEOpticalComp::fxBBEOpticalComp() : CompressorPedal<3>({0.5f, 0.5f, 0.0f}) {
    // Needed here because prepare applies only the output level and the compression again.
    apply(kInputPad, storedValue(kInputPad));
    // The base constructor cannot reach this prepare.
    prepare();
}

void fxBBEOpticalComp::prepare() {
    setAttackTime(kAttackTime);
    setReleaseTime(kReleaseTime);
    reapply(std::array{kOutputLevel, kCompression});
}

void fxBBEOpticalComp::apply(int32_t index, float value) noexcept {
    const float v = limitToUnit(value);
    switch (index) {
        case kOutputLevel:
            // Knob 0 gives −6 dB, a factor of about 0.501; 0.5 gives 1 and 1 gives about 1.995.
            outputGain_.store(static_cast<float>(std::pow(10.0, (12.0 * v - 6.0) / 20.0)), std::memory_order_relaxed);
            break;
        case kCompression: {
            // Threshold and ratio move together: at v = 0.25 the threshold is −9 dB and the ratio
            // 10^0.8125, about 6.5.
            const LinearThreshold threshold = linearThreshold((1.0 - v) * 36.0 - 36.0);
            thresholdLin_.store(threshold.linear, std::memory_order_relaxed);
            thresholdDb_.store(threshold.db, std::memory_order_relaxed);
            ratio_.store(compressorAmountRatio(v, 2.5), std::memory_order_relaxed);
            break;
        }
        // Every index other than 0 and 1 lands here.
        default:
            inputPad_.store(padOn(value) ? kPadFactor : 1.0f, std::memory_order_relaxed);
            break;
    }
}

std::wstring fxBBEOpticalComp::getParameterText(int32_t index) {
    if (index == kInputPad)
        return padOn(storedValue(kInputPad)) ? L"-15dB" : L"0dB";
    return CompressorPedal<3>::getParameterText(index);
}

void fxBBEOpticalComp::processChain(float* in, float* out, int32_t n) noexcept {
    const LinearLaw law{thresholdLin_.load(std::memory_order_relaxed), thresholdDb_.load(std::memory_order_relaxed),
                        outputGain_.load(std::memory_order_relaxed),
                        linearGainExponent(ratio_.load(std::memory_order_relaxed)), attackCoef(), releaseCoef()};
    const float pad = inputPad_.load(std::memory_order_relaxed);
    // The loop runs on a local copy, which has to be stored again afterwards, or each block would
    // start from the same old envelope and glide.
    LinearDetector detector = detector_;
    for (int32_t i = 0; i < n; ++i) {
        // Written back: the caller's input holds the padded signal afterwards.
        in[i] = in[i] * pad;
        const float x = in[i];
        out[i] = detector.step(x, law) * x * detector.smoothedMakeup;
    }
    detector_ = detector;
}
