#pragma once

#include <algorithm>
#include <cstdint>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/pedals/modulation/ChorusVoice.h"

// The block plumbing the two-voice choruses share around their voice steps.

// Runs chunk(in, out, n, channels) over a record in pieces of at most
// kMaxFxFrames frames, so work buffers reserved for that length serve a
// longer record handed over directly. Only the first two channels' pointers
// are advanced (the second is null for a one-channel record); the chunk
// receives `channels` unchanged.
template <class Chunk>
void runChorusPieces(float** in, float** out, int32_t n, int32_t channels, Chunk&& chunk) noexcept {
    for (int32_t pos = 0; pos < n; pos += kMaxFxFrames) {
        const float* inputs[2] = {in[0] + pos, channels > 1 ? in[1] + pos : nullptr};
        float* outputs[2] = {out[0] + pos, channels > 1 ? out[1] + pos : nullptr};
        chunk(inputs, outputs, std::min(kMaxFxFrames, n - pos), channels);
    }
}

// One voice's wet signal for a piece: the buffer (reserved for
// kMaxFxFrames) set to n samples and zeroed, then the voice's output added.
inline float* runVoiceWet(ChorusVoice& voice, FloatBuffer& buffer, const float* in, int32_t n, float fs,
                          bool glide = true) noexcept {
    float* wet = buffer.resize(n);
    std::fill_n(wet, n, 0.0f);
    voice.run(in, wet, n, fs, glide);
    return wet;
}

// The one-channel output: out = ((1 − mix)·in + mix·wet)·gain.
inline void mixDryWet(const float* in, const float* wet, float* out, int32_t n, float mix, float gain = 1.0f) noexcept {
    const float dry = 1.0f - mix;
    for (int32_t i = 0; i < n; ++i)
        out[i] = (dry * in[i] + mix * wet[i]) * gain;
}

// The stereo output of the rack-style choruses: the two wet signals through
// a mid/side matrix (mid = (A + B)·0.5·mid gain, side = (A − B)·0.5·side
// gain, in double, stored as float; A' = mid + side, B' = mid − side), each
// voice panned (0 left … 1 right), mixed with the dry inputs and scaled by
// an output gain.
struct MidSideMix {
    double side = 1.0;
    double mid = 1.0;
    float panA = 0.0f;
    float panB = 1.0f;
    float mix = 1.0f;
    float gain = 1.0f;
};

inline void mixMidSide(const float* wetA, const float* wetB, const float* inA, const float* inB, float* outA,
                       float* outB, int32_t n, const MidSideMix& m) noexcept {
    const float dry = 1.0f - m.mix;
    for (int32_t i = 0; i < n; ++i) {
        const double a = wetA[i], b = wetB[i];
        const float mid = static_cast<float>((a + b) * 0.5 * m.mid);
        const float side = static_cast<float>((a - b) * 0.5 * m.side);
        const float wa = mid + side;
        const float wb = mid - side;
        outA[i] = (((1.0f - m.panB) * wb + (1.0f - m.panA) * wa) * m.mix + dry * inA[i]) * m.gain;
        outB[i] = ((m.panB * wb + m.panA * wa) * m.mix + dry * inB[i]) * m.gain;
    }
}
