#pragma once

#include "dsp/designer/PowerampStage.h"

// The Metal power amp: Class A or Class AB, driver and power tube choice, tube
// drive, a presence switch that cuts from the start, and separate low and
// high resonance knobs. Registered as "zorv.metalpoweramp".
class zorvPowerampMetal final : public PowerampStage {
public:
    static constexpr int32_t kParameterCount = 11;

    zorvPowerampMetal();
};
