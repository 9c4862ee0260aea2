#pragma once

#include "dsp/pedals/dynamics/OnePoleNoiseFilter.h"

// The hiss filter of the effects list ("NoiseFilter"): 5000 Hz at 0 down to
// 700 Hz at full turn; 2420 Hz at the default 0.6.
inline constexpr NoiseFilterRange kNoiseFilterRange{.lowestHz = 700.0f, .spanHz = 4300.0f};

class FxNoiseFilter final : public OnePoleNoiseFilter {
public:
    FxNoiseFilter() : OnePoleNoiseFilter(kNoiseFilterRange) {}
};
