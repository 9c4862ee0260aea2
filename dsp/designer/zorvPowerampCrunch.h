#pragma once

#include "dsp/designer/PowerampStage.h"

// The Crunch power amp: Class A (single tube) or Class AB (push-pull), the
// power tube, an output control that trades drive into the tubes against
// their output level, separate low and high resonance with their own modes,
// and a presence switch. Registered as "zorv.crunchpoweramp".
class zorvPowerampCrunch final : public PowerampStage {
public:
    static constexpr int32_t kParameterCount = 13;

    zorvPowerampCrunch();
};
