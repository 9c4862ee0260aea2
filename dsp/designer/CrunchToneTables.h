#pragma once

#include <array>

#include "dsp/designer/RateToneTable.h"

// The two three-band level controls of the Crunch preamp, which run side by
// side and are averaged: one tone table per control and supported rate, rows
// for knob 0, 0.25, 0.5, 0.75 and 1, each row the low, mid and high gains and
// the b0 of the two crossover low-passes (FiltThreeBand's layout).
//
// The first control is a low-and-mid boost with the highs held down; the
// second opens the highs at once and brings the lows and mids up with the
// knob. The gains are the same at every rate; the crossovers (first control
// 1620/3960, 220/1290, 190/1080, 160/970 and 160/1150 Hz by row; second
// 510/3690, 130/3510, 120/1790, 100/1180 and 60/1030 Hz) are the
// b0 = 1 − exp(−2πf/fs) of each rate, kept as the stage's own printed values.
namespace crunch_tone {

using Table = designer_tone::Table;
using RateTable = designer_tone::RateTable;

// 44100 first: the tables a stage starts from until it is prepared at a
// rate of its own.
extern const std::array<RateTable, 4> kFirstRateTables;
extern const std::array<RateTable, 4> kSecondRateTables;

const float* initialFirstTable() noexcept;
const float* initialSecondTable() noexcept;
// The table of exactly this rate; at any other rate the current one stays.
const float* firstTableFor(float rate, const float* current) noexcept;
const float* secondTableFor(float rate, const float* current) noexcept;

}  // namespace crunch_tone
