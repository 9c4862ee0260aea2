#pragma once

#include "dsp/pedals/drive/TS9Overdrive.h"

// The Tellan overdrive: the TS9 distortion's chain opened up, with a 250 Hz
// input high-pass that keeps more low end and a 1750 Hz output low-pass that
// keeps more bite. Tone records for 44100, 32000, 22050, 48000, 88200 and
// 96000 Hz. Registered as "OverdriveTellan".
//
//   0 drive 0.6: pot kind 1
//   1 tone  0.5: the tone rows
//   2 mix   0.6: wet share
inline constexpr TS9Voicing kOverdriveTellanVoicing{
    .parameterCount = 3,
    .defaults = {0.6f, 0.5f, 0.6f, 0.0f},
    .driveIsFactor = false,
    .antiAliasBeforeClip = false,
    .clipInputGain = 1.0f,
    .highPassRadians = 1570.7963705062866,  // 250 Hz
    .lowPassHz = 1750.0f,
    .toneRates = 6,
};

class fxOverdriveTellan final : public TS9Overdrive {
public:
    fxOverdriveTellan() : TS9Overdrive(kOverdriveTellanVoicing) {}
};
