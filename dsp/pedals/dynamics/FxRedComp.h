#pragma once

#include "dsp/pedals/dynamics/BasicCompressor.h"

// "VESK.RedComp": make-up 0 to +30 dB; the amount lowers the threshold from
// 0 dB to −36 dB while the ratio rises from 10^0.15 (1.41) to 10^1.5 (31.6),
// with a 5 ms attack that lets the pick through and a 235 ms release.
class FxRedComp final : public BasicCompressor {
public:
    static constexpr BasicCompressorVoicing kVoicing{30.0f, 0.0f, -36.0f, 1.5, 0.005f, 0.235f};

    FxRedComp() : BasicCompressor(kVoicing) {}
};
