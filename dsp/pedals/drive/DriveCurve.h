#pragma once

#include "dsp/framework/AudioNonLinearCurve.h"

// The clipping curve that nearly every drive pedal shares: the odd-symmetric
// rational function of AudioNonLinearCurve::processRationalSymmetric with one
// coefficient set,
//
//   y = sign(x)·(0.5·a − 0.141477108·a²) / (0.00118727877 + 0.26020661·a − 0.0825595036·a²),
//   a = |x|·input gain,
//
// a soft knee with a slope of about 421 at 0, 1.84 at a = 0.1, 2.0 at a = 1
// and 2.27 at a = 2. Its denominator reaches 0 at a ≈ 3.1563, where the
// output would explode and then change sign; one infinite sample would leave
// every filter after it NaN for good. The curve is therefore read at
// a ≤ kDriveCurveLimit (3.0, where it is still rising, f(3) ≈ 5.85): a hard
// ceiling only very hot signals reach. Below it the results are those of
// processRationalSymmetric bit for bit. Each pedal chooses only the gains.
inline constexpr float kDriveCurveLimit = 3.0f;

// Stores the coefficients and the gains into a curve record. Its offset and
// limits are left alone: the curve never reads them.
void setDriveCurve(AudioNonLinearCurve& curve, float inputGain, float outputGain = 1.0f) noexcept;

// The curve over n samples in single precision, a limited to kDriveCurveLimit.
// in may equal out.
void processDriveCurve(const AudioNonLinearCurve& curve, const float* in, float* out, int n) noexcept;

// The inverting, slightly asymmetric stage of the boosters and the valve-tone
// drive: AudioNonLinearCurve::processRational, u = x·input gain + offset
// limited to lo..hi (lo compared first), then
//
//   y = float((c0 + c1·u) / (1 + d1·u + d2·u²))·output gain, in double.
//
// The offset of 0.2 biases the stage like a valve's grid: at rest it gives
// about 0.0549, which the owners' DC blockers take away. The denominator has
// no zero inside lo..hi, so the stage needs no guard of its own.
struct RationalStageCurve {
    float offset, lo, hi;
    float c0, c1, d1, d2;
};

// The boosters' stage: −1.0 exactly at hi, 0.9663435 at lo.
inline constexpr RationalStageCurve kBoosterCurve{
    .offset = 0.2f, .lo = -0.60028f, .hi = 1.0f,
    .c0 = 0.49206388f, .c1 = -2.206259f, .d1 = -0.6478665f, .d2 = 1.3620616f,
};

// The valve-tone stage: the boosters' curve but for d2, which ends it at
// −0.999996 at hi and 0.9663422 at lo. Kept apart on purpose: the two d2 are
// different floats.
inline constexpr RationalStageCurve kValveToneCurve{
    .offset = 0.2f, .lo = -0.600279987f, .hi = 1.0f,
    .c0 = 0.49206388f, .c1 = -2.20625901f, .d1 = -0.647866488f, .d2 = 1.36206841f,
};

// Stores a stage record with its input gain and an output gain of 1; d0 is
// set to 1 for the record's sake (processRational never reads it).
void setRationalStage(AudioNonLinearCurve& curve, const RationalStageCurve& record, float inputGain) noexcept;

// 10^exponent in double, stored as float: the stages' input gains
// (10^0.15 = 1.41253757, 10^0.3 = 1.99526227).
float decadeGain(double exponent) noexcept;
