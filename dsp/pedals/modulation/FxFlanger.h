#pragma once

#include "dsp/pedals/modulation/Flanger.h"

// The plain stereo flanger: a 2.1 ms centre swept by up to 2 ms at
// 0.08–10 Hz, feedback 0.6. The right channel sweeps against the left
// (centre − depth·cos), which spreads the comb across the stereo field. It
// starts its mix at 0.5 rather than from silence. Registered as "Flanger".
class FxFlanger final : public Flanger<2> {
public:
    enum Parameter : int32_t { kRate, kMix, kDepth, kParameterCount };

    FxFlanger();

private:
    void applyParameter(int32_t index, float x) override;
};
