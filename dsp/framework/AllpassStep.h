#pragma once

#include "dsp/framework/FlushToZero.h"

// One Schroeder all-pass section of the comb/all-pass reverb's diffuser:
// a delay line read before it is written, fed back with `feedback`, giving
// b − x. The line belongs to the owner (the reverb attaches it per sample
// rate); a value whose exponent bits are all zero (zero or denormal) is read
// as 0, so a decaying tail never falls into slow denormal arithmetic even
// where the processor does not flush them.
struct AllpassStep {
    float feedback = 0.5f;
    float* line = nullptr;
    int length = 0;
    int position = 0;

    float step(float x) noexcept {
        if (!line || length <= 0)
            return -x;
        if (position < 0 || position >= length)  // the owner shortened the line
            position = 0;
        const float b = flushToZero(line[position]);
        line[position] = b * feedback + x;
        if (++position >= length)
            position = 0;
        return b - x;
    }
};
