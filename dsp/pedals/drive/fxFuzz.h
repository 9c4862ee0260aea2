#pragma once

#include <array>
#include <span>

#include "dsp/pedals/drive/FuzzPedal.h"

// The hard fuzz: the tone into a limit at ±1 and a steep symmetric curve,
// y = 493.38693·a/(1 + 1053.329·a − 11.560326·a²) (0.045 at a = 1e-4, 0.24 at
// 0.001, 0.43 at 0.01, 0.4732 at 1; the limit keeps a far from its pole near
// 91), one anti-aliasing FIR after it, the 60 Hz high-pass and an output
// factor that follows the volume knob from the next block on (no glide).
// Tone records for 44100, 32000 and 22050 Hz only: at other rates it keeps
// the record it has. Registered as "Fuzz".
//
//   0 volume 0.5: the quintic output factor (0 at 0, 0.3 at 0.5, 0.999 at 1)
//   1 tone   0.5: the tone rows
inline constexpr FuzzLayout kFuzzLayout{
    .parameterCount = 2,
    .knobs = {FuzzKnob::outputFactor, FuzzKnob::tone},
    .defaults = {0.5f, 0.5f},
    .reapply = {0, 1},
    .reapplyCount = 2,
    .limitedCurve = true,
    .curve = {.c0 = 0.0f, .c1 = 493.38693f, .c2 = 0.0f, .d0 = 1.0f, .d1 = 1053.329f, .d2 = -11.560326f},
    .outputLowPassHz = 0.0f,
    .octaveVoice = false,
};

class fxFuzz final : public FuzzPedal {
public:
    fxFuzz() : FuzzPedal(kFuzzLayout, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        // Built once, on first construction, off the audio thread.
        static const AmpOneSplitterRecords records(toneRows(), std::array{44100.0f, 32000.0f, 22050.0f});
        return records.rates();
    }
};
