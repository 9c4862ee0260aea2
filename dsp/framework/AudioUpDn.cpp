#include "dsp/framework/AudioUpDn.h"

void AudioUpDn::interleaveUp(const float* in, float* out, int factor, int n) noexcept {
    if (factor < 1 || n <= 0)
        return;
    // From the end, so that in == out is safe: the group written for sample i
    // starts at i·factor >= i, past every input still to be read.
    for (int i = n - 1; i >= 0; --i) {
        const float v = in[i];
        float* group = out + static_cast<long>(i) * factor;
        for (int j = factor - 1; j >= 0; --j)
            group[j] = v;
    }
}

void AudioUpDn::interleaveDown(const float* in, float* out, int factor, int n) noexcept {
    if (factor < 1 || n <= 0)
        return;
    // Forward: out[i] is written after every input at or below it was read.
    for (int i = 0; i < n; ++i)
        out[i] = in[static_cast<long>(i + 1) * factor - 1];
}
