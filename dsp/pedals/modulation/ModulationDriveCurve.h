#pragma once

#include "dsp/framework/AudioNonLinearCurve.h"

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
