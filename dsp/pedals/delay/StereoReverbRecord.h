#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/framework/FxLimits.h"

// How a stereo reverb runs a record handed to it: channels 0 and 1 (a
// one-channel record: channel 0 alone, the second pointers null) through
// chunk(in, out, frames, channels) in pieces of at most kMaxFxFrames, so
// buffers reserved for that length serve any direct call; then any further
// channel is copied from input to output, because the tail model has two
// networks and nothing else would write it.
template <class Chunk>
void runStereoReverbRecord(float** in, float** out, int32_t frames, int32_t channels, Chunk&& chunk) noexcept {
    const int32_t used = std::min(channels, int32_t{2});
    for (int32_t pos = 0; pos < frames; pos += kMaxFxFrames) {
        float* const ins[] = {in[0] + pos, used > 1 ? in[1] + pos : nullptr};
        float* const outs[] = {out[0] + pos, used > 1 ? out[1] + pos : nullptr};
        chunk(ins, outs, std::min(kMaxFxFrames, frames - pos), used);
    }
    for (int32_t ch = used; ch < channels; ++ch)
        if (in[ch] != out[ch])
            std::memmove(out[ch], in[ch], sizeof(float) * static_cast<std::size_t>(frames));
}
