#pragma once

#include "dsp/pedals/drive/BoosterPedal.h"

// The plain booster: one gain knob into the stage at 10^0.15, between the two
// DC blockers, nothing else. Registered as "Booster".
//
//   0 gain 0.6: the default pot law
inline constexpr BoosterLayout kBoosterLayout{
    .parameterCount = 1,
    .knobs = {BoosterKnob::gain},
    .defaults = {0.6f},
    .reapply = {0},
    .reapplyCount = 1,
    .filters = BoosterFilters::none,
    .stageGainExponent = 0.15,
    .highPassRadians = 0.0,
    .lowPassHz = 0.0f,
};

class FxBooster final : public BoosterPedal {
public:
    FxBooster() : BoosterPedal(kBoosterLayout) {}
};
