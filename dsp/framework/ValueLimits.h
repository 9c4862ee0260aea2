#pragma once

#include <algorithm>

#include "dsp/framework/FilterConstants.h"
#include "dsp/framework/UnitRange.h"

// The guards every effect applies where a stored value is used. A parameter
// keeps the value it was given (presets read back what they wrote); only the
// use is limited, here, in one way for every effect:
//
//   - a knob that becomes a gain, rate, frequency or mix: limitToUnit
//     (UnitRange.h: 0..1, NaN as 0; 1.0 stays 1.0, so a knob at full turn
//     reads the last row of its table);
//   - a computed row or entry of a table: limitIndex;
//   - a delay read from a line of fixed length: limitDelay (the delay family's
//     DelayLine keeps its own bound);
//   - a filter design frequency: limitDesignFrequency (FilterConstants.h),
//     which the biquad designs already apply.

// A row or entry of a table of `count` (> 0) kept inside 0..count−1.
inline int limitIndex(int index, int count) noexcept { return std::clamp(index, 0, count - 1); }

// A read delay in samples kept inside a line: NaN and negative delays read
// the newest sample (0), and nothing reads further back than `longest`.
inline float limitDelay(float samples, float longest) noexcept {
    return samples >= 0.0f ? std::min(samples, longest) : 0.0f;
}
