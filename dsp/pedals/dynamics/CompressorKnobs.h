#pragma once

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/pedals/dynamics/EQBands.h"

// The knob curves the compressor pedals share. Every knob is limited to 0..1
// where it is used (NaN as 0); the stored value stays as given.

// The attack knob: p(v) = 0.00040519976 + 0.081999624 v − 0.93320858 v² +
// 1.8518901 v³ in double, rounded to float, then 0.1·p + 0.001 s, stored as
// float. The cubic stays near 1 ms over the first half of the knob (1.04 ms
// at 0, 1.24 ms at 0.4) and opens up to 101.1 ms at full turn, so a pick
// attack is caught at most settings and lets through only at the end.
float compressorAttackTime(float v) noexcept;

// A threshold on the kind-3 taper q: span·q(v) − span dB, q in float and the
// rest in double, stored as float (span 36: −36 to −0.043 dB; span 40: −40 to
// −0.048 dB). The taper spends most of the knob on the low thresholds where
// a guitar compressor is set.
float compressorThresholdDb(float v, float spanDb) noexcept;

// 10^((lowDb + spanDb·v)/20), in double, stored as float.
float compressorKnobGain(float v, float lowDb, float spanDb) noexcept;

// A threshold given in dB as the linear amplitude the linear law compares
// with, 10^(dB/20) in double stored as float, and the dB the glide aims at,
// 20·log10 of that float: the two agree to the float.
struct LinearThreshold {
    float linear;
    float db;
};
LinearThreshold linearThreshold(double db) noexcept;

// The ratio of an "amount" knob that also sets the threshold:
// 10^(scale·(0.9v + 0.1)), the exponent rounded to float first (scale 2.5:
// 1.78 to 316, a limiter at full turn).
float compressorAmountRatio(float v, double scale) noexcept;

// The tone control: a high shelf at 1 kHz with S = 1, 18·v − 9 dB (−9 to +9),
// acting on the compressed signal; its DC gain is 1.
inline constexpr EQBand kCompressorToneShelf{EQBandShape::highShelf, 1000.0f, 4.0f};
void designCompressorTone(FiltBiQuad& tone, float v);
