#pragma once

#include <array>

#include "dsp/designer/RateToneTable.h"

// The three-band level control of the designed preamps (the general one and
// its Glassy and Metal variants): one tone table per supported rate, rows for
// knob 0, 0.25, 0.5, 0.75 and 1, each row the low, mid and high gains and the
// b0 of the two crossover low-passes (FiltThreeBand's layout).
//
// The gains are the same at every rate; the crossovers (550/4200, 2220/5980,
// 360/4130, 80/1390 and 660/1010 Hz by row) are the b0 = 1 − exp(−2πf/fs)
// of each rate, kept as the stage's own printed values.
namespace preamp_tone {

inline constexpr int kValues = designer_tone::kValues;
using Table = designer_tone::Table;
using RateTable = designer_tone::RateTable;

// 44100 first: the table a stage starts from until it is prepared at a
// rate of its own.
extern const std::array<RateTable, 4> kRateTables;

const float* initialTable() noexcept;
// The table of exactly this rate; at any other rate the current one stays.
const float* tableFor(float rate, const float* current) noexcept;

}  // namespace preamp_tone
