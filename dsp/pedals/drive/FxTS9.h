#pragma once

#include "dsp/pedals/drive/TS9Overdrive.h"

// The TS9 overdrive: drive is a plain gain factor on the input, the clipper
// sits between two anti-aliasing FIRs with an input gain of 2, a 720 Hz
// high-pass and a 723 Hz low-pass frame it, and a level pot closes the chain.
// Tone records for 44100, 32000, 22050, 48000, 88200 and 96000 Hz.
// Registered as "VESK.TS9".
//
//   0 drive 0.6: factor 0.9·T(v) + 0.1 (T the default pot law)
//   1 tone  0.5: the tone rows
//   2 level 0.6: the default pot law at 1.2·v
inline constexpr TS9Voicing kTS9Voicing{
    .parameterCount = 3,
    .defaults = {0.6f, 0.5f, 0.6f, 0.0f},
    .driveIsFactor = true,
    .antiAliasBeforeClip = true,
    .clipInputGain = 2.0f,
    .highPassRadians = 4523.8935470581055,  // 720 Hz
    .lowPassHz = 723.0f,
    .toneRates = 6,
};

class FxTS9 final : public TS9Overdrive {
public:
    FxTS9() : TS9Overdrive(kTS9Voicing) {}
};
