#pragma once

#include <span>

#include "dsp/pedals/drive/OCDOverdrive.h"

// The Fulltone OCD: the asymmetric clipper (set 1) between two anti-aliasing
// FIRs, the voicing switch also moving the 125 Hz low shelf (0 dB "LP",
// +6.5 dB "HP"), and a fixed ×1.5 before the level. Tone records for 44100,
// 32000, 22050, 48000, 88200 and 96000 Hz. Registered as "VESK.FulltoneOCD".
//
//   0 level   0.6: the default pot law
//   1 tone    0.6: the tone rows
//   2 drive   0.6: pot kind 1
//   3 voicing 0:   "LP" below 0.5, "HP" from 0.5 on (its text "HP" only above 0.5)
inline constexpr OCDVoicing kFulltoneOCDVoicing{
    .defaults = {0.6f, 0.6f, 0.6f, 0.0f},
    .asymmetricClip = true,
    .curve = kDriveCurve,  // not used
    .shelfFollowsVoicing = true,
    .fixedShelfDb = 0.0f,
    .outputFactor = 1.5f,
};

class fxFulltoneOCD final : public OCDOverdrive {
public:
    fxFulltoneOCD() : OCDOverdrive(kFulltoneOCDVoicing, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        // Built once, on first construction, off the audio thread.
        static const AmpOneSplitterRecords records(toneRows(), kAmpSixRecordRates);
        return records.rates();
    }
};
