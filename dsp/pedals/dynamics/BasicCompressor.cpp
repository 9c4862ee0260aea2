#include "dsp/pedals/dynamics/BasicCompressor.h"

#include <cmath>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/dynamics/CompressorKnobs.h"

BasicCompressor::BasicCompressor(const BasicCompressorVoicing& voicing)
    : CompressorPedal<2>({0.5f, 0.5f}), voicing_(voicing) {
    // The base constructor cannot reach this prepare.
    prepare();
}

void BasicCompressor::prepare() {
    setAttackTime(voicing_.attackTime);
    setReleaseTime(voicing_.releaseTime);
    reapply(std::array{kMakeup, kAmount});
}

void BasicCompressor::apply(int32_t index, float value) noexcept {
    const float v = limitToUnit(value);
    if (index == kMakeup) {
        makeupLevel_.store(static_cast<float>(std::pow(10.0, voicing_.makeupSpanDb * v / 20.0)),
                           std::memory_order_relaxed);
        return;
    }
    const LinearThreshold threshold = linearThreshold(voicing_.thresholdAtZeroDb + voicing_.thresholdSlopeDb * v);
    thresholdLin_.store(threshold.linear, std::memory_order_relaxed);
    thresholdDb_.store(threshold.db, std::memory_order_relaxed);
    ratio_.store(compressorAmountRatio(v, voicing_.ratioScale), std::memory_order_relaxed);
}

void BasicCompressor::processChain(float* in, float* out, int32_t n) noexcept {
    const LinearLaw law{thresholdLin_.load(std::memory_order_relaxed), thresholdDb_.load(std::memory_order_relaxed),
                        makeupLevel_.load(std::memory_order_relaxed),
                        linearGainExponent(ratio_.load(std::memory_order_relaxed)), attackCoef(), releaseCoef()};
    LinearDetector detector = detector_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        out[i] = detector.step(x, law) * x * detector.smoothedMakeup;
    }
    detector_ = detector;
}
