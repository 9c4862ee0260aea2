#pragma once

#include <span>

#include "dsp/pedals/drive/FuzzPedal.h"

// The plain fuzz: a 20 Hz high-pass and the tone into the asymmetric clipper
// (set 1) between two anti-aliasing FIRs, then a 60 Hz high-pass that takes
// the clipper's offset away, a 1000 Hz low-pass, the volume and a fixed ×0.3.
// Tone records for 44100, 32000, 22050, 48000, 88200 and 96000 Hz.
// Registered as "VESK.Fuzz".
//
//   0 volume 0.6: the default pot law
//   1 tone   0.6: the tone rows
inline constexpr FuzzLayout kFuzzBasicLayout{
    .parameterCount = 2,
    .knobs = {FuzzKnob::volume, FuzzKnob::tone},
    .defaults = {0.6f, 0.6f},
    .reapply = {1},
    .reapplyCount = 1,
    .limitedCurve = false,
    .curve = kDriveCurve,  // not used
    .outputLowPassHz = 1000.0f,
    .octaveVoice = false,
};

class fxFuzzBasic final : public FuzzPedal {
public:
    fxFuzzBasic() : FuzzPedal(kFuzzBasicLayout, toneRecords()) {}

    static std::span<const AmpRateRecords> toneRecords() {
        static const AmpOneSplitterRecords records(toneRows(), kAmpSixRecordRates);
        return records.rates();
    }
};
