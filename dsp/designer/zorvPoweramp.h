#pragma once

#include "dsp/designer/PowerampStage.h"

// The general power amp of the amp designer: four topologies (Single Ended,
// Split Load, Push Pull, Solid State), driver and power tube choice, drives,
// a master with a choice of taper, presence and resonance. Registered as
// "zorv.poweramp".
class zorvPoweramp final : public PowerampStage {
public:
    static constexpr int32_t kParameterCount = 15;

    zorvPoweramp();
};
