#pragma once

#include <cmath>
#include <limits>

// The building rules every compressor of the program shares, so that they
// all time, detect and glide alike and a preset moved from one to another
// reacts the same way:
//
//   - the time constant: a time in seconds becomes a per-sample coefficient;
//   - the peak follower: release first, then attack when the level is above;
//   - the glide: a smoothed copy moves 1 % of the way to its target per
//     sample, before that sample's detector step;
//   - two gain computers: the decibel one (a level in dB against a threshold
//     in dB) and the linear one (the envelope against a linear threshold,
//     raised to 1/ratio − 1).
//
// The precision of each step is part of the sound: where a step says double
// it is computed in double and stored as float. Steps whose precision is free
// use float.

// --- time constant -----------------------------------------------------------

// 1 − exp(−1/(t·fs)): the product in float, the division and the exponential
// in double, the result stored as float. Owners pass the shared sample rate
// (or their own copy of it) and compute it again when the rate changes.
inline float compressorTimeCoefficient(float seconds, float sampleRate) noexcept {
    const float samples = seconds * sampleRate;
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(samples)));
}

// --- peak follower -----------------------------------------------------------

// The attack half of the peak follower, for an owner with a release of its
// own: taken only when |x| is strictly above the envelope, so a NaN sample
// never enters it.
inline float attackPeak(float envelope, float x, float attackCoef) noexcept {
    const float a = std::fabs(x);
    if (a > envelope)
        envelope = envelope + (a - envelope) * attackCoef;
    return envelope;
}

// One sample of the peak follower. The release always runs, also on a sample
// that then attacks; the attack is taken only when |x| is strictly above the
// decayed envelope, so a NaN sample never enters it. The envelope has no
// floor and is never reset by the compressors.
inline float followPeak(float envelope, float x, float attackCoef, float releaseCoef) noexcept {
    return attackPeak(envelope - envelope * releaseCoef, x, attackCoef);
}

// --- glide -------------------------------------------------------------------

inline constexpr double kCompressorGlide = 0.01;

// One sample of a glide: s + (t − s)·0.01, the difference in float, the step
// and the sum in double, stored as float. In float it stalls a few ulp short
// of its target (toward 1.0 it stops at 0.99999702 after about 1250 samples)
// and then no longer moves.
inline float glideStep(float smoothed, float target) noexcept {
    return static_cast<float>(smoothed + static_cast<double>(target - smoothed) * kCompressorGlide);
}

// --- decibel gain computer ---------------------------------------------------

// Below this envelope the level reads as the floor, so log10 never sees 0.
inline constexpr float kDetectorSilentEnvelope = 0.00001f;
inline constexpr float kDetectorFloorDb = -100.0f;

// 20·log10(envelope), exactly −100 below 0.00001.
inline float detectorLevelDb(float envelope) noexcept {
    return envelope < kDetectorSilentEnvelope ? kDetectorFloorDb : 20.0f * std::log10(envelope);
}

// 1/ratio − 1 in double: the slope of the reduction above the threshold.
// A compressor with a fixed ratio computes it once.
inline double reductionSlope(float ratio) noexcept { return 1.0 / static_cast<double>(ratio) - 1.0; }

// The reduction in dB. The decision uses the target threshold, the amount the
// smoothed one: while the smoothed threshold still glides down from 0 dB, the
// "reduction" can briefly be positive, a boost right after construction.
// Computed in double, stored as float.
inline float decibelReduction(float levelDb, float thresholdDb, float smoothedThresholdDb, double slope) noexcept {
    if (thresholdDb > levelDb)
        return 0.0f;
    return static_cast<float>((static_cast<double>(levelDb) - static_cast<double>(smoothedThresholdDb)) * slope);
}

// 10^(dB/20); 0 dB is exactly 1 without a power.
inline float decibelsToGain(float db) noexcept { return db == 0.0f ? 1.0f : std::pow(10.0f, db / 20.0f); }

// The running state of a compressor on the decibel gain computer. An owner
// copies it into a local for a block's loop and back at the end.
struct DecibelDetector {
    float levelDb = -96.0f;  // level of the last sample (−96 before the first)
    float envelope = 0.0f;
    float gain = 1.0f;
    float reductionDb = 0.0f;
    float smoothedThresholdDb = 0.0f;  // glides toward the target threshold

    // One sample: the threshold's glide, the peak follower on x, then the
    // gain computer. Returns the sample's gain. An owner glides its other
    // values (an output gain) before calling it.
    float step(float x, float thresholdDb, float attackCoef, float releaseCoef, double slope) noexcept {
        smoothedThresholdDb = glideStep(smoothedThresholdDb, thresholdDb);
        envelope = followPeak(envelope, x, attackCoef, releaseCoef);
        return computeGain(thresholdDb, slope);
    }

    // The gain computer alone, on the envelope as it stands: for an owner
    // that glides the threshold and follows the peak in its own way.
    float computeGain(float thresholdDb, double slope) noexcept {
        levelDb = detectorLevelDb(envelope);
        reductionDb = decibelReduction(levelDb, thresholdDb, smoothedThresholdDb, slope);
        gain = decibelsToGain(reductionDb);
        return gain;
    }
};

// --- linear gain computer ----------------------------------------------------

// (1/ratio − 1) in double, stored as float: the exponent of the linear law,
// formed once per block, so a ratio change lands at the next block.
inline float linearGainExponent(float ratio) noexcept {
    return static_cast<float>(1.0 / static_cast<double>(ratio) - 1.0);
}

// 10^(dB/20) in float for a threshold that glides: computed again only when
// the threshold moved, which it stops doing once its glide has stalled.
class GlidedThresholdLevel {
public:
    float operator()(float db) noexcept {
        if (!(db == db_)) {
            db_ = db;
            level_ = std::pow(10.0f, db / 20.0f);
        }
        return level_;
    }

private:
    float db_ = std::numeric_limits<float>::quiet_NaN();
    float level_ = 1.0f;
};

// The linear law: with d the envelope raised to 0.00001, gain 1 while the
// linear threshold is above d, else (d / 10^(smoothedThresholdDb/20))^e,
// both powers in float.
inline float linearGain(float envelope, float thresholdLin, float smoothedThresholdDb, float exponent,
                        GlidedThresholdLevel& thresholdLevel) noexcept {
    const float d = envelope < kDetectorSilentEnvelope ? kDetectorSilentEnvelope : envelope;
    if (thresholdLin > d)
        return 1.0f;
    return std::pow(d / thresholdLevel(smoothedThresholdDb), exponent);
}

// What a compressor on the linear law reads once per block.
struct LinearLaw {
    float thresholdLin;
    float thresholdDb;  // target of the threshold's glide
    float makeupLevel;  // target of the make-up's glide
    float exponent;     // linearGainExponent of the ratio
    float attackCoef;
    float releaseCoef;
};

// The running state of a compressor on the linear law, with a glided make-up.
// An owner copies it into a local for a block's loop and back at the end.
struct LinearDetector {
    float envelope = 0.0f;
    float gain = 1.0f;
    float smoothedMakeup = 0.0f;       // from 0: a new compressor fades in
    float smoothedThresholdDb = 0.0f;  // from 0 dB
    GlidedThresholdLevel thresholdLevel;

    // One sample: the make-up's and the threshold's glides, the peak follower
    // on x, then the law. Returns the sample's gain; the owner applies it and
    // smoothedMakeup in its own order.
    float step(float x, const LinearLaw& law) noexcept {
        smoothedMakeup = glideStep(smoothedMakeup, law.makeupLevel);
        smoothedThresholdDb = glideStep(smoothedThresholdDb, law.thresholdDb);
        envelope = followPeak(envelope, x, law.attackCoef, law.releaseCoef);
        gain = linearGain(envelope, law.thresholdLin, smoothedThresholdDb, law.exponent, thresholdLevel);
        return gain;
    }
};
