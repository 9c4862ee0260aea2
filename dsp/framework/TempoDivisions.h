#pragma once

#include <array>
#include <string_view>

// One row of the musical note lengths that tempo-synced effects offer on
// their time knob: the label the page shows and the length in whole notes.
struct TempoDivision {
    std::wstring_view name;
    float length;
};

inline constexpr int kTempoDivisionCount = 14;

// The one table of tempo divisions, in knob order (not sorted by length):
// each straight value is followed by its triplet ("t", two thirds) and its
// dotted form ("d", one and a half times); "1/32" has neither and "1/1"
// comes last. The triplet lengths are the single-precision thirds.
extern const std::array<TempoDivision, kTempoDivisionCount> tempoDivisions;
