#pragma once

#include "dsp/pedals/modulation/Flanger.h"

// The slower, deeper stereo flanger: a 4.1 ms centre swept by up to 4 ms at
// 0.1–5 Hz, feedback 0.6, both channels sweeping together. Registered as
// "VESK.Flanger".
class FxFlangerStereo final : public Flanger<2> {
public:
    enum Parameter : int32_t { kRate, kMix, kDepth, kParameterCount };

    FxFlangerStereo();

private:
    void applyParameter(int32_t index, float x) override;
};
