#pragma once

#include <cstdint>

#include "dsp/framework/ValueLimits.h"

// The read of a modulated delay whose step writes the input first and reads
// second (the flangers, the single-tap choruses, the vibrato): the read
// position is the write index minus the delay, taken before the write
// advances, so a delay d reads the sample written d samples earlier and a
// delay of 0 reads the sample just written. A delay below one sample blends
// the newest and the previous sample.
//
// The delay is kept inside [0, length − 2] (NaN reads 0), so both points
// always lie inside the ring whatever the caller hands over. The position is
// single precision, as the effects keep it; the blend of the two points is
// left to each effect, because their precisions differ.
struct TapPoints {
    int32_t a = 0;         // floor of the read position
    int32_t b = 0;         // the next sample, 0 past the ring's end
    float fraction = 0.0f; // weight of b
};

// floor(q) of a read position (|q| < 2^31): the baseline instruction set has
// no rounding instruction, and std::floor is a call.
inline int32_t floorToInt(float q) noexcept {
    const int32_t i = static_cast<int32_t>(q);
    return q < static_cast<float>(i) ? i - 1 : i;
}

// The two points and the fraction for a ring of `length` (>= 2) samples whose
// next write goes to writeIndex (0..length − 1).
inline TapPoints writeFirstTap(int32_t writeIndex, float delay, int32_t length) noexcept {
    float position = static_cast<float>(writeIndex) - limitDelay(delay, static_cast<float>(length - 2));
    if (position < 0.0f)
        position += static_cast<float>(length);
    int32_t a = floorToInt(position);
    const float fraction = position - static_cast<float>(a);
    // A position just below 0 can round up to the ring's length when raised.
    if (a >= length)
        a -= length;
    return {a, a + 1 < length ? a + 1 : 0, fraction};
}
