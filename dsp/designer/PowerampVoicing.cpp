#include "dsp/designer/PowerampVoicing.h"

// The tables themselves are generated into data/PowerampVoicing.cpp.
namespace poweramp_voicing {

const float* initialTable() noexcept { return kRateTables.front().table->data(); }

const float* tableFor(float rate, const float* current) noexcept {
    for (const RateTable& entry : kRateTables)
        if (entry.rate == rate)
            return entry.table->data();
    return current;
}

}  // namespace poweramp_voicing
