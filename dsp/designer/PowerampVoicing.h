#pragma once

#include <array>

#include "dsp/designer/RateToneTable.h"

// The three-band voicing of the designed power amps (the general one and its
// Crunch, Glassy and Metal variants): one table per supported rate, rows for
// knob 0, 0.25, 0.5, 0.75 and 1, each row the low, mid and high gains and the
// b0 of the two crossover low-passes (FiltThreeBand's layout).
//
// The tables are designed by tools/poweramp_voicing: a tilt around flat, the
// low band lifted as the high band is cut below the middle of the knob and the
// other way round above it, crossovers at 250 Hz and 3 kHz in every row. Row 2
// (knob 0.5) is exactly flat, so the default voicing leaves the signal as it is.
namespace poweramp_voicing {

using Table = designer_tone::Table;
using RateTable = designer_tone::RateTable;

// 44100 first: the table a stage starts from until it is prepared at a
// rate of its own.
extern const std::array<RateTable, 4> kRateTables;

const float* initialTable() noexcept;
// The table of exactly this rate; at any other rate the current one stays.
const float* tableFor(float rate, const float* current) noexcept;

}  // namespace poweramp_voicing
