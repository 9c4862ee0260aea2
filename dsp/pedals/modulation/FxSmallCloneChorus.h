#pragma once

#include <cstdint>
#include <string>

#include "dsp/pedals/modulation/FixedStereoChorus.h"

// The small clone chorus: the fixed stereo chorus with a rate knob
// (0.1–4.87 Hz along the kind-1 pot law, voice B at a tenth) and a depth
// switch ("High": the full 2 ms; "Low": 40 % of it), no tone filters, pans
// fixed at 0.6 and 0.4, a 90 % mix and every output sample doubled.
// Registered as "VESK.SmallClone".
//
// Construction: the members at rest, prepare, then the rate and the switch at
// "High" (0.7). prepare applies the rate and the switch again.
class FxSmallCloneChorus final : public FixedStereoChorus {
public:
    enum Parameter : int32_t { kRate, kDepth, kParameterCount };

    FxSmallCloneChorus();

    // "High" above 0.5, else "Low"; the rate reads the default text.
    std::wstring getParameterText(int32_t index) override;

private:
    void applyParameter(int32_t index, float x) override;
};
