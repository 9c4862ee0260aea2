#pragma once

#include "dsp/pedals/dynamics/GraphicEQ.h"

// The four-band graphic equaliser ("VESK.EQ4"): gentle shelves (S = 0.175)
// at 150 and 3000 Hz around two wide peaks for the low and upper middle.
// Gains in float, the signed decibel text. The processor manager also runs
// one behind the whole signal path.
inline constexpr GraphicEQDesign<4> kEQ4Design{
    .bands = {{
        {EQBandShape::lowShelf, 150.0f, 0.7f},
        {EQBandShape::peak, 400.0f, 0.7f},
        {EQBandShape::peak, 1500.0f, 0.7f},
        {EQBandShape::highShelf, 3000.0f, 0.7f},
    }},
    .bandGain = GainArithmetic::singlePrecision,
    .text = GraphicEQText::signedDecibels,
};

class FxEQ4 final : public GraphicEQ<4> {
public:
    FxEQ4() : GraphicEQ<4>(kEQ4Design) {}
};
