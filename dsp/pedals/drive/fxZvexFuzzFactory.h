#pragma once

#include <span>

#include "dsp/pedals/drive/FuzzPedal.h"

// The octave fuzz: the plain fuzz's frame with an octave-up copy of the toned
// signal (a SoundTouch voice, band-passed 150 Hz to 3 kHz) blended in half
// and half before the clipper, a 3000 Hz output low-pass, a high shelf at
// 1500 Hz and a dry/wet mix before the volume and the ×0.3. The voice is
// configured for every rate and warmed once; its output depends on how the
// input is cut into blocks. Tone records for 44100, 32000, 22050, 48000,
// 88200 and 96000 Hz. Registered as "VESK.FuzzFactory".
//
//   0 volume     0.6: the default pot law
//   1 tone       0.6: the tone rows
//   2 high shelf 0.5: 12·v − 12 dB (−6 dB at the default, flat at 1)
//   3 mix        1.0: wet share
//   4 octave     0.5: level of the octave-up copy
inline constexpr FuzzLayout kZvexFuzzFactoryLayout{
    .parameterCount = 5,
    .knobs = {FuzzKnob::volume, FuzzKnob::tone, FuzzKnob::highShelf, FuzzKnob::mix, FuzzKnob::octave},
    .defaults = {0.6f, 0.6f, 0.5f, 1.0f, 0.5f},
    .reapply = {1, 2},
    .reapplyCount = 2,
    .limitedCurve = false,
    .curve = kDriveCurve,  // not used
    .outputLowPassHz = 3000.0f,
    .octaveVoice = true,
};

class fxZvexFuzzFactory final : public FuzzPedal {
public:
    fxZvexFuzzFactory() : FuzzPedal(kZvexFuzzFactoryLayout, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        static const AmpOneSplitterRecords records(toneRows(), kAmpSixRecordRates);
        return records.rates();
    }
};
