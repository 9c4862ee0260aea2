#pragma once

#include <cstdint>

// The drives' dry/wet blend, out = (1 − wet)·in + wet·out per sample in
// float, the input read after the output was written (in and out distinct).
// At wet 0 the output is the input bit for bit, at 1 the processed path.
inline void mixDryWet(const float* in, float* out, int32_t n, float wet) noexcept {
    const float dry = 1.0f - wet;
    for (int32_t i = 0; i < n; ++i)
        out[i] = dry * in[i] + wet * out[i];
}
