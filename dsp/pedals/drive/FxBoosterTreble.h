#pragma once

#include "dsp/pedals/drive/BoosterPedal.h"

// The treble booster: a 468 Hz one-pole high-pass before the gain keeps the
// low strings out of the stage, an 8000 Hz low-pass takes the fizz off. Stage
// input gain 10^0.15. Registered as "TrebleBooster".
//
//   0 gain 0.6: the default pot law
inline constexpr BoosterLayout kBoosterTrebleLayout{
    .parameterCount = 1,
    .knobs = {BoosterKnob::gain},
    .defaults = {0.6f},
    .reapply = {0},
    .reapplyCount = 1,
    .filters = BoosterFilters::treble,
    .stageGainExponent = 0.15,
    .highPassRadians = 2940.5308055877686,  // 468 Hz
    .lowPassHz = 8000.0f,
};

class FxBoosterTreble final : public BoosterPedal {
public:
    FxBoosterTreble() : BoosterPedal(kBoosterTrebleLayout) {}
};
