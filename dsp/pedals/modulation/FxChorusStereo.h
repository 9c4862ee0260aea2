#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/FixedStereoChorus.h"

// A stereo chorus pedal with five knobs: treble and bass on the wet signal
// (a ±12 dB shelf at 3 kHz and a ±12 dB peak at 100 Hz per voice), depth
// (up to 2 ms), stereo spread (the voices panned apart from the centre, A to
// the right) and rate (0.5–9.27 Hz along the kind-1 pot law, voice B at a
// tenth). The mix is fixed at one half. Registered as "VESK.ChorusStereo".
//
// Construction: the members at rest, prepare, then treble, bass, rate, depth
// and spread at their defaults. prepare applies rate, depth, treble, bass and
// spread again, in that order.
class FxChorusStereo final : public FixedStereoChorus {
public:
    enum Parameter : int32_t { kTreble, kBass, kDepth, kSpread, kRate, kParameterCount };

    FxChorusStereo();

private:
    void applyParameter(int32_t index, float x) override;
};
