#include "dsp/pedals/dynamics/FxBassComp.h"

#include <cmath>

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

float bassOutputGain(float value) noexcept {
    return static_cast<float>(std::pow(10.0, 15.0 * static_cast<double>(limitToUnit(value)) / 20.0));
}

}  // namespace

FxBassComp::FxBassComp() : CompressorPedal<2>({1.0f, 0.0f}) {
    reapply(std::array{kCompression, kOutputGain});
    // The base constructor cannot reach this prepare.
    prepare();
}

void FxBassComp::prepare() {
    setAttackTime(kAttackTime);
    setReleaseTime(kReleaseTime);
}

void FxBassComp::setParameter(int32_t index, float value) {
    CompressorPedal<2>::setParameter(index, index == kCompression ? limitToUnit(value) : value);
}

void FxBassComp::apply(int32_t index, float value) noexcept {
    const float v = limitToUnit(value);
    if (index == kOutputGain) {
        outputGain_.store(bassOutputGain(v), std::memory_order_relaxed);
        return;
    }
    ratio_.store(4.0f * v + 1.0f, std::memory_order_relaxed);
    const float db = 6.0f - 31.0f * v;
    thresholdDb_.store(db, std::memory_order_relaxed);
    thresholdLin_.store(std::pow(10.0f, db / 20.0f), std::memory_order_relaxed);
}

std::wstring FxBassComp::getParameterText(int32_t index) {
    if (index == kOutputGain) {
        const double db = 20.0 * std::log10(static_cast<double>(bassOutputGain(storedValue(kOutputGain))));
        return formatWString(L"%1.1fdB", db);
    }
    return CompressorPedal<2>::getParameterText(index);
}

void FxBassComp::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    const double slope = reductionSlope(ratio_.load(std::memory_order_relaxed));
    DecibelDetector detector = detector_;
    float output = smoothedOutput_;
    float total = totalGain_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        output = glideStep(output, outputGain);
        total = output * detector.step(x, thresholdDb, attack, release, slope);
        out[i] = total * x;
    }
    detector_ = detector;
    smoothedOutput_ = output;
    totalGain_ = total;
}
