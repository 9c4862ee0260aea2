#pragma once

#include <string>

#include "dsp/pedals/modulation/SingleTapChorus.h"

// The small single-knob chorus: a rate of 1–10 Hz along the default pot law
// and a depth switch, "High" (2 ms) or "Low" (0.8 ms); mix fixed at 0.6, no
// output filter. It runs channel 0 only: every other channel passes
// unchanged. Registered as "Cloner".
class FxChorusCloner final : public SingleTapChorus<1> {
public:
    enum Parameter : int32_t { kRate, kDepth, kParameterCount };

    FxChorusCloner();

    std::wstring getParameterText(int32_t index) override;

    // "High" above 0.5; NaN reads "Low", as processing does.
    static bool isHigh(float x) noexcept { return x > 0.5f; }

private:
    void applyParameter(int32_t index, float x) override;
};
