/*
 * Finds a rate's table by linear search, comparing floats exactly; the first matching entry wins.
 */
#include "dsp/designer/RateToneTable.h"

namespace designer_tone {

const float* tableForRate(std::span<const RateTable> tables, float rate, const float* current) noexcept {
    for (const RateTable& entry : tables)
        if (entry.rate == rate)
            return entry.table->data();
    return current;
}

}  // namespace designer_tone
