#pragma once

#include "dsp/pedals/dynamics/GraphicEQ.h"

// The six-band graphic equaliser ("VESK.EQ6"): octave-spaced peaks (Q 0.7)
// from 100 to 3200 Hz, the guitar's range, and an output level of ±15 dB
// (parameter 6, 10^((30v − 15)/20) in double). Band gains in float, the
// signed decibel text.
inline constexpr GraphicEQDesign<6> kEQ6Design{
    .bands = {{
        {EQBandShape::peak, 100.0f, 0.7f},
        {EQBandShape::peak, 200.0f, 0.7f},
        {EQBandShape::peak, 400.0f, 0.7f},
        {EQBandShape::peak, 800.0f, 0.7f},
        {EQBandShape::peak, 1600.0f, 0.7f},
        {EQBandShape::peak, 3200.0f, 0.7f},
    }},
    .bandGain = GainArithmetic::singlePrecision,
    .text = GraphicEQText::signedDecibels,
    .levelSpanDb = 30.0f,
    .levelGain = GainArithmetic::doublePrecision,
};

class FxEQ6 final : public GraphicEQ<6> {
public:
    FxEQ6() : GraphicEQ<6>(kEQ6Design) {}
};
