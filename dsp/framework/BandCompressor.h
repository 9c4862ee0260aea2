#pragma once

#include "dsp/framework/CompressorRules.h"

// The per-band compressor of the multiband compressors: a peak follower
// (instant decay first, then attack toward |x| when the signal is above it),
// a gain computed in the linear domain, and make-up gain, on the shared
// compressor rules (CompressorRules.h). The make-up and the
// threshold in dB glide 1 % per sample; the decision to compress uses the
// setter's linear threshold at once, while the gain uses the glided one,
// so a threshold move switches at the next sample and eases the gain in.
//
// A new compressor starts as if the threshold knob gave 0 dB, with ratio 1,
// the shortest attack and release at 44100 Hz, and a make-up of 0 that fades
// in when the owner sets one. setSampleRate is a plain store: owners re-run
// setAttack and setRelease after it.
class BandCompressor {
public:
    static constexpr float kMeterFloorDb = -96.0f;

    BandCompressor();

    // Knob setters: arguments are limited to 0..1 (NaN as 0).
    void setAttack(float x) noexcept;         // 0.5 .. 100 ms
    void setRelease(float x) noexcept;        // 20 ms .. 2 s
    void setThreshold(float x) noexcept;      // −20 .. +6 dB
    void setThresholdWide(float x) noexcept;  // −60 .. 0 dB
    void setRatio(float x) noexcept;          // 1 .. 10
    void setMakeup(float x) noexcept;         // −12 .. +12 dB

    void setRatioValue(float r) noexcept { ratio_ = r; }
    float getRatio() const noexcept { return ratio_; }
    void setMakeupValue(float g) noexcept { makeupTarget_ = g; }
    float getMakeup() const noexcept { return makeupTarget_; }
    // Ignored unless > 0 and finite.
    void setSampleRate(float fs) noexcept;
    float getSampleRate() const noexcept { return sampleRate_; }

    // n samples from in into out (in may equal out); n ≤ 0 does nothing.
    // A ratio ≤ 0 or NaN counts as 1. A NaN sample passes through but never
    // enters the envelope.
    void process(const float* in, float* out, int n) noexcept;
    void processAlt(const float* in, float* out, int n) noexcept { process(in, out, n); }

    // 20·log10 of the last sample's total gain, make-up included: −∞ before
    // the first sample (callers clamp it, for example at kMeterFloorDb).
    float getGainReductionDb() const noexcept;

    float thresholdLinear() const noexcept { return thresholdLin_; }
    float thresholdDb() const noexcept { return thresholdDb_; }
    float attackTime() const noexcept { return attackTime_; }
    float attackCoef() const noexcept { return attackCoef_; }
    float releaseTime() const noexcept { return releaseTime_; }
    float releaseCoef() const noexcept { return releaseCoef_; }
    float envelope() const noexcept { return detector_.envelope; }

private:
    void setThresholdDb(float db) noexcept;
    float coefficient(float seconds) const noexcept;

    float thresholdLin_ = 1.0f;
    float thresholdDb_ = 0.0f;
    float attackTime_ = 0.0f;
    float attackCoef_ = 0.0f;
    float releaseTime_ = 0.0f;
    float releaseCoef_ = 0.0f;
    float ratio_ = 1.0f;
    float makeupTarget_ = 0.0f;
    LinearDetector detector_;  // envelope, gain, smoothed make-up and threshold
    float totalGain_ = 0.0f;
    float sampleRate_ = 44100.0f;
};
