#include "dsp/framework/BandCompressor.h"

#include <cmath>

namespace {

float knob(float x) noexcept {
    if (!(x > 0.0f))  // also NaN
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// Below this the detector counts as silent, so the gain law never divides by zero.
constexpr float kEnvelopeFloor = 1e-5f;

}  // namespace

BandCompressor::BandCompressor() {
    setThresholdDb(0.0f);
    smoothedThresholdDb_ = 0.0f;
    setAttack(0.0f);
    setRelease(0.0f);
}

float BandCompressor::coefficient(float seconds) const noexcept {
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(seconds) * sampleRate_)));
}

void BandCompressor::setAttack(float x) noexcept {
    attackTime_ = (99.5f * knob(x) + 0.5f) / 1000.0f;
    attackCoef_ = coefficient(attackTime_);
}

void BandCompressor::setRelease(float x) noexcept {
    releaseTime_ = (1980.0f * knob(x) + 20.0f) / 1000.0f;
    releaseCoef_ = coefficient(releaseTime_);
}

void BandCompressor::setThresholdDb(float db) noexcept {
    thresholdDb_ = db;
    thresholdLin_ = static_cast<float>(std::pow(10.0, db / 20.0));
}

void BandCompressor::setThreshold(float x) noexcept { setThresholdDb(26.0f * knob(x) - 20.0f); }

void BandCompressor::setThresholdWide(float x) noexcept { setThresholdDb(60.0f * knob(x) - 60.0f); }

void BandCompressor::setRatio(float x) noexcept { ratio_ = static_cast<float>(std::pow(10.0, knob(x))); }

void BandCompressor::setMakeup(float x) noexcept {
    makeupTarget_ = static_cast<float>(std::pow(10.0, (24.0f * knob(x) - 12.0f) / 20.0));
}

void BandCompressor::setSampleRate(float fs) noexcept {
    if (fs > 0.0f && std::isfinite(fs))
        sampleRate_ = fs;
}

void BandCompressor::process(const float* in, float* out, int n) noexcept {
    if (n <= 0 || !in || !out)
        return;
    // The exponent of the gain law, once per call: a ratio change lands at the next block.
    const float ratio = ratio_ > 0.0f ? ratio_ : 1.0f;
    const float e = static_cast<float>(1.0 / ratio - 1.0);
    const float thresholdLin = thresholdLin_;
    const float thresholdDb = thresholdDb_;
    const float makeupTarget = makeupTarget_;
    const float attack = attackCoef_;
    const float release = releaseCoef_;
    float envelope = envelope_;
    float makeup = makeup_;
    float smoothedDb = smoothedThresholdDb_;
    float gain = gain_;
    float total = totalGain_;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        makeup = static_cast<float>(makeup + static_cast<double>(makeupTarget - makeup) * 0.01);
        smoothedDb = static_cast<float>(smoothedDb + static_cast<double>(thresholdDb - smoothedDb) * 0.01);
        envelope = envelope - envelope * release;
        const float a = std::fabs(x);
        if (a > envelope)  // false for NaN: it never enters the envelope
            envelope = envelope + (a - envelope) * attack;
        const float d = envelope < kEnvelopeFloor ? kEnvelopeFloor : envelope;
        if (thresholdLin > d)
            gain = 1.0f;
        else
            gain = std::pow(d / std::pow(10.0f, smoothedDb / 20.0f), e);
        total = makeup * gain;
        out[i] = total * x;
    }
    envelope_ = envelope;
    makeup_ = makeup;
    smoothedThresholdDb_ = smoothedDb;
    gain_ = gain;
    totalGain_ = total;
}

float BandCompressor::getGainReductionDb() const noexcept {
    return 20.0f * std::log10(totalGain_);
}
