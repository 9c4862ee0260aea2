#pragma once

#include <cstdint>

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

// One coefficient set of the curve: numerator c0..c2, denominator d0..d2.
// The pedals that clip harder keep the common denominator, and so its pole,
// and scale the numerator (the OCD distortion by 3, the guitar muff by 2).
struct DriveCurveRecord {
    float c0, c1, c2;
    float d0, d1, d2;
};

// The common set.
inline constexpr DriveCurveRecord kDriveCurve{
    .c0 = 0.0f, .c1 = 0.5f, .c2 = -0.141477108f,
    .d0 = 0.00118727877f, .d1 = 0.26020661f, .d2 = -0.0825595036f,
};

// Stores the coefficients and the gains into a curve record. Its offset and
// limits are left alone: the curve never reads them.
void setDriveCurve(AudioNonLinearCurve& curve, float inputGain, float outputGain = 1.0f) noexcept;
// The same with a set of the pedal's own; read through processDriveCurve it
// keeps the bound, which lies below the pole of every set on the common
// denominator.
void setDriveCurve(AudioNonLinearCurve& curve, const DriveCurveRecord& record, float inputGain,
                   float outputGain = 1.0f) noexcept;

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

// The inverting, asymmetric clipper of the OCD overdrives, the muffs and the
// fuzzes: two rational cubics, split at x = −0.0178, that swing from
// +0.9614693 to −1.5114557 within a few thousandths of the resting point.
// Set 1 rests at −0.8271382 for x = 0 and saturates below x ≈ −0.001836 and
// above x ≈ 0.000735; set 2 is the same shape lifted (−1.2006844 at rest,
// saturated below −0.001537 and above 0.000228). Both cross zero near
// x = −0.000864. The owners' DC blockers or output high-passes take the
// resting offset away.
//
//   x ≥ −0.0178:  y = (p3·x³ − (p2·x² + p1·x + p0)) / (x³ + 0.3452147·x² + 0.031581562·x + 0.0015523516)
//   otherwise:    y = (q3·x³ + q2·x² + q1·x + q0) / (x³ + 0.06514285·x² + 0.0014031287·x + 9.738695e−6)
//   then y is held to −1.5114557..0.9614693.
//
// Arithmetic in float; the branch test and the two limit tests compare the
// float values in double. x is held to ±1 before the cubics: from about
// |x| = 7e12 on x³ would overflow to inf/inf = NaN, while from |x| ≈ 0.002 on
// the result is already one of the two limits, so nothing else changes.
enum class AsymmetricClipSet : uint8_t { one, two };

// p3 is negative: it enters as p3·x³ − (…), not negated again.
struct AsymmetricClipRecord {
    float p3, p2, p1, p0;
    float q3, q2, q1, q0;
};

inline constexpr AsymmetricClipRecord kAsymmetricClipSet1{
    .p3 = -46.85742f, .p2 = 4.6844487f, .p1 = 1.4908569f, .p0 = 0.0012840093f,
    .q3 = 29.80555f, .q2 = 1.9507203f, .q1 = 0.04233512f, .q0 = 0.0002977401f,
};
inline constexpr AsymmetricClipRecord kAsymmetricClipSet2{
    .p3 = -68.01884f, .p2 = 6.800006f, .p1 = 2.1641471f, .p0 = 0.0018638845f,
    .q3 = 43.26612f, .q2 = 2.8316908f, .q1 = 0.061454203f, .q0 = 0.00043220335f,
};

// The clipper over n samples in place.
void applyAsymmetricClip(float* x, int n, AsymmetricClipSet set) noexcept;
