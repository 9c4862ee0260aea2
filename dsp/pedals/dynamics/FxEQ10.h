#pragma once

#include "dsp/pedals/dynamics/GraphicEQ.h"

// The ten-band graphic equaliser ("VESK.EQ10"): gentle shelves (S = 0.175)
// at 30 Hz and 16 kHz around octave-spaced peaks (Q 0.7) from 60 Hz to
// 8 kHz, then a one-pole high-pass, a one-pole low-pass and an output level
// of ±12 dB (10^((24v − 12)/20) in float).
//
//   10 level      0.5   unity
//   11 high-pass  0.01  f = 498v + 2 Hz (6.98 Hz)
//   12 low-pass   0.99  f = 25000v + 5000 Hz (29750 Hz)
//
// So a new instance is not quite flat: −0.5 dB at 20 Hz, about −0.1 dB at
// 10 kHz. Band gains in float, the signed decibel text.
inline constexpr GraphicEQDesign<10> kEQ10Design{
    .bands = {{
        {EQBandShape::lowShelf, 30.0f, 0.7f},
        {EQBandShape::peak, 60.0f, 0.7f},
        {EQBandShape::peak, 120.0f, 0.7f},
        {EQBandShape::peak, 250.0f, 0.7f},
        {EQBandShape::peak, 500.0f, 0.7f},
        {EQBandShape::peak, 1000.0f, 0.7f},
        {EQBandShape::peak, 2000.0f, 0.7f},
        {EQBandShape::peak, 4000.0f, 0.7f},
        {EQBandShape::peak, 8000.0f, 0.7f},
        {EQBandShape::highShelf, 16000.0f, 0.7f},
    }},
    .bandGain = GainArithmetic::singlePrecision,
    .text = GraphicEQText::signedDecibels,
    .levelSpanDb = 24.0f,
    .levelGain = GainArithmetic::singlePrecision,
    .cornerFilters = true,
    .highPassDefault = 0.01f,
    .lowPassDefault = 0.99f,
};

class FxEQ10 final : public GraphicEQ<10> {
public:
    FxEQ10() : GraphicEQ<10>(kEQ10Design) {}
};
