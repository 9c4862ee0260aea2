#pragma once

#include <span>

#include "dsp/pedals/drive/MuffFuzz.h"

// The guitar muff: the symmetric drive curve with twice the common numerator
// (about 3.68 at a = 0.1 and 4.01 at a = 1; held at 11.7 from a = 3 on, short
// of the pole at a ≈ 3.1563), one anti-aliasing FIR after it, behind a 20 Hz
// input high-pass. Tone records for 44100 and 32000 Hz only: at other rates
// it keeps the record it has. Registered as "GuitarMuff".
//
//   0 volume  0.5: a linear pot
//   1 tone    0.5: the tone rows
//   2 sustain 0.6: the default pot law
inline constexpr MuffLayout kBigMuffLayout{
    .knobs = {MuffKnob::volume, MuffKnob::tone, MuffKnob::sustain},
    .defaults = {0.5f, 0.5f, 0.6f},
    .reapply = {2, 1, 0},
    .sustainKind = 3,
    .asymmetricClip = false,
    .curve = {.c0 = 0.0f, .c1 = 1.0f, .c2 = -0.28295422f, .d0 = 0.0011872788f, .d1 = 0.2602066f, .d2 = -0.0825595f},
    .highPassRadians = 125.66370964050293,  // 20 Hz
    .dryBlend = false,
};

class fxBigMuff final : public MuffFuzz {
public:
    fxBigMuff() : MuffFuzz(kBigMuffLayout, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        static const AmpOneSplitterRecords records(toneRows(), kAmpTwoRecordRates);
        return records.rates();
    }
};
