/*
 * Maps knob positions to the constants of a gain law and applies that law sample by sample. The
 * setters only store values; process gathers them into one LinearLaw, steps a detector through the
 * block and keeps its state, so the envelope and glides run on across calls. Attack and release
 * coefficients are worked out from the sample rate held at the moment their setter runs.
 */
#include "dsp/framework/BandCompressor.h"

#include <cmath>

#include "dsp/framework/CompressorRules.h"

namespace {

float knob(float x) noexcept {
    if (!(x > 0.0f))  // also NaN
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

}  // namespace

// The member initialisers have already set sampleRate_ to 44100, so both time coefficients are
// valid here; knob 0 gives 0.5 ms attack and 20 ms release.
BandCompressor::BandCompressor() {
    setThresholdDb(0.0f);
    setAttack(0.0f);
    setRelease(0.0f);
}

float BandCompressor::coefficient(float seconds) const noexcept {
    return compressorTimeCoefficient(seconds, sampleRate_);
}

void BandCompressor::setAttack(float x) noexcept {
    // Milliseconds to seconds: knob 0.5 gives 50.25 ms, stored as 0.05025.
    attackTime_ = (99.5f * knob(x) + 0.5f) / 1000.0f;
    attackCoef_ = coefficient(attackTime_);
}

void BandCompressor::setRelease(float x) noexcept {
    releaseTime_ = (1980.0f * knob(x) + 20.0f) / 1000.0f;
    releaseCoef_ = coefficient(releaseTime_);
}

void BandCompressor::setThresholdDb(float db) noexcept {
    thresholdDb_ = db;
    // Kept in both forms because the law takes both; −20 dB gives 0.1.
    thresholdLin_ = static_cast<float>(std::pow(10.0, db / 20.0));
}

void BandCompressor::setThreshold(float x) noexcept { setThresholdDb(26.0f * knob(x) - 20.0f); }

void BandCompressor::setThresholdWide(float x) noexcept { setThresholdDb(60.0f * knob(x) - 60.0f); }

// Exponential, so equal knob steps multiply the ratio equally: 0.5 gives about 3.16.
void BandCompressor::setRatio(float x) noexcept { ratio_ = static_cast<float>(std::pow(10.0, knob(x))); }

void BandCompressor::setMakeup(float x) noexcept {
    // The middle of the knob is 0 dB, a gain of 1.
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
    const LinearLaw law{thresholdLin_, thresholdDb_, makeupTarget_, linearGainExponent(ratio), attackCoef_,
                        releaseCoef_};
    // The loop works on local copies; without the write-back after it, each block would restart
    // from the old envelope and glides.
    LinearDetector detector = detector_;
    float total = totalGain_;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        const float gain = detector.step(x, law);
        total = detector.smoothedMakeup * gain;
        out[i] = total * x;
    }
    detector_ = detector;
    totalGain_ = total;
}

float BandCompressor::getGainReductionDb() const noexcept {
    return 20.0f * std::log10(totalGain_);
}
