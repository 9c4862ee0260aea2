#pragma once

#include "dsp/pedals/drive/BoosterPedal.h"

// The EQ booster: the stage at 10^0.15, then a 100 Hz bass and a 3000 Hz
// treble shelf of ±12 dB and a volume of ±12 dB. Registered as "VESK.Booster".
//
//   0 treble 0.6: +2.4 dB
//   1 bass   0.4: −2.4 dB
//   2 volume 0.7: 10^0.24
//   3 gain   0.7: the default pot law at 0.9·v (0.63)
//
// prepare sets the volume, the treble and the bass again, in that order.
inline constexpr BoosterLayout kBoosterBasicLayout{
    .parameterCount = 4,
    .knobs = {BoosterKnob::treble, BoosterKnob::bass, BoosterKnob::volume, BoosterKnob::scaledGain},
    .defaults = {0.6f, 0.4f, 0.7f, 0.7f},
    .reapply = {2, 0, 1},
    .reapplyCount = 3,
    .filters = BoosterFilters::shelving,
    .stageGainExponent = 0.15,
    .highPassRadians = 0.0,
    .lowPassHz = 0.0f,
};

class FxBoosterBasic final : public BoosterPedal {
public:
    FxBoosterBasic() : BoosterPedal(kBoosterBasicLayout) {}
};
