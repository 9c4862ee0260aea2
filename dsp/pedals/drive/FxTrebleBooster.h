#pragma once

#include "dsp/pedals/drive/BoosterPedal.h"

// The narrow treble booster: a 1750 Hz high-pass before the gain, a 5000 Hz
// low-pass after, and the stage driven twice as hard (10^0.3), so the upper
// mids cut through. Registered as "VESK.TrebleBooster".
//
//   0 gain 0.6: the default pot law
inline constexpr BoosterLayout kTrebleBoosterLayout{
    .parameterCount = 1,
    .knobs = {BoosterKnob::gain},
    .defaults = {0.6f},
    .reapply = {0},
    .reapplyCount = 1,
    .filters = BoosterFilters::treble,
    .stageGainExponent = 0.3,
    .highPassRadians = 10995.574593544006,  // 1750 Hz
    .lowPassHz = 5000.0f,
};

class FxTrebleBooster final : public BoosterPedal {
public:
    FxTrebleBooster() : BoosterPedal(kTrebleBoosterLayout) {}
};
