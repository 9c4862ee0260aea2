#pragma once

#include <bit>
#include <cstdint>

// Replaces a float whose eight exponent bits are all zero (a zero of either
// sign, or a denormal) by +0.0; everything else, inf and NaN included, passes
// unchanged. Feedback loops (reverb combs and diffusers, delay lines) call it
// on what they read back, so a decaying tail never falls into slow denormal
// arithmetic, whatever the processor's flush mode.
inline float flushToZero(float x) noexcept {
    return (std::bit_cast<uint32_t>(x) & 0x7F800000u) == 0 ? 0.0f : x;
}
