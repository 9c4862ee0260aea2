#pragma once

#include <array>
#include <span>

#include "dsp/pedals/drive/OCDOverdrive.h"

// The OCD distortion: the symmetric drive curve with three times the common
// numerator (a slope of about 1263 at 0, 5.53 at a = 0.1, 6.01 at a = 1; held
// at 17.5 from a = 3 on, short of the pole at a ≈ 3.1563), one anti-aliasing
// FIR after it, and a fixed +4.5 dB low shelf at 125 Hz; no output factor.
// Tone records for 44100, 32000 and 22050 Hz only: at other rates it keeps
// the record it has. Registered as "SABdriver".
//
//   0 level   0.5: the default pot law
//   1 tone    0.6: the tone rows
//   2 drive   0.6: pot kind 1
//   3 voicing 0:   "LP" below 0.5, "HP" from 0.5 on (its text "HP" only above 0.5)
inline constexpr OCDVoicing kDistortionOCDVoicing{
    .defaults = {0.5f, 0.6f, 0.6f, 0.0f},
    .asymmetricClip = false,
    .curve = {.c0 = 0.0f, .c1 = 1.5f, .c2 = -0.42443132f, .d0 = 0.0011872788f, .d1 = 0.2602066f, .d2 = -0.0825595f},
    .shelfFollowsVoicing = false,
    .fixedShelfDb = 4.5f,
    .outputFactor = 1.0f,
};

class fxDistortionOCD final : public OCDOverdrive {
public:
    fxDistortionOCD() : OCDOverdrive(kDistortionOCDVoicing, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        static const AmpOneSplitterRecords records(toneRows(), std::array{44100.0f, 32000.0f, 22050.0f});
        return records.rates();
    }
};
