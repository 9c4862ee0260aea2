#pragma once

#include "dsp/framework/LibCommon.h"

// The rate change around an oversampled stage: up by repeating every sample
// (a sample-and-hold, so no gain of F is needed) and down by keeping the last
// sample of each group. The anti-aliasing FIRs on both sides do the filtering.
// Stateless; the factor is passed on every call. Both work in place.
class AudioUpDn : public LibCommon {
public:
    // Writes factor·n samples: every input sample factor times in a row.
    // Nothing for factor < 1 or n <= 0.
    static void interleaveUp(const float* in, float* out, int factor, int n) noexcept;
    // Writes n samples: out[i] = in[(i + 1)·factor − 1].
    // Nothing for factor < 1 or n <= 0.
    static void interleaveDown(const float* in, float* out, int factor, int n) noexcept;
};
