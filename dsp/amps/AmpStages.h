#pragma once

#include "dsp/framework/AudioNonLinearCurve.h"

// The 12AX7 record of the curve library, the triode behind the tube stages
// of the fixed guitar models.
inline constexpr int kTriodeCurve = 0;

// Fixes one tube stage of a model at construction: the operating point
// first, because selecting the curve re-zeroes it there (silence stays
// silence), then the drive into the stage and unit output gain.
inline void fixTriodeStage(AudioNonLinearCurve& stage, float drive, float offset) noexcept {
    stage.setOffset(offset);
    stage.selectCurve(kTriodeCurve);
    stage.setInputGain(drive);
    stage.setOutputGain(1.0f);
}
