#pragma once

#include <array>

#include "dsp/framework/FiltBiQuad.h"

// The fixed body voicing that several modulation and delay effects give
// their output: a gentle 80 Hz high-pass (Q 1.24) that takes the boom out,
// a −4.05 dB dip at 251 Hz (Q 1) against mud, a broad +1.92 dB lift at
// 774 Hz (Q 0.38) for presence, and a −2.69 dB dip at 1600 Hz (Q 1) that
// softens the pick. Run in this order.
using BodyVoicing = std::array<FiltBiQuad, 4>;

// Designs the four filters for the shared sample rate; their states stay.
void designBodyVoicing(BodyVoicing& voicing);

// n samples in → out through the four filters in order; in may equal out.
inline void runBodyVoicing(BodyVoicing& voicing, const float* in, float* out, int n) noexcept {
    processBiquadCascade<4>({&voicing[0], &voicing[1], &voicing[2], &voicing[3]}, in, out, n);
}
