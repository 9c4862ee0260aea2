#pragma once

#include <array>
#include <span>

#include "dsp/pedals/drive/MuffFuzz.h"

// The Harmonix muff: the asymmetric clipper (set 2, resting at −1.2007)
// between two anti-aliasing FIRs, behind a 100 Hz input high-pass. Tone
// records for 44100, 32000, 48000, 88200 and 96000 Hz (none for 22050 Hz,
// where it keeps the record it has). Registered as "VESK.HarmonixBigMuff".
//
//   0 volume  0.5: a linear pot
//   1 tone    0.5: the tone rows
//   2 sustain 0.6: the default pot law
inline constexpr MuffLayout kHarmonixBigMuffLayout{
    .knobs = {MuffKnob::volume, MuffKnob::tone, MuffKnob::sustain},
    .defaults = {0.5f, 0.5f, 0.6f},
    .reapply = {2, 1, 0},
    .sustainKind = 3,
    .asymmetricClip = true,
    .curve = kDriveCurve,  // not used
    .highPassRadians = 628.3185482025146,  // 100 Hz
    .dryBlend = false,
};

class fxHarmonixBigMuff final : public MuffFuzz {
public:
    fxHarmonixBigMuff() : MuffFuzz(kHarmonixBigMuffLayout, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        // Built once, on first construction, off the audio thread.
        static const AmpOneSplitterRecords records(toneRows(),
                                                   std::array{44100.0f, 32000.0f, 48000.0f, 88200.0f, 96000.0f});
        return records.rates();
    }
};
