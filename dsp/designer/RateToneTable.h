#pragma once

#include <array>
#include <span>

#include "dsp/framework/FiltThreeBand.h"

// The five-row FiltThreeBand tables of the designed stages (the preamps'
// level control, the power amps' voicing): one table per supported rate, and
// the choice among them by the exact shared rate.
namespace designer_tone {

inline constexpr int kValues = FiltThreeBand::kRows * FiltThreeBand::kColumns;
using Table = std::array<float, kValues>;

struct RateTable {
    float rate;
    const Table* table;
};

// The table of exactly this rate; at any other rate the current one stays.
const float* tableForRate(std::span<const RateTable> tables, float rate, const float* current) noexcept;

}  // namespace designer_tone
