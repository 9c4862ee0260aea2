#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/pedals/delay/DelayLine.h"

// What the tape delays share: the tape transport (a delay line whose time
// glides slowly toward its target plus a random wobble drawn once per
// block), and the tape's saturation curve on the echo input.

// One playback head: a delay line with its own feedback loop. Per sample the
// time glides 0.1 % of the way to target + wobble (snapping to the target
// within 0.00001 when there is no wobble), the input and the fed-back last
// echo are written, and the new echo is read. The line's bound covers the
// target and the wobble together.
struct TapeHead {
    static constexpr double kGlideFactor = 0.001;
    static constexpr double kGlideSnap = 0.00001;

    float process(float x, float feedback, float wobble) noexcept {
        line.glide(kGlideFactor, kGlideSnap, wobble);
        line.write(lastEcho * feedback + x);
        lastEcho = line.read();
        return lastEcho;
    }
    // Line cleared, write position and time 0 (the next echoes glide up
    // from nothing), no echo in the loop.
    void restart() noexcept {
        line.restart();
        lastEcho = 0.0f;
    }

    DelayLine line;
    float lastEcho = 0.0f;
};

// The wobble of one block from a 15-bit draw r: min + (max − min)·r·2^−15.
inline float tapeWobble(float min, float max, int r) noexcept {
    return min + (max - min) * static_cast<float>(r) * (1.0f / 32768.0f);
}

// The tape curve: input gain 0.5, clamp −0.4534..0.4966 (the polynomial's
// turning points), c1..c4 = −1.3, −1.1, 1.8, 2.166, output gain 2, zeroed at
// 0. Its small-signal gain is −1.3: the echo is inverted against the dry.
void setTapeCurve(AudioNonLinearCurve& curve) noexcept;

// The stereo run of a tape delay's block: chunk(inL, inR, outL, outR, n) over
// pieces of at most kMaxFxFrames (inR and outR null with one channel), then
// channels past the second passed through.
template <class Chunk>
void runTapeChunks(float** in, float** out, int32_t n, int32_t channels, Chunk&& chunk) noexcept {
    const bool stereo = channels > 1;
    for (int32_t pos = 0; pos < n; pos += kMaxFxFrames)
        chunk(in[0] + pos, stereo ? in[1] + pos : nullptr, out[0] + pos, stereo ? out[1] + pos : nullptr,
              std::min(kMaxFxFrames, n - pos));
    for (int32_t ch = 2; ch < channels; ++ch)
        if (in[ch] != out[ch])
            std::memmove(out[ch], in[ch], sizeof(float) * static_cast<size_t>(n));
}
