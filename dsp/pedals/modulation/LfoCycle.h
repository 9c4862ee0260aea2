#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/framework/DelayBPM.h"

// The whole samples of an LFO period that a counter can run through:
// int(samples) when that is 1 … 2^30, else 0 (a rate of 0, above the sample
// rate, or not a number). An LFO given 0 holds its value instead of taking a
// remainder by it.
inline int32_t countedPeriod(float samples) noexcept {
    constexpr float kLongest = 1073741824.0f;  // 2^30
    return samples >= 1.0f && samples <= kLongest ? static_cast<int32_t>(samples) : 0;
}

// The triangle of a cycle of `period` samples, half = the half cycle as a
// fraction: +1 at counter 0, −1 at the middle, 1 − (H − |m − H|)·(2/H) with
// m the counter modulo the period.
inline float cycleTriangle(int32_t counter, int32_t period, float half) noexcept {
    const float m = static_cast<float>(counter % period);
    return 1.0f - (half - std::fabs(m - half)) * (2.0f / half);
}

// The rate in Hz at which one cycle lasts the tempo division of `knob`
// (DelayBPM's row int(13·knob)) at `bpm`. The time is kept above 1e-30 s,
// so a tempo near the float limit cannot round it to 0 and divide by it.
inline float divisionRate(float knob, float bpm) noexcept {
    return 1.0f / std::max(DelayBPM::divisionSeconds(knob, bpm), 1e-30f);
}
