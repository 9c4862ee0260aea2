#include "dsp/pedals/dynamics/BasicCompressor.h"

#include <cmath>

#include "dsp/framework/UnitRange.h"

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
    const float db = voicing_.thresholdAtZeroDb + voicing_.thresholdSlopeDb * v;
    const float linear = static_cast<float>(std::pow(10.0, db / 20.0));
    thresholdLin_.store(linear, std::memory_order_relaxed);
    thresholdDb_.store(static_cast<float>(20.0 * std::log10(static_cast<double>(linear))), std::memory_order_relaxed);
    const float exponent = static_cast<float>(0.9 * v + 0.1);
    ratio_.store(static_cast<float>(std::pow(10.0, voicing_.ratioScale * exponent)), std::memory_order_relaxed);
}

void BasicCompressor::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void BasicCompressor::processChain(const float* in, float* out, int32_t n) noexcept {
    const float e = linearGainExponent(ratio_.load(std::memory_order_relaxed));
    const float thresholdLin = thresholdLin_.load(std::memory_order_relaxed);
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float makeupLevel = makeupLevel_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    float envelope = envelope_;
    float gain = gain_;
    float makeup = smoothedMakeup_;
    float smoothedDb = smoothedThresholdDb_;
    GlidedThresholdLevel thresholdLevel = thresholdLevel_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        makeup = glideStep(makeup, makeupLevel);
        smoothedDb = glideStep(smoothedDb, thresholdDb);
        envelope = followPeak(envelope, x, attack, release);
        gain = linearGain(envelope, thresholdLin, smoothedDb, e, thresholdLevel);
        out[i] = gain * x * makeup;
    }
    envelope_ = envelope;
    gain_ = gain;
    smoothedMakeup_ = makeup;
    smoothedThresholdDb_ = smoothedDb;
    thresholdLevel_ = thresholdLevel;
}
