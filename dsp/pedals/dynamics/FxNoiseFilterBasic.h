#pragma once

#include "dsp/pedals/dynamics/OnePoleNoiseFilter.h"

// The gentler hiss filter ("VESK.NoiseFilter"): 5000 Hz at 0 down to only
// 1500 Hz at full turn; 2900 Hz at the default 0.6.
inline constexpr NoiseFilterRange kNoiseFilterBasicRange{.lowestHz = 1500.0f, .spanHz = 3500.0f};

class FxNoiseFilterBasic final : public OnePoleNoiseFilter {
public:
    FxNoiseFilterBasic() : OnePoleNoiseFilter(kNoiseFilterBasicRange) {}
};
