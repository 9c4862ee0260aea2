#pragma once

#include "dsp/pedals/drive/BoosterPedal.h"

// The spark booster: the EQ booster with a three-way voicing switch after
// the shelves: a +5 dB mid boost at 400 Hz (q 0.7), nothing, or a +5 dB low
// shelf at 200 Hz. Registered as "VESK.SparkBooster".
//
//   0 gain    0.7: the default pot law at 0.9·v (0.63)
//   1 volume  0.7: 10^0.24
//   2 voicing 0  : below 0.2 mid, above 0.8 low, otherwise neither (in double)
//   3 treble  0.6: +2.4 dB
//   4 bass    0.4: −2.4 dB
//
// prepare sets the volume, the treble and the bass again, in that order.
inline constexpr BoosterLayout kSparkBoosterLayout{
    .parameterCount = 5,
    .knobs = {BoosterKnob::scaledGain, BoosterKnob::volume, BoosterKnob::voicing, BoosterKnob::treble,
              BoosterKnob::bass},
    .defaults = {0.7f, 0.7f, 0.0f, 0.6f, 0.4f},
    .reapply = {1, 3, 4},
    .reapplyCount = 3,
    .filters = BoosterFilters::voiced,
    .stageGainExponent = 0.15,
    .highPassRadians = 0.0,
    .lowPassHz = 0.0f,
};

class fxSparkBooster final : public BoosterPedal {
public:
    fxSparkBooster() : BoosterPedal(kSparkBoosterLayout) {}
};
