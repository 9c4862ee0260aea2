#pragma once

#include "dsp/pedals/dynamics/GraphicEQ.h"

// The seven-band bass equaliser ("VESK.BassEQ"): steep shelves (S = 1) at
// 50 Hz and 10 kHz, peaks (Q 0.7) at 120, 400, 500, 800 and 4500 Hz for the
// bass's body, growl, attack and string noise. Gains v·30 − 15 in double,
// rounded to float; texts without a plus sign ("0.0dB").
inline constexpr GraphicEQDesign<7> kBassEQDesign{
    .bands = {{
        {EQBandShape::lowShelf, 50.0f, 4.0f},
        {EQBandShape::peak, 120.0f, 0.7f},
        {EQBandShape::peak, 400.0f, 0.7f},
        {EQBandShape::peak, 500.0f, 0.7f},
        {EQBandShape::peak, 800.0f, 0.7f},
        {EQBandShape::peak, 4500.0f, 0.7f},
        {EQBandShape::highShelf, 10000.0f, 4.0f},
    }},
    .bandGain = GainArithmetic::doublePrecision,
    .text = GraphicEQText::plainDecibels,
};

class FxBassEQ final : public GraphicEQ<7> {
public:
    FxBassEQ() : GraphicEQ<7>(kBassEQDesign) {}
};
