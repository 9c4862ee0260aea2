#pragma once

#include "dsp/pedals/drive/TS9Overdrive.h"

// The TS9 distortion: a smoothed drive gain (pot kind 1) into the clipper,
// one anti-aliasing FIR after it, the TS9's 720 Hz high-pass and 723 Hz
// low-pass, and a dry/wet mix. Tone records for 44100, 32000 and 22050 Hz
// only: at other rates it keeps the record it has. Registered as
// "DistortionTS9".
//
//   0 drive 0.6: pot kind 1
//   1 tone  0.5: the tone rows
//   2 mix   0.5: wet share
//   3 (none) 1.0: stored and returned; nothing in the chain reads it
inline constexpr TS9Voicing kDistortionTS9Voicing{
    .parameterCount = 4,
    .defaults = {0.6f, 0.5f, 0.5f, 1.0f},
    .driveIsFactor = false,
    .antiAliasBeforeClip = false,
    .clipInputGain = 1.0f,
    .highPassRadians = 4523.8935470581055,  // 720 Hz
    .lowPassHz = 723.0f,
    .toneRates = 3,
};

class fxDistortionTS9 final : public TS9Overdrive {
public:
    fxDistortionTS9() : TS9Overdrive(kDistortionTS9Voicing) {}
};
