#include "dsp/designer/PowerampVoicing.h"

// The tables themselves are generated into data/PowerampVoicing.cpp.
namespace poweramp_voicing {

const float* initialTable() noexcept { return kRateTables.front().table->data(); }

const float* tableFor(float rate, const float* current) noexcept {
    return designer_tone::tableForRate(kRateTables, rate, current);
}

}  // namespace poweramp_voicing
