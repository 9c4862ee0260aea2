#pragma once

#include "dsp/designer/PowerampStage.h"

// The Glassy power amp: the driver's input fixed at unity; the topology
// knob passes from single ended through split load to push pull (the
// push-pull chain already from 0.6), an output control, a presence switch and
// one resonance knob. Registered as "zorv.glassypoweramp".
class zorvPowerampGlassy final : public PowerampStage {
public:
    static constexpr int32_t kParameterCount = 10;

    zorvPowerampGlassy();
};
