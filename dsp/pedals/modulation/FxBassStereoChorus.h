#pragma once

#include "dsp/pedals/modulation/FxStereoChorusRack.h"

// The stereo chorus rack as offered for bass: the same voices, controls and
// defaults under its own id. Registered as "VESK.BassStereoChorus".
class FxBassStereoChorus final : public FxStereoChorusRack {};
