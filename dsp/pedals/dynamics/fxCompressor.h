#pragma once

#include "dsp/pedals/dynamics/BasicCompressor.h"

// "Compressor": make-up 0 to +16 dB; the amount runs the threshold from
// −36 dB up to 0 dB while the ratio rises from 10^0.25 (1.78) to 10^2.5
// (316, a limiter), with a fast 0.1 ms attack and a 235 ms release.
class fxCompressor final : public BasicCompressor {
public:
    static constexpr BasicCompressorVoicing kVoicing{16.0f, -36.0f, 36.0f, 2.5, 0.0001f, 0.235f};

    fxCompressor() : BasicCompressor(kVoicing) {}
};
