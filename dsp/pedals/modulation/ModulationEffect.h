#pragma once

#include "dsp/framework/KnobFrame.h"

// The knob frame of the modulated delays (flangers, single-tap choruses,
// vibrato): see KnobFrame.
template <int32_t MaxKnobs>
using ModulationEffect = KnobFrame<MaxKnobs>;
