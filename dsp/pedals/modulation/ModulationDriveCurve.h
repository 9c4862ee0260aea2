#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltOnePole.h"

// The soft, slightly asymmetric drive of the modulation pedals with a drive
// stage in front (the six/twelve-stage phaser, the ring modulator): a quartic
// over the input halved and clamped to −0.4534 … 0.4966, doubled again. It
// inverts, has a small-signal gain of −1.3 and reaches about ±1.13 at the
// clamps. c0 is 0, so silence stays silence: the fields are set directly,
// since selecting a built-in curve would re-zero c0 at the offset.
inline void setModulationDriveCurve(AudioNonLinearCurve& curve) noexcept {
    curve.inGain = 0.5f;
    curve.offset = 0.0f;
    curve.lo = -0.4534f;
    curve.hi = 0.4966f;
    curve.c0 = 0.0f;
    curve.c1 = -1.3f;
    curve.c2 = -1.1f;
    curve.c3 = 1.8f;
    curve.c4 = 2.166f;
    curve.outGain = 2.0f;
}

// The high-pass coefficient of that drive stage: 20 Hz, exp(−2π·20/fs)
// with the single-precision 2π, in double. It keeps DC and subsonic rumble
// out of the drive.
inline float modulationDriveHighPass(float fs) noexcept {
    return static_cast<float>(std::exp(-125.66370964050293 / static_cast<double>(fs)));
}

// The drive stage over a block, in place on x: the level, the one-pole
// high-pass, then the curve.
inline void runModulationDrive(float* x, int32_t n, float level, FiltOnePole& highPass,
                               AudioNonLinearCurve& curve) noexcept {
    for (int32_t i = 0; i < n; ++i)
        x[i] *= level;
    highPass.processHighPass(x, x, n);
    curve.processPolynomialAlt(x, x, n);
}
