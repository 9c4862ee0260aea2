#pragma once

#include <span>

#include "dsp/pedals/drive/MuffFuzz.h"

// The bass muff: the common drive curve (about 1.84 at a = 0.1 and 2.00 at
// a = 1; held at 5.85 from a = 3 on), one anti-aliasing FIR after it, behind a
// 250 Hz input high-pass so that only the upper range is fuzzed, and a dry/wet
// blend in place of a volume that brings the clean low end back. Tone records
// for 44100, 32000, 22050, 48000, 88200 and 96000 Hz. Registered as
// "BassBigMuff".
//
//   0 sustain 0.6: pot kind 1
//   1 tone    0.5: the tone rows
//   2 blend   0.5: wet share
inline constexpr MuffLayout kBassBigMuffLayout{
    .knobs = {MuffKnob::sustain, MuffKnob::tone, MuffKnob::blend},
    .defaults = {0.6f, 0.5f, 0.5f},
    .reapply = {0, 1, 2},
    .sustainKind = 1,
    .asymmetricClip = false,
    .curve = {.c0 = 0.0f, .c1 = 0.5f, .c2 = -0.14147711f, .d0 = 0.0011872788f, .d1 = 0.2602066f, .d2 = -0.0825595f},
    .highPassRadians = 1570.7963705062866,  // 250 Hz
    .dryBlend = true,
};

class fxBassBigMuff final : public MuffFuzz {
public:
    fxBassBigMuff() : MuffFuzz(kBassBigMuffLayout, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        static const AmpOneSplitterRecords records(toneRows(), kAmpSixRecordRates);
        return records.rates();
    }
};
