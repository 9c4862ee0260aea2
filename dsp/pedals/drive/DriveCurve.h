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
