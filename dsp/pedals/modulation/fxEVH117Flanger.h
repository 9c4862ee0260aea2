#pragma once

#include "dsp/pedals/modulation/Flanger.h"

// The mono flanger of the classic rock pedal: a manual centre of 4.1–8.1 ms
// that glides (0.05 % per sample) so a turned knob sweeps rather than
// clicks, depth up to 4 ms, 0.1–5 Hz, feedback up to 0.9; mix fixed at 0.6.
// It runs channel 0 only. prepare applies the rate, the centre and the
// depth again, in that order. Registered as "VESK.EVH117".
class fxEVH117Flanger final : public Flanger<1> {
public:
    enum Parameter : int32_t { kCentre, kDepth, kRate, kFeedback, kParameterCount };

    fxEVH117Flanger();

private:
    void applyParameter(int32_t index, float x) override;
};
